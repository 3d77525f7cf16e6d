// Path operations backed by the platform's path calls.
#include "fs/path_platform.h"

#include <cstring>

#include "module/heap.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "platform/sysx_guid.h"
#include "platform/sysx_ntpath.h"

namespace qel {

namespace {

// A zero-terminated heap copy of a view (null when memory runs out).
class TerminatedCopy {
 public:
  explicit TerminatedCopy(PathView v) : text_(static_cast<char16_t*>(HeapAllocate((v.length + 1) * 2))) {
    if (text_ == nullptr) return;
    if (v.length != 0) std::memcpy(text_, v.data, v.length * 2);
    text_[v.length] = 0;
  }
  ~TerminatedCopy() { HeapFree(text_); }
  TerminatedCopy(const TerminatedCopy&) = delete;
  TerminatedCopy& operator=(const TerminatedCopy&) = delete;
  const char16_t* Get() const { return text_; }

 private:
  char16_t* text_;
};

// The full path of a zero-terminated path into a private heap buffer, then the output.
Result FullPathOf(const char16_t* path, OutputText16& out) {
  ULONG size = RtlGetFullPathName_U(reinterpret_cast<PCWSTR>(path), 0, nullptr, nullptr);
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (size < 2) return QEL_FAIL(QEL_E_FULL_PATH_FAILED);
    // The platform writes a terminator too, so it gets a private buffer of the size it asked
    // for; the caller's record only promises room for the characters.
    auto* buffer = static_cast<char16_t*>(HeapAllocate(size));
    if (buffer == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    ULONG got = RtlGetFullPathName_U(reinterpret_cast<PCWSTR>(path), size & ~1u,
                                     reinterpret_cast<PWSTR>(buffer), nullptr);
    if (got != 0 && got < size) {
      Result r = out.Assign(buffer, got / 2);
      HeapFree(buffer);
      return r;
    }
    HeapFree(buffer);
    size = got;  // the current directory changed meanwhile: the size needed now
  }
  return QEL_FAIL(QEL_E_FULL_PATH_FAILED);
}

bool IsRooted(PathView p) {
  return p.length >= 1 && IsPathSeparator(p[0]) && (p.length == 1 || !IsPathSeparator(p[1]));
}

// Finds `needle` in `hay`; hay.length when absent.
uint32_t Find(PathView hay, PathView needle) {
  if (needle.length > hay.length) return hay.length;
  for (uint32_t i = 0; i + needle.length <= hay.length; ++i) {
    if (std::memcmp(hay.data + i, needle.data, needle.length * 2) == 0) return i;
  }
  return hay.length;
}

// A growable private UTF-16 buffer shaped as an output record.
class PrivateText {
 public:
  PrivateText() {
    table_ = {1, &Resize, &Reserve, nullptr, nullptr};
    record_ = {&table_, this, nullptr, 0};
  }
  ~PrivateText() { HeapFree(record_.characters); }
  PrivateText(const PrivateText&) = delete;
  PrivateText& operator=(const PrivateText&) = delete;
  OutputText16 Out() { return OutputText16(&record_); }
  PathView View() const { return {static_cast<const char16_t*>(record_.characters), record_.length}; }

