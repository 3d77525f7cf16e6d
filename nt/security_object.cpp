// ZwQuerySecurityObject and ZwSetSecurityObject on file handles, and the descriptor a create
// may carry. Descriptors live whole in the extended attribute "user.qel.security".
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "call_trace.h"
#include "file_object.h"
#include "platform/nt_security.h"
#include "platform/nt_status.h"
#include "security_descriptor.h"
#include "status_from_errno.h"

namespace qelnt {

// Stores a descriptor given at creation; file systems without extended attributes drop it, as
// those without security do on Windows.
NTSTATUS StoreCreationDescriptor(int fd, const void* descriptor);

namespace {

// The whole self-relative descriptor is kept as one value under this extended attribute name, and
// both GetStored and SetStored use it.
constexpr char kSecurityName[] = "user.qel.security";

// Reads the stored descriptor in two calls: a zero-size probe for the length, then the read. A
// value shorter than a relative descriptor header, above the size cap, or whose length changes
// between the two calls counts as absent. The bytes land in a local buffer first, so `out` is only
// assigned on full success.
bool GetStored(int fd, GrowBuffer<uint8_t>& out) {
  char link[40];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  auto get = [&](void* buffer, size_t size) {
    ssize_t n = fgetxattr(fd, kSecurityName, buffer, size);
    // When the descriptor refuses xattr calls with EBADF, the same file is reached through its
    // /proc/self/fd link instead.
    if (n < 0 && errno == EBADF) n = getxattr(link, kSecurityName, buffer, size);
    return n;
  };
  ssize_t n = get(nullptr, 0);
  if (n < static_cast<ssize_t>(sizeof(SECURITY_DESCRIPTOR_RELATIVE)) || n > 0x40000) return false;
  GrowBuffer<uint8_t> buffer;
  if (!buffer.Reserve(static_cast<size_t>(n)) || get(buffer.Data(), static_cast<size_t>(n)) != n) return false;
  return out.Assign(buffer.Data(), static_cast<size_t>(n));
}

// Returns 0 on success, else -1 with errno from the last call tried; like GetStored, it retries
// through /proc/self/fd on EBADF.
int SetStored(int fd, const GrowBuffer<uint8_t>& descriptor) {
  int rc = fsetxattr(fd, kSecurityName, descriptor.Data(), descriptor.Size(), 0);
  if (rc < 0 && errno == EBADF) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    rc = setxattr(link, kSecurityName, descriptor.Data(), descriptor.Size(), 0);
  }
  return rc;
}

// The file's descriptor: the stored one when it is sound, else the default.
NTSTATUS CurrentDescriptor(FileObject& file, GrowBuffer<uint8_t>& out) {
  GrowBuffer<uint8_t> stored;
  // Flattening with every part requested also validates the stored bytes, so a damaged attribute
  // falls back to the default instead of failing the call.
  if (GetStored(file.fd, stored) && FlattenDescriptor(stored.Data(), 0x1F, out) == STATUS_SUCCESS)
    return STATUS_SUCCESS;
  struct stat st;
  if (fstat(file.fd, &st) != 0) return StatusFromErrno(errno);
  return DefaultDescriptor(st, out) ? STATUS_SUCCESS : STATUS_NO_MEMORY;
}

// Maps the parts asked for to the access the handle must hold. LABEL counts as ordinary
// READ_CONTROL, while the SACL needs ACCESS_SYSTEM_SECURITY. Example: owner plus SACL needs
// READ_CONTROL | ACCESS_SYSTEM_SECURITY, and zero needs nothing, so any handle passes.
ACCESS_MASK NeededToRead(SECURITY_INFORMATION information) {
  ACCESS_MASK needed = 0;
  if (information & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                     DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION))
    needed |= READ_CONTROL;
  if (information & SACL_SECURITY_INFORMATION) needed |= ACCESS_SYSTEM_SECURITY;
  return needed;
}

