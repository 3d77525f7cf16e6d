// Checking and rebuilding security descriptors: any descriptor (absolute or self-relative) is
// turned into a self-relative block holding only the parts asked for.
#pragma once

#include <sys/stat.h>

#include "grow_buffer.h"
#include "platform/nt_security.h"

namespace qelnt {

// Builds in `out` a self-relative descriptor with the parts of `descriptor` that `information`
// names (LABEL alone keeps only the label ACEs of the SACL). STATUS_INVALID_SECURITY_DESCR,
// STATUS_INVALID_ACL or STATUS_INVALID_SID for malformed input.
NTSTATUS FlattenDescriptor(const void* descriptor, SECURITY_INFORMATION information,
                           GrowBuffer<uint8_t>& out);
// Builds a descriptor whose parts `information` names come from `update` and the rest from
// `base` (both checked), self-relative.
NTSTATUS MergeDescriptors(const void* base, const void* update, SECURITY_INFORMATION information,
                          GrowBuffer<uint8_t>& out);
// The descriptor of a file that has none stored: owner S-1-22-1-uid, group S-1-22-2-gid, a DACL
// granting the owner FILE_ALL_ACCESS and Everyone reading and executing when others may read.
bool DefaultDescriptor(const struct stat& st, GrowBuffer<uint8_t>& out);

}  // namespace qelnt
