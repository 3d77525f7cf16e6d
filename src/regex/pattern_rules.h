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
  // Leading start verbs: (*NAME) or (*NAME=value) items before anything else.
  uint32_t i = 0;
  while (i + 1 < length && pattern[i] == '(' && pattern[i + 1] == '*') {
    uint32_t close = i + 2;
    while (close < length && pattern[close] != ')' && pattern[close] != 0) ++close;
    if (close >= length || pattern[close] != ')') break;  // PCRE reports it, or a zero below
    const Char* name = pattern + i + 2;
    if (close - (i + 2) == 3 && name[0] == 'U' && name[1] == 'C' && name[2] == 'P')
      return QEL_FAIL(QEL_E_MALFORMED);
    i = close + 1;
  }
  // One pass for zero units and escapes. Inside \Q...\E everything is literal, so a
  // backslash there starts nothing.
  bool literal = false;
  for (i = 0; i < length; ++i) {
    const Char c = pattern[i];
    if (c == 0) return QEL_FAIL(QEL_E_MALFORMED);
    if (c != '\\' || i + 1 >= length) continue;
    const Char next = pattern[i + 1];
    if (literal) {
      if (next == 'E') {
        literal = false;
        ++i;
      }
      continue;
    }
    if (next == 'p' || next == 'P' || next == 'X') return QEL_FAIL(QEL_E_MALFORMED);
    if (next == 'Q') literal = true;
    if (next == 0) return QEL_FAIL(QEL_E_MALFORMED);
    ++i;  // the escaped unit
  }
  return QEL_OK;
}

}  // namespace qel::regex