ACCESS_MASK NeededToWrite(SECURITY_INFORMATION information) {
  ACCESS_MASK needed = 0;
  // Owner, group and label changes all require WRITE_OWNER.
  if (information & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION))
    needed |= WRITE_OWNER;
  if (information & DACL_SECURITY_INFORMATION) needed |= WRITE_DAC;
  if (information & SACL_SECURITY_INFORMATION) needed |= ACCESS_SYSTEM_SECURITY;
  return needed;
}

}  // namespace

NTSTATUS StoreCreationDescriptor(int fd, const void* descriptor) {
  GrowBuffer<uint8_t> flat;
  // A malformed descriptor fails the create before anything is stored.
  NTSTATUS status = FlattenDescriptor(descriptor, 0x1F, flat);
  if (status != STATUS_SUCCESS) return status;
  // errno is only read when SetStored failed. ENOTSUP and EPERM mean the file system keeps no such
  // attribute, so the descriptor is dropped without error.
  if (SetStored(fd, flat) == 0 || errno == ENOTSUP || errno == EPERM) return STATUS_SUCCESS;
  return StatusFromErrno(errno);
}

}  // namespace qelnt

using namespace qelnt;

NTSTATUS ZwQuerySecurityObject(HANDLE handle, SECURITY_INFORMATION information, PVOID securityDescriptor,
                               ULONG length, ULONG* lengthNeeded) {
  TraceCall call("ZwQuerySecurityObject");
  call.Options(information);
  call.Length(length);
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  // A null buffer is allowed only with length 0, which lets a caller ask for the size first.
  if (lengthNeeded == nullptr || (securityDescriptor == nullptr && length != 0))
    return call.Done(STATUS_ACCESS_VIOLATION);
  FileRef file(handle);
  if (file.get() == nullptr) return call.Done(file.status());
  ACCESS_MASK needed = NeededToRead(information);
  if ((file->access & needed) != needed) return call.Done(STATUS_ACCESS_DENIED);
  // Access is checked before the object kind, so a handle lacking the rights gets
  // STATUS_ACCESS_DENIED even on a device.
  if (file->isDevice || file->isSymlink) return call.Done(STATUS_INVALID_DEVICE_REQUEST);
  GrowBuffer<uint8_t> current, answer;
  status = CurrentDescriptor(*file.get(), current);
  if (status == STATUS_SUCCESS) status = FlattenDescriptor(current.Data(), information, answer);
  if (status != STATUS_SUCCESS) return call.Done(status);
  *lengthNeeded = static_cast<ULONG>(answer.Size());
  // lengthNeeded was set just before this check, so a call failing with STATUS_BUFFER_TOO_SMALL
  // still reports the size needed; for example, length 0 gets the full size back.
  if (length < answer.Size()) return call.Done(STATUS_BUFFER_TOO_SMALL);
  std::memcpy(securityDescriptor, answer.Data(), answer.Size());
  return call.Done(STATUS_SUCCESS);
}

NTSTATUS ZwSetSecurityObject(HANDLE handle, SECURITY_INFORMATION information, PVOID securityDescriptor) {
  TraceCall call("ZwSetSecurityObject");
  call.Options(information);
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  if (securityDescriptor == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  FileRef file(handle);
  if (file.get() == nullptr) return call.Done(file.status());
  ACCESS_MASK needed = NeededToWrite(information);
  if ((file->access & needed) != needed) return call.Done(STATUS_ACCESS_DENIED);
  if (file->isDevice || file->isSymlink) return call.Done(STATUS_INVALID_DEVICE_REQUEST);
  GrowBuffer<uint8_t> current, merged;
  status = CurrentDescriptor(*file.get(), current);
  // Parts not named in `information` come from the current descriptor, so the first set on a file
  // with nothing stored also persists the rest of the default descriptor.
  if (status == STATUS_SUCCESS) status = MergeDescriptors(current.Data(), securityDescriptor, information, merged);
  if (status != STATUS_SUCCESS) return call.Done(status);
  if (SetStored(file->fd, merged) != 0)
    return call.Done(errno == ENOTSUP ? STATUS_NOT_SUPPORTED : StatusFromErrno(errno));
  return call.Done(STATUS_SUCCESS);
}
