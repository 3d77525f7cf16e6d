// DOS paths to object-manager names: "\\?\" is taken literally, everything else is made a full
// path first and then given the "\??\" (or "\??\UNC\") prefix.
#include <cstring>

#include "dos_path.h"
#include "platform/nt_heap.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "utf.h"

namespace {

// Compares the first characters of a counted wide string with an ASCII prefix exactly, case
// included; a string shorter than the prefix never matches.
bool StartsWith(const WCHAR* p, size_t n, const char* prefix) {
  size_t k = std::strlen(prefix);
  if (n < k) return false;
  for (size_t i = 0; i < k; ++i)
    if (p[i] != static_cast<WCHAR>(prefix[i])) return false;
  return true;
}

}  // namespace

BOOLEAN RtlDosPathNameToNtPathName_U(PCWSTR dosName, PUNICODE_STRING ntName, PWSTR* filePart,
                                     PRTL_RELATIVE_NAME_U relativeName) {
  using qelnt::GrowBuffer;
  // Both optional outputs are cleared before any check, so every failing return leaves them empty
  // rather than holding stale values.
  if (filePart != nullptr) *filePart = nullptr;
  if (relativeName != nullptr) std::memset(relativeName, 0, sizeof(*relativeName));
  if (dosName == nullptr || ntName == nullptr) return 0;
  size_t n = qelnt::BoundedLength(dosName, qelnt::kMaxPathChars);
  if (n == 0 || n > qelnt::kMaxPathChars) return 0;

  GrowBuffer<WCHAR> nt;
  if (StartsWith(dosName, n, "\\\\?\\")) {
    if (!nt.AppendAscii("\\??\\") || !nt.Append(dosName + 4, n - 4)) return 0;
  } else if (StartsWith(dosName, n, "\\??\\")) {
    if (!nt.Append(dosName, n)) return 0;
  } else {
    GrowBuffer<WCHAR> full;
    size_t part = qelnt::kNoFilePart;
    if (qelnt::GetFullPath(dosName, n, full, &part) != STATUS_SUCCESS) return 0;
    const WCHAR* f = full.Data();
    bool ok;
    switch (qelnt::GetDosPathType(f, full.Size())) {
      case qelnt::DosPathType::kLocalDevice:
      case qelnt::DosPathType::kRootLocalDevice:
        ok = nt.AppendAscii("\\??\\") && nt.Append(f + 4, full.Size() > 4 ? full.Size() - 4 : 0);
        break;
      case qelnt::DosPathType::kUncAbsolute:
        ok = nt.AppendAscii("\\??\\UNC\\") && nt.Append(f + 2, full.Size() - 2);
        break;
      default:
        ok = nt.AppendAscii("\\??\\") && nt.Append(f, full.Size());
        break;
    }
    if (!ok) return 0;
  }
  if (nt.Size() > qelnt::kMaxPathChars) return 0;

  // Bytes cover one character more than the name: Length leaves that character out and
  // MaximumLength counts it, so 10 characters give Length 20 and MaximumLength 22.
  size_t bytes = (nt.Size() + 1) * 2;
  auto* buffer = static_cast<WCHAR*>(RtlAllocateHeap(RtlProcessHeap(), 0, bytes));
  if (buffer == nullptr) return 0;
  std::memcpy(buffer, nt.Data(), bytes);
  ntName->Buffer = buffer;
  ntName->Length = static_cast<USHORT>(bytes - 2);
  ntName->MaximumLength = static_cast<USHORT>(bytes);
  // The file part points into the returned buffer just after the last backslash; a name ending in
  // a backslash has no file part, so it stays null.
  if (filePart != nullptr && nt.Last() != '\\') {
    size_t i = nt.Size();
    while (i > 0 && buffer[i - 1] != '\\') --i;
    *filePart = buffer + i;
  }
  return 1;
}
