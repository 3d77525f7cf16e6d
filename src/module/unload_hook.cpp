// The unload hook. A host calls it once before unloading the library; the lifetime machinery
// it runs (unload event, at-exit actions) arrives with the module frame's exception layer.
#include <atomic>

namespace {
std::atomic<bool> gUnloading{false};
}  // namespace

extern "C" __attribute__((visibility("default"))) void* on_norvel_dll_unload(void) {
  gUnloading.store(true);
  return nullptr;
}
