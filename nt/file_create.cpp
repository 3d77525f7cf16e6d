// ZwCreateFile and ZwOpenFile: argument checks in the order the I/O manager makes them, name
// resolution, then either the open of an existing file (kind, attributes, pending deletion,
// sharing, truncation) or the creation of a new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "call_trace.h"
#include "file_attributes.h"
#include "file_object.h"
#include "mapped_views.h"
#include "object_namespace.h"
#include "security_descriptor.h"
#include "platform/nt_file.h"
#include "platform/nt_status.h"
#include "status_from_errno.h"

namespace qelnt {

// Stores the caller's security descriptor on a newly made file; CreateNew removes the file when
// this fails.
NTSTATUS StoreCreationDescriptor(int fd, const void* descriptor);

namespace {

// Truncates shifts 1 by the disposition, so it may only see values CreateFile has already bounded
// by FILE_OVERWRITE_IF.
constexpr ULONG kTruncatingMask = (1u << FILE_SUPERSEDE) | (1u << FILE_OVERWRITE) | (1u << FILE_OVERWRITE_IF);
bool Truncates(ULONG disposition) { return ((1u << disposition) & kTruncatingMask) != 0; }

// Keeps the mask's low bits without system-security access, then widens each generic bit to its
// file-specific set. MAXIMUM_ALLOWED is removed here and carried in CreateRequest.maximumAllowed
// instead.
ACCESS_MASK MapGenericAccess(ACCESS_MASK access) {
  ACCESS_MASK mapped = access & 0x01FFFFFFu & ~ACCESS_SYSTEM_SECURITY;
  if (access & GENERIC_READ) mapped |= FILE_GENERIC_READ;
  if (access & GENERIC_WRITE) mapped |= FILE_GENERIC_WRITE;
  if (access & GENERIC_EXECUTE) mapped |= FILE_GENERIC_EXECUTE;
  if (access & GENERIC_ALL) mapped |= FILE_ALL_ACCESS;
  return mapped & ~MAXIMUM_ALLOWED;
}

// Execute counts as reading data, so it needs a readable descriptor.
bool WantsRead(ACCESS_MASK access) { return (access & (FILE_READ_DATA | FILE_EXECUTE)) != 0; }
bool WantsWrite(ACCESS_MASK access) { return (access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0; }

// OpenDescriptor and CreateNew widen `access` when maximumAllowed is granted, so each attempt in
// CreateFile works on a copy.
struct CreateRequest {
  ACCESS_MASK access;  // mapped
  bool maximumAllowed;
  ULONG attributes;
  ULONG share;
  ULONG disposition;
  ULONG options;
  const void* securityDescriptor;  // for a new file, or null
};

// Opens the descriptor of an existing file. Data access decides the Linux mode; an open for
// attributes only falls back to O_PATH when Linux refuses reading.
int OpenDescriptor(const char* path, const struct stat& st, bool isLink, CreateRequest& request) {
  // A link opened as itself only ever gets an O_PATH descriptor, never its data.
  if (isLink) return open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (S_ISDIR(st.st_mode)) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // When reading a directory is refused and listing was not asked for, an O_PATH descriptor is
    // enough.
    if (fd < 0 && errno == EACCES && !(request.access & FILE_LIST_DIRECTORY))
      fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
  }
  // FIFOs, sockets and devices would block or misbehave; they are reachable for attributes only.
  if (!S_ISREG(st.st_mode)) return open(path, O_PATH | O_CLOEXEC);
  bool read = WantsRead(request.access), write = WantsWrite(request.access);
  // MAXIMUM_ALLOWED first tries read-write and grants all access. Otherwise it grants read,
  // write-attributes and delete, and falls through with reading required.
  if (request.maximumAllowed) {
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      request.access |= FILE_ALL_ACCESS;
      return fd;
    }
    request.access |= FILE_GENERIC_READ | FILE_WRITE_ATTRIBUTES | DELETE;
    read = true;
  }
  if (write) {
    int fd = open(path, O_RDWR | O_CLOEXEC);
    // Write-only is tried only when the caller does not also need to read.
    if (fd < 0 && errno == EACCES && !read) fd = open(path, O_WRONLY | O_CLOEXEC);
    return fd;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  // Falls back to O_PATH when no data reading is needed, for example an attributes-only open of an
  // unreadable file.
  if (fd < 0 && errno == EACCES && !read) fd = open(path, O_PATH | O_CLOEXEC);
  return fd;
}

// Registers a new handle for `fd` (taken over on success and on failure).
NTSTATUS MakeHandle(int fd, const struct stat& st, const ResolvedName& name,
                    const CreateRequest& request, bool isDirectory, bool isLink, HANDLE* handle,
                    bool checkExisting) {
  // Once the descriptor is stored in the file object, failures release the object rather than
  // closing fd directly.
  auto* file = new (std::nothrow) FileObject;
  if (file == nullptr || !file->path.Assign(name.path.Data(), name.path.Size())) {
    delete file;
    close(fd);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  file->fd = fd;
  file->access = request.access;
  file->share = request.share;
  file->options = request.options;
  file->isDirectory = isDirectory;
  file->isSymlink = isLink;
  {
    // Node lookup, the delete-pending and share checks, truncation and attaching all happen under
    // FileLock, so concurrent opens of the same file see a consistent state.
    std::lock_guard<std::mutex> lock(FileLock());
    FileNode* node = FindOrCreateNode(st.st_dev, st.st_ino);
    if (node == nullptr) {
      file->Release();
      return STATUS_INSUFFICIENT_RESOURCES;
    }
    // Truncating an existing file writes it whatever access the caller asked for, so handles
    // that do not share writing refuse the open (Windows adds write access for the check).
    ACCESS_MASK sharing = request.access;
    if (checkExisting && Truncates(request.disposition)) sharing |= FILE_WRITE_DATA;
    NTSTATUS status = STATUS_SUCCESS;
    if (node->deletePending) status = STATUS_DELETE_PENDING;
    if (status == STATUS_SUCCESS) status = CheckShareAccess(*node, sharing, request.share);
    if (status == STATUS_SUCCESS && checkExisting && Truncates(request.disposition)) {
      // A non-empty file with mapped views cannot be truncated.
      if (st.st_size > 0 && AnyViewBeyond(st.st_dev, st.st_ino, 0)) status = STATUS_USER_MAPPED_FILE;
      // ftruncate fails on a descriptor opened without write access, so truncation by path is
      // tried next.
      if (status == STATUS_SUCCESS && st.st_size > 0 && ftruncate(fd, 0) != 0 &&
          truncate(name.path.Data(), 0) != 0)
        status = StatusFromErrno(errno);
      if (status == STATUS_SUCCESS) {
        // Replaced content takes the caller's attributes, as a new file would.
        status = WriteAttributes(fd, (request.attributes & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE);
        ForgetChangeTime(fd);
      }
    }
    if (status != STATUS_SUCCESS) {
      // Drops a node that was created only for this failed open.
      DropNodeIfUnused(node);
      file->Release();
      return status;
    }
    file->shareAccess = sharing;
    // The handle keeps the exact mask that was counted, including the added write access when
    // truncating.
    file->shareCounted = AddShareAccess(*node, sharing, request.share);
    AttachHandle(*node, file);
  }
  *handle = InsertHandle(file);
  if (*handle == nullptr) {
    file->OnHandleClose();
    file->Release();
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  return STATUS_SUCCESS;
}

NTSTATUS OpenExisting(const ResolvedName& name, struct stat& st, bool isLink, CreateRequest& request,
                      HANDLE* handle, ULONG* information) {
  // For a link opened as itself, the directory kind comes from the link's target.
  bool isDirectory = S_ISDIR(st.st_mode);
  if (isLink) {
    struct stat target;
    isDirectory = stat(name.path.Data(), &target) == 0 && S_ISDIR(target.st_mode);
  }
  // Check order: a trailing separator on a non-directory, then FILE_CREATE, then kind mismatches,
  // before any descriptor is opened.
  if (name.trailingSeparator && !isDirectory) return STATUS_OBJECT_NAME_INVALID;
  if (request.disposition == FILE_CREATE) return STATUS_OBJECT_NAME_COLLISION;
  if (isDirectory) {
    if (request.options & FILE_NON_DIRECTORY_FILE) return STATUS_FILE_IS_A_DIRECTORY;
    if (Truncates(request.disposition)) return STATUS_OBJECT_NAME_COLLISION;
  } else if (request.options & FILE_DIRECTORY_FILE) {
    return STATUS_NOT_A_DIRECTORY;
  }
  int fd = OpenDescriptor(name.path.Data(), st, isLink, request);
  if (fd < 0)
    return errno == ENOENT ? StatusForMissing(name.path.Data()) : StatusFromErrno(errno);
  // Re-reads the status from the descriptor so the node key (device, inode) describes the file
  // actually opened, even if the name was replaced since the stat.
  if (fstat(fd, &st) != 0) {
    NTSTATUS status = StatusFromErrno(errno);
    close(fd);
    return status;
  }
  ULONG attributes = isLink ? FILE_ATTRIBUTE_REPARSE_POINT : ReadAttributesOfDescriptor(fd, st);
  NTSTATUS status = STATUS_SUCCESS;
  // On a read-only file, MAXIMUM_ALLOWED loses write-data access. Directories are exempt from the
  // write denial but not from the delete-on-close refusal.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    if (request.maximumAllowed) request.access &= ~(FILE_WRITE_DATA | FILE_APPEND_DATA);
    if (!isDirectory && (WantsWrite(request.access) || Truncates(request.disposition)))
      status = STATUS_ACCESS_DENIED;
    else if (request.options & FILE_DELETE_ON_CLOSE)
      status = STATUS_CANNOT_DELETE;
  }
  // Replacing a hidden or system file must keep those attributes (CreateFile's documented rule).
  if (status == STATUS_SUCCESS && Truncates(request.disposition) &&
      (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~request.attributes) != 0)
    status = STATUS_ACCESS_DENIED;
  if (status != STATUS_SUCCESS) {
    close(fd);
    return status;
  }
  status = MakeHandle(fd, st, name, request, isDirectory, isLink, handle, true);
  // FILE_SUPERSEDE reports FILE_SUPERSEDED, FILE_OVERWRITE and FILE_OVERWRITE_IF report
  // FILE_OVERWRITTEN, and FILE_OPEN and FILE_OPEN_IF report FILE_OPENED.
  if (status == STATUS_SUCCESS)
    *information = request.disposition == FILE_SUPERSEDE ? FILE_SUPERSEDED
                   : Truncates(request.disposition)       ? FILE_OVERWRITTEN
                                                          : FILE_OPENED;
  return status;
}

// `raced` is set when the name appeared between CreateFile's stat and the create and the
// disposition allows opening; CreateFile then retries the open path.
NTSTATUS CreateNew(const ResolvedName& name, CreateRequest& request, HANDLE* handle,
                   ULONG* information, bool* raced) {
  *raced = false;
  const char* path = name.path.Data();
  bool directory = (request.options & FILE_DIRECTORY_FILE) != 0;
  if (name.trailingSeparator && !directory) return STATUS_OBJECT_NAME_INVALID;
  // Refused before anything is made: a temporary directory, and a read-only file that its own
  // handle would delete at close.
  if (directory && (request.attributes & FILE_ATTRIBUTE_TEMPORARY)) return STATUS_INVALID_PARAMETER;
  if ((request.attributes & FILE_ATTRIBUTE_READONLY) && (request.options & FILE_DELETE_ON_CLOSE))
    return STATUS_CANNOT_DELETE;
  if (request.maximumAllowed) request.access |= FILE_ALL_ACCESS;
  int fd;
  if (directory) {
    if (mkdir(path, 0777) != 0) {
      // With FILE_CREATE, EEXIST is not a race and returns the status mapped from the errno.
      if (errno == EEXIST) *raced = request.disposition != FILE_CREATE;
      return errno == ENOENT ? STATUS_OBJECT_PATH_NOT_FOUND : StatusFromErrno(errno);
    }
    fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else {
    // A new file's descriptor is read-write only when data writing was requested; mode 0666 is
    // further limited by the umask.
    int mode = WantsWrite(request.access) ? O_RDWR : O_RDONLY;
    fd = open(path, mode | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) *raced = request.disposition != FILE_CREATE;
      return errno == ENOENT ? STATUS_OBJECT_PATH_NOT_FOUND : StatusFromErrno(errno);
    }
  }
  struct stat st;
  NTSTATUS status = STATUS_SUCCESS;
  // fd is negative when the open after mkdir failed.
  if (fd < 0 || fstat(fd, &st) != 0) status = StatusFromErrno(errno);
  if (status == STATUS_SUCCESS) {
    // A new file gets ARCHIVE and a directory does not. The creation time is taken from the fresh
    // mtime.
    ULONG attributes = request.attributes & kSettableAttributes & ~FILE_ATTRIBUTE_NORMAL;
    if (!directory) attributes |= FILE_ATTRIBUTE_ARCHIVE;
    status = WriteAttributes(fd, attributes);
    if (status == STATUS_SUCCESS) status = WriteCreationTime(fd, FileTimeFromTimespec(st.st_mtim));
    if (status == STATUS_SUCCESS && request.securityDescriptor != nullptr)
      status = StoreCreationDescriptor(fd, request.securityDescriptor);
  }
  if (status == STATUS_SUCCESS) {
    status = MakeHandle(fd, st, name, request, directory, false, handle, false);
    // MakeHandle took over the descriptor, so it is not closed again below; on MakeHandle failure
    // the new name is still removed.
    fd = -1;
  }
  if (status != STATUS_SUCCESS) {
    if (fd >= 0) close(fd);
    if (directory)
      rmdir(path);
    else
      unlink(path);
    return status;
  }
  *information = FILE_CREATED;
  return STATUS_SUCCESS;
}

NTSTATUS CreateFile(HANDLE* handle, ACCESS_MASK desiredAccess, OBJECT_ATTRIBUTES* attributes,
                    ULONG fileAttributes, ULONG share, ULONG disposition, ULONG options,
                    ULONG eaLength, ULONG* information) {
  // Argument checks all run before name resolution, so a bad argument fails without touching the
  // file system.
  if (share & ~FILE_SHARE_VALID_FLAGS) return STATUS_INVALID_PARAMETER;
  if (disposition > FILE_OVERWRITE_IF) return STATUS_INVALID_PARAMETER;
  if (options & ~FILE_VALID_OPTION_FLAGS) return STATUS_INVALID_PARAMETER;
  bool alert = (options & FILE_SYNCHRONOUS_IO_ALERT) != 0;
  bool nonAlert = (options & FILE_SYNCHRONOUS_IO_NONALERT) != 0;
  if (alert && nonAlert) return STATUS_INVALID_PARAMETER;
  // Either synchronous-I/O option requires SYNCHRONIZE in the requested access.
  if ((alert || nonAlert) && !(desiredAccess & SYNCHRONIZE)) return STATUS_INVALID_PARAMETER;
  if ((options & FILE_DIRECTORY_FILE) && (options & FILE_NON_DIRECTORY_FILE))
    return STATUS_INVALID_PARAMETER;
  if ((options & FILE_DIRECTORY_FILE) && disposition != FILE_CREATE && disposition != FILE_OPEN &&
      disposition != FILE_OPEN_IF)
    return STATUS_INVALID_PARAMETER;
  // Delete-on-close requires DELETE, MAXIMUM_ALLOWED or GENERIC_ALL in the requested access.
  if ((options & FILE_DELETE_ON_CLOSE) && !(desiredAccess & (DELETE | MAXIMUM_ALLOWED | GENERIC_ALL)))
    return STATUS_INVALID_PARAMETER;
  if (options & FILE_OPEN_BY_FILE_ID) return STATUS_INVALID_PARAMETER;
  if (eaLength != 0) return STATUS_EAS_NOT_SUPPORTED;
  if (desiredAccess & ACCESS_SYSTEM_SECURITY) return STATUS_PRIVILEGE_NOT_HELD;

  ResolvedName name;
  NTSTATUS status = ResolveObjectAttributes(attributes, name);
  if (status != STATUS_SUCCESS) return status;

  CreateRequest request = {MapGenericAccess(desiredAccess), (desiredAccess & MAXIMUM_ALLOWED) != 0,
                           fileAttributes, share, disposition, options, attributes->SecurityDescriptor};
  // The descriptor is flattened into a scratch buffer only to validate it; the buffer is
  // discarded.
  if (request.securityDescriptor != nullptr) {  // refused before anything is made
    GrowBuffer<uint8_t> checked;
    status = FlattenDescriptor(request.securityDescriptor, 0x1F, checked);
    if (status != STATUS_SUCCESS) return status;
  }
  // The null device opens /dev/null directly. It bypasses the file node table and its share
  // checks, and delete-on-close is dropped.
  if (name.nullDevice) {
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return StatusFromErrno(errno);
    auto* file = new (std::nothrow) FileObject;
    if (file == nullptr) {
      close(fd);
      return STATUS_INSUFFICIENT_RESOURCES;
    }
    file->fd = fd;
    file->access = request.access | (request.maximumAllowed ? FILE_ALL_ACCESS : 0);
    file->share = share;
    file->options = options & ~FILE_DELETE_ON_CLOSE;
    file->isDevice = true;
    *handle = InsertHandle(file);
    if (*handle == nullptr) {
      file->Release();
      return STATUS_INSUFFICIENT_RESOURCES;
    }
    *information = FILE_OPENED;
    return STATUS_SUCCESS;
  }

  bool openLink = (options & FILE_OPEN_REPARSE_POINT) != 0;
  // Each attempt stats the name and then opens it or creates it. After four races the call gives
  // up with a collision.
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat st;
    // With FILE_OPEN_REPARSE_POINT, lstat keeps a final link so the link itself is opened;
    // otherwise stat follows it.
    int rc = openLink ? lstat(name.path.Data(), &st) : stat(name.path.Data(), &st);
    if (rc == 0) {
      CreateRequest copy = request;
      return OpenExisting(name, st, openLink && S_ISLNK(st.st_mode), copy, handle, information);
    }
    if (errno != ENOENT) return StatusFromErrno(errno);
    // FILE_OPEN and FILE_OVERWRITE never create, so a missing name ends here.
    if (disposition == FILE_OPEN || disposition == FILE_OVERWRITE)
      return StatusForMissing(name.path.Data());
    bool raced = false;
    CreateRequest copy = request;
    status = CreateNew(name, copy, handle, information, &raced);
    if (!raced) return status;
  }
  return STATUS_OBJECT_NAME_COLLISION;
}

NTSTATUS TracedCreate(TraceCall& call, HANDLE* handle, ACCESS_MASK access,
                      OBJECT_ATTRIBUTES* attributes, IO_STATUS_BLOCK* ioStatus,
                      ULONG fileAttributes, ULONG share, ULONG disposition, ULONG options,
                      ULONG eaLength) {
  call.Access(access);
  call.Share(share);
  call.Disposition(disposition);
  call.Options(options);
  // The name is traced only when the attributes pass the length and string checks.
  if (attributes != nullptr && attributes->Length == sizeof(OBJECT_ATTRIBUTES) &&
      CheckUnicodeString(attributes->ObjectName) == STATUS_SUCCESS)
    call.Name(attributes->ObjectName);
  // A null handle or status block fails before either is written.
  if (handle == nullptr || ioStatus == nullptr) return call.Done(STATUS_ACCESS_VIOLATION);
  NTSTATUS status;
  ULONG information = 0;
  if (!call.Faulted(&status))
    status = CreateFile(handle, access, attributes, fileAttributes, share, disposition, options,
                        eaLength, &information);
  // The status block is written even on failure, with Information 0.
  ioStatus->u.Status = status;
  ioStatus->Information = information;
  return call.Done(status);
}

}  // namespace
}  // namespace qelnt

using namespace qelnt;

NTSTATUS ZwCreateFile(HANDLE* fileHandle, ACCESS_MASK desiredAccess,
                      OBJECT_ATTRIBUTES* objectAttributes, IO_STATUS_BLOCK* ioStatus,
                      LARGE_INTEGER*, ULONG fileAttributes, ULONG shareAccess,
                      ULONG createDisposition, ULONG createOptions, PVOID, ULONG eaLength) {
  TraceCall call("ZwCreateFile");
  return TracedCreate(call, fileHandle, desiredAccess, objectAttributes, ioStatus, fileAttributes,
                      shareAccess, createDisposition, createOptions, eaLength);
}

// Same path as ZwCreateFile with FILE_OPEN, no file attributes and no extended attributes.
NTSTATUS ZwOpenFile(HANDLE* fileHandle, ACCESS_MASK desiredAccess,
                    OBJECT_ATTRIBUTES* objectAttributes, IO_STATUS_BLOCK* ioStatus,
                    ULONG shareAccess, ULONG openOptions) {
  TraceCall call("ZwOpenFile");
  return TracedCreate(call, fileHandle, desiredAccess, objectAttributes, ioStatus, 0, shareAccess,
                      FILE_OPEN, openOptions, 0);
}
