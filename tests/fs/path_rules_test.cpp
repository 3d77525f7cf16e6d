// The path text rules, as tables of inputs and expected results.
#include "fs/path_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "test_output_string.h"

namespace qel {
namespace {

using testing::TestOutputString;

// Wraps the string's own storage without copying, so the view is valid only while that string
// lives and stays unchanged.
PathView V(const std::u16string& s) { return {s.data(), static_cast<uint32_t>(s.size())}; }
// Copies exactly v.length units from v.data, so an expected value can be compared even when a
// returned view points outside the input string.
std::u16string S(PathView v) { return std::u16string(v.data, v.length); }
// Narrows each UTF-16 unit by plain conversion, which is enough for these ASCII paths; it only
// labels a failing row.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A drive with nothing after it, `C:`, counts as absolute with root 2, while `C:x` has the same
// root length and is relative. A UNC root stops before the separator after the share, so
// `\\srv\sh\x` gives 2 + 3 + 1 + 2 = 8. With no share, the separator after the server is included:
// `\\srv\` gives 6.
TEST(PathRulesTest, IsAbsoluteAndRootLength) {
  struct Case {
    std::u16string path;
    bool absolute;
    uint32_t root;
  } cases[] = {
      {u"C:", true, 2},         {u"C:\\", true, 3},      {u"C:/x", true, 3},
      {u"C:x", false, 2},       {u"\\x", false, 1},      {u"\\", false, 1},
      {u"/", false, 1},         {u"\\\\", true, 2},      {u"\\\\srv", true, 5},
      {u"\\\\srv\\", true, 6},  {u"\\\\srv\\sh\\x", true, 8}, {u"\\\\srv\\share\\x", true, 11},
      {u"x", false, 0},         {u"", false, 0},         {u"dir\\x", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAbsolutePath(V(c.path)), c.absolute) << Narrow(c.path);
    EXPECT_EQ(GetRootLength(V(c.path)), c.root) << Narrow(c.path);
  }
}

// A run of separators counts as one, so `a\\\b` has parent `a`. A leading dot starts an extension,
// so `.profile` has an empty stem. A trailing dot gives an empty extension but is dropped from the
// stem. A drive prefix belongs to the file name but not to the stem, as `C:file` shows.
TEST(PathRulesTest, ParentFileNameExtensionStem) {
  struct Case {
    std::u16string path, parent, name, extension, stem;
  } cases[] = {
      {u"C:\\dir\\file", u"C:\\dir", u"file", u"", u"file"},
      {u"C:\\file", u"C:\\", u"file", u"", u"file"},
      {u"C:\\dir\\", u"C:\\dir", u"", u"", u""},
      {u"a\\\\\\b", u"a", u"b", u"", u"b"},
      {u"\\file", u"\\", u"file", u"", u"file"},
      {u"\\\\\\x", u"\\", u"x", u"", u"x"},
      {u"file", u"", u"file", u"", u"file"},
      {u"C:file", u"", u"C:file", u"", u"file"},
      {u"\\\\srv\\share\\x", u"\\\\srv\\share", u"x", u"", u"x"},
      {u"c:", u"", u"", u"", u""},
      {u"a.txt", u"", u"a.txt", u".txt", u"a"},
      {u"a.", u"", u"a.", u"", u"a"},
      {u"a.b\\c", u"a.b", u"c", u"", u"c"},
      {u".x", u"", u".x", u".x", u""},
      {u"dir\\name.tar.gz", u"dir", u"name.tar.gz", u".gz", u"name.tar"},
      {u".profile", u"", u".profile", u".profile", u""},
      {u"d.x\\name", u"d.x", u"name", u"", u"name"},
      {u"x/y.z", u"x", u"y.z", u".z", u"y"},
      {u"/file", u"\\", u"file", u"", u"file"},  // nothing left: the parent is `\`
      {u"//", u"\\", u"", u"", u""},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // The four getters return views that S copies at once, while c.path is still alive.
    PathView p = V(c.path);
    // For `/file` and `//` the expected parent is a backslash although the input holds only
    // slashes, so that returned view is not a slice of the input.
    EXPECT_EQ(S(GetParentPath(p)), c.parent) << Narrow(c.path);
    EXPECT_EQ(S(GetFileName(p)), c.name) << Narrow(c.path);
    EXPECT_EQ(S(GetExtension(p)), c.extension) << Narrow(c.path);
    EXPECT_EQ(S(GetStem(p)), c.stem) << Narrow(c.path);
  }
}

// Unlike GetParentPath, the split needs both a parent and a name, so `\b`, `file` and a bare `\\\`
// are refused. Trailing separators are dropped first, so `C:\b\\` splits like `C:\b`.
TEST(PathRulesTest, SplitParentAndName) {
  struct Case {
    std::u16string path, parent, name;
    Result result;
  } cases[] = {
      {u"C:\\b", u"C:\\", u"b", QEL_OK},
      {u"C:\\b\\\\", u"C:\\", u"b", QEL_OK},
      {u"a\\b\\", u"a", u"b", QEL_OK},
      {u"\\\\srv\\share", u"\\\\srv", u"share", QEL_OK},
      {u"\\b", u"", u"", QEL_E_MALFORMED},
      {u"file", u"", u"", QEL_E_MALFORMED},
      {u"\\\\\\", u"", u"", QEL_E_MALFORMED},
      {u"", u"", u"", QEL_E_MALFORMED},
  };
  for (const Case& c : cases) {
    PathView parent, name;
    EXPECT_EQ(SplitParentAndName(V(c.path), &parent, &name), c.result) << Narrow(c.path);
    // Outputs are compared only on success; the malformed rows leave their parent and name
    // unchecked.
    if (c.result == QEL_OK) {
      EXPECT_EQ(S(parent), c.parent) << Narrow(c.path);
      EXPECT_EQ(S(name), c.name) << Narrow(c.path);
    }
  }
}

TEST(PathRulesTest, DriveRoot) {
  struct Case {
    std::u16string path, root;
    Result result;
  } cases[] = {
      {u"\\\\?\\c:\\x", u"\\\\?\\c:\\", QEL_OK},
      {u"\\??\\D:", u"\\??\\D:\\", QEL_OK},
      {u"\\\\.\\e:x", u"\\\\.\\e:\\", QEL_OK},
      {u"d:foo", u"d:\\", QEL_OK},
      {u"C:", u"C:\\", QEL_OK},
      {u"1:\\", u"", QEL_E_MALFORMED},
      {u"\\\\srv\\share", u"", QEL_E_MALFORMED},
      {u"\\\\?\\", u"", QEL_E_MALFORMED},
  };
  for (const Case& c : cases) {
    TestOutputString<char16_t> out;
    // The preset text lets each failing row show that the output is emptied instead of keeping
    // "previous".
    out.Set(u"previous");
    // o writes through out's record, so out.Value() reads exactly what the call produced.
    OutputText16 o(out.Record());
    EXPECT_EQ(GetDriveRoot(V(c.path), o), c.result) << Narrow(c.path);
    EXPECT_EQ(out.Value(), c.root) << Narrow(c.path);  // emptied on failure
  }
}

// Only the last dot of the final component is replaced, so `a.b.c` becomes `a.b.d`. A leading dot
// in the new extension is not doubled, and a dot in a directory name is ignored. A name ending in
// a separator is copied unchanged. An empty name leaves the output untouched with QEL_OK, and an
// empty extension is refused before anything is written.
TEST(PathRulesTest, ChangeExtension) {
  struct Case {
    std::u16string name, extension, out;
    Result result;
  } cases[] = {
      {u"a.txt", u"log", u"a.log", QEL_OK},   {u"a", u".bak", u"a.bak", QEL_OK},
      {u"d.x\\f", u"y", u"d.x\\f.y", QEL_OK}, {u"dir\\", u"txt", u"dir\\", QEL_OK},
      {u"a.b.c", u"d", u"a.b.d", QEL_OK},     {u"", u"txt", u"untouched", QEL_OK},
      {u"a", u"", u"untouched", QEL_E_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    TestOutputString<char16_t> out;
    out.Set(u"untouched");
    OutputText16 o(out.Record());
    EXPECT_EQ(ChangeExtension(V(c.name), V(c.extension), o), c.result) << Narrow(c.name);
    EXPECT_EQ(out.Value(), c.out) << Narrow(c.name);
  }
}

// A rooted relative path keeps the base's drive (`C:\a` + `\b` is `C:\b`) but drops a UNC base
// entirely. An absolute or UNC relative path replaces the base. Either side empty yields the
// other, no separator is doubled, and `..` is kept as text rather than resolved.
TEST(PathRulesTest, CombineAndAppend) {
  struct Case {
    std::u16string base, relative, out;
  } cases[] = {
      {u"C:\\a", u"\\b", u"C:\\b"},     {u"C:", u"\\x", u"C:\\x"},
      {u"\\\\s\\h", u"\\b", u"\\b"},    {u"C:\\a\\", u"b", u"C:\\a\\b"},
      {u"C:\\a", u"D:\\b", u"D:\\b"},   {u"C:\\a", u"", u"C:\\a"},
      {u"", u"b", u"b"},                {u"a", u"b", u"a\\b"},
      {u"C:\\a", u"\\\\s\\h", u"\\\\s\\h"}, {u"x", u"/", u"/"},
      {u"C:\\a", u"..\\b", u"C:\\a\\..\\b"},
  };
  for (const Case& c : cases) {
    TestOutputString<char16_t> out;
    OutputText16 o(out.Record());
    // Every row succeeds, so only the text differs between rows.
    EXPECT_EQ(CombinePaths(V(c.base), V(c.relative), o), QEL_OK);
    EXPECT_EQ(out.Value(), c.out) << Narrow(c.base) << " + " << Narrow(c.relative);
  }
  // A fresh output shows that the first append into empty text writes no separator and the second
  // inserts one.
  TestOutputString<char16_t> out;
  OutputText16 o(out.Record());
  std::u16string a = u"x", b = u"y";
  ASSERT_EQ(AppendPathComponent(o, V(a)), QEL_OK);  // empty output: no separator
  ASSERT_EQ(AppendPathComponent(o, V(b)), QEL_OK);
  EXPECT_EQ(out.Value(), u"x\\y");
}

// In these rows a trailing dot marks any component (`a.\b`, `x..`), but a trailing space counts
// only in the last one (`a \b` false, `b ` true). A lone `.` or `..` never needs the literal form.
TEST(PathRulesTest, LiteralNames) {
  struct Case {
    std::u16string path;
    bool needs;
  } needs[] = {{u"a.\\b", true}, {u"a \\b", false}, {u"b ", true}, {u"..", false},
               {u"x..", true},   {u".\\x", false},  {u"a", false}};
  for (const Case& c : needs) EXPECT_EQ(NeedsLiteralNameForm(V(c.path)), c.needs) << Narrow(c.path);

  // When the result needs the literal form, the `\\?\` prefix is added, and a UNC base is
  // rewritten under `\\?\UNC\`. On a base that already carries the prefix, `.` and `..` are
  // resolved instead of kept. A relative base cannot take the prefix and is refused.
  struct Combine {
    std::u16string base, relative, out;
    Result result;
  } combines[] = {
      {u"C:\\d", u"x.", u"\\\\?\\C:\\d\\x.", QEL_OK},
      {u"\\\\?\\C:\\d\\e", u"..", u"\\\\?\\C:\\d", QEL_OK},
      {u"\\\\?\\C:\\d", u".", u"\\\\?\\C:\\d", QEL_OK},
      {u"\\\\srv\\sh", u"x.", u"\\\\?\\UNC\\srv\\sh\\x.", QEL_OK},
      {u"C:\\d", u"x", u"C:\\d\\x", QEL_OK},
      {u"rel", u"x.", u"", QEL_E_INVALID_ARGUMENT},
  };
  for (const Combine& c : combines) {
    TestOutputString<char16_t> out;
    OutputText16 o(out.Record());
    EXPECT_EQ(CombineKeepingLiteralNames(V(c.base), V(c.relative), o), c.result);
    // The refused row's output is not compared.
    if (c.result == QEL_OK) {
      EXPECT_EQ(out.Value(), c.out) << Narrow(c.base);
    }
  }
}

// Both steps pass views into the very record being written, so the functions must accept output
// that aliases their input.
TEST(PathRulesTest, OutputMayBeTheInput) {
  TestOutputString<char16_t> out;
  out.Set(u"C:\\dir\\sub\\file");
  OutputText16 o(out.Record());
  // self spans the record's current text, `C:\dir\sub\file`, and the parent view is a slice of it.
  PathView self{static_cast<const char16_t*>(out.Record()->characters), out.Record()->length};
  ASSERT_EQ(WritePieces(o, {GetParentPath(self)}), QEL_OK);
  EXPECT_EQ(out.Value(), u"C:\\dir\\sub");
  PathView again{static_cast<const char16_t*>(out.Record()->characters), out.Record()->length};
  // again is `C:\dir\sub`; its file name `sub` is a slice of the same record, so the result is
  // `C:\dir\sub\sub`.
  ASSERT_EQ(CombinePaths(again, GetFileName(again), o), QEL_OK);  // both inputs alias
  EXPECT_EQ(out.Value(), u"C:\\dir\\sub\\sub");
}

// An output record whose every Resize moves the text to a new block, as a host's may.
struct MovingOutput {
  // Each call allocates n + 1 units, copies the shorter of the old and new lengths, and frees the
  // old block. Any view into the old text therefore dangles after every resize.
  static Result Resize(QelStringPair* pair, uint32_t n, void*) {
    auto* moved = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
    if (moved == nullptr) return QEL_E_OUT_OF_MEMORY;
    uint32_t keep = pair->length < n ? pair->length : n;
    if (keep != 0) std::memcpy(moved, pair->characters, keep * sizeof(char16_t));
    std::free(pair->characters);
    pair->characters = moved;
    pair->length = n;
    return QEL_OK;
  }
  // Reserve does nothing, so Resize is the only step that moves the text.
  static Result Reserve(QelStringPair*, uint32_t, void*) { return QEL_OK; }
  QelMutableStringTable table{1, &Resize, &Reserve, nullptr, nullptr};
  QelMutableStringRefBase2 record{&table, nullptr, nullptr, 0};
  // Nothing is freed twice, because each Resize frees the old block before storing the new one.
  ~MovingOutput() { std::free(record.characters); }
  std::u16string Value() const {
    return {static_cast<const char16_t*>(record.characters), record.length};
  }
};

TEST(PathRulesTest, AppendingAPieceOfTheOutputToItself) {
  MovingOutput out;
  OutputText16 o(&out.record);
  std::u16string start = u"C:\\dir";
  ASSERT_EQ(o.Assign(start.data(), 6), QEL_OK);
  // tail is the last three units, `dir`, of the block the separator's Resize frees. The expected
  // `C:\dir\dir` requires the append not to read them from that freed block afterwards.
  PathView tail{static_cast<const char16_t*>(out.record.characters) + 3, 3};
  ASSERT_EQ(AppendPathComponent(o, tail), QEL_OK);  // the separator moves the buffer first
  EXPECT_EQ(out.Value(), u"C:\\dir\\dir");
}

TEST(PathRulesTest, FailingResizeEndsTheOperation) {
  TestOutputString<char16_t> out;
  // The first resize fails with this code, and the combine must hand that exact code back.
  out.FailResizeAt(1, Result(0xE0071234u));
  OutputText16 o(out.Record());
  std::u16string base = u"a", rel = u"b";
  EXPECT_EQ(CombinePaths(V(base), V(rel), o), Result(0xE0071234u));
}

}  // namespace
}  // namespace qel
