// The file-system services facet of the root object (interface 3): its table of slots.
// Each area fills the slots it implements in its own section below; the others answer
// "not implemented".
#include "fs/path_slots.h"
#include "module/facet_slots.h"
#include "module/root_object.h"

namespace qel {

namespace {

QelFileSystemServicesTable MakeFileSystemServicesTable() {
  QelFileSystemServicesTable t{};
  t.Cast = FacetCast<QEL_IID_FILE_SYSTEM_SERVICES, QEL_FILE_SYSTEM_SERVICES_MAX_VERSION,
                     QelFileSystemServices>;
  for (QelFacetSlot& s : t.slots) s = UnbuiltFacetEntry();
  auto set = [&t](int slot, auto fn) { t.slots[slot - 1] = reinterpret_cast<QelFacetSlot>(fn); };

  // Paths (fs/).
  set(QEL_FS_SLOT_MAKE_ABSOLUTE_PATH, &FsSlotMakeAbsolutePath);
  set(QEL_FS_SLOT_GET_FULL_PATH, &FsSlotGetFullPath);

  return t;
}

}  // namespace

const QelFileSystemServicesTable kFileSystemServicesTable = MakeFileSystemServicesTable();

}  // namespace qel
