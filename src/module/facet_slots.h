// Helpers for the root object's facet tables: the Cast of a facet and the answer of slots
// whose subsystem is not built yet.
#pragma once

#include <qel/qel.h>

#include "module/object_model.h"

namespace qel {

// A facet's Cast knows its own interface only.
template <uint32_t kId, uint32_t kMaxVersion, class Self>
void* FacetCast(Self* self, uint32_t id, uint32_t version, uint32_t* maxVersion) {
  const InterfaceOffer offer{kId, kMaxVersion, self};
  return CastAmong(&offer, 1, id, version, maxVersion);
}

// Slots whose subsystem is not built answer "not implemented" whatever they are given
// (a cdecl callee may ignore its arguments: the caller removes them).
Result UnbuiltFacetSlot(void*, ...);
// The same, as a table entry.
inline QelFacetSlot UnbuiltFacetEntry() {
  return reinterpret_cast<QelFacetSlot>(reinterpret_cast<void (*)()>(&UnbuiltFacetSlot));
}

}  // namespace qel
