// Expands the record list named by FIXED_RECORD_LIST (see fixed_record.h)
// into the description of each record, its size and type checks, and
//   bool ReadRecord(ByteSpan s, int64_t at, Record* r)
//       the record at `at`; false, and *r untouched, unless the span holds all of it
//   void WriteRecord(const Record& r, uint8_t* out)
//       its kRecordSize<Record> stored bytes, gaps as 0
// Included once per list, after the structures it names.

#ifndef FIXED_RECORD_LIST
#error "define FIXED_RECORD_LIST before including fixed_record_expand.h"
#endif

#include <type_traits>
#include <utility>

#include "format/fixed_record.h"

// The description, and the check that the widths fill the record's size.
#define RECORD(rec, size)                   \
  template <>                               \
  struct RecordDescription<rec> {           \
    static constexpr uint32_t kSize = size; \
    static constexpr RecordField kFields[] = {
#define FIELD(member, type) {#member, fixed_record::type::kWidth},
#define GAP(bytes) {nullptr, bytes},
#define END_RECORD(rec) \
  }                     \
  ;                     \
  }                     \
  ;                     \
  static_assert(RecordFieldWidths<rec>() == kRecordSize<rec>, #rec ": the widths of its fields miss its size");
#include FIXED_RECORD_LIST
#undef RECORD
#undef FIELD
#undef GAP
#undef END_RECORD

// Each member has the type that its stored type fills.
#define RECORD(rec, size) \
  template <>             \
  struct FixedRecordMemberTypes<rec> {    \
    using R = rec;
#define FIELD(member, type)                                                                    \
  static_assert(std::is_same_v<decltype(std::declval<R&>().member), fixed_record::type::Type>, \
                #member ": the member's type is not the one its record list gives");
#define GAP(bytes)
#define END_RECORD(rec) \
  }                     \
  ;
#include FIXED_RECORD_LIST
#undef RECORD
#undef FIELD
#undef GAP
#undef END_RECORD

#define RECORD(rec, size)                                  \
  inline bool ReadRecord(ByteSpan s, int64_t at, rec* r) { \
    if (!s.Has(at, size)) return false;                    \
    int64_t pos = at;
#define FIELD(member, type)                     \
  fixed_record::type::Read(s, pos, &r->member); \
  pos += fixed_record::type::kWidth;
#define GAP(bytes) pos += bytes;
#define END_RECORD(rec) \
  (void)pos;            \
  return true;          \
  }
#include FIXED_RECORD_LIST
#undef RECORD
#undef FIELD
#undef GAP
#undef END_RECORD

#define RECORD(rec, size)                               \
  inline void WriteRecord(const rec& r, uint8_t* out) { \
    uint8_t* p = out;
#define FIELD(member, type)               \
  fixed_record::type::Write(p, r.member); \
  p += fixed_record::type::kWidth;
#define GAP(bytes)          \
  std::memset(p, 0, bytes); \
  p += bytes;
#define END_RECORD(rec) \
  (void)p;              \
  }
#include FIXED_RECORD_LIST
#undef RECORD
#undef FIELD
#undef GAP
#undef END_RECORD

#undef FIXED_RECORD_LIST
