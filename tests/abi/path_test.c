/* The path slots of the string and path services facet, through qel.h only. */
#include <qel/qel.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"

#include "buffer.h"

/* ASCII to UTF-16 in a static scratch area, one per argument position. */
static const QelChar16* W(int slot, const char* s, uint32_t* length) {
  /* Four rows of 256 units keep up to four arguments built at once distinct. Each call overwrites
     its own row, so inputs must stay within 256 characters. */
  static QelChar16 scratch[4][256];
  uint32_t n = (uint32_t)strlen(s);
  /* No terminator is written: the slots get the size only through *length. */
  for (uint32_t i = 0; i < n; ++i) scratch[slot][i] = (QelChar16)s[i];
  *length = n;
  return scratch[slot];
}

/* Reads the record as 16-bit units and compares it with an ASCII string, checking the length first
   and then each unit. */
static int Equals(const Buffer* b, const char* expected) {
  uint32_t n = (uint32_t)strlen(expected);
  if (b->record.length != n) return 0;
  for (uint32_t i = 0; i < n; ++i)
    if (((const QelChar16*)b->record.characters)[i] != (QelChar16)expected[i]) return 0;
  return 1;
}

/* Stores the delivered facet pointer into the variable that context points to. */
static Result DeliverInto(void* object, void* context) {
  *(void**)context = object;
  return QEL_OK;
}
static const ReceiverTable kReceiverTable = {1, DeliverInto};

