#include "format/decode.h"

#include <cstdio>
#include <cstring>

#include "format/ascii.h"
#include "format/dictionary.h"
#include "format/walk.h"

namespace {

// A hexadecimal digit's value; anything else counts as 0xFF.
struct HexTable {
  uint8_t value[256];
  constexpr HexTable() : value() {
    for (int c = 0; c < 256; ++c) {
      const int v = HexDigitValue(static_cast<char>(c));
      value[c] = v < 0 ? 0xFF : static_cast<uint8_t>(v);
    }
  }
};
constexpr HexTable kHexValue;

// The encoded bytes up to their NUL, or to the end of the segment.
std::string_view EncodedBytes(ByteSpan encoded) {
  auto text = ReadCString(encoded, 0);
  return text ? *text : std::string_view();
}

// The bytes that stand for themselves when read: everything below 0x80 but
// '<' (the NUL ends the string before it is looked at).
inline bool IsAsciiExceptLessThanSign(uint8_t c) { return c < 0x80 && c != '<'; }

}  // namespace

size_t DecodeString(ByteSpan encoded, std::string& out, EncodingProblem* problem) {
  auto note = [problem](EncodingFault fault, size_t position, int32_t word) {
    if (problem != nullptr && problem->fault == EncodingFault::None) *problem = EncodingProblem{fault, position, word};
  };
  out.clear();
  const std::string_view s = EncodedBytes(encoded);
  const size_t n = s.size();
  const uint8_t* const u = reinterpret_cast<const uint8_t*>(s.data());
  size_t i = 0;
  while (i < n) {
    const uint8_t c = u[i];
    if (IsAsciiExceptLessThanSign(c)) {  // a run of plain bytes goes over at once
      size_t j = i + 1;
      while (j < n && IsAsciiExceptLessThanSign(u[j])) ++j;
      out.append(s.data() + i, j - i);
      i = j;
    } else if (c == '<') {
      const uint8_t next = i + 1 < n ? u[i + 1] : 0;
      if (next == '<') {
        out += "<<";
        i += 2;
      } else if (next == ' ' || next == '\n' || next == '\r' || next == '\t') {
        out += '<';
        i += 1;  // the white space is read next as an ordinary byte
      } else {
        // A hexadecimal run up to '>': its digits in pairs, and a last odd
        // digit as a byte of its own. One that meets the end of the string
        // ends there, its pairs and last odd digit kept as for a closed run.
        const void* close = i + 1 < n ? std::memchr(s.data() + i + 1, '>', n - i - 1) : nullptr;
        const size_t end = close != nullptr ? static_cast<size_t>(static_cast<const char*>(close) - s.data()) : n;
        if (close == nullptr) note(EncodingFault::OpenHexRun, i, 0);
        const size_t digits = end - (i + 1);
        const size_t at = out.size();
        out.resize(at + (digits + 1) / 2);
        char* p = out.data() + at;
        const uint8_t* d = u + i + 1;
        for (size_t k = 0; k + 1 < digits; k += 2)
          *p++ = static_cast<char>(((kHexValue.value[d[k]] << 4) & 0xFF) | kHexValue.value[d[k + 1]]);
        if (digits & 1) *p++ = static_cast<char>(kHexValue.value[d[digits - 1]]);
        i = end + 1;  // step over the '>'
      }
    } else if (c < 0xFF) {
      out += TokenWord(c - 0x80);
      ++i;
    } else {
      // Long token: k bytes 0xFF, then b; word 254k + b - 128, on 16 bits.
      int16_t word = -128;
      const size_t start = i;
      while (i < n && u[i] == 0xFF) {
        word = static_cast<int16_t>(word + 254);
        ++i;
      }
      if (i == n) {  // the string ends inside the token: no word
        note(EncodingFault::CutLongToken, start, 0);
        break;
      }
      word = static_cast<int16_t>(word + u[i]);
      ++i;
      if (word < 0 || static_cast<uint32_t>(word) >= TokenDictionary.wordCount)
        note(EncodingFault::WordOutOfRange, start, word);
      out += TokenWord(word);  // nothing for a number outside the dictionary
    }
  }
  return out.size();
}

// Both presentations decode into the caller's scratch and rewrite it there,
// so that fetching a string allocates nothing once the scratch has grown.

std::string_view GetQuotedString(int32_t ofs, ByteSpan info, std::string& scratch) {
  if (info.data == nullptr || ofs <= 0) return scratch.assign(kNone);
  const ByteSpan encoded = info.Sub(ofs);
  if (DecodeString(encoded, scratch) == 0) {
    const std::string_view raw = EncodedBytes(encoded);
    return raw.empty() ? scratch.assign(kNone) : scratch.assign(raw);
  }
  scratch.resize(std::strlen(scratch.c_str()));  // up to the first NUL
  std::erase_if(scratch, [](char ch) { return ch == '\r' || ch == '\n'; });
  scratch.insert(scratch.begin(), '"');
  scratch += '"';
  return scratch;
}

std::string_view GetEscapedString(int32_t ofs, ByteSpan info, std::string& scratch, EscapeSet set) {
  if (info.data == nullptr || ofs < 0) return scratch.assign("");
  const ByteSpan encoded = info.Sub(ofs);
  if (DecodeString(encoded, scratch) == 0) return scratch.assign(EncodedBytes(encoded));
  scratch.resize(std::strlen(scratch.c_str()));  // up to the first NUL
  EscapeBytes(scratch, set);
  return scratch;
}