 private:
  static Result Resize(QelStringPair* pair, uint32_t n, void* context) {
    auto* self = static_cast<PrivateText*>(context);
    if (n + 1 > self->capacity_) {
      uint32_t capacity = n + 1 + n / 2;
      void* p = pair->characters == nullptr
                    ? RtlAllocateHeap(RtlProcessHeap(), 0, capacity * 2)
                    : RtlReAllocateHeap(RtlProcessHeap(), 0, pair->characters, capacity * 2);
      if (p == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
      pair->characters = p;
      self->capacity_ = capacity;
    }
    pair->length = n;
    static_cast<char16_t*>(pair->characters)[n] = 0;  // always terminated for the platform
    return QEL_OK;
  }
  static Result Reserve(QelStringPair*, uint32_t, void*) { return QEL_OK; }
  QelMutableStringTable table_;
  QelMutableStringRefBase2 record_;
  uint32_t capacity_ = 0;
};

}  // namespace

Result CheckPlatformPath(PathView path) {
  if (path.data == nullptr && path.length != 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (path.length > kMaxNtNameCharacters) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  for (uint32_t i = 0; i < path.length; ++i) {
    if (path[i] == 0) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  return QEL_OK;
}

Result GetCurrentDirectory(OutputText16& out) {
  uint32_t capacity = 261;
  for (int attempt = 0; attempt < 4; ++attempt) {
    auto* buffer = static_cast<char16_t*>(HeapAllocate(capacity * 2));
    if (buffer == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    uint32_t length = 0;
    Result r = QelProcess::GetCurrentDirectoryPath(buffer, capacity, &length);
    if (r >= 0) r = out.Assign(buffer, length);
    HeapFree(buffer);
    if (r != QEL_E_BUFFER_TOO_SMALL) return r;
    capacity = length;  // grow to the reported size and ask again
  }
  return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
}

Result GetFullPath(PathView path, OutputText16& out) {
  QEL_TRY(CheckPlatformPath(path));
  TerminatedCopy copy(path);
  if (copy.Get() == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  return FullPathOf(copy.Get(), out);
}

Result GetFullPathKeepingDeviceNames(PathView path, OutputText16& out) {
  QEL_TRY(CheckPlatformPath(path));
  TerminatedCopy copy(path);
  if (copy.Get() == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  ULONG device = RtlIsDosDeviceName_U(reinterpret_cast<PCWSTR>(copy.Get()));
  if (device == 0) return FullPathOf(copy.Get(), out);

  // Hide the device name behind a unique marker so the platform resolves it as a file name,
  // then take the marker out again.
  QelGuid id;
  QEL_TRY(QelGuidUtils::CreateLuid(&id));
  char16_t marker[QelGuidUtils::kTextLength + 1];
  QelGuidUtils::GetString(id, marker);
  PathView markerView{marker, QelGuidUtils::kTextLength};
  uint32_t deviceEnd = ((device >> 16) + (device & 0xFFFF)) / 2;
  PrivateText marked;
  OutputText16 markedOut = marked.Out();
  QEL_TRY(WritePieces(markedOut, {path.Prefix(deviceEnd), markerView, path.From(deviceEnd)}));
  PrivateText full;
  OutputText16 fullOut = full.Out();
  QEL_TRY(FullPathOf(marked.View().data, fullOut));
  PathView f = full.View();
  uint32_t at = Find(f, markerView);
  PathView before = f.Prefix(at < f.length ? at : f.length);
  PathView after = at < f.length ? f.From(at + markerView.length) : PathView{};

  const char16_t longPrefix[] = u"\\\\?\\";
  const char16_t uncPrefix[] = u"\\\\?\\UNC";
  if (f.length >= 3 && f[1] == u':' && IsPathSeparator(f[2])) {
    return WritePieces(out, {PathView{longPrefix, 4}, before, after});
  }
  if (f.length >= 2 && IsPathSeparator(f[0]) && IsPathSeparator(f[1])) {
    return WritePieces(out, {PathView{uncPrefix, 7}, before.From(1), after});
  }
  return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
}

Result MakeAbsolutePath(PathView relative, PathView base, OutputText16& out) {
  PrivateText current;
  if (base.Empty()) {
    OutputText16 currentOut = current.Out();
    QEL_TRY(GetCurrentDirectory(currentOut));
    base = current.View();
  }
  if (!IsAbsolutePath(base)) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (IsRooted(relative) && !(base.length >= 2 && base[1] == u':')) {
    return QEL_FAIL(QEL_E_MALFORMED);
  }
  return CombinePaths(base, relative, out);
}

Result ConvertDosPathToNtPath(PathView path, UNICODE_STRING* out) {
  QEL_TRY(CheckPlatformPath(path));
  PrivateText work;
  OutputText16 workOut = work.Out();
  if (QelWinIsNtFilePath(path.data, path.length)) {
    QEL_TRY(WritePieces(workOut, {path}));
    return RtlCreateUnicodeString(out, reinterpret_cast<PCWSTR>(work.View().data))
               ? QEL_OK
               : QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  }
  PathView p = path;
  bool absolute = IsAbsolutePath(p);
  PrivateText completed;
  if (IsRooted(p)) {
    // Complete a rooted path with the current drive.
    PrivateText current, driveRoot;
    OutputText16 currentOut = current.Out();
    QEL_TRY(GetCurrentDirectory(currentOut));
    OutputText16 rootOut = driveRoot.Out();
    QEL_TRY(GetDriveRoot(current.View(), rootOut));
    OutputText16 completedOut = completed.Out();
    QEL_TRY(WritePieces(completedOut, {driveRoot.View(), p}));
    p = completed.View();
    absolute = true;
  }
  const char16_t longPrefix[] = u"\\\\?\\";
  const char16_t uncPrefix[] = u"\\\\?\\UNC\\";
  if (!absolute) {
    QEL_TRY(WritePieces(workOut, {p}));
  } else if (p.length >= 2 && IsPathSeparator(p[0]) && IsPathSeparator(p[1])) {
    // A UNC path, whichever separators it uses, is never a drive path: the long-path prefix
    // would make `//srv/x` a local name. Only backslash forms are rewritten literally, since
    // the literal form takes `/` as part of a name.
    bool backslashes = p[0] == u'\\' && p[1] == u'\\';
    bool prefixed = p.length >= 4 && (p[2] == u'?' || p[2] == u'.') && p[3] == u'\\';
    if (backslashes && p.length >= 260 && !prefixed) {
      QEL_TRY(WritePieces(workOut, {PathView{uncPrefix, 8}, p.From(2)}));
    } else {
      QEL_TRY(WritePieces(workOut, {p}));
    }
  } else {
    // A drive path: through the long-path form, so the platform keeps its names literally,
    // then its full path.
    PrivateText longForm;
    OutputText16 longOut = longForm.Out();
    QEL_TRY(WritePieces(longOut, {PathView{longPrefix, 4}, p}));
    QEL_TRY(FullPathOf(longForm.View().data, workOut));
  }
  if (!RtlDosPathNameToNtPathName_U(reinterpret_cast<PCWSTR>(work.View().data), out, nullptr,
                                    nullptr)) {
    return QEL_FAIL(QelCreateErrorCodeFromWin32(3, RtlNtStatusToDosError(STATUS_OBJECT_PATH_NOT_FOUND)));
  }
  return QEL_OK;
}

}  // namespace qel
