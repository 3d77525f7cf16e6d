// Digests and Blowfish beside the peers they are judged against: SHA-256 against OpenSSL's,
// CRC-32 against zlib's crc32, Blowfish Process against BF_ecb_encrypt called per block.
// Compare bytes_per_second of each pair.
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <vector>

#include "crypto/blowfish_cipher.h"
#include "crypto/cpu_features.h"
#include "crypto/digest_algorithm.h"
#include "crypto/sha256.h"
#include "../tests/crypto/test_receiver.h"
#include "../tests/test_output_string.h"

namespace {

// 1 MiB of input shared by every benchmark in this file.
constexpr size_t kSize = 1 << 20;

const std::vector<uint8_t>& Data() {
  // Built once, on first use. Each byte is the low byte of (i * 2654435761) >> 13; for example, i
  // = 1 gives 324027, whose low byte is 187.
  static std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(kSize);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    return d;
  }();
  return data;
}

void Sha256Qel(benchmark::State& state) {
  uint8_t digest[32];
  for (auto _ : state) {
    // A fresh context each iteration, so setup and finalization are timed along with the 1 MiB
    // update.
    qel::crypto::Sha256Context context;
    (void)context.Update(Data().data(), kSize);
    (void)context.Final(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * kSize);
  // The label shows whether the CPU reports SHA extensions, alongside the default context's
  // figure.
  state.SetLabel(qel::crypto::HasShaExtensions() ? "SHA extensions" : "portable");
}
BENCHMARK(Sha256Qel);

void Sha256QelPortable(benchmark::State& state) {
  uint8_t digest[32];
  for (auto _ : state) {
    // Passing Sha256BlocksPortable gives the context the portable block function, so this figure
    // can be set beside Sha256Qel.
    qel::crypto::Sha256Context context(&qel::crypto::Sha256BlocksPortable);
    (void)context.Update(Data().data(), kSize);
    (void)context.Final(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(Sha256QelPortable);

void Sha256OpenSsl(benchmark::State& state) {
  uint8_t digest[32];
  for (auto _ : state) {
    SHA256(Data().data(), kSize, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(Sha256OpenSsl);

void Crc32Qel(benchmark::State& state) {
  // Created once. Initialize at the top of each iteration starts a new checksum, and Destroy
  // releases the object after the loop.
  qel::crypto::Crc32Algorithm* crc = qel::crypto::Crc32Algorithm::Create();
  uint8_t digest[4];
  for (auto _ : state) {
    (void)crc->Initialize();
    crc->Add(Data().data(), kSize);
    (void)crc->GetDigest(digest, 4);
    benchmark::DoNotOptimize(digest);
  }
  crc->Destroy();
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(Crc32Qel);

void Crc32Zlib(benchmark::State& state) {
  for (auto _ : state) {
    // An initial value of 0 starts a new CRC on every call.
    benchmark::DoNotOptimize(crc32(0, Data().data(), kSize));
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(Crc32Zlib);

void BlowfishQel(benchmark::State& state) {
  qel::testing::TestReceiver receiver;
  // The same 16-byte key as the OpenSSL peer. The created cipher arrives through the test receiver
  // and is later destroyed with that receiver's allocator.
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  (void)qel::crypto::CreateBlowfishCipher(receiver.Get(), key, 16,
                                          qel::crypto::CipherDirection::kEncrypt);
  auto* cipher = receiver.Object<qel::crypto::BlowfishCipherInterface>();
  qel::testing::TestOutputString<uint8_t> out;
  for (auto _ : state) {
    (void)cipher->Process(out.Record(), Data().data(), kSize);
    benchmark::ClobberMemory();
  }
  cipher->Destroy(receiver.Allocator());
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BlowfishQel);

void BlowfishOpenSsl(benchmark::State& state) {
  BF_KEY key;
  const uint8_t raw[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  BF_set_key(&key, 16, raw);
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    // 1 MiB is 131,072 blocks of 8 bytes, each encrypted by its own BF_ecb_encrypt call.
    for (size_t i = 0; i < kSize; i += 8) BF_ecb_encrypt(Data().data() + i, out.data() + i, &key, BF_ENCRYPT);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BlowfishOpenSsl);

}  // namespace

BENCHMARK_MAIN();
