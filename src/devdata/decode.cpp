#include "devdata/decode.h"

#include <cstdio>

#include "devdata/dictionary.h"
#include "devdata/walk.h"

namespace {

// A hexadecimal digit's value; anything else counts as 0xFF.
inline unsigned HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0xFF;
}

// The encoded bytes up to their NUL, or to the end of the segment.
std::string_view EncodedBytes(ByteSpan encoded) {
  auto text = ReadCString(encoded, 0);
  return text ? *text : std::string_view();
}

}  // namespace

size_t DecodeString(ByteSpan encoded, std::string& out) {
  out.clear();
  const std::string_view s = EncodedBytes(encoded);
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    if (c == '<') {
      const uint8_t next = i + 1 < n ? static_cast<uint8_t>(s[i + 1]) : 0;
      if (next == '<') {
        out += "<<";
        i += 2;
      } else if (next == ' ' || next == '\n' || next == '\r' || next == '\t') {
        out += '<';
        i += 1;  // the white space is read next as an ordinary byte
      } else {
        // A hexadecimal run up to '>'; one that meets the end of the string
        // ends there, its pairs and last odd digit kept as for a closed run.
        size_t j = i + 1;
        while (j + 1 < n && s[j] != '>' && s[j + 1] != '>') {
          const unsigned hi = HexValue(static_cast<uint8_t>(s[j]));
          const unsigned lo = HexValue(static_cast<uint8_t>(s[j + 1]));
          out += static_cast<char>(((hi << 4) & 0xFF) | lo);
          j += 2;
        }
        if (j < n && s[j] != '>') {  // one digit before '>' or the end
          out += static_cast<char>(HexValue(static_cast<uint8_t>(s[j])));
          ++j;
        }
        i = j + 1;  // step over the '>'
      }
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0xFF) {
      out += TokenWord(c - 0x80);
      ++i;
    } else {
      // Long token: k bytes 0xFF, then b; word 254k + b - 128, on 16 bits.
      int16_t word = -128;
      while (i < n && static_cast<uint8_t>(s[i]) == 0xFF) {
        word = static_cast<int16_t>(word + 254);
        ++i;
      }
      if (i == n) break;  // the string ends inside the token: no word
      word = static_cast<int16_t>(word + static_cast<uint8_t>(s[i]));
      ++i;
      out += TokenWord(word);  // nothing for a number outside the dictionary
    }
  }
  return out.size();
}

std::string_view GetQuotedString(int32_t ofs, ByteSpan info, std::string& scratch) {
  if (info.data == nullptr || ofs <= 0) return scratch.assign(kNone);
  const ByteSpan encoded = info.Sub(ofs);
  std::string decoded;
  if (DecodeString(encoded, decoded) == 0) {
    const std::string_view raw = EncodedBytes(encoded);
    return raw.empty() ? scratch.assign(kNone) : scratch.assign(raw);
  }
  const std::string_view text(decoded.c_str());  // up to the first NUL
  scratch.clear();
  scratch += '"';
  for (char ch : text)
    if (ch != '\r' && ch != '\n') scratch += ch;
  scratch += '"';
  return scratch;
}

std::string_view GetEscapedString(int32_t ofs, ByteSpan info, std::string& scratch) {
  if (info.data == nullptr || ofs < 0) return scratch.assign("");
  const ByteSpan encoded = info.Sub(ofs);
  std::string decoded;
  if (DecodeString(encoded, decoded) == 0) return scratch.assign(EncodedBytes(encoded));
  const std::string_view text(decoded.c_str());
  static const char kHex[] = "0123456789ABCDEF";
  scratch.clear();
  for (char ch : text) {
    const uint8_t b = static_cast<uint8_t>(ch);
    if (b < 0x20 || b > 0x7F) {
      const char pair[4] = {'<', kHex[b >> 4], kHex[b & 15], '>'};
      scratch.append(pair, 4);
    } else {
      scratch += ch;
    }
  }
  return scratch;
}
