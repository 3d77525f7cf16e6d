// Helpers of the NT stand-in's tests: UTF-16 literals from ASCII, temporary directories under
// /tmp (or another volume), and NT names of Linux paths.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <fstream>
#include <sstream>

#include "platform/nt_file.h"
#include "platform/nt_path.h"
#include "platform/nt_status.h"
#include "platform/nt_types.h"

namespace qelnt_test {

using WString = std::basic_string<WCHAR>;

inline WString W(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }
inline std::string A(const WCHAR* text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return out;
}
inline std::string A(const WString& text) { return A(text.data(), text.size()); }
inline std::string A(const UNICODE_STRING& s) { return A(s.Buffer, s.Length / 2); }

// The DOS form of a Linux path on drive C: ("/tmp/x" -> "C:\tmp\x").
inline std::string DosOf(const std::string& linux) {
  std::string out = "C:";
  for (char c : linux) out += c == '/' ? '\\' : c;
  if (out == "C:") out += '\\';
  return out;
}
// The NT name of a Linux path ("/tmp/x" -> "\??\C:\tmp\x").
inline std::string NtOf(const std::string& linux) { return "\\??\\" + DosOf(linux); }

// A fresh directory removed with everything in it at the end of the test.
class TempDir {
 public:
  explicit TempDir(const char* parent = "/tmp") {
    std::string pattern = std::string(parent) + "/qelnt-XXXXXX";
    char buffer[256];
    pattern.copy(buffer, pattern.size());
    buffer[pattern.size()] = 0;
    if (mkdtemp(buffer) != nullptr) path_ = buffer;
  }
  ~TempDir() {
    if (!path_.empty())
      nftw(path_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
           16, FTW_DEPTH | FTW_PHYS);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Changes the working directory for the life of the object.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) != nullptr) old_ = buffer;
    ok_ = chdir(path.c_str()) == 0;
  }
  ~WorkingDirectory() {
    if (!old_.empty()) (void)!chdir(old_.c_str());
  }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

// An NT name with its UNICODE_STRING and OBJECT_ATTRIBUTES, kept together so the pointers
// stay valid.
struct NtName {
  explicit NtName(const std::string& name, HANDLE root = nullptr) : text(W(name)) {
    string.Buffer = text.data();
    string.Length = static_cast<USHORT>(text.size() * 2);
    string.MaximumLength = static_cast<USHORT>(text.size() * 2);
    InitializeObjectAttributes(&attributes, &string, OBJ_CASE_INSENSITIVE, root, nullptr);
  }
  NtName(const NtName&) = delete;
  WString text;
  UNICODE_STRING string{};
  OBJECT_ATTRIBUTES attributes{};
};

// The outcome of a create; closes its handle at the end of its scope.
struct Opened {
  Opened() = default;
  Opened(Opened&& other) noexcept
      : status(other.status), handle(other.handle), information(other.information) {
    other.handle = nullptr;
  }
  Opened& operator=(Opened&& other) noexcept {
    Close();
    status = other.status, handle = other.handle, information = other.information;
    other.handle = nullptr;
    return *this;
  }
  ~Opened() { Close(); }
  void Close() {
    if (handle != nullptr) ZwClose(handle);
    handle = nullptr;
  }
  NTSTATUS status = STATUS_UNSUCCESSFUL;
  HANDLE handle = nullptr;
  ULONG_PTR information = 0;
};

inline Opened CreateNt(const std::string& ntName, ACCESS_MASK access, ULONG share,
                       ULONG disposition, ULONG options, ULONG attributes = FILE_ATTRIBUTE_NORMAL,
                       HANDLE root = nullptr) {
  NtName name(ntName, root);
  Opened result;
  IO_STATUS_BLOCK io{};
  io.Information = 0xDEAD;
  result.status = ZwCreateFile(&result.handle, access, &name.attributes, &io, nullptr, attributes,
                               share, disposition, options, nullptr, 0);
  if (result.status < 0) result.handle = nullptr;
  result.information = io.Information;
  return result;
}

// Creates or opens a Linux path through its NT name.
inline Opened Create(const std::string& linuxPath, ACCESS_MASK access, ULONG share,
                     ULONG disposition, ULONG options = FILE_SYNCHRONOUS_IO_NONALERT,
                     ULONG attributes = FILE_ATTRIBUTE_NORMAL) {
  return CreateNt(NtOf(linuxPath), access | SYNCHRONIZE, share, disposition, options, attributes);
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
inline bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
inline void WriteAll(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace qelnt_test
