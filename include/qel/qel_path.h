/* qel_path.h -- part of qel.h: the path slots of the string and path services facet
 * (interface 6). Include qel.h, not this file.
 *
 * Paths are (pointer to UTF-16, length in characters) pairs passed as two arguments; "out" is
 * a QelMutableStringRefBase2 with 16-bit elements; a view result is filled with a piece of the
 * input (empty: {NULL, 0}) and its address returned. Both `\` and `/` are separators. */
#ifndef QEL_QEL_PATH_H
#define QEL_QEL_PATH_H

enum QelStringPathSlot {
  QEL_STRING_SLOT_HAS_EXTENSION = 28,
  QEL_STRING_SLOT_IS_ABSOLUTE_PATH = 29,
  QEL_STRING_SLOT_GET_EXTENSION = 30,
  QEL_STRING_SLOT_GET_EXTENSION_VIEW = 31,
  QEL_STRING_SLOT_GET_FILE_NAME = 32,
  QEL_STRING_SLOT_GET_FILE_NAME_VIEW = 33,
  QEL_STRING_SLOT_GET_STEM = 34,
  QEL_STRING_SLOT_GET_STEM_VIEW = 35,
  QEL_STRING_SLOT_GET_PARENT_PATH = 36, /* the path may be the output's own text */
  QEL_STRING_SLOT_GET_PARENT_PATH_VIEW = 37,
  QEL_STRING_SLOT_SPLIT_PARENT_AND_NAME = 38,
  QEL_STRING_SLOT_GET_ROOT_LENGTH = 39,
  QEL_STRING_SLOT_GET_ROOT = 40,
  QEL_STRING_SLOT_GET_ROOT_VIEW = 41,
  QEL_STRING_SLOT_GET_DRIVE_ROOT = 42,
  QEL_STRING_SLOT_APPEND_PATH_COMPONENT = 43,
  QEL_STRING_SLOT_GET_UNIQUE_NAME_LENGTH = 44,
  QEL_STRING_SLOT_MAKE_UNIQUE_NAME = 45,
  QEL_STRING_SLOT_CHANGE_EXTENSION = 46,
  QEL_STRING_SLOT_COMBINE_PATHS = 47
};

typedef uint8_t (*QelPathTestFn)(QelStringServices* self, const QelChar16* path, uint32_t length);
typedef Result (*QelPathToStringFn)(QelStringServices* self, QelMutableStringRefBase2* out,
                                    const QelChar16* path, uint32_t length);
typedef QelViewResult* (*QelPathToViewFn)(QelStringServices* self, QelViewResult* view,
                                          const QelChar16* path, uint32_t length);
typedef Result (*QelSplitParentAndNameFn)(QelStringServices* self, QelViewResult* parent,
                                          QelViewResult* name, const QelChar16* path,
                                          uint32_t length);
typedef uint32_t (*QelGetRootLengthFn)(QelStringServices* self, const QelChar16* path,
                                       uint32_t length);
typedef uint32_t (*QelGetUniqueNameLengthFn)(QelStringServices* self);
typedef Result (*QelMakeUniqueNameFn)(QelStringServices* self, QelMutableStringRefBase2* out);
/* ChangeExtension(out, name, name length, extension, extension length) and
 * CombinePaths(out, base, base length, relative, relative length). */
typedef Result (*QelPathPairToStringFn)(QelStringServices* self, QelMutableStringRefBase2* out,
                                        const QelChar16* first, uint32_t firstLength,
                                        const QelChar16* second, uint32_t secondLength);

/* Path slots of the file-system services facet (interface 3). */
enum QelFileSystemPathSlot {
  QEL_FS_SLOT_MAKE_ABSOLUTE_PATH = 8, /* (out, relative, relative length, base, base length) */
  QEL_FS_SLOT_GET_FULL_PATH = 9       /* (out, path, length) */
};
typedef Result (*QelFsMakeAbsolutePathFn)(QelFileSystemServices* self,
                                          QelMutableStringRefBase2* out,
                                          const QelChar16* relative, uint32_t relativeLength,
                                          const QelChar16* base, uint32_t baseLength);
typedef Result (*QelFsGetFullPathFn)(QelFileSystemServices* self, QelMutableStringRefBase2* out,
                                     const QelChar16* path, uint32_t length);

#endif /* QEL_QEL_PATH_H */
