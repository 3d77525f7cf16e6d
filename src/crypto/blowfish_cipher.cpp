// BlowfishCipher: Process, ProcessFinal and the creating operation.
#include "crypto/blowfish_cipher.h"

#include <cstring>

#include "module/heap.h"
#include "util/output_string.h"

namespace qel::crypto {

// Always QEL_OK: Schedule cannot fail, and CreateBlowfishCipher has already held the length to
// 4..56.
Result BlowfishCipher::SetKey(const uint8_t* key, uint32_t length) {
  key_.Schedule(key, length);
  return QEL_OK;
}

void BlowfishCipher::Destroy(const ObjectAllocator* allocator) { DestroyObject(this, allocator); }

// The direction is fixed at construction, so each call picks the encrypt or decrypt rounds over
// the same key tables.
void BlowfishCipher::Run(const uint8_t* in, uint8_t* out, size_t blocks) const {
  if (direction_ == CipherDirection::kEncrypt) {
    key_.EncryptBlocks(in, out, blocks);
  } else {
    key_.DecryptBlocks(in, out, blocks);
  }
}

Result BlowfishCipher::Process(QelMutableStringRefBase2* out, const uint8_t* data,
                               uint32_t length) {
  // Only whole blocks are accepted. 16 bytes run as 2 blocks, while 20 leaves a remainder of 4 and
  // fails before the record is touched.
  if (length % BlowfishKey::kBlockSize != 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (out == nullptr || (data == nullptr && length != 0)) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputBytes output(out);
  // The input may be the record's own buffer. Resize keeps existing bytes, so input that
  // starts the buffer moves with it; input elsewhere inside it is copied aside first, since
  // shrinking could drop it.
  uint8_t* aside = nullptr;
  bool rebase = false;
  if (length != 0 && output.Aliases(data, length)) {
    if (data == output.Data()) {
      rebase = true;
    } else {
      aside = static_cast<uint8_t*>(HeapAllocate(length));
      if (aside == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
      std::memcpy(aside, data, length);
      data = aside;
    }
  }
  Result r = output.Resize(length);
  if (r >= 0 && length != 0) {
    // Run allows in == out, so rebased input is processed in place in the resized buffer; 24 bytes
    // run as 3 blocks.
    Run(rebase ? output.Data() : data, output.Data(), length / BlowfishKey::kBlockSize);
  }
  // The copy held input bytes, so it is zeroed before it goes back to the heap.
  if (aside != nullptr) {
    std::memset(aside, 0, length);
    HeapFree(aside);
  }
  // A failing Resize code passes through with nothing processed; any non-negative code becomes
  // QEL_OK.
  return r < 0 ? r : QEL_OK;
}

Result BlowfishCipher::ProcessFinal(QelMutableStringRefBase2* out, const uint8_t* data,
                                    uint32_t length) {
  // Input shorter than a block is zero-padded to one: 3 bytes become 3 data bytes and 5 zeros, and
  // the output is always 8 bytes.
  if (length >= BlowfishKey::kBlockSize) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  // Zero bytes are accepted before the pointer checks, so a null out or data is fine in that case.
  if (length == 0) return QEL_OK;
  if (out == nullptr || data == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  uint8_t block[BlowfishKey::kBlockSize] = {};
  std::memcpy(block, data, length);  // before Resize: data may live in the record
  OutputBytes output(out);
  QEL_TRY(output.Resize(BlowfishKey::kBlockSize));
  Run(block, output.Data(), 1);
  std::memset(block, 0, sizeof block);
  return QEL_OK;
}

// The checks run in this order, so an out-of-range key length reports QEL_E_NOT_SUPPORTED even
// when the key is null.
Result CreateBlowfishCipher(const ObjectReceiver* receiver, const uint8_t* key,
                            uint32_t keyLength, CipherDirection direction) {
  if (receiver == nullptr || receiver->table == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (receiver->version > BlowfishCipherInterface::kMaxVersion)
    return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  if (keyLength < BlowfishKey::kMinKeyLength || keyLength > BlowfishKey::kMaxKeyLength)
    return QEL_FAIL(QEL_E_NOT_SUPPORTED);
  if (key == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return CreateAndDeliver<BlowfishCipher, BlowfishCipherInterface>(
      receiver, BlowfishCipherInterface::kMaxVersion, QEL_E_NOT_SUPPORTED,
      Placement::kReceiverAllocator,
      [&](BlowfishCipher& cipher) { return cipher.SetKey(key, keyLength); }, direction);
}

}  // namespace qel::crypto
