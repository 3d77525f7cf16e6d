// The file-system services facet of the root object (interface 3): its table of slots.
// Each area fills the slots it implements in its own section below; the others answer
// "not implemented".
#include "module/facet_slots.h"
#include "module/root_object.h"

namespace qel {

namespace {

QelFileSystemServicesTable MakeFileSystemServicesTable() {
  QelFileSystemServicesTable t{};
  t.Cast = FacetCast<QEL_IID_FILE_SYSTEM_SERVICES, QEL_FILE_SYSTEM_SERVICES_MAX_VERSION,
                     QelFileSystemServices>;
  for (QelFacetSlot& s : t.slots) s = UnbuiltFacetEntry();
  return t;
}

}  // namespace

const QelFileSystemServicesTable kFileSystemServicesTable = MakeFileSystemServicesTable();

}  // namespace qel
