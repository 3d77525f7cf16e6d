// The process environment block of the stand-in: only the fields the library reads (the
// process heap and the NLS table pointers), filled once at load time.
#include "case_table.h"
#include "code_page_tables.h"
#include "platform/nt_codepage.h"
#include "platform/nt_heap.h"

namespace {

PEB MakePeb() {
  PEB peb{};
  peb.ProcessHeap = RtlProcessHeap();
  peb.AnsiCodePageData = const_cast<uint16_t*>(kAnsiCodePageToUnicode);
  peb.OemCodePageData = const_cast<uint16_t*>(kOemCodePageToUnicode);
  peb.UnicodeCaseTableData = const_cast<uint16_t*>(kUnicodeCaseTable);
  return peb;
}

PEB gPeb = MakePeb();

}  // namespace

PEB* RtlGetCurrentPeb(void) { return &gPeb; }