int main(void) {
  CHECK_EQ_HEX(QelModuleInit(), QEL_OK);
  QelClassId id = QEL_CLASS_ID_EXACT;
  QelRootObject* root = NULL;
  CHECK_EQ_HEX(GetQelObject(id, &root), QEL_OK);
  QelStringServices* s = NULL;
  /* Asks for version 2 of the string facet. The context is &s, so DeliverInto fills s. */
  ObjectReceiver receiver = {&kReceiverTable, &s, 2, {NULL, NULL}};
  CHECK_EQ_HEX(root->table->GetStringServices(root, &receiver), QEL_OK);

  uint32_t n, m;
  const QelChar16* p;
  Buffer out;
  /* Equals reads this record as 16-bit units. */
  BufferInit(&out, 2);

  /* n is 15 here; later calls reuse row 0 and change p and n. */
  p = W(0, "C:\\dir\\file.txt", &n);
  CHECK(QEL_FACET_SLOT(s, QEL_STRING_SLOT_HAS_EXTENSION, QelPathTestFn)(s, p, n) == 1);
  CHECK(QEL_FACET_SLOT(s, QEL_STRING_SLOT_IS_ABSOLUTE_PATH, QelPathTestFn)(s, p, n) == 1);
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_EXTENSION, QelPathToStringFn)(s, &out.record, p, n), 0);
  CHECK(Equals(&out, ".txt"));
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_FILE_NAME, QelPathToStringFn)(s, &out.record, p, n), 0);
  CHECK(Equals(&out, "file.txt"));
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_STEM, QelPathToStringFn)(s, &out.record, p, n), 0);
  CHECK(Equals(&out, "file"));
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_ROOT, QelPathToStringFn)(s, &out.record, p, n), 0);
  CHECK(Equals(&out, "C:\\"));
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_DRIVE_ROOT, QelPathToStringFn)(s, &out.record, p, n), 0);
  CHECK(Equals(&out, "C:\\"));
  /* The root length 3 covers "C:\". */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_ROOT_LENGTH, QelGetRootLengthFn)(s, p, n), 3);

  /* Views point into the input. */
  QelViewResult view = {NULL, 99};
  /* A view slot returns the result pointer it was given. The dot of ".txt" is unit 11, after the
     11 units "C:\dir\file". */
  CHECK(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_EXTENSION_VIEW, QelPathToViewFn)(s, &view, p, n) == &view);
  CHECK(view.pointer == p + 11 && view.length == 4);
  /* With no extension, the view is a null pointer with length 0, not a pointer to the end of the
     input. */
  p = W(0, "a", &n);
  QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_EXTENSION_VIEW, QelPathToViewFn)(s, &view, p, n);
  CHECK(view.pointer == NULL && view.length == 0);
  /* "\\srv\share\x" is 13 units: the parent "\\srv\share" is 11, and the name "x" starts at unit
     12. */
  p = W(0, "\\\\srv\\share\\x", &n);
  /* Only the first 4 units, "\\srv", are passed, and the whole of them is the root. */
  QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_ROOT_VIEW, QelPathToViewFn)(s, &view, p, 4);
  CHECK(view.pointer == p && view.length == 4);
  QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_PARENT_PATH_VIEW, QelPathToViewFn)(s, &view, p, n);
  CHECK(view.pointer == p && view.length == 11);
  QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_FILE_NAME_VIEW, QelPathToViewFn)(s, &view, p, n);
  CHECK(view.pointer == p + 12 && view.length == 1);
  QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_STEM_VIEW, QelPathToViewFn)(s, &view, p, n);
  CHECK(view.pointer == p + 12 && view.length == 1);

  QelViewResult parent, name;
  /* The 6 units "C:\b\\" end in two separators, which are skipped: the parent is "C:\" (3 units)
     and the name is "b". */
  p = W(0, "C:\\b\\\\", &n);
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_SPLIT_PARENT_AND_NAME, QelSplitParentAndNameFn)(s, &parent, &name, p, n), 0);
  CHECK(parent.pointer == p && parent.length == 3 && name.pointer == p + 3 && name.length == 1);
  p = W(0, "\\b", &n);
  /* A path rooted by "\" with no drive cannot be split and is reported malformed. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_SPLIT_PARENT_AND_NAME, QelSplitParentAndNameFn)(s, &parent, &name, p, n), QEL_E_MALFORMED);

  /* The parent computed in place, from the output's own buffer. */
  p = W(0, "C:\\dir\\sub\\file", &n);
  /* Puts "file" into out, so the next call reads one of its inputs from out's own buffer while
     writing into it. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_FILE_NAME, QelPathToStringFn)(s, &out.record, p, n), 0);
  /* The first 10 units of p are "C:\dir\sub". Combining them with out's own "file" into out must
     still give the whole path. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_COMBINE_PATHS, QelPathPairToStringFn)(s, &out.record, p, 10, (const QelChar16*)out.record.characters, out.record.length), 0);
  CHECK(Equals(&out, "C:\\dir\\sub\\file"));
  /* The input is the output buffer itself; the result "C:\dir\sub" is shorter than it. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_PARENT_PATH, QelPathToStringFn)(s, &out.record, (const QelChar16*)out.record.characters, out.record.length), 0);
  CHECK(Equals(&out, "C:\\dir\\sub"));
  p = W(0, "x.y", &n);
  /* The component is appended to out's current content rather than replacing it. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_APPEND_PATH_COMPONENT, QelPathToStringFn)(s, &out.record, p, n), 0);
  CHECK(Equals(&out, "C:\\dir\\sub\\x.y"));

  /* A component taken from the output itself. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_APPEND_PATH_COMPONENT, QelPathToStringFn)(s, &out.record, (const QelChar16*)out.record.characters + 11, 3), 0);
  /* The component was units 11 to 13 of the previous output, "x.y", appended onto that same
     output. */
  CHECK(Equals(&out, "C:\\dir\\sub\\x.y\\x.y"));
  /* A parent that is only the root is `\`, whichever separator the path used. */
  p = W(0, "/file", &n);
  /* "/file" has parent "\", so a forward slash is taken as a separator too. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_PARENT_PATH, QelPathToStringFn)(s, &out.record, p, n), 0);
  CHECK(Equals(&out, "\\"));

  p = W(0, "a.txt", &n);
  const QelChar16* e = W(1, "log", &m);
  /* The new extension is given without a dot, and the slot supplies it: "a.txt" becomes "a.log". */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_CHANGE_EXTENSION, QelPathPairToStringFn)(s, &out.record, p, n, e, m), 0);
  CHECK(Equals(&out, "a.log"));
  /* An empty new extension is refused. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_CHANGE_EXTENSION, QelPathPairToStringFn)(s, &out.record, p, n, e, 0), QEL_E_INVALID_ARGUMENT);
  p = W(0, "C:\\a", &n);
  e = W(1, "\\b", &m);
  /* A second path rooted by "\" keeps the first path's drive and drops the rest. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_COMBINE_PATHS, QelPathPairToStringFn)(s, &out.record, p, n, e, m), 0);
  CHECK(Equals(&out, "C:\\b"));

  /* A null pointer with a length is refused without reading. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_EXTENSION, QelPathToStringFn)(s, &out.record, NULL, 5), QEL_E_INVALID_ARGUMENT);
  /* A null pointer with length 0 is an empty path, which is not absolute. */
  CHECK(QEL_FACET_SLOT(s, QEL_STRING_SLOT_IS_ABSOLUTE_PATH, QelPathTestFn)(s, NULL, 0) == 0);

  /* Unique names: always 40 characters, "nvl-" and an identifier; two are never equal. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_GET_UNIQUE_NAME_LENGTH, QelGetUniqueNameLengthFn)(s), 40);
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_MAKE_UNIQUE_NAME, QelMakeUniqueNameFn)(s, &out.record), 0);
  /* The first name is copied out because the second call overwrites the same buffer. */
  CHECK_EQ_HEX(out.record.length, 40);
  QelChar16 first[40];
  memcpy(first, out.record.characters, sizeof first);
  CHECK(first[0] == 'n' && first[1] == 'v' && first[2] == 'l' && first[3] == '-' && first[12] == '-');
  CHECK_EQ_HEX(QEL_FACET_SLOT(s, QEL_STRING_SLOT_MAKE_UNIQUE_NAME, QelMakeUniqueNameFn)(s, &out.record), 0);
  CHECK(out.record.length == 40 && memcmp(first, out.record.characters, sizeof first) != 0);

  /* The platform-backed path slots of the file-system services facet. */
  QelFileSystemServices* fs = NULL;
  /* The receiver is reused for the file-system facet at version 3; DeliverInto now fills fs. */
  receiver.context = &fs;
  receiver.version = 3;
  CHECK_EQ_HEX(root->table->GetFileSystemServices(root, &receiver), QEL_OK);
  p = W(0, "C:\\a\\..\\b", &n);
  /* ".." removes "a", so the full path is "C:\b". */
  CHECK_EQ_HEX(QEL_FACET_SLOT(fs, QEL_FS_SLOT_GET_FULL_PATH, QelFsGetFullPathFn)(fs, &out.record, p, n), 0);
  CHECK(Equals(&out, "C:\\b"));
  p = W(0, "x", &n);
  e = W(1, "C:\\a", &m);
  /* A relative "x" is joined onto the base "C:\a". */
  CHECK_EQ_HEX(QEL_FACET_SLOT(fs, QEL_FS_SLOT_MAKE_ABSOLUTE_PATH, QelFsMakeAbsolutePathFn)(fs, &out.record, p, n, e, m), 0);
  CHECK(Equals(&out, "C:\\a\\x"));
  p = W(0, "\\x", &n);
  e = W(1, "\\\\s\\h", &m);
  /* A path rooted by "\" with no drive, set against the base "\\s\h", is refused as malformed. */
  CHECK_EQ_HEX(QEL_FACET_SLOT(fs, QEL_FS_SLOT_MAKE_ABSOLUTE_PATH, QelFsMakeAbsolutePathFn)(fs, &out.record, p, n, e, m), QEL_E_MALFORMED);

  /* Release returning 0 shows this test held the only reference. */
  BufferFree(&out);
  CHECK_EQ_HEX(root->table->Release(root), 0);
  CHECK_EQ_HEX(QelModuleFinish(), QEL_OK);
  return CheckSummary("abi path");
}
