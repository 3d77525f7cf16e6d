// Blowfish rounds and key schedule. The sixteen rounds are unrolled with the P-array XORs
// folded into the next round's F, and whole buffers are processed in one loop so a large
// Process costs no call per block.
#include "crypto/blowfish.h"

#include <cstring>

#include "crypto/blowfish_tables.h"

namespace qel::crypto {

namespace {

inline uint32_t LoadLittle(const uint8_t* p) {
  uint32_t v;  // the target is little-endian: a plain load
  std::memcpy(&v, p, 4);
  return v;
}
inline void StoreLittle(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

#define QEL_BF_F(x) \
  (((s_[0][(x) >> 24] + s_[1][((x) >> 16) & 0xFF]) ^ s_[2][((x) >> 8) & 0xFF]) + s_[3][(x) & 0xFF])

void BlowfishKey::EncryptHalves(uint32_t& left, uint32_t& right) const {
  uint32_t l = left ^ p_[0];
  uint32_t r = right;
  r ^= QEL_BF_F(l) ^ p_[1];
  l ^= QEL_BF_F(r) ^ p_[2];
  r ^= QEL_BF_F(l) ^ p_[3];
  l ^= QEL_BF_F(r) ^ p_[4];
  r ^= QEL_BF_F(l) ^ p_[5];
  l ^= QEL_BF_F(r) ^ p_[6];
  r ^= QEL_BF_F(l) ^ p_[7];
  l ^= QEL_BF_F(r) ^ p_[8];
  r ^= QEL_BF_F(l) ^ p_[9];
  l ^= QEL_BF_F(r) ^ p_[10];
  r ^= QEL_BF_F(l) ^ p_[11];
  l ^= QEL_BF_F(r) ^ p_[12];
  r ^= QEL_BF_F(l) ^ p_[13];
  l ^= QEL_BF_F(r) ^ p_[14];
  r ^= QEL_BF_F(l) ^ p_[15];
  l ^= QEL_BF_F(r) ^ p_[16];
  left = r ^ p_[17];
  right = l;
}

// Two independent blocks run through the rounds side by side: each block's rounds form one
// long chain of dependent table loads, so a second chain keeps the processor busy meanwhile.
template <bool kEncrypt>
__attribute__((always_inline)) inline void RunBlocks(const uint32_t* p_, const uint32_t (*s_)[256],
                                                     const uint8_t* in, uint8_t* out,
                                                     size_t blocks) {
  // Round keys in the order this direction uses them.
  auto key = [p_](int i) { return kEncrypt ? p_[i] : p_[17 - i]; };
  for (; blocks >= 2; blocks -= 2, in += 16, out += 16) {
    uint32_t l1 = LoadLittle(in) ^ key(0), r1 = LoadLittle(in + 4);
    uint32_t l2 = LoadLittle(in + 8) ^ key(0), r2 = LoadLittle(in + 12);
    for (int i = 1; i <= 15; i += 2) {
      r1 ^= QEL_BF_F(l1) ^ key(i);
      r2 ^= QEL_BF_F(l2) ^ key(i);
      l1 ^= QEL_BF_F(r1) ^ key(i + 1);
      l2 ^= QEL_BF_F(r2) ^ key(i + 1);
    }
    StoreLittle(out, r1 ^ key(17));
    StoreLittle(out + 4, l1);
    StoreLittle(out + 8, r2 ^ key(17));
    StoreLittle(out + 12, l2);
  }
  if (blocks != 0) {
    uint32_t l = LoadLittle(in) ^ key(0), r = LoadLittle(in + 4);
    for (int i = 1; i <= 15; i += 2) {
      r ^= QEL_BF_F(l) ^ key(i);
      l ^= QEL_BF_F(r) ^ key(i + 1);
    }
    StoreLittle(out, r ^ key(17));
    StoreLittle(out + 4, l);
  }
}

#undef QEL_BF_F

void BlowfishKey::EncryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const {
  RunBlocks<true>(p_, s_, in, out, blocks);
}

void BlowfishKey::DecryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const {
  RunBlocks<false>(p_, s_, in, out, blocks);
}

void BlowfishKey::Schedule(const uint8_t* key, uint32_t length) {
  std::memcpy(p_, kBlowfishInitialP, sizeof p_);
  std::memcpy(s_, kBlowfishInitialS, sizeof s_);
  uint32_t at = 0;
  for (uint32_t& word : p_) {
    uint32_t k = 0;
    for (int i = 0; i < 4; ++i) {
      k = (k << 8) | key[at];
      at = at + 1 == length ? 0 : at + 1;
    }
    word ^= k;
  }
  uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    EncryptHalves(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      EncryptHalves(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

void BlowfishKey::Clear() {
  // The tables are derived from the key. The barrier keeps the stores: nothing reads the
  // tables afterwards, so they would otherwise be dead.
  std::memset(p_, 0, sizeof p_);
  std::memset(s_, 0, sizeof s_);
  __asm__ __volatile__("" : : "r"(p_), "r"(s_) : "memory");
}

}  // namespace qel::crypto
