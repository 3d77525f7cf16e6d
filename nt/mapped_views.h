// The process's mapped views: what ZwUnmapViewOfSection and ZwFlushVirtualMemory look up, and
// what lets a size change that would cut a view (and make its pages fault) be refused with
// STATUS_USER_MAPPED_FILE.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "handle_table.h"

namespace qelnt {

struct ViewInfo {
  void* base;
  uint32_t size;  // bytes mapped, whole pages
  bool readOnly;
};

// Records a view of file (device, inode) mapping bytes [offset, offset + size) at `base`; the
// view keeps a reference to `section` until it is unregistered. False when memory runs out.
bool RegisterView(void* base, uint32_t size, bool readOnly, dev_t device, ino_t inode,
                  int64_t offset, NtObject* section);
// The view containing `address`. False when none does.
bool FindView(const void* address, ViewInfo* view);
// Forgets the view containing `address` and hands back its section reference (null when no
// view contains it); `view` receives what was mapped.
NtObject* UnregisterView(const void* address, ViewInfo* view);
// Whether a view of the file reaches beyond `size` bytes.
bool AnyViewBeyond(dev_t device, ino_t inode, int64_t size);

}  // namespace qelnt
