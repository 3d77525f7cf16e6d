// The path slots of interface 6: argument checks and the binary shapes around the path rules.
#include "fs/path_slots.h"

#include "fs/path_platform.h"
#include "fs/path_rules.h"

namespace qel {

namespace {

// A null pointer passes only with length 0, so an empty path may arrive as (nullptr, 0); any
// non-null pointer passes whatever its length.
bool Valid(const char16_t* p, uint32_t n) { return p != nullptr || n == 0; }

// A null result struct gives null back and nothing is written. An empty view is stored with a null
// pointer, so every empty result reads as (nullptr, 0) whatever data the view held.
QelViewResult* Fill(QelViewResult* view, PathView v) {
  if (view == nullptr) return nullptr;
  view->pointer = v.length != 0 ? v.data : nullptr;
  view->length = v.length;
  return view;
}

// Writes a view of the input as the output's content.
Result Emit(QelMutableStringRefBase2* out, PathView v) {
  // The output is checked here, after the path check in each caller, so a refused path and a null
  // output both give the same error.
  if (out == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputText16 o(out);
  return WritePieces(o, {v});
}

}  // namespace

// The answer is a flag, not a Result: a refused path answers 0, the same as a path whose extension
// is empty.
uint8_t PathSlotHasExtension(QelStringServices*, const char16_t* p, uint32_t n) {
  return Valid(p, n) && !GetExtension({p, n}).Empty() ? 1 : 0;
}

// As with HasExtension, a refused path answers 0 rather than an error.
uint8_t PathSlotIsAbsolutePath(QelStringServices*, const char16_t* p, uint32_t n) {
  return Valid(p, n) && IsAbsolutePath({p, n}) ? 1 : 0;
}

// The Result-returning slots refuse a bad path with an error, while their view twins answer an
// empty view instead.
Result PathSlotGetExtension(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                            uint32_t n) {
  if (!Valid(p, n)) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return Emit(out, GetExtension({p, n}));
}

// Returns the caller's struct, or null when it is null. A refused path is not an error here: it
// fills the struct with (nullptr, 0).
QelViewResult* PathSlotGetExtensionView(QelStringServices*, QelViewResult* view,
                                        const char16_t* p, uint32_t n) {
  return Fill(view, Valid(p, n) ? GetExtension({p, n}) : PathView{});
}

Result PathSlotGetFileName(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                           uint32_t n) {
  if (!Valid(p, n)) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return Emit(out, GetFileName({p, n}));
}

QelViewResult* PathSlotGetFileNameView(QelStringServices*, QelViewResult* view, const char16_t* p,
                                       uint32_t n) {
  // Same pattern as the extension view: the path check picks between the rule's answer and an
  // empty PathView.
  return Fill(view, Valid(p, n) ? GetFileName({p, n}) : PathView{});
}

Result PathSlotGetStem(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                       uint32_t n) {
  if (!Valid(p, n)) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return Emit(out, GetStem({p, n}));
}

QelViewResult* PathSlotGetStemView(QelStringServices*, QelViewResult* view, const char16_t* p,
                                   uint32_t n) {
  return Fill(view, Valid(p, n) ? GetStem({p, n}) : PathView{});
}

Result PathSlotGetParentPath(QelStringServices*, QelMutableStringRefBase2* out,
                             const char16_t* p, uint32_t n) {
  if (!Valid(p, n)) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  return Emit(out, GetParentPath({p, n}));
}

QelViewResult* PathSlotGetParentPathView(QelStringServices*, QelViewResult* view,
                                         const char16_t* p, uint32_t n) {
  return Fill(view, Valid(p, n) ? GetParentPath({p, n}) : PathView{});
}

// Both outputs are required. If SplitParentAndName fails, QEL_TRY returns before either struct is
// filled, so the caller's structs keep their old contents. Fill's return values are ignored
// because both pointers were checked above.
Result PathSlotSplitParentAndName(QelStringServices*, QelViewResult* parent, QelViewResult* name,
                                  const char16_t* p, uint32_t n) {
  if (!Valid(p, n) || parent == nullptr || name == nullptr) {
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  PathView parentView, nameView;
  QEL_TRY(SplitParentAndName({p, n}, &parentView, &nameView));
  Fill(parent, parentView);
  Fill(name, nameView);
  return QEL_OK;
}

// A refused path answers 0, which callers cannot tell apart from a path with no root.
uint32_t PathSlotGetRootLength(QelStringServices*, const char16_t* p, uint32_t n) {
  return Valid(p, n) ? GetRootLength({p, n}) : 0;
}

Result PathSlotGetRoot(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                       uint32_t n) {
  if (!Valid(p, n)) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  PathView path{p, n};
  // The root is the first GetRootLength characters. For example, a root length of 3 on a
  // 10-character path writes characters 0 to 2.
  return Emit(out, path.Prefix(GetRootLength(path)));
}

QelViewResult* PathSlotGetRootView(QelStringServices*, QelViewResult* view, const char16_t* p,
                                   uint32_t n) {
  // Fill with a default PathView gives (nullptr, 0), the same empty answer as the other view
  // slots.
  if (!Valid(p, n)) return Fill(view, {});
  PathView path{p, n};
  return Fill(view, path.Prefix(GetRootLength(path)));
}

Result PathSlotGetDriveRoot(QelStringServices*, QelMutableStringRefBase2* out, const char16_t* p,
                            uint32_t n) {
  // The output is checked here, not through Emit, because GetDriveRoot writes into the
  // OutputText16 itself rather than returning a view.
  if (!Valid(p, n) || out == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputText16 o(out);
  return GetDriveRoot({p, n}, o);
}

Result PathSlotAppendPathComponent(QelStringServices*, QelMutableStringRefBase2* out,
                                   const char16_t* p, uint32_t n) {
  // The output is wrapped as it is; what it already holds is left to AppendPathComponent.
  if (!Valid(p, n) || out == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputText16 o(out);
  return AppendPathComponent(o, {p, n});
}

Result PathSlotChangeExtension(QelStringServices*, QelMutableStringRefBase2* out,
                               const char16_t* name, uint32_t nameLength,
                               const char16_t* extension, uint32_t extensionLength) {
  // Each input is checked on its own, so either the name or the extension may be empty as
  // (nullptr, 0).
  if (!Valid(name, nameLength) || !Valid(extension, extensionLength) || out == nullptr) {
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  OutputText16 o(out);
  return ChangeExtension({name, nameLength}, {extension, extensionLength}, o);
}

Result PathSlotCombinePaths(QelStringServices*, QelMutableStringRefBase2* out,
                            const char16_t* base, uint32_t baseLength, const char16_t* relative,
                            uint32_t relativeLength) {
  // The base comes before the relative part here, the opposite of FsSlotMakeAbsolutePath's order.
  if (!Valid(base, baseLength) || !Valid(relative, relativeLength) || out == nullptr) {
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  OutputText16 o(out);
  return CombinePaths({base, baseLength}, {relative, relativeLength}, o);
}

// This slot takes the file-system facet, not the string facet. The relative path comes first and
// the base second.
Result FsSlotMakeAbsolutePath(QelFileSystemServices*, QelMutableStringRefBase2* out,
                              const char16_t* relative, uint32_t relativeLength,
                              const char16_t* base, uint32_t baseLength) {
  if (!Valid(relative, relativeLength) || !Valid(base, baseLength) || out == nullptr) {
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  }
  OutputText16 o(out);
  return MakeAbsolutePath({relative, relativeLength}, {base, baseLength}, o);
}

Result FsSlotGetFullPath(QelFileSystemServices*, QelMutableStringRefBase2* out, const char16_t* p,
                         uint32_t n) {
  // Only the argument checks happen here; the output's content comes from GetFullPath.
  if (!Valid(p, n) || out == nullptr) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  OutputText16 o(out);
  return GetFullPath({p, n}, o);
}

}  // namespace qel
