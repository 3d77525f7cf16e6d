// Unique and temporary file names.
#include "fs/unique_name.h"

#include "platform/sysx_guid.h"

namespace qel {

// Resize(0) makes the name replace the earlier content, and Reserve makes room for the full 40
// characters before appending. A failure after the Resize leaves the output empty or partial.
Result MakeUniqueName(OutputText16& out) {
  QelGuid id;
  QEL_TRY(QelGuidUtils::CreateLuid(&id));
  QEL_TRY(out.Resize(0));
  QEL_TRY(out.Reserve(kUniqueNameLength));
  QEL_TRY(out.Append(u"nvl-", 4));
  return QelGuidUtils::GetStringAppend(id, out.Record());
}

// Reserving 44 first makes room for the ".tmp" suffix, which is appended after the 40-character
// unique name.
Result MakeTempFileName(OutputText16& out) {
  QEL_TRY(out.Reserve(kTempFileNameLength));
  QEL_TRY(MakeUniqueName(out));
  return out.Append(u".tmp", 4);
}

// Answers the fixed length without generating a name.
uint32_t UniqueNameSlotLength(QelStringServices*) { return kUniqueNameLength; }

Result UniqueNameSlotMake(QelStringServices*, QelMutableStringRefBase2* out) {
  if (out == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputText16 o(out);
  return MakeUniqueName(o);
}

}  // namespace qel
