// The pure text rules for Windows paths: roots, parents, names, extensions and combination.
// Both `\` and `/` separate components; the rules never rewrite a `/` and insert `\`. They
// work on views (pointer, length in UTF-16 units) and return views into their input where the
// result is a piece of it; no rule touches the file system.
#pragma once

#include <cstdint>

#include "util/output_string.h"

namespace qel {

struct PathView {
  const char16_t* data = nullptr;
  uint32_t length = 0;

  bool Empty() const { return length == 0; }
  char16_t operator[](uint32_t i) const { return data[i]; }
  char16_t Last() const { return data[length - 1]; }
  PathView Prefix(uint32_t n) const { return {data, n}; }
  PathView From(uint32_t i) const { return {data + i, length - i}; }
  PathView Slice(uint32_t begin, uint32_t end) const { return {data + begin, end - begin}; }
};

inline bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// True for `X:`, `X:\...`, and anything starting with two separators.
bool IsAbsolutePath(PathView path);
// Characters of the root: `C:` 2, `C:\` 3, `\x` 1, `\\srv\share\x` 11, relative 0.
uint32_t GetRootLength(PathView path);
// `[prefix]X:\` for a drive path (after a `\\?\`, `\??\` or `\\.\` prefix); QEL_E_MALFORMED
// (and an emptied output) otherwise.
[[nodiscard]] Result GetDriveRoot(PathView path, OutputText16& out);
// The directory part: a view into `path`, or the single `\` of `kRootSeparator` when only a
// leading separator is left, or empty.
PathView GetParentPath(PathView path);
// Parent and name, ignoring trailing separators; QEL_E_MALFORMED without a parent.
[[nodiscard]] Result SplitParentAndName(PathView path, PathView* parent, PathView* name);
// Text after the last separator (empty for `X:` alone).
PathView GetFileName(PathView path);
// `.ext` of the last component, dot included; empty when none or when the dot is last.
PathView GetExtension(PathView path);
// The last component cut at its last dot.
PathView GetStem(PathView path);
// The name with its extension replaced (or added). Empty name: output untouched, 0. Empty
// extension: QEL_E_INVALID_ARGUMENT.
[[nodiscard]] Result ChangeExtension(PathView name, PathView extension, OutputText16& out);
// Appends `\` (unless the output is empty or ends in a separator), then the component.
[[nodiscard]] Result AppendPathComponent(OutputText16& out, PathView component);
// Joins base and relative with the rules for rooted and absolute relatives; no `.`/`..` work.
[[nodiscard]] Result CombinePaths(PathView base, PathView relative, OutputText16& out);
// True when a component ends in a dot (other than `.` and `..`), or the last one in a space:
// names the platform would otherwise trim.
bool NeedsLiteralNameForm(PathView path);
// CombinePaths, but reaching names that need it through the long-path form.
[[nodiscard]] Result CombineKeepingLiteralNames(PathView base, PathView relative,
                                                OutputText16& out);

// Writes the concatenation of `pieces` (any of which may lie in the output's own buffer) as
// the output's whole content.
[[nodiscard]] Result WritePieces(OutputText16& out, std::initializer_list<PathView> pieces);

}  // namespace qel
