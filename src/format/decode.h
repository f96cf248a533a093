// Encoded command texts: dictionary tokens and hexadecimal runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/byte_reader.h"
#include "format/shown_text.h"

// Where the decoder falls back on a malformed string, for the callers that
// report damage: the first such place of a string.
enum class EncodingFault : uint8_t {
  None,
  OpenHexRun,      // a hexadecimal run without its '>'
  CutLongToken,    // 0xFF bytes followed by the NUL: no word
  WordOutOfRange,  // a word number above the dictionary's last
};
struct EncodingProblem {
  EncodingFault fault = EncodingFault::None;
  size_t position = 0;  // of the run or token, from the string's first byte
  int32_t word = 0;     // the word number, for WordOutOfRange
};

// Decodes the encoded string that starts at the first byte of `encoded` and
// ends at its NUL or at the end of the span, whichever comes first. The
// decoded bytes (which may contain NULs) replace the contents of `out`; the
// result is their count, in full. With `problem`, the first place where the
// string is malformed is kept there.
size_t DecodeString(ByteSpan encoded, std::string& out, EncodingProblem* problem = nullptr);

// Descriptor fields pass their signed 16-bit offsets; a UI entry passes its
// unsigned one, so that values placed beyond 32767 bytes are found.
//
// The decoded string at ofs in double quotes, line breaks removed; "(none)"
// for a non-positive offset or an empty string; the encoded bytes as they
// stand when they decode to nothing. The result lives in `scratch`.
std::string_view GetQuotedString(int32_t ofs, ByteSpan info, std::string& scratch);

// The decoded string at ofs (0 is the start of the segment) up to its first
// NUL, with every byte of the set written as "<%02X>"; empty for a negative
// offset or an empty string; the encoded bytes as they stand when they decode
// to nothing (such bytes are only empty runs and tokens without a word, so
// they hold neither '"' nor a '<' that opens a run). The result lives in
// `scratch`.
std::string_view GetEscapedString(int32_t ofs, ByteSpan info, std::string& scratch,
                                  EscapeSet set = EscapeSet::Control);
