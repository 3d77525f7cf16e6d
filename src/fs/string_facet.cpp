// The string and path services facet of the root object (interface 6): its table of slots.
// Each subsystem fills the slots it implements in its own section below; the others answer
// "not implemented".
#include "format/format_slots.h"
#include "fs/path_slots.h"
#include "fs/unique_name.h"
#include "module/facet_slots.h"
#include "module/root_object.h"
#include "text/text_slots.h"

namespace qel {

namespace {

// Slots have many shapes; the table stores them in the generic function-pointer type and
// hosts call them through their own types.
template <class Fn>
QelFacetSlot Slot(Fn fn) {
  return reinterpret_cast<QelFacetSlot>(fn);
}

QelStringServicesTable MakeStringServicesTable() {
  QelStringServicesTable t{};
  t.Cast = FacetCast<QEL_IID_STRING_SERVICES, QEL_STRING_SERVICES_MAX_VERSION, QelStringServices>;
  for (QelFacetSlot& s : t.slots) s = UnbuiltFacetEntry();
  auto set = [&t](int slot, QelFacetSlot fn) { t.slots[slot - 1] = fn; };
  (void)set;

  // Character-set conversion (text/), slots 1-6.
  set(QEL_STRING_SLOT_GET_UTF16_LENGTH, Slot(&SlotGetUtf16Length));
  set(QEL_STRING_SLOT_TO_UTF16, Slot(&SlotToUtf16));
  set(QEL_STRING_SLOT_GET_ENCODED_LENGTH, Slot(&SlotGetEncodedLength));
  set(QEL_STRING_SLOT_FROM_UTF16, Slot(&SlotFromUtf16));
  set(QEL_STRING_SLOT_GET_RECODED_LENGTH, Slot(&SlotGetRecodedLength));
  set(QEL_STRING_SLOT_RECODE, Slot(&SlotRecode));

  // Formatting and number parsing (format/), slots 7-22.
  set(QEL_STRING_SLOT_FORMAT_TO_BUFFER_W, Slot(&FormatToBufferWSlot));
  set(QEL_STRING_SLOT_FORMAT_TO_BUFFER, Slot(&FormatToBufferSlot));
  set(QEL_STRING_SLOT_FORMAT_TO_WRITER_W, Slot(&FormatToWriterWSlot));
  set(QEL_STRING_SLOT_FORMAT_TO_WRITER, Slot(&FormatToWriterSlot));
  set(QEL_STRING_SLOT_PARSE_SIGNED_W, Slot(&ParseSignedWSlot));
  set(QEL_STRING_SLOT_PARSE_SIGNED, Slot(&ParseSignedSlot));
  set(QEL_STRING_SLOT_PARSE_UNSIGNED_W, Slot(&ParseUnsignedWSlot));
  set(QEL_STRING_SLOT_PARSE_UNSIGNED, Slot(&ParseUnsignedSlot));
  set(QEL_STRING_SLOT_PARSE_DOUBLE_W, Slot(&ParseDoubleWSlot));
  set(QEL_STRING_SLOT_PARSE_DOUBLE, Slot(&ParseDoubleSlot));
  set(QEL_STRING_SLOT_FORMAT_SIGNED_W, Slot(&FormatSignedWSlot));
  set(QEL_STRING_SLOT_FORMAT_UNSIGNED_W, Slot(&FormatUnsignedWSlot));
  set(QEL_STRING_SLOT_FORMAT_SIGNED, Slot(&FormatSignedSlot));
  set(QEL_STRING_SLOT_FORMAT_UNSIGNED, Slot(&FormatUnsignedSlot));
  set(QEL_STRING_SLOT_FORMAT_DOUBLE_W, Slot(&FormatDoubleWSlot));
  set(QEL_STRING_SLOT_FORMAT_DOUBLE, Slot(&FormatDoubleSlot));

  // Case mapping, comparison and wildcards (text/), slots 23-27.
  set(QEL_STRING_SLOT_TO_LOWER, Slot(&SlotToLower));
  set(QEL_STRING_SLOT_TO_UPPER, Slot(&SlotToUpper));
  set(QEL_STRING_SLOT_COMPARE_NO_CASE, Slot(&SlotCompareNoCase));
  set(QEL_STRING_SLOT_WILDCARD_MATCH, Slot(&SlotWildcardMatch));
  set(QEL_STRING_SLOT_WILDCARD_MATCH_NO_CASE, Slot(&SlotWildcardMatchNoCase));

  // Path text rules and unique names (fs/), slots 28-47.
  set(QEL_STRING_SLOT_HAS_EXTENSION, Slot(&PathSlotHasExtension));
  set(QEL_STRING_SLOT_IS_ABSOLUTE_PATH, Slot(&PathSlotIsAbsolutePath));
  set(QEL_STRING_SLOT_GET_EXTENSION, Slot(&PathSlotGetExtension));
  set(QEL_STRING_SLOT_GET_EXTENSION_VIEW, Slot(&PathSlotGetExtensionView));
  set(QEL_STRING_SLOT_GET_FILE_NAME, Slot(&PathSlotGetFileName));
  set(QEL_STRING_SLOT_GET_FILE_NAME_VIEW, Slot(&PathSlotGetFileNameView));
  set(QEL_STRING_SLOT_GET_STEM, Slot(&PathSlotGetStem));
  set(QEL_STRING_SLOT_GET_STEM_VIEW, Slot(&PathSlotGetStemView));
  set(QEL_STRING_SLOT_GET_PARENT_PATH, Slot(&PathSlotGetParentPath));
  set(QEL_STRING_SLOT_GET_PARENT_PATH_VIEW, Slot(&PathSlotGetParentPathView));
  set(QEL_STRING_SLOT_SPLIT_PARENT_AND_NAME, Slot(&PathSlotSplitParentAndName));
  set(QEL_STRING_SLOT_GET_ROOT_LENGTH, Slot(&PathSlotGetRootLength));
  set(QEL_STRING_SLOT_GET_ROOT, Slot(&PathSlotGetRoot));
  set(QEL_STRING_SLOT_GET_ROOT_VIEW, Slot(&PathSlotGetRootView));
  set(QEL_STRING_SLOT_GET_DRIVE_ROOT, Slot(&PathSlotGetDriveRoot));
  set(QEL_STRING_SLOT_APPEND_PATH_COMPONENT, Slot(&PathSlotAppendPathComponent));
  set(QEL_STRING_SLOT_GET_UNIQUE_NAME_LENGTH, Slot(&UniqueNameSlotLength));
  set(QEL_STRING_SLOT_MAKE_UNIQUE_NAME, Slot(&UniqueNameSlotMake));
  set(QEL_STRING_SLOT_CHANGE_EXTENSION, Slot(&PathSlotChangeExtension));
  set(QEL_STRING_SLOT_COMBINE_PATHS, Slot(&PathSlotCombinePaths));

  return t;
}

}  // namespace

const QelStringServicesTable kStringServicesTable = MakeStringServicesTable();

}  // namespace qel
