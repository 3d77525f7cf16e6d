// Sections and views over mmap. A section holds its own descriptor (a duplicate of the file's,
// or a memfd for a section without a file), so it outlives the file handle as on Windows; each
// view holds a reference to its section until it is unmapped.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "call_trace.h"
#include "file_object.h"
#include "mapped_views.h"
#include "platform/nt_section.h"
#include "platform/nt_status.h"
#include "status_from_errno.h"

namespace qelnt {
namespace {

// View offsets are rounded down to this granularity, and a requested base address must be aligned
// to it.
constexpr int64_t kGranularity = 65536;
// View lengths and flush ranges are rounded to whole pages of this size.
constexpr int64_t kPageSize = 4096;

// Each section owns one descriptor, and the destructor closes it once the last reference is
// released, whether that reference came from a handle or a view. device and inode stay zero for a
// section without a file.
class SectionObject : public NtObject {
 public:
  SectionObject() : NtObject(Kind::kSection) {}
  ~SectionObject() override {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  int64_t size = 0;
  ULONG protection = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// Sections and views accept only these three values; any other value, including combined flags,
// gets STATUS_INVALID_PAGE_PROTECTION.
bool ValidProtection(ULONG p) { return p == PAGE_READONLY || p == PAGE_READWRITE || p == PAGE_WRITECOPY; }

NTSTATUS CreateSection(HANDLE* handle, OBJECT_ATTRIBUTES* attributes, LARGE_INTEGER* maximumSize,
                       ULONG protection, ULONG allocation, HANDLE fileHandle) {
  if (handle == nullptr) return STATUS_ACCESS_VIOLATION;
  // Named sections are refused; a name of length zero counts as no name.
  if (attributes != nullptr && attributes->ObjectName != nullptr && attributes->ObjectName->Length != 0)
    return STATUS_NOT_SUPPORTED;
  if (allocation != SEC_COMMIT) return STATUS_INVALID_PARAMETER;
  if (!ValidProtection(protection)) return STATUS_INVALID_PAGE_PROTECTION;
  int64_t maximum = maximumSize != nullptr ? maximumSize->QuadPart : 0;
  if (maximum < 0) return STATUS_INVALID_PARAMETER;

  // `owner` holds the first reference, so each early return below drops it and the destructor
  // closes any descriptor already opened.
  auto* section = new (std::nothrow) SectionObject;
  if (section == nullptr) return STATUS_INSUFFICIENT_RESOURCES;
  ObjectRef owner(section);
  section->protection = protection;
  if (fileHandle == nullptr) {
    // A section without a file needs an explicit size; an anonymous memfd of that length backs it.
    if (maximum == 0) return STATUS_INVALID_PARAMETER;
    section->fd = memfd_create("qelnt-section", MFD_CLOEXEC);
    if (section->fd < 0 || ftruncate(section->fd, maximum) != 0) return StatusFromErrno(errno);
    section->size = maximum;
  } else {
    FileRef file(fileHandle);
    if (file.get() == nullptr) return file.status();
    if (file->isDirectory || file->isSymlink || file->isDevice) return STATUS_INVALID_FILE_FOR_SECTION;
    // Only a read-write section needs write access to the file; read-only and write-copy sections
    // need read access alone.
    ACCESS_MASK needed = FILE_READ_DATA | (protection == PAGE_READWRITE ? FILE_WRITE_DATA : 0);
    if ((file->access & needed) != needed) return STATUS_ACCESS_DENIED;
    struct stat st;
    if (fstat(file->fd, &st) != 0) return StatusFromErrno(errno);
    // A size of 0 takes the file's current size, so an empty file cannot back a section.
    if (maximum == 0) {
      if (st.st_size == 0) return STATUS_MAPPED_FILE_SIZE_ZERO;
      maximum = st.st_size;
    } else if (maximum > st.st_size) {
      // A read-write section may grow its file; a read-only one may not reach beyond it.
      if (protection != PAGE_READWRITE) return STATUS_SECTION_TOO_BIG;
      if (ftruncate(file->fd, maximum) != 0) return StatusFromErrno(errno);
    }
    // The close-on-exec duplicate keeps the mapping source open after the file handle is closed.
    section->fd = fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
    if (section->fd < 0) return StatusFromErrno(errno);
    section->size = maximum;
    section->device = st.st_dev;
    section->inode = st.st_ino;
  }
  section->AddRef();  // the handle's reference
  *handle = InsertHandle(section);
  // Without a handle slot the handle's reference is dropped here, and `owner` drops the other one.
  if (*handle == nullptr) {
    section->Release();
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  return STATUS_SUCCESS;
}

NTSTATUS MapView(HANDLE sectionHandle, HANDLE process, PVOID* baseAddress, LARGE_INTEGER* sectionOffset,
                 SIZE_T* viewSize, ULONG protection) {
  NTSTATUS status;
  // `ref` keeps the section alive only for this call; a view holds its own reference through
  // RegisterView.
  ObjectRef ref(ReferenceHandle(sectionHandle, NtObject::Kind::kSection, &status));
  if (!ref) return status;
  auto* section = static_cast<SectionObject*>(ref.get());
  if (process != NtCurrentProcess()) return STATUS_INVALID_HANDLE;
  if (baseAddress == nullptr || viewSize == nullptr) return STATUS_ACCESS_VIOLATION;
  if (!ValidProtection(protection)) return STATUS_INVALID_PAGE_PROTECTION;
  // A view may not be more writable than its section: read-write needs a read-write section, and
  // write-copy refuses only a read-only section.
  if (protection == PAGE_READWRITE && section->protection != PAGE_READWRITE) return STATUS_SECTION_PROTECTION;
  if (protection == PAGE_WRITECOPY && section->protection == PAGE_READONLY) return STATUS_SECTION_PROTECTION;

  int64_t offset = sectionOffset != nullptr ? sectionOffset->QuadPart : 0;
  if (offset < 0) return STATUS_INVALID_PARAMETER;
  // Example: offset 0x12345 gives start 0x10000; a requested size of 0x1000 grows by 0x2345 to
  // 0x3345, 0x4000 bytes are mapped, and the caller gets back offset 0x10000 and size 0x4000.
  int64_t start = offset & ~(kGranularity - 1);
  int64_t size = *viewSize;
  // A size of 0 maps from the rounded start to the end of the section.
  if (size == 0) {
    if (start >= section->size) return STATUS_INVALID_VIEW_SIZE;
    size = section->size - start;
  } else {
    size += offset - start;
    if (start + size > section->size) return STATUS_INVALID_VIEW_SIZE;
  }
  int64_t mapped = (size + kPageSize - 1) & ~(kPageSize - 1);
  // Views are recorded with a 32-bit size, so a mapping above 0x7FFFFFFF bytes is refused as out
  // of memory.
  if (mapped > 0x7FFFFFFF) return STATUS_NO_MEMORY;

  void* wanted = *baseAddress;
  if (wanted != nullptr && (reinterpret_cast<uintptr_t>(wanted) & (kGranularity - 1)) != 0)
    return STATUS_MAPPED_ALIGNMENT;
  int prot = protection == PAGE_READONLY ? PROT_READ : PROT_READ | PROT_WRITE;
  // Write-copy maps privately, so writes never reach the file; the other protections share pages
  // with it.
  int flags = (protection == PAGE_WRITECOPY ? MAP_PRIVATE : MAP_SHARED) |
              (wanted != nullptr ? MAP_FIXED_NOREPLACE : 0);
  void* base = mmap(wanted, static_cast<size_t>(mapped), prot, flags, section->fd, start);
  // EEXIST comes from MAP_FIXED_NOREPLACE when the requested range is already in use.
  if (base == MAP_FAILED) return errno == EEXIST ? STATUS_CONFLICTING_ADDRESSES : STATUS_NO_MEMORY;
  if (wanted != nullptr && base != wanted) {  // kernels without MAP_FIXED_NOREPLACE ignore it
    munmap(base, static_cast<size_t>(mapped));
    return STATUS_CONFLICTING_ADDRESSES;
  }
  // If recording fails the mapping is undone, so no view exists without a record; the read-only
  // flag lets a later flush skip msync.
  if (!RegisterView(base, static_cast<uint32_t>(mapped), protection == PAGE_READONLY, section->device,
                    section->inode, start, section)) {
    munmap(base, static_cast<size_t>(mapped));
    return STATUS_NO_MEMORY;
  }
  *baseAddress = base;
  *viewSize = static_cast<SIZE_T>(mapped);
  if (sectionOffset != nullptr) sectionOffset->QuadPart = start;
  return STATUS_SUCCESS;
}

}  // namespace
}  // namespace qelnt

using namespace qelnt;

NTSTATUS ZwCreateSection(HANDLE* sectionHandle, ACCESS_MASK desiredAccess, OBJECT_ATTRIBUTES* objectAttributes,
                         LARGE_INTEGER* maximumSize, ULONG sectionPageProtection, ULONG allocationAttributes,
                         HANDLE fileHandle) {
  TraceCall call("ZwCreateSection");
  call.Access(desiredAccess);
  call.Options(sectionPageProtection);
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  return call.Done(CreateSection(sectionHandle, objectAttributes, maximumSize, sectionPageProtection,
                                 allocationAttributes, fileHandle));
}

NTSTATUS ZwMapViewOfSection(HANDLE sectionHandle, HANDLE processHandle, PVOID* baseAddress, ULONG_PTR,
                            SIZE_T, LARGE_INTEGER* sectionOffset, SIZE_T* viewSize, SECTION_INHERIT,
                            ULONG, ULONG win32Protect) {
  TraceCall call("ZwMapViewOfSection");
  call.Options(win32Protect);
  if (viewSize != nullptr) call.Length(*viewSize);
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  return call.Done(MapView(sectionHandle, processHandle, baseAddress, sectionOffset, viewSize, win32Protect));
}

NTSTATUS ZwUnmapViewOfSection(HANDLE processHandle, PVOID baseAddress) {
  TraceCall call("ZwUnmapViewOfSection");
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  if (processHandle != NtCurrentProcess()) return call.Done(STATUS_INVALID_HANDLE);
  ViewInfo view;
  NtObject* section = UnregisterView(baseAddress, &view);
  // Any address not inside a recorded view fails.
  if (section == nullptr) return call.Done(STATUS_NOT_MAPPED_VIEW);
  // The pages are unmapped before the view's section reference is dropped; dropping the last
  // reference closes the section's descriptor.
  munmap(view.base, view.size);
  section->Release();
  return call.Done(STATUS_SUCCESS);
}

NTSTATUS ZwFlushVirtualMemory(HANDLE processHandle, PVOID* baseAddress, SIZE_T* regionSize,
                              IO_STATUS_BLOCK* ioStatus) {
  TraceCall call("ZwFlushVirtualMemory");
  NTSTATUS status;
  if (call.Faulted(&status)) return call.Done(status);
  if (processHandle != NtCurrentProcess()) return call.Done(STATUS_INVALID_HANDLE);
  if (baseAddress == nullptr || regionSize == nullptr || ioStatus == nullptr)
    return call.Done(STATUS_ACCESS_VIOLATION);
  ViewInfo view;
  if (!FindView(*baseAddress, &view)) return call.Done(STATUS_NOT_MAPPED_DATA);
  uintptr_t viewStart = reinterpret_cast<uintptr_t>(view.base);
  uintptr_t viewEnd = viewStart + view.size;
  // Example: base 0x10010 with region 0x20 in a view at 0x10000 of 0x4000 gives start 0x10000 and
  // end 0x10030, rounded up to 0x11000, so one page is synced and reported back. A region of 0
  // reaches the view's end, and a longer range is clipped to it.
  uintptr_t start = reinterpret_cast<uintptr_t>(*baseAddress) & ~static_cast<uintptr_t>(kPageSize - 1);
  uintptr_t end = *regionSize == 0 ? viewEnd : reinterpret_cast<uintptr_t>(*baseAddress) + *regionSize;
  if (end > viewEnd) end = viewEnd;
  end = (end + kPageSize - 1) & ~static_cast<uintptr_t>(kPageSize - 1);
  status = STATUS_SUCCESS;
  // A read-only view has nothing to write back, so it reports success without syncing.
  if (!view.readOnly && msync(reinterpret_cast<void*>(start), end - start, MS_SYNC) != 0)
    status = StatusFromErrno(errno);
  *baseAddress = reinterpret_cast<PVOID>(start);
  *regionSize = static_cast<SIZE_T>(end - start);
  // The same status goes into the I/O block and the return value; Information is always 0.
  ioStatus->u.Status = status;
  ioStatus->Information = 0;
  return call.Done(status);
}
