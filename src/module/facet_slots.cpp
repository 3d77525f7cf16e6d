/*
 * Gives unbuilt facet slots their shared body, which ignores every argument.
 */
#include "module/facet_slots.h"

namespace qel {

Result UnbuiltFacetSlot(void*, ...) { return QEL_E_NOT_IMPLEMENTED; }

}  // namespace qel
