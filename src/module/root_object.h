// The root object: the process-wide, reference-counted singleton hosts get from GetQelObject.
//
// Layout (fixed by the binary interface): three table pointers -- interface 1, the
// file-system services facet (interface 3), the string and path services facet (interface 6)
// -- followed by a pointer to the factory state. The tables are static C tables of plain
// functions, since the layout and each Cast are fixed and there is nothing to inherit.
#pragma once

#include <qel/qel.h>

#include <atomic>
#include <cstdint>

namespace qel {

// The factory's process-wide state. `slot` holds the root's address with two flag bits:
// bit 0 published (may be handed out), bit 1 retiring (the last reference went away).
struct RootFactoryState {
  std::atomic<int32_t> count{0};
  std::atomic<uintptr_t> slot{0};
};

struct RootObject {
  const QelRootObjectTable* rootTable;
  const QelFileSystemServicesTable* fileSystemTable;
  const QelStringServicesTable* stringTable;
  RootFactoryState* state;
};

inline constexpr uintptr_t kSlotPublished = 1;
inline constexpr uintptr_t kSlotRetiring = 2;
inline constexpr uintptr_t kSlotFlags = kSlotPublished | kSlotRetiring;

// The tables of the two facets, filled by the subsystems that implement their slots.
extern const QelFileSystemServicesTable kFileSystemServicesTable;
extern const QelStringServicesTable kStringServicesTable;

// Hands out one reference to the root object, creating it when there is none.
// QEL_E_OUT_OF_MEMORY when it cannot be created.
[[nodiscard]] Result AcquireRoot(RootObject** root);
// Adds a reference to an object a caller already holds (AddRef's half of the protocol).
void AddRootReference();
// Gives one reference back; 1 while references remain, 0 when this call destroyed the root.
uint32_t ReleaseRoot(RootObject* root);

// The second half of a last release, after the caller moved `slot` to object | retiring:
// destroys the object and returns 0 when no reference came in meanwhile; otherwise clears the
// flags and returns 1 while references remain, or kStartRetiringAgain when they went away
// again and the caller must start over. Exposed, like the state, for tests of the protocol.
inline constexpr uint32_t kStartRetiringAgain = 2;
uint32_t SettleRetiring(uintptr_t object);

// The factory state, exposed for tests of the protocol.
RootFactoryState& RootState();

}  // namespace qel
