// The path text rules.
#include "fs/path_rules.h"

#include "module/heap.h"

namespace qel {

namespace {

const char16_t kBackslash[] = u"\\";
// A view into static storage, so GetParentPath can return it and it stays valid.
const PathView kSeparator{kBackslash, 1};

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// A colon ends a component too, so in `C:name.x` the drive is never taken as part of the name.
bool EndsComponent(char16_t c) { return IsPathSeparator(c) || c == u':'; }

// A rooted path: exactly one separator, or a separator followed by a non-separator.
bool IsRooted(PathView p) {
  return p.length >= 1 && IsPathSeparator(p[0]) && (p.length == 1 || !IsPathSeparator(p[1]));
}

}  // namespace

// The total is summed in 64 bits and refused above 32 bits. Example: AppendPathComponent passes
// the output's own text as a piece, which is copied to scratch before Resize can move the buffer.
Result WritePieces(OutputText16& out, std::initializer_list<PathView> pieces) {
  uint64_t total = 0;
  bool aliased = false;
  for (const PathView& piece : pieces) {
    total += piece.length;
    aliased = aliased || (piece.length != 0 && out.Aliases(piece.data, piece.length));
  }
  if (total > 0xFFFFFFFFu) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  // Pieces taken from the output itself are gathered aside first: Resize may move the buffer.
  char16_t* scratch = nullptr;
  if (aliased) {
    scratch = static_cast<char16_t*>(HeapAllocate(static_cast<size_t>(total) * sizeof(char16_t)));
    if (scratch == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    uint32_t at = 0;
    for (const PathView& piece : pieces) {
      for (uint32_t i = 0; i < piece.length; ++i) scratch[at + i] = piece[i];
      at += piece.length;
    }
  }
  Result r = out.Resize(static_cast<uint32_t>(total));
  if (r >= 0) {
    char16_t* dest = out.Data();
    if (aliased) {
      for (uint32_t i = 0; i < total; ++i) dest[i] = scratch[i];
    } else {
      for (const PathView& piece : pieces) {
        for (uint32_t i = 0; i < piece.length; ++i) *dest++ = piece[i];
      }
    }
    r = QEL_OK;
  }
  HeapFree(scratch);
  return r;
}

// `C:` and `C:\x` and `\\srv` and `//x` count as absolute; `C:x` and `\x` do not.
bool IsAbsolutePath(PathView p) {
  if (p.length >= 2 && p[1] == u':') return p.length == 2 || IsPathSeparator(p[2]);
  return p.length >= 2 && IsPathSeparator(p[0]) && IsPathSeparator(p[1]);
}

// Example `\\srv\share\x`: the server scan stops at 5, the share scan at 11. `\\srv` alone returns
// 5 and `C:x` returns 2.
uint32_t GetRootLength(PathView p) {
  if (p.length >= 2 && p[1] == u':') return p.length >= 3 && IsPathSeparator(p[2]) ? 3 : 2;
  if (p.length >= 2 && IsPathSeparator(p[0]) && IsPathSeparator(p[1])) {
    uint32_t i = 2;
    while (i < p.length && !IsPathSeparator(p[i])) ++i;  // end of the server name
    if (i >= p.length) return p.length;
    uint32_t j = i + 1;
    while (j < p.length && !IsPathSeparator(p[j])) ++j;  // end of the share name
    return j;
  }
  return p.length >= 1 && IsPathSeparator(p[0]) ? 1 : 0;
}

Result GetDriveRoot(PathView p, OutputText16& out) {
  uint32_t prefix = 0;
  if (p.length > 4 && p[0] == u'\\' && p[3] == u'\\' &&
      (((p[1] == u'\\' || p[1] == u'?') && p[2] == u'?') || (p[1] == u'\\' && p[2] == u'.'))) {
    prefix = 4;
  }
  if (p.length >= prefix + 2 && IsAsciiLetter(p[prefix]) && p[prefix + 1] == u':') {
    return WritePieces(out, {p.Prefix(prefix + 2), kSeparator});
  }
  out.Clear();
  return QEL_FAIL(QEL_E_MALFORMED);
}

// Traces: `C:\a\b` gives `C:\a`; `C:\a` gives `C:\`; `a\\b` gives `a`, since repeated separators
// are skipped; `\a` gives `\`; `/a` gives the static `\`; `a` and `C:a` give empty.
PathView GetParentPath(PathView p) {
  uint32_t i = p.length;
  while (i > 1 && !IsPathSeparator(p[i - 1])) --i;
  if (i > 1) {  // a separator at index i - 1 >= 1
    uint32_t keep = i - 1;
    while (keep > 0 && IsPathSeparator(p[keep - 1])) --keep;
    if (keep > 1 && p[keep - 1] == u':') return p.Prefix(keep + 1);  // `C:\`
    // keep is 0 when only separators precede, which falls through to the root cases.
    if (keep > 0) return p.Prefix(keep);
  }
  // Nothing left of a path that begins with a separator: the parent is `\`, taken from the
  // input when it is one (so a view still points into it), else the inserted separator.
  if (p.length > 0 && p[0] == u'\\') return p.Prefix(1);
  if (p.length > 0 && IsPathSeparator(p[0])) return kSeparator;
  return {};
}

// Example `C:\dir\`: end 6, separator 2 after a colon, so parent `C:\` and name `dir`. `name` and
// `\name` are refused.
Result SplitParentAndName(PathView p, PathView* parent, PathView* name) {
  uint32_t end = p.length;
  while (end > 0 && IsPathSeparator(p[end - 1])) --end;  // trailing separators
  if (end == 0) return QEL_FAIL(QEL_E_MALFORMED);
  uint32_t r = end;
  while (r > 0 && !IsPathSeparator(p[r - 1])) --r;
  if (r <= 1) return QEL_FAIL(QEL_E_MALFORMED);  // no separator, or only one at index 0
  uint32_t separator = r - 1;
  *name = p.Slice(r, end);
  *parent = separator >= 2 && p[separator - 1] == u':' ? p.Prefix(separator + 1)
                                                        : p.Prefix(separator);
  return QEL_OK;
}

PathView GetFileName(PathView p) {
  // Otherwise a colon is not a separator, so `C:x` is returned whole.
  if (p.length == 2 && IsAsciiLetter(p[0]) && p[1] == u':') return {};
  uint32_t i = p.length;
  while (i > 0 && !IsPathSeparator(p[i - 1])) --i;
  return p.From(i);
}

// Examples: `a.b\c` and `file.` give empty; `.git` gives `.git`.
PathView GetExtension(PathView p) {
  for (uint32_t i = p.length; i > 0; --i) {
    char16_t c = p[i - 1];
    if (c == u'.') return i == p.length ? PathView{} : p.From(i - 1);
    if (EndsComponent(c)) return {};
  }
  return {};
}

// Examples: `a.tar.gz` gives `a.tar`; in `dir.x\name` the dot lies before the component, so the
// stem is `name`; `.git` gives empty.
PathView GetStem(PathView p) {
  uint32_t start = p.length;
  while (start > 0 && !EndsComponent(p[start - 1])) --start;
  uint32_t dot = p.length;
  while (dot > 0 && p[dot - 1] != u'.') --dot;
  // The last dot of the whole path cuts the stem only when it lies inside the component.
  uint32_t end = dot > start ? dot - 1 : p.length;
  return p.Slice(start, end);
}

// Examples: `a.txt` with `md` gives `a.md`; `a` with `.md` gives `a.md`; `dir\` is copied
// unchanged.
Result ChangeExtension(PathView name, PathView extension, OutputText16& out) {
  if (name.Empty()) return QEL_OK;
  if (extension.Empty()) return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  uint32_t keep = name.length;
  for (uint32_t i = name.length; i > 0; --i) {
    char16_t c = name[i - 1];
    if (c == u'.') {
      keep = i - 1;
      break;
    }
    if (EndsComponent(c)) {
      if (i == name.length) return WritePieces(out, {name});  // ends in a separator
      break;
    }
  }
  const char16_t dotText[] = u".";
  PathView dot = extension[0] == u'.' ? PathView{} : PathView{dotText, 1};
  return WritePieces(out, {name.Prefix(keep), dot, extension});
}

Result AppendPathComponent(OutputText16& out, PathView component) {
  // One write of the whole result: a component taken from the output itself must be copied
  // aside before any Resize, and a separator appended first could already move the buffer.
  PathView current{out.Data(), out.Length()};
  // Example: output `C:\a` and `b` give `C:\a\b`; an empty output gives `b`.
  PathView separator =
      !current.Empty() && !IsPathSeparator(current.Last()) ? kSeparator : PathView{};
  return WritePieces(out, {current, separator, component});
}

// A rooted relative keeps only a drive from base: `C:\a\b` with `\x` gives `C:\x`, while
// `\\srv\sh` with `\x` gives `\x`. An absolute relative replaces base.
Result CombinePaths(PathView base, PathView relative, OutputText16& out) {
  if (relative.Empty()) return WritePieces(out, {base});
  if (base.Empty() || IsAbsolutePath(relative)) return WritePieces(out, {relative});
  if (IsRooted(relative)) {
    if (IsAbsolutePath(base) && base[1] == u':') {
      uint32_t root = GetRootLength(base);
      if (root > 0 && IsPathSeparator(base[root - 1])) --root;
      return WritePieces(out, {base.Prefix(root), relative});
    }
    return WritePieces(out, {relative});
  }
  // base is not empty here, so Last is in range.
  PathView separator = IsPathSeparator(base.Last()) ? PathView{} : kSeparator;
  return WritePieces(out, {base, separator, relative});
}

// Empty components from doubled separators are skipped. Examples: `a.\b` and `a\b ` give true; `a
// \b` and `..\x` give false.
bool NeedsLiteralNameForm(PathView p) {
  uint32_t start = 0;
  for (uint32_t i = 0; i <= p.length; ++i) {
    bool last = i == p.length;
    if (!last && !IsPathSeparator(p[i])) continue;
    PathView component = p.Slice(start, i);
    bool dots = (component.length == 1 && component[0] == u'.') ||
                (component.length == 2 && component[0] == u'.' && component[1] == u'.');
    if (component.length != 0 && !dots) {
      if (component.Last() == u'.') return true;
      if (last && component.Last() == u' ') return true;
    }
    start = i + 1;
  }
  return false;
}

Result CombineKeepingLiteralNames(PathView base, PathView relative, OutputText16& out) {
  const char16_t longPrefix[] = u"\\\\?\\";
  const char16_t uncPrefix[] = u"\\\\?\\UNC";
  // A base already in `\\?\` form is kept literal: a lone `.` returns base and `..` its parent
  // textually; anything else is joined plainly.
  if (base.length > 3 && base[0] == u'\\' && base[1] == u'\\' && base[2] == u'?' &&
      base[3] == u'\\') {
    if (relative.length == 1 && relative[0] == u'.') return WritePieces(out, {base});
    if (relative.length == 2 && relative[0] == u'.' && relative[1] == u'.') {
      return WritePieces(out, {GetParentPath(base)});
    }
    return CombinePaths(base, relative, out);
  }
  if (!NeedsLiteralNameForm(relative)) return CombinePaths(base, relative, out);
  PathView separator = !base.Empty() && IsPathSeparator(base.Last()) ? PathView{} : kSeparator;
  // Example: `C:\d` with `x.` gives `\\?\C:\d\x.`; a UNC base `\\s\h` gives `\\?\UNC\s\h\x.`,
  // keeping one of its backslashes. Any other base, `C:` alone included, is refused.
  if (base.length >= 3 && base[1] == u':' && IsPathSeparator(base[2])) {
    return WritePieces(out, {PathView{longPrefix, 4}, base, separator, relative});
  }
  if (GetRootLength(base) >= 2 && IsPathSeparator(base[0]) && IsPathSeparator(base[1])) {
    return WritePieces(out, {PathView{uncPrefix, 7}, base.From(1), separator, relative});
  }
  return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
}

}  // namespace qel
