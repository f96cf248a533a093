/*
 * Expands the descriptor's field list several times, so that sizes, positions, type checks and
 * member access all follow one order of fields. The compile-time rows give the sizes and a table
 * of positions, and kDesFields gives the run-time view of the same fields with a getter and a
 * setter each. Reading and writing walk kDesFields in that order, skip what the layout does not
 * store and advance by each field's width. The tables are constant, so calls share no changing
 * state and need no order.
 */
#include "format/layout.h"

#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

namespace {

// The sub-block a field lives in; pInfoSegment stands in DESPPD itself.
#define DES_SUB_desItems(d) (d).desItems
#define DES_SUB_desPage(d) (d).desPage
#define DES_SUB_desInpbins(d) (d).desInpbins
#define DES_SUB_desOutbins(d) (d).desOutbins
#define DES_SUB_desFonts(d) (d).desFonts
#define DES_SUB_desForms(d) (d).desForms
#define DES_SUB_stUIList(d) (d).stUIList
#define DES_SUB_stUICList(d) (d).stUICList
#define DES_SUB_top(d) (d)
#define DES_REF(d, sub, member) DES_SUB_##sub(d).member

// The cast keeps only the low bits that fit the member: 70000 stored in an int16_t becomes 4464,
// and 65535 becomes -1.
template <typename T>
constexpr void StoreCut(T& field, int64_t v) {
  field = static_cast<T>(v);
}

// The part of a field's description that constant expressions need. Rows share their index with
// kDesFields, since both expand the same list.
struct FieldRow {
  DesSub sub;
  DesType type;
  bool present[3];
};

constexpr FieldRow kRows[] = {
#define DESPPD_FIELD(sub, member, type, text, k, p, b) {DesSub::sub, DesType::type, {k, p, b}},
#include "format/desppd_fields.def"
};

// Adds up the widths of the fields that the layout stores; sub is ignored when wholeDescriptor is
// set.
constexpr uint32_t SizeOf(Layout layout, bool wholeDescriptor, DesSub sub) {
  uint32_t n = 0;
  for (const FieldRow& r : kRows)
    if (r.present[static_cast<int>(layout)] && (wholeDescriptor || r.sub == sub)) n += DesTypeWidth(r.type);
  return n;
}

// The sizes that the driver's structures have in each profile.
static_assert(SizeOf(Layout::Kestrel, true, DesSub::top) == 152);
static_assert(SizeOf(Layout::Plover, true, DesSub::top) == 150);
static_assert(SizeOf(Layout::Bittern, true, DesSub::top) == 144);
static_assert(SizeOf(Layout::Kestrel, false, DesSub::desItems) == 64);
// One S16 less than kestrel, which alone stores fTTSupport: 64 - 2 = 62.
static_assert(SizeOf(Layout::Plover, false, DesSub::desItems) == 62);
static_assert(SizeOf(Layout::Bittern, false, DesSub::desItems) == 62);
static_assert(SizeOf(Layout::Kestrel, false, DesSub::desPage) == 30);
static_assert(SizeOf(Layout::Plover, false, DesSub::desPage) == 30);
// Bittern drops five 2-byte fields and adds two reserved ones: 30 - 10 + 4 = 24.
static_assert(SizeOf(Layout::Bittern, false, DesSub::desPage) == 24);
static_assert(SizeOf(Layout::Kestrel, false, DesSub::desInpbins) == 16);
static_assert(SizeOf(Layout::Kestrel, false, DesSub::desOutbins) == 12);
static_assert(SizeOf(Layout::Kestrel, false, DesSub::desFonts) == 6);
static_assert(SizeOf(Layout::Kestrel, false, DesSub::desForms) == 6);
static_assert(SizeOf(Layout::Kestrel, false, DesSub::stUIList) == 8);
// Stored fields are packed, 2 + 4 bytes here, so sizeof of the host structure, which may hold
// padding, is no substitute.
static_assert(SizeOf(Layout::Kestrel, false, DesSub::stUICList) == 6);
static_assert(SizeOf(Layout::Kestrel, false, DesSub::top) == 4);

// Where each field lies in each layout, and each layout's descriptor size,
// worked out once: the checks, the views and the map ask for them all the
// time.
struct PositionTable {
  int32_t at[3][std::size(kRows)];
  uint32_t desppd[3];
};
// An absent field gets -1 and takes no room: of three S16 fields with the second absent, the
// positions are 0, -1 and 2.
constexpr PositionTable MakePositions() {
  PositionTable t{};
  for (int l = 0; l < 3; ++l) {
    int32_t pos = 0;
    for (size_t i = 0; i < std::size(kRows); ++i) {
      t.at[l][i] = kRows[i].present[l] ? pos : -1;
      if (kRows[i].present[l]) pos += static_cast<int32_t>(DesTypeWidth(kRows[i].type));
    }
    t.desppd[l] = SizeOf(static_cast<Layout>(l), true, DesSub::top);
  }
  return t;
}
constexpr PositionTable kPositions = MakePositions();

// Each member of the host structures has the type that the list gives it.
template <DesType> struct DesCType;
template <> struct DesCType<DesType::S16> { using Member = int16_t; };
template <> struct DesCType<DesType::U16> { using Member = uint16_t; };
template <> struct DesCType<DesType::S32> { using Member = int32_t; };
template <> struct DesCType<DesType::A32> { using Member = uint32_t; };
// The second assertion matters to DesStringOffset, which narrows a text field's value to int16_t.
#define DESPPD_FIELD(sub, member, stored, text, k, p, b)                                             \
  static_assert(std::is_same_v<decltype(DES_SUB_##sub(std::declval<DESPPD&>()).member),              \
                               DesCType<DesType::stored>::Member>,                                   \
                #member ": its member in layout.h has another type than desppd_fields.def gives it"); \
  static_assert(DesText::text == DesText::NoText || DesType::stored == DesType::S16,                 \
                #member ": a string's offset is a signed 16-bit field");
#include "format/desppd_fields.def"

}  // namespace

// The captureless lambdas convert to plain function pointers. The getter widens to int64_t, which
// holds every stored type with its sign intact.
const DesFieldInfo kDesFields[] = {
#define DESPPD_FIELD(sub, member, type, text, k, p, b)                      \
  {#member, DesSub::sub, DesType::type, DesText::text, {k, p, b},           \
   [](const DESPPD& d) -> int64_t { return DES_REF(d, sub, member); },      \
   [](DESPPD& d, int64_t v) { StoreCut(DES_REF(d, sub, member), v); }},
#include "format/desppd_fields.def"
};
const size_t kDesFieldCount = sizeof(kDesFields) / sizeof(kDesFields[0]);

uint32_t DesppdSize(Layout layout) { return kPositions.desppd[static_cast<int>(layout)]; }
uint32_t DesSubSize(Layout layout, DesSub sub) { return SizeOf(layout, false, sub); }

// The comparison is exact, case included.
const DesFieldInfo* FindDesField(std::string_view name) {
  for (size_t i = 0; i < kDesFieldCount; ++i)
    if (name == kDesFields[i].name) return &kDesFields[i];
  return nullptr;
}

// The index comes from the address, so field must be an element of kDesFields itself, not a copy.
int32_t DesFieldPosition(Layout layout, const DesFieldInfo& field) {
  static_assert(std::size(kRows) == sizeof(kDesFields) / sizeof(kDesFields[0]));
  return kPositions.at[static_cast<int>(layout)][static_cast<size_t>(&field - kDesFields)];
}

void ReadDesppd(ByteSpan block, Layout layout, DESPPD* d) {
  std::memset(d, 0, sizeof *d);
  int64_t pos = 0;
  for (size_t i = 0; i < kDesFieldCount; ++i) {
    const DesFieldInfo& f = kDesFields[i];
    if (!HasDesField(layout, f)) continue;
    // Stays 0 when the read below fails, as for a field beyond the end of a short block.
    int64_t value = 0;
    // The stored type decides the sign: bytes FF FF give -1 as S16 but 65535 as U16.
    switch (f.type) {
      case DesType::S16: { int16_t v; if (ReadS16(block, pos, &v)) value = v; break; }
      case DesType::U16: { uint16_t v; if (ReadU16(block, pos, &v)) value = v; break; }
      case DesType::S32: { int32_t v; if (ReadS32(block, pos, &v)) value = v; break; }
      case DesType::A32: { uint32_t v; if (ReadU32(block, pos, &v)) value = v; break; }
    }
    f.set(*d, value);
    pos += DesTypeWidth(f.type);
  }
}

// The caller provides DesppdSize(layout) bytes at out; nothing here checks the room.
void WriteDesppd(const DESPPD& d, Layout layout, uint8_t* out) {
  size_t pos = 0;
  for (size_t i = 0; i < kDesFieldCount; ++i) {
    const DesFieldInfo& f = kDesFields[i];
    if (!HasDesField(layout, f)) continue;
    // Unsigned, so that the shifts take plain bytes, lowest first: -2 in an S16 field is written
    // as FE FF.
    uint64_t v = static_cast<uint64_t>(f.get(d));
    for (uint32_t b = 0; b < DesTypeWidth(f.type); ++b) out[pos++] = static_cast<uint8_t>(v >> (8 * b));
  }
}
