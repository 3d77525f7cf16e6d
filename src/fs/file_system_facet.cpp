// The file-system services facet of the root object (interface 3): its table of slots.
#include "module/facet_slots.h"
#include "module/root_object.h"

namespace qel {

namespace {
template <size_t... I>
constexpr QelFileSystemServicesTable MakeTable(std::index_sequence<I...>) {
  return {FacetCast<QEL_IID_FILE_SYSTEM_SERVICES, QEL_FILE_SYSTEM_SERVICES_MAX_VERSION,
                    QelFileSystemServices>,
          {((void)I, &UnbuiltFacetSlot)...}};
}
}  // namespace

const QelFileSystemServicesTable kFileSystemServicesTable =
    MakeTable(std::make_index_sequence<QEL_FILE_SYSTEM_SERVICES_SLOTS - 1>());

}  // namespace qel
