// Fixed records: the records of the file and of the block whose fields sit at
// fixed positions (the PAK header, the directory record, the UI block head,
// the UI entry, the constraint record). Each is described once, field by
// field in storage order, in a .def list; fixed_record_expand.h turns such a
// list into its description (names, positions, widths), a size check, a
// check of each member's type, and the one reader and writer of the record.
//
// A list reads:
//
//   RECORD(PrinterEntry, 56)           the structure and the bytes it takes
//     FIELD(szPrinterName, Text<40>)   member (a path inside the structure) and stored type
//     FIELD(ulDataOffset, U32)
//     GAP(4)                           stored bytes that nothing examines; written as 0
//   END_RECORD(PrinterEntry)
//
// No position is written down: a field sits after the widths of the fields
// before it, and the widths must add up to the record's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "format/byte_reader.h"

namespace fixed_record {

// The stored types: width, the member type they fill, and how they are read
// and written (little-endian, like every number of the format).
struct U8 {
  using Type = uint8_t;
  static constexpr uint32_t kWidth = 1;
  static void Read(ByteSpan s, int64_t at, Type* v) { ReadU8(s, at, v); }
  static void Write(uint8_t* out, Type v) { out[0] = v; }
};
struct U16 {
  using Type = uint16_t;
  static constexpr uint32_t kWidth = 2;
  static void Read(ByteSpan s, int64_t at, Type* v) { ReadU16(s, at, v); }
  static void Write(uint8_t* out, Type v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
  }
};
struct S16 {
  using Type = int16_t;
  static constexpr uint32_t kWidth = 2;
  static void Read(ByteSpan s, int64_t at, Type* v) { ReadS16(s, at, v); }
  static void Write(uint8_t* out, Type v) { U16::Write(out, static_cast<uint16_t>(v)); }
};
struct U32 {
  using Type = uint32_t;
  static constexpr uint32_t kWidth = 4;
  static void Read(ByteSpan s, int64_t at, Type* v) { ReadU32(s, at, v); }
  static void Write(uint8_t* out, Type v) {
    for (uint32_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  }
};
// A text field of N bytes, kept as stored: it need not hold a NUL.
template <size_t N>
struct Text {
  using Type = char[N];
  static constexpr uint32_t kWidth = N;
  static void Read(ByteSpan s, int64_t at, char (*v)[N]) {
    if (s.Has(at, N)) std::memcpy(*v, s.data + at, N);
  }
  static void Write(uint8_t* out, const char (&v)[N]) { std::memcpy(out, v, N); }
};

}  // namespace fixed_record

// One field of a record's description; a gap has no name.
struct RecordField {
  const char* name;
  uint32_t width;
};

// Specialised for every described record by fixed_record_expand.h:
//   kSize     the bytes the record takes
//   kFields   its fields and gaps in storage order
template <typename Record>
struct RecordDescription;
// Holds the member type checks of a record.
template <typename Record>
struct FixedRecordMemberTypes;

template <typename Record>
inline constexpr uint32_t kRecordSize = RecordDescription<Record>::kSize;

// The sum of the widths of a record's fields and gaps: its size.
template <typename Record>
constexpr uint32_t RecordFieldWidths() {
  uint32_t n = 0;
  for (const RecordField& f : RecordDescription<Record>::kFields) n += f.width;
  return n;
}

// The position of the field of that name in a record, or -1.
template <typename Record>
constexpr int32_t RecordFieldPosition(std::string_view name) {
  uint32_t pos = 0;
  for (const RecordField& f : RecordDescription<Record>::kFields) {
    if (f.name != nullptr && name == f.name) return static_cast<int32_t>(pos);
    pos += f.width;
  }
  return -1;
}

// The position of a field that the record has, for code that names one:
// a name the record lacks does not compile.
template <typename Record>
consteval uint32_t FieldAt(std::string_view name) {
  const int32_t pos = RecordFieldPosition<Record>(name);
  if (pos < 0) throw "the record has no field of that name";
  return static_cast<uint32_t>(pos);
}

// Appends the stored form of a record.
template <typename Record>
void AppendRecord(std::vector<uint8_t>& out, const Record& r) {
  const size_t at = out.size();
  out.resize(at + kRecordSize<Record>);
  WriteRecord(r, out.data() + at);
}
