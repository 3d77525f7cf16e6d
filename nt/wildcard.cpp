// The matcher runs the pattern over the set of name positions reachable so far (a bit per
// position), so no pattern can make it backtrack exponentially.
#include "wildcard.h"

#include "grow_buffer.h"
#include "utf.h"

namespace qelnt {

bool NameMatchesExpression(const WCHAR* pattern, size_t pn, const WCHAR* name, size_t nn) {
  if (pn == 1 && pattern[0] == '*') return true;
  GrowBuffer<uint8_t> rows;
  if (!rows.Reserve(2 * (nn + 1))) return false;
  uint8_t* current = rows.Data();
  uint8_t* next = current + nn + 1;
  for (size_t i = 0; i <= nn; ++i) current[i] = 0;
  current[0] = 1;
  size_t lastDot = nn;  // nn: the name has no dot
  for (size_t i = 0; i < nn; ++i)
    if (name[i] == '.') lastDot = i;

  for (size_t p = 0; p < pn; ++p) {
    WCHAR c = pattern[p];
    bool any = false;
    for (size_t i = 0; i <= nn; ++i) next[i] = 0;
    for (size_t i = 0; i <= nn; ++i) {
      if (!current[i]) continue;
      switch (c) {
        case '*':
          for (size_t j = i; j <= nn; ++j) next[j] = 1;
          i = nn;  // every later position is already set
          break;
        case '<': {
          size_t limit = lastDot != nn && lastDot >= i ? lastDot : nn;
          for (size_t j = i; j <= limit; ++j) next[j] = 1;
          break;
        }
        case '>':
          if (i == nn || name[i] == '.')
            next[i] = 1;
          else
            next[i + 1] = 1;
          break;
        case '"':
          if (i == nn)
            next[i] = 1;
          else if (name[i] == '.')
            next[i + 1] = 1;
          break;
        case '?':
          if (i < nn) next[i + 1] = 1;
          break;
        default:
          if (i < nn && UpcaseChar(name[i]) == c) next[i + 1] = 1;
          break;
      }
    }
    for (size_t i = 0; i <= nn; ++i) any |= next[i] != 0;
    if (!any) return false;
    uint8_t* swap = current;
    current = next;
    next = swap;
  }
  return current[nn] != 0;
}

}  // namespace qelnt
