// The string decoder alone. The bytes are an information segment: its first
// two bytes also give the offset handed to GetQuotedString and
// GetEscapedString. The segment lies in a heap copy of exactly its size, so
// that any read past it is caught; nothing guarantees a NUL inside it.
//
// Checked besides the sanitizers:
//   - DecodeString counts every byte it gives;
//   - a quoted text holds no line break, an escaped text only bytes 0x20 to 0x7F,
//     whenever the string decodes to something;
//   - EncodeString of the decoded bytes decodes to the same bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "format/byte_reader.h"
#include "format/decode.h"
#include "format/encode.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "decode: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  const ByteSpan info{copy.get(), size};

  // The whole segment as one string, and the string at every offset the
  // first bytes can name.
  std::string decoded;
  const size_t count = DecodeString(info, decoded);
  if (count != decoded.size()) Fail("count differs from the bytes given");

  int16_t ofs = 0;
  ReadS16(info, 0, &ofs);
  std::string scratch = "left over from an earlier text";
  const std::string_view quoted = GetQuotedString(ofs, info, scratch);
  std::string decodedAt;
  const bool gives = ofs > 0 && DecodeString(info.Sub(ofs), decodedAt) > 0;
  if (gives && (quoted.find('\n') != std::string_view::npos || quoted.find('\r') != std::string_view::npos))
    Fail("quoted text holds a line break");

  const std::string_view escaped = GetEscapedString(ofs, info, scratch);
  if (ofs >= 0 && DecodeString(info.Sub(ofs), decodedAt) > 0)
    for (char c : escaped)
      if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) > 0x7F) Fail("escaped text holds a control byte");

  // The encoder inverts the decoder for any bytes.
  std::string encoded = EncodeString(decoded);
  if (encoded.find('\0') != std::string::npos) Fail("encoded text holds a NUL");
  std::unique_ptr<uint8_t[]> again(new uint8_t[encoded.size() + 1]);
  std::memcpy(again.get(), encoded.data(), encoded.size() + 1);
  std::string back;
  DecodeString(ByteSpan{again.get(), encoded.size() + 1}, back);
  if (back != decoded) Fail("EncodeString does not invert DecodeString");
  return 0;
}
