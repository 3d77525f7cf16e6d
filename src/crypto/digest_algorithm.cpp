// Crc32Algorithm: the DigestAlgorithm over the support library's CRC-32 context.
#include "crypto/digest_algorithm.h"

#include <new>

#include "module/heap.h"
#include "module/result.h"

namespace qel::crypto {

// The constructor is private, so objects come only from here, built in place on the library heap;
// Destroy undoes both steps.
Crc32Algorithm* Crc32Algorithm::Create() {
  void* memory = HeapAllocate(sizeof(Crc32Algorithm));
  return memory == nullptr ? nullptr : new (memory) Crc32Algorithm();
}

Result Crc32Algorithm::Initialize() {
  crc_.Initialize();
  return QEL_OK;
}

void Crc32Algorithm::Reset() { crc_.Reset(0); }

const char16_t* Crc32Algorithm::GetName() const { return u"CRC32"; }

uint32_t Crc32Algorithm::GetDigestSize() const { return 4; }

// Runs the destructor explicitly, then returns the memory to the heap that Create took it from.
void Crc32Algorithm::Destroy() {
  this->~Crc32Algorithm();
  HeapFree(this);
}

void Crc32Algorithm::Add(const void* data, uint32_t length) { crc_.Add(data, length); }

// Nothing is written when size is under 4. The value goes out most significant byte first, so
// 0x12345678 becomes 12 34 56 78.
Result Crc32Algorithm::GetDigest(uint8_t* destination, uint32_t size) {
  if (size < GetDigestSize()) return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
  const uint32_t value = crc_.Get();
  destination[0] = static_cast<uint8_t>(value >> 24);
  destination[1] = static_cast<uint8_t>(value >> 16);
  destination[2] = static_cast<uint8_t>(value >> 8);
  destination[3] = static_cast<uint8_t>(value);
  return QEL_OK;
}

}  // namespace qel::crypto
