// The string and path services facet of the root object (interface 6): its table of slots.
// Each subsystem fills the slots it implements in its own section below; the others answer
// "not implemented".
#include "module/facet_slots.h"
#include "module/root_object.h"
#include "text/text_slots.h"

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
  set(QEL_SLOT_GET_UTF16_LENGTH, Slot(&SlotGetUtf16Length));
  set(QEL_SLOT_TO_UTF16, Slot(&SlotToUtf16));
  set(QEL_SLOT_GET_ENCODED_LENGTH, Slot(&SlotGetEncodedLength));
  set(QEL_SLOT_FROM_UTF16, Slot(&SlotFromUtf16));
  set(QEL_SLOT_GET_RECODED_LENGTH, Slot(&SlotGetRecodedLength));
  set(QEL_SLOT_RECODE, Slot(&SlotRecode));

  // Formatting and number parsing (format/), slots 7-22.

  // Case mapping, comparison and wildcards (text/), slots 23-27.
  set(QEL_SLOT_TO_LOWER, Slot(&SlotToLower));
  set(QEL_SLOT_TO_UPPER, Slot(&SlotToUpper));
  set(QEL_SLOT_COMPARE_NO_CASE, Slot(&SlotCompareNoCase));
  set(QEL_SLOT_WILDCARD_MATCH, Slot(&SlotWildcardMatch));
  set(QEL_SLOT_WILDCARD_MATCH_NO_CASE, Slot(&SlotWildcardMatchNoCase));

  // Path text rules and unique names (fs/), slots 28-47.

  return t;
}

}  // namespace

const QelStringServicesTable kStringServicesTable = MakeStringServicesTable();

}  // namespace qel
