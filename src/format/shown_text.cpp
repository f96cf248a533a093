/*
 * Turns text that may hold any byte into forms fit for output. The "<XX>" forms share one path:
 * compile-time tables say which bytes a set escapes, EscapeBytes rewrites a string in place by
 * them, and EscapedText and ShownText apply it to a copy with the Message set. The C-style
 * quoting, the hexadecimal form and the printable test go byte by byte without the tables.
 */
#include "format/shown_text.h"

#include <cstdint>
#include <cstdio>

#include "format/ascii.h"

namespace {

struct EscapeTable {
  bool escaped[256];
  constexpr explicit EscapeTable(EscapeSet set) : escaped() {
    for (int c = 0; c < 256; ++c) {
      switch (set) {
        case EscapeSet::Control:
          escaped[c] = c < 0x20 || c > 0x7F;
          break;
        case EscapeSet::PpdQuoted:
          escaped[c] = c < 0x20 || c > 0x7F || c == '"' || c == '<';
          break;
        case EscapeSet::PpdTranslation:
          escaped[c] = c < 0x20 || c == 0x7F || c == ':' || c == '<';
          break;
        case EscapeSet::Message:
          escaped[c] = c < 0x20 || c >= 0x7F || c == '"' || c == '<';
          break;
        case EscapeSet::Terminal:
          escaped[c] = c < 0x20 || c == 0x7F;
          break;
      }
    }
  }
};
// Indexed by the enum's value, so the rows must stay in the order in which EscapeSet declares its
// members.
constexpr EscapeTable kEscapeTables[] = {EscapeTable(EscapeSet::Control), EscapeTable(EscapeSet::PpdQuoted),
                                         EscapeTable(EscapeSet::PpdTranslation), EscapeTable(EscapeSet::Message),
                                         EscapeTable(EscapeSet::Terminal)};

}  // namespace

void EscapeBytes(std::string& text, EscapeSet set) {
  const bool* escaped = kEscapeTables[static_cast<int>(set)].escaped;
  const size_t n = text.size();
  size_t count = 0;
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (size_t k = 0; k < n; ++k) count += escaped[static_cast<uint8_t>(text[k])];
  if (count == 0) return;
  // Each escaped byte becomes four characters; the text is rewritten from
  // its end so that no byte is overwritten before it has been read.
  text.resize(n + 3 * count);
  // `to` stays ahead of `from` by three for each escaped byte still to come. With Message, "a<"
  // grows from 2 to 5 characters: '<' fills 1 to 4 as "<3C>", then 'a' lands on 0.
  size_t to = text.size();
  for (size_t from = n; from-- > 0;) {
    const uint8_t b = static_cast<uint8_t>(text[from]);
    if (escaped[b]) {
      to -= 4;
      text[to] = '<';
      text[to + 1] = kHexDigits[b >> 4];
      text[to + 2] = kHexDigits[b & 15];
      text[to + 3] = '>';
    } else {
      text[--to] = static_cast<char>(b);
    }
  }
}

std::string EscapedText(std::string_view text) {
  std::string s(text);
  EscapeBytes(s, EscapeSet::Message);
  return s;
}

// Inner quotes are already <22> here, so the only '"' characters are the two delimiters.
std::string ShownText(std::string_view text) { return "\"" + EscapedText(text) + "\""; }

std::string CQuoted(std::string_view text) {
  std::string out = "\"";
  // Unsigned, so that c >> 4 stays within 0 to 15 for high bytes.
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// True for an empty text.
bool PrintableAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

std::string HexBytes(std::string_view bytes) {
  std::string s;
  s.reserve(2 * bytes.size());
  for (unsigned char c : bytes) {
    s += kHexDigits[c >> 4];
    s += kHexDigits[c & 15];
  }
  return s;
}

std::string Num(int64_t v) { return std::to_string(v); }

std::string Num(double v) {
  char buf[64];
  // %g keeps six significant digits: 1234567 gives 1.23457e+06.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
