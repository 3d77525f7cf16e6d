// The path slots of the string and path services facet (interface 6, slots 28-43, 46, 47).
// Paths arrive as (pointer, length) pairs; a null pointer with a non-zero length is refused.
#pragma once

#include <qel/qel.h>

namespace qel {

// Answers 1 or 0, never an error; a refused path answers 0.
uint8_t PathSlotHasExtension(QelStringServices*, const char16_t* p, uint32_t n);
uint8_t PathSlotIsAbsolutePath(QelStringServices*, const char16_t* p, uint32_t n);
// Every Result-returning slot fails with QEL_E_INVALID_ARGUMENT on a refused path or a null
// output.
Result PathSlotGetExtension(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                            uint32_t n);
// Every view slot returns the caller's `view`, or null when it is null. A refused path fills it
// with a null pointer and length 0.
QelViewResult* PathSlotGetExtensionView(QelStringServices*, QelViewResult* view,
                                        const char16_t* p, uint32_t n);
Result PathSlotGetFileName(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                           uint32_t n);
QelViewResult* PathSlotGetFileNameView(QelStringServices*, QelViewResult* view, const char16_t* p,
                                       uint32_t n);
Result PathSlotGetStem(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                       uint32_t n);
QelViewResult* PathSlotGetStemView(QelStringServices*, QelViewResult* view, const char16_t* p,
                                   uint32_t n);
Result PathSlotGetParentPath(QelStringServices*, QelMutableStringRefBase2* out,
                             const char16_t* p, uint32_t n);
QelViewResult* PathSlotGetParentPathView(QelStringServices*, QelViewResult* view,
                                         const char16_t* p, uint32_t n);
// Both views are required and are filled only when the split succeeds.
Result PathSlotSplitParentAndName(QelStringServices*, QelViewResult* parent, QelViewResult* name,
                                  const char16_t* p, uint32_t n);
// Returns 0 for a refused path as well as for a path without a root.
uint32_t PathSlotGetRootLength(QelStringServices*, const char16_t* p, uint32_t n);
Result PathSlotGetRoot(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                       uint32_t n);
QelViewResult* PathSlotGetRootView(QelStringServices*, QelViewResult* view, const char16_t* p,
                                   uint32_t n);
// Unlike GetRoot, the text comes from the drive-root rule written straight into `out`.
Result PathSlotGetDriveRoot(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                            uint32_t n);
// Hands `out` to the append rule with whatever content it already holds.
Result PathSlotAppendPathComponent(QelStringServices*, QelMutableStringRefBase2* out,
                                   const char16_t* p, uint32_t n);
Result PathSlotChangeExtension(QelStringServices*, QelMutableStringRefBase2* out,
                               const char16_t* name, uint32_t nameLength,
                               const char16_t* extension, uint32_t extensionLength);
// Base first, then relative; FsSlotMakeAbsolutePath takes relative first.
Result PathSlotCombinePaths(QelStringServices*, QelMutableStringRefBase2* out,
                            const char16_t* base, uint32_t baseLength, const char16_t* relative,
                            uint32_t relativeLength);

// Interface 3, slots 8 and 9.
Result FsSlotMakeAbsolutePath(QelFileSystemServices*, QelMutableStringRefBase2* out,
                              const char16_t* relative, uint32_t relativeLength,
                              const char16_t* base, uint32_t baseLength);
// Checks the arguments only; the result text comes from GetFullPath.
Result FsSlotGetFullPath(QelFileSystemServices*, QelMutableStringRefBase2* out, const char16_t* p,
                         uint32_t n);

}  // namespace qel
