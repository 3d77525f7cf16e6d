// What the library refuses in a pattern before PCRE sees it. The PCRE it runs on has UTF and
// Unicode-property support built in, but the library promises neither, so property escapes
// and the UCP start verb are refused rather than left to work on some builds only. A zero
// unit would silently end the pattern at the terminator PCRE needs, so it is refused too.
#pragma once

#include <qel/qel.h>

#include <cstdint>

#include "module/result.h"

namespace qel::regex {

// QEL_E_MALFORMED when `pattern` holds a zero unit, an escape \p, \P or \X outside a \Q...\E
// literal, or a (*UCP) among its leading start verbs; QEL_OK otherwise.
template <class Char>
[[nodiscard]] Result CheckPatternRules(const Char* pattern, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (pattern[i] == 0) return QEL_FAIL(QEL_E_MALFORMED);
  }
  // Leading start verbs: (*NAME) or (*NAME=value) items before anything else.
  uint32_t i = 0;
  while (i + 1 < length && pattern[i] == '(' && pattern[i + 1] == '*') {
    uint32_t close = i + 2;
    while (close < length && pattern[close] != ')') ++close;
    if (close >= length) break;  // unterminated: PCRE reports it
    const uint32_t nameLength = close - (i + 2);
    const Char* name = pattern + i + 2;
    if (nameLength == 3 && name[0] == 'U' && name[1] == 'C' && name[2] == 'P')
      return QEL_FAIL(QEL_E_MALFORMED);
    i = close + 1;
  }
  // Escapes. Inside \Q...\E everything is literal, so a backslash there starts nothing.
  for (i = 0; i < length; ++i) {
    if (pattern[i] != '\\' || i + 1 >= length) continue;
    const Char next = pattern[i + 1];
    if (next == 'p' || next == 'P' || next == 'X') return QEL_FAIL(QEL_E_MALFORMED);
    if (next == 'Q') {
      i += 2;
      while (i + 1 < length && !(pattern[i] == '\\' && pattern[i + 1] == 'E')) ++i;
    }
    ++i;  // the escaped unit
  }
  return QEL_OK;
}

}  // namespace qel::regex
