// A small list of mapped views under its own lock; there are few views at a time.
#include "mapped_views.h"

#include <mutex>
#include <new>

namespace qelnt {
namespace {

struct View {
  void* base;
  uint32_t size;
  dev_t device;
  ino_t inode;
  int64_t offset;
  View* next;
};

std::mutex gViewLock;
View* gViews = nullptr;

}  // namespace

bool RegisterView(void* base, uint32_t size, dev_t device, ino_t inode, int64_t offset) {
  auto* view = new (std::nothrow) View{base, size, device, inode, offset, nullptr};
  if (view == nullptr) return false;
  std::lock_guard<std::mutex> lock(gViewLock);
  view->next = gViews;
  gViews = view;
  return true;
}

void UnregisterView(void* base) {
  std::lock_guard<std::mutex> lock(gViewLock);
  for (View** link = &gViews; *link != nullptr; link = &(*link)->next) {
    if ((*link)->base == base) {
      View* gone = *link;
      *link = gone->next;
      delete gone;
      return;
    }
  }
}

bool AnyViewBeyond(dev_t device, ino_t inode, int64_t size) {
  std::lock_guard<std::mutex> lock(gViewLock);
  for (View* view = gViews; view != nullptr; view = view->next)
    if (view->device == device && view->inode == inode && view->offset + view->size > size)
      return true;
  return false;
}

}  // namespace qelnt
