// The process's mapped views of files, so that a size change that would cut a view (and make
// its pages fault) is refused with STATUS_USER_MAPPED_FILE instead.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace qelnt {

// Records a view of file (device, inode) covering bytes [offset, offset + size). False when
// memory runs out.
bool RegisterView(void* base, uint32_t size, dev_t device, ino_t inode, int64_t offset);
// Forgets the view at `base`.
void UnregisterView(void* base);
// Whether a view of the file reaches beyond `size` bytes.
bool AnyViewBeyond(dev_t device, ino_t inode, int64_t size);

}  // namespace qelnt
