// The string and path services facet of the root object (interface 6): its table of slots.
// Each subsystem fills the slots it implements in its own section below; the others answer
// "not implemented".
#include "module/facet_slots.h"
#include "module/root_object.h"

namespace qel {

namespace {

template <class Fn>
QelFacetSlot Slot(Fn fn) {
  return reinterpret_cast<QelFacetSlot>(fn);
}

QelStringServicesTable MakeStringServicesTable() {
  QelStringServicesTable t{};
  t.Cast = FacetCast<QEL_IID_STRING_SERVICES, QEL_STRING_SERVICES_MAX_VERSION, QelStringServices>;
  for (QelFacetSlot& s : t.slots) s = &UnbuiltFacetSlot;
  auto set = [&t](int slot, QelFacetSlot fn) { t.slots[slot - 1] = fn; };
  (void)set;

  // Character-set conversion (text/), slots 1-6.

  // Formatting and number parsing (format/), slots 7-22.

  // Case mapping, comparison and wildcards (text/), slots 23-27.

  // Path text rules and unique names (fs/), slots 28-47.

  return t;
}

}  // namespace

const QelStringServicesTable kStringServicesTable = MakeStringServicesTable();

}  // namespace qel
