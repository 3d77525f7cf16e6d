// Counted UTF-16 strings: pointing at text, copying it to the process heap and freeing it.
#include <cstring>

#include "platform/nt_heap.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "utf.h"

namespace {
// The longest text whose terminator still fits a 16-bit MaximumLength.
constexpr size_t kMaxChars = 0x7FFE;
}  // namespace

void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source) {
  if (destination == nullptr) return;
  // BoundedLength stops after kMaxChars + 1 units, so a longer text is cut to kMaxChars here
  // rather than rejected; kMaxChars * 2 + 2 still fits in a USHORT.
  size_t n = source != nullptr ? qelnt::BoundedLength(source, kMaxChars) : 0;
  if (n > kMaxChars) n = kMaxChars;
  destination->Length = static_cast<USHORT>(n * 2);
  destination->MaximumLength = source != nullptr ? static_cast<USHORT>(n * 2 + 2) : 0;
  // The string borrows `source` without copying it, so the text must outlive the string.
  destination->Buffer = const_cast<WCHAR*>(source);
}

NTSTATUS RtlInitUnicodeStringEx(PUNICODE_STRING destination, PCWSTR source) {
  if (destination == nullptr) return STATUS_INVALID_PARAMETER;
  // Unlike RtlInitUnicodeString, a text over the limit is refused instead of truncated.
  if (source != nullptr && qelnt::BoundedLength(source, kMaxChars) > kMaxChars)
    return STATUS_NAME_TOO_LONG;
  RtlInitUnicodeString(destination, source);
  return STATUS_SUCCESS;
}

BOOLEAN RtlCreateUnicodeString(PUNICODE_STRING destination, PCWSTR source) {
  if (destination == nullptr || source == nullptr) return 0;
  size_t n = qelnt::BoundedLength(source, kMaxChars);
  if (n > kMaxChars) return 0;
  // Room for the terminator as well, which MaximumLength counts.
  auto* copy = static_cast<WCHAR*>(RtlAllocateHeap(RtlProcessHeap(), 0, (n + 1) * 2));
  if (copy == nullptr) return 0;
  std::memcpy(copy, source, n * 2);
  copy[n] = 0;
  destination->Buffer = copy;
  destination->Length = static_cast<USHORT>(n * 2);
  destination->MaximumLength = static_cast<USHORT>(n * 2 + 2);
  return 1;
}

void RtlFreeUnicodeString(PUNICODE_STRING string) {
  if (string == nullptr) return;
  // Meant for buffers from the process heap, such as those RtlCreateUnicodeString makes. The
  // fields are zeroed afterwards, so a second free finds a null buffer.
  if (string->Buffer != nullptr) RtlFreeHeap(RtlProcessHeap(), 0, string->Buffer);
  string->Buffer = nullptr;
  string->Length = 0;
  string->MaximumLength = 0;
}
