// A growable array over the C allocator that never throws: appends report failure instead.
// The content is always followed by one zero element, so text buffers are terminated.
#pragma once

#include <cstdlib>
#include <cstring>

namespace qelnt {

template <class T>
class GrowBuffer {
 public:
  GrowBuffer() = default;
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;
  ~GrowBuffer() { std::free(data_); }

  // Room for `n` elements plus the terminator. False when the allocator refuses.
  bool Reserve(size_t n) {
    if (n + 1 <= capacity_) return true;
    size_t grown = capacity_ + capacity_ / 2;
    size_t wanted = n + 1 > grown ? n + 1 : grown;
    if (wanted < 16) wanted = 16;
    T* bigger = static_cast<T*>(std::realloc(data_, wanted * sizeof(T)));
    if (bigger == nullptr) return false;
    data_ = bigger;
    capacity_ = wanted;
    return true;
  }
  bool Append(const T* items, size_t n) {
    if (n > static_cast<size_t>(-1) / 2 - size_ || !Reserve(size_ + n)) return false;
    if (n != 0) std::memmove(data_ + size_, items, n * sizeof(T));
    size_ += n;
    data_[size_] = T();
    return true;
  }
  bool Append(T item) { return Append(&item, 1); }
  // Appends 7-bit text (each byte becomes one element).
  bool AppendAscii(const char* text) {
    for (; *text != 0; ++text)
      if (!Append(static_cast<T>(static_cast<unsigned char>(*text)))) return false;
    return true;
  }
  bool Assign(const T* items, size_t n) {
    Clear();
    return Append(items, n);
  }
  // Overwrites elements [offset, offset + n) that the buffer already holds. False otherwise.
  bool Overwrite(size_t offset, const T* items, size_t n) {
    if (offset > size_ || n > size_ - offset) return false;
    if (n != 0) std::memmove(data_ + offset, items, n * sizeof(T));
    return true;
  }
  // Keeps the first `n` elements (n <= Size()).
  void Truncate(size_t n) {
    if (n < size_) {
      size_ = n;
      data_[size_] = T();
    }
  }
  void Clear() { Truncate(0); }
  // Hands the block over to the caller (who frees it with std::free); the buffer is empty after.
  T* Release() {
    T* block = data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
    return block;
  }

  T* Data() { return data_ != nullptr ? data_ : Empty(); }
  const T* Data() const { return data_ != nullptr ? data_ : Empty(); }
  size_t Size() const { return size_; }
  bool IsEmpty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T Last() const { return size_ == 0 ? T() : data_[size_ - 1]; }

 private:
  static T* Empty() {
    static T zero[1];
    zero[0] = T();
    return zero;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace qelnt
