#include "format/encode.h"

#include <algorithm>
#include <array>
#include <vector>

#include "format/ascii.h"
#include "format/dictionary.h"

namespace {

// Word numbers by first character, longest words first.
struct WordIndex {
  std::array<std::vector<int32_t>, 256> byFirst;
  WordIndex() {
    for (int32_t n = 0; n < static_cast<int32_t>(TokenDictionary.wordCount); ++n)
      byFirst[static_cast<uint8_t>(TokenWord(n)[0])].push_back(n);
    for (auto& list : byFirst)
      std::stable_sort(list.begin(), list.end(),
                       [](int32_t a, int32_t b) { return TokenWord(a).size() > TokenWord(b).size(); });
  }
};

const WordIndex& Words() {
  static const WordIndex index;
  return index;
}

// The token bytes of word n: one byte below 127, else 0xFF k times and b.
std::string Token(int32_t n) {
  if (n < 127) return std::string(1, static_cast<char>(0x80 + n));
  const int32_t k = (n - 127) / 254 + 1;
  const int32_t b = n + 128 - 254 * k;
  std::string t(static_cast<size_t>(k), '\xFF');
  t += static_cast<char>(b);
  return t;
}

// The bytes written as themselves: tab, line feed, carriage return and 0x20
// to 0x7F but '<'. Every other byte goes into a hexadecimal run.
bool IsTabCrLfOrPrintableExceptLessThanSign(uint8_t c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7F && c != '<');
}

}  // namespace

std::string EncodeString(std::string_view plain) {
  std::string out;
  size_t i = 0;
  const size_t n = plain.size();
  while (i < n) {
    const uint8_t c = static_cast<uint8_t>(plain[i]);
    if (c == '<' && i + 1 < n && plain[i + 1] == '<') {
      out += "<<";
      i += 2;
      continue;
    }
    if (c == '<' && i + 1 < n && (plain[i + 1] == ' ' || plain[i + 1] == '\n' || plain[i + 1] == '\r' || plain[i + 1] == '\t')) {
      out += '<';
      i += 1;
      continue;
    }
    if (IsTabCrLfOrPrintableExceptLessThanSign(c)) {
      int32_t best = -1;
      for (int32_t w : Words().byFirst[c]) {
        const std::string_view word = TokenWord(w);
        if (plain.substr(i, word.size()) == word && Token(w).size() < word.size()) {
          best = w;
          break;
        }
      }
      if (best >= 0) {
        out += Token(best);
        i += TokenWord(best).size();
      } else {
        out += static_cast<char>(c);
        ++i;
      }
      continue;
    }
    // A run of bytes that cannot stand for themselves, "<" included.
    out += '<';
    while (i < n) {
      const uint8_t b = static_cast<uint8_t>(plain[i]);
      const bool lone = b == '<' && !(i + 1 < n && (plain[i + 1] == '<' || plain[i + 1] == ' ' || plain[i + 1] == '\n' ||
                                                     plain[i + 1] == '\r' || plain[i + 1] == '\t'));
      if (IsTabCrLfOrPrintableExceptLessThanSign(b) || (b == '<' && !lone)) break;
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
      ++i;
    }
    out += '>';
  }
  return out;
}
