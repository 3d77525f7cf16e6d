// The string and path services facet of the root object (interface 6): its table of slots.
#include "module/facet_slots.h"
#include "module/root_object.h"

namespace qel {

namespace {
template <size_t... I>
constexpr QelStringServicesTable MakeTable(std::index_sequence<I...>) {
  return {FacetCast<QEL_IID_STRING_SERVICES, QEL_STRING_SERVICES_MAX_VERSION, QelStringServices>,
          {((void)I, &UnbuiltFacetSlot)...}};
}
}  // namespace

const QelStringServicesTable kStringServicesTable =
    MakeTable(std::make_index_sequence<QEL_STRING_SERVICES_SLOTS - 1>());

}  // namespace qel
