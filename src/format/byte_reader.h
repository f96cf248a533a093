// The one way to read bytes of a loaded block: a span and checked
// little-endian reads at an offset. A read that does not lie wholly inside
// the span fails and leaves its output untouched; callers treat that as
// "absent". Offsets are 64-bit and may be negative (they come from signed
// 16-bit fields), so no check can overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

struct ByteSpan {
  const uint8_t* data = nullptr;
  size_t size = 0;

  bool Has(int64_t ofs, uint64_t n) const {
    return ofs >= 0 && static_cast<uint64_t>(ofs) <= size && n <= size - static_cast<uint64_t>(ofs);
  }
  // The part of the span from ofs on, at most n bytes; empty when ofs lies outside.
  ByteSpan Sub(int64_t ofs, uint64_t n = UINT64_MAX) const {
    if (ofs < 0 || static_cast<uint64_t>(ofs) > size) return ByteSpan{};
    size_t rest = size - static_cast<size_t>(ofs);
    return ByteSpan{data + ofs, n < rest ? static_cast<size_t>(n) : rest};
  }
};

inline bool ReadU8(ByteSpan s, int64_t ofs, uint8_t* v) {
  if (!s.Has(ofs, 1)) return false;
  *v = s.data[ofs];
  return true;
}
inline bool ReadU16(ByteSpan s, int64_t ofs, uint16_t* v) {
  if (!s.Has(ofs, 2)) return false;
  *v = static_cast<uint16_t>(s.data[ofs] | (s.data[ofs + 1] << 8));
  return true;
}
inline bool ReadS16(ByteSpan s, int64_t ofs, int16_t* v) {
  uint16_t u;
  if (!ReadU16(s, ofs, &u)) return false;
  *v = static_cast<int16_t>(u);
  return true;
}
inline bool ReadU32(ByteSpan s, int64_t ofs, uint32_t* v) {
  if (!s.Has(ofs, 4)) return false;
  *v = static_cast<uint32_t>(s.data[ofs]) | static_cast<uint32_t>(s.data[ofs + 1]) << 8 |
       static_cast<uint32_t>(s.data[ofs + 2]) << 16 | static_cast<uint32_t>(s.data[ofs + 3]) << 24;
  return true;
}
inline bool ReadS32(ByteSpan s, int64_t ofs, int32_t* v) {
  uint32_t u;
  if (!ReadU32(s, ofs, &u)) return false;
  *v = static_cast<int32_t>(u);
  return true;
}

// The NUL-terminated text at ofs, without its NUL. A text that meets the end
// of the span before its NUL ends there. Absent when ofs is not inside the span.
inline std::optional<std::string_view> ReadCString(ByteSpan s, int64_t ofs) {
  if (ofs < 0 || static_cast<uint64_t>(ofs) >= s.size) return std::nullopt;
  const char* p = reinterpret_cast<const char*>(s.data) + ofs;
  size_t room = s.size - static_cast<size_t>(ofs);
  size_t n = 0;
  while (n < room && p[n] != '\0') ++n;
  return std::string_view(p, n);
}
