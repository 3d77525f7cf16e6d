// Digesting a whole stream with a DigestAlgorithm: the ZIP writer's CRC pre-pass over an
// entry's source, from the stream's current position to its end.
#pragma once

#include <qel/qel.h>

#include "crypto/digest_algorithm.h"
#include "fs/stream.h"

namespace qel::crypto {

// Size of the buffer the stream is read through.
inline constexpr uint32_t kHashStreamBufferSize = 0x4000;

// Reads `stream` through Read until it reports the end of data and writes the algorithm's
// digest of all bytes read to `destination`.
// - QEL_E_BUFFER_TOO_SMALL, reading nothing, when `destinationSize` is below the digest size;
// - the code of Initialize, or QEL_E_OUT_OF_MEMORY for the read buffer;
// - a short read at the end (QEL_S_SHORT_READ) counts as success and reading goes on; a read
//   that succeeds with no bytes counts as the end of data (a stream that keeps answering so
//   would otherwise never end);
// - QEL_E_END_OF_DATA ends reading and gives GetDigest's result; any other failing Read is
//   returned unchanged, with the destination untouched;
// - a Read that claims more bytes than were asked is QEL_E_MALFORMED.
// Null arguments are QEL_E_INVALID_ARGUMENT.
[[nodiscard]] Result HashStream(DigestAlgorithm* algorithm, IStream* stream, uint8_t* destination,
                                uint32_t destinationSize);

}  // namespace qel::crypto
