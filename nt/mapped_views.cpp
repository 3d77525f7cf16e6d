// A small list of mapped views under its own lock; there are few views at a time.
#include "mapped_views.h"

#include <mutex>
#include <new>

namespace qelnt {
namespace {

// Device, inode and offset place the mapping within its file. Each view holds one reference to its
// section.
struct View {
  ViewInfo info;
  dev_t device;
  ino_t inode;
  int64_t offset;
  NtObject* section;
  View* next;
};

std::mutex gViewLock;
View* gViews = nullptr;

// The range is half-open, and subtracting keeps the test from overflowing: with base 0x1000 and
// size 0x2000, 0x2FFF is inside and 0x3000 is not.
bool Contains(const View& view, const void* address) {
  auto a = reinterpret_cast<uintptr_t>(address), b = reinterpret_cast<uintptr_t>(view.info.base);
  return a >= b && a - b < view.info.size;
}

}  // namespace

bool RegisterView(void* base, uint32_t size, bool readOnly, dev_t device, ino_t inode,
                  int64_t offset, NtObject* section) {
  // Allocation happens before the lock. On failure no reference is taken.
  auto* view = new (std::nothrow) View{{base, size, readOnly}, device, inode, offset, section, nullptr};
  if (view == nullptr) return false;
  section->AddRef();
  std::lock_guard<std::mutex> lock(gViewLock);
  view->next = gViews;
  gViews = view;
  return true;
}

bool FindView(const void* address, ViewInfo* info) {
  std::lock_guard<std::mutex> lock(gViewLock);
  for (View* view = gViews; view != nullptr; view = view->next) {
    // The first view containing the address wins.
    if (Contains(*view, address)) {
      *info = view->info;
      return true;
    }
  }
  return false;
}

// Hands the section's reference over to the caller, who must release it. Returns null when no view
// contains the address.
NtObject* UnregisterView(const void* address, ViewInfo* info) {
  std::lock_guard<std::mutex> lock(gViewLock);
  for (View** link = &gViews; *link != nullptr; link = &(*link)->next) {
    if (Contains(**link, address)) {
      View* gone = *link;
      *link = gone->next;
      *info = gone->info;
      NtObject* section = gone->section;
      delete gone;
      return section;
    }
  }
  return nullptr;
}

bool AnyViewBeyond(dev_t device, ino_t inode, int64_t size) {
  std::lock_guard<std::mutex> lock(gViewLock);
  for (View* view = gViews; view != nullptr; view = view->next)
    if (view->device == device && view->inode == inode && view->offset + view->info.size > size)
      return true;
  return false;
}

}  // namespace qelnt
