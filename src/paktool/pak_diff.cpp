/*
 * Compares two printers item by item and gathers what differs as records with a path, a JSON
 * Pointer and, where there is one, a file offset per side. DiffPrinters loads both blocks,
 * compares the directory records, and stops there if layout and bytes are equal. Otherwise it
 * builds a Side per block and a Collector that refers to both and to the result list; the passes
 * over fields, UI blocks, constraints and tables then append in turn, so the order of calls is the
 * order of the output. Lists are reduced to string keys and paired by Match. DifferenceLine turns
 * a finished record into text.
 */
#include "paktool/pak_diff.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>

#include "format/decode.h"
#include "format/ui_codes.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "format/pak_records.h"
#include "paktool/cp850.h"
#include "paktool/findings.h"

using nlohmann::ordered_json;

namespace {

// dump() throws on invalid UTF-8 by default; with this handler it writes a replacement character
// instead, so showing a value cannot end the comparison.
constexpr auto kReplaceBadUtf8 = ordered_json::error_handler_t::replace;

// What a descriptor field means, and so how it is compared.
enum class Meaning : uint8_t {
  Number,   // a value: compared as stored
  Text,     // the offset of a string: compared by the text
  Table,    // a count, offset or size of a list: compared through the list
  Address,  // a run-time address, or the offset of a table no view reads: only with --bytes
};

// Counts, offsets and sizes that differ whenever a list grows or moves. Their lists are compared
// by UiBlocks, Constraints and CompareTable, so the raw numbers give a line only with --bytes.
constexpr DesField kTableFields[] = {
    DesField::ResList_uNumOfRes, DesField::ResList_uResOffset, DesField::iDmpgpairs,  DesField::ofsDimxyPgsz,
    DesField::iImgpgpairs,       DesField::ofsImgblPgsz,       DesField::iFonts,      DesField::ofsFontnames,
    DesField::usFormCount,       DesField::ofsFormIndex,       DesField::usNumOfBlocks, DesField::usBlockListSize,
    DesField::usNumOfUICs,
};
// MeaningOf tests these before the text kinds, so a field named here is an Address even if it also
// has a text kind.
constexpr DesField kUnreadTables[] = {DesField::ofsLspgCmnds, DesField::ofsCmInpbins, DesField::ofsPageSizes,
                                      DesField::ofsFormTable, DesField::ofsCmOutbins};

// The lookups compare addresses, so f must be the descriptor table's own record; a copy would
// match neither list and come out as Text or Number. The order of the tests decides: address type,
// unread table, compared table, then text or number.
Meaning MeaningOf(const DesFieldInfo& f) {
  if (f.type == DesType::A32) return Meaning::Address;
  for (DesField t : kUnreadTables)
    if (&Des(t) == &f) return Meaning::Address;
  for (DesField t : kTableFields)
    if (&Des(t) == &f) return Meaning::Table;
  // Every string offset, the codes that no view reads (ofsDuplex...) too.
  return f.text != DesText::NoText ? Meaning::Text : Meaning::Number;
}

// One side of the comparison: the printer's block unpacked and walked, as
// json reads it.
struct Side {
  // A reference into the PakInput, which must outlive the Side.
  const PakInputPrinter& p;
  Layout layout;
  std::string pointer;  // "/printers/N"
  ByteSpan block;       // as LoadBlock read it; held by the caller
  // Declared after layout and block because members are built in declaration order and
  // UnpackDescriptor reads both.
  UnpackedDescriptor ud;
  // The descriptor as the block stores it, beside the unpacked one in ud.des: Fields takes numbers
  // from here and the offsets of strings from ud.des.
  DESPPD stored{};
  ByteSpan info;
  // File offset of the information segment; adding an offset within the segment gives the file
  // offset that a Difference reports.
  uint64_t infoBase = 0;
  // File offset just past the stored descriptor, from which the positions of the UI blocks count.
  uint64_t listBase = 0;
  std::vector<UiBlock> blocks;
  // Points into blocks, so that vector must not change after construction, and a copied Side would
  // still point into the first one's.
  const UiBlock* pageSize = nullptr;  // the first block named PageSize
  // Buffer that Text reuses from call to call. It is mutable because Text is const, so two threads
  // must not share one Side.
  mutable std::string scratch;

  // Needs a layout that is set and an index within in.printers; neither is tested here.
  Side(const DiffSide& s, ByteSpan bytes)
      : p(s.in.printers[s.index]), layout(*s.in.layout), pointer("/printers/" + std::to_string(s.index)),
        block(bytes), ud(UnpackDescriptor(block, layout)) {
    ReadDesppd(block, layout, &stored);
    info = ud.infoSegment;
    infoBase = p.ulDataOffset + ud.cbDescriptorSegment;
    listBase = p.ulDataOffset + DesppdSize(layout);
    blocks = WalkUiBlocks(ud);
    for (const UiBlock& b : blocks)
      if (UiName(info, b.ofsUIName) == "PageSize") {
        pageSize = &b;
        break;
      }
  }

  // A string of the information segment in UTF-8; null outside the segment.
  ordered_json Text(int64_t ofs, bool encoded) const {
    if (!info.Has(ofs, 1)) return nullptr;
    if (encoded) {
      DecodeString(info.Sub(ofs), scratch);
      return Cp850ToUtf8(scratch);
    }
    return Cp850ToUtf8(*ReadCString(info, ofs));
  }
  // A UI text: null for offset 0 too.
  ordered_json UiText(uint16_t ofs, bool encoded) const { return ofs == 0 ? ordered_json(nullptr) : Text(ofs, encoded); }
  std::string Name(uint16_t ofs) const { return Cp850ToUtf8(UiName(info, ofs)); }
  // The keyword of a PageSize entry that a table record names.
  std::string PageName(int16_t index) const {
    // The sign is tested before the cast, so a negative index never turns into a large unsigned
    // one. An index without an entry still gives a key: with 12 entries, 12 becomes "#12" and -1
    // becomes "#-1", and such records can still be matched between the sides.
    if (pageSize != nullptr && index >= 0 && static_cast<uint32_t>(index) < pageSize->EntryCount())
      return Name(pageSize->Entry(static_cast<uint32_t>(index)).ofsOption);
    return "#" + std::to_string(index);
  }
};

// The keys of two lists matched: the k-th item of a key in A with the k-th
// of that key in B.
struct Matching {
  std::vector<std::pair<size_t, size_t>> both;  // in A's order
  // Both ascend. Surplus duplicates land here: a key that A holds three times and B once gives one
  // pair and two items in onlyA.
  std::vector<size_t> onlyA, onlyB;
  bool reordered = false;  // the items of both stand in another order in B
};

// For A = x, y, x and B = y, x: the first x takes B's 1, y takes B's 0 and sets reordered since 0
// < 1, and the second x finds its list empty and goes to onlyA. The result is both = (0,1), (1,0),
// onlyA = 2 and onlyB empty.
Matching Match(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // The keys are views of b's strings, which outlive the map.
  std::unordered_map<std::string_view, std::vector<size_t>> inB;
  for (size_t j = b.size(); j-- > 0;) inB[b[j]].push_back(j);  // last first: taken from the back
  Matching m;
  std::vector<bool> taken(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    auto it = inB.find(a[i]);
    if (it == inB.end() || it->second.empty()) {
      m.onlyA.push_back(i);
      continue;
    }
    const size_t j = it->second.back();
    it->second.pop_back();
    taken[j] = true;
    // Comparing with the previous pair is enough, since a sequence that isn't ascending has a
    // descent between some two neighbours. Items that only one side holds don't count: a, b, c
    // against a, c is not reordered.
    if (!m.both.empty() && j < m.both.back().second) m.reordered = true;
    m.both.emplace_back(i, j);
  }
  for (size_t j = 0; j < b.size(); ++j)
    if (!taken[j]) m.onlyB.push_back(j);
  return m;
}

// Appends the findings of every pass to one list. The item callbacks tell the sides apart by
// address (&s == &c.a), so they must be given a and b themselves, not copies.
struct Collector {
  const Side& a;
  const Side& b;
  std::vector<Difference>& out;
  bool bytes;  // the stored values too

  void Changed(std::string path, std::string pointer, ordered_json old, ordered_json now, std::optional<uint64_t> oa,
               std::optional<uint64_t> ob) {
    out.push_back({Difference::Changed, std::move(path), std::move(pointer), std::move(old), std::move(now), oa, ob});
  }
  void IfChanged(const std::string& path, const std::string& pointer, ordered_json old, ordered_json now,
                 std::optional<uint64_t> oa, std::optional<uint64_t> ob) {
    // Null equals null, and null differs from a string, so a text that only one side has is a
    // change from or to null, while one that both lack gives nothing.
    if (old != now) Changed(path, pointer, std::move(old), std::move(now), oa, ob);
  }
  // A list matched by keys: the items only in A and only in B, each changed
  // pair through `pair`, and (with `ordered`) one line when the order of the
  // items of both differs.
  template <typename Item, typename Pair>
  void List(const std::string& path, const std::string& pointerA, const std::string& pointerB,
            const std::vector<std::string>& keysA, const std::vector<std::string>& keysB, Item item, Pair pair,
            bool ordered) {
    // item(side, k) returns the value to show and its file offset; pair(i, j) takes an index into
    // A and one into B. The lines come as removals, additions, changes within pairs, then the
    // order.
    const Matching m = Match(keysA, keysB);
    for (size_t i : m.onlyA) {
      auto [shown, offset] = item(a, i);
      out.push_back({Difference::Removed, path, pointerA + "/" + std::to_string(i), std::move(shown), nullptr, offset,
                     std::nullopt});
    }
    for (size_t j : m.onlyB) {
      auto [shown, offset] = item(b, j);
      out.push_back({Difference::Added, path, pointerB + "/" + std::to_string(j), nullptr, std::move(shown),
                     std::nullopt, offset});
    }
    for (auto [i, j] : m.both) pair(i, j);
    if (ordered && m.reordered) {
      // Only the shared keys are shown. For A = a, b, c, x and B = c, a, b the pairs are (0,1),
      // (1,2), (2,0), so old is a, b, c and now is c, a, b; x has its own line as removed.
      ordered_json old = ordered_json::array(), now = ordered_json::array();
      std::vector<std::pair<size_t, size_t>> byB = m.both;
      // B's indices are unique among the pairs, so an unstable sort gives one definite order.
      std::sort(byB.begin(), byB.end(), [](auto x, auto y) { return x.second < y.second; });
      for (auto [i, j] : m.both) old.push_back(keysA[i]);
      for (auto [i, j] : byB) now.push_back(keysB[j]);
      Changed(path + ": order", pointerA, std::move(old), std::move(now), std::nullopt, std::nullopt);
    }
  }
};

// ---- The descriptor ---------------------------------------------------------

void Fields(Collector& c, bool bytes) {
  const Side& a = c.a;
  const Side& b = c.b;
  for (size_t i = 0; i < kDesFieldCount; ++i) {
    const DesFieldInfo& f = kDesFields[i];
    // A field that one layout lacks has nothing to be compared with; FieldsOnlyIn lists those for
    // the caller.
    if (!HasDesField(a.layout, f) || !HasDesField(b.layout, f)) continue;
    // The position depends on the layout, so one field may stand at different places in the two
    // blocks.
    const uint64_t atA = a.p.ulDataOffset + static_cast<uint64_t>(DesFieldPosition(a.layout, f));
    const uint64_t atB = b.p.ulDataOffset + static_cast<uint64_t>(DesFieldPosition(b.layout, f));
    const std::string field = PointerToken(f.name);
    const int64_t va = f.get(a.stored), vb = f.get(b.stored);
    const Meaning meaning = MeaningOf(f);
    if (meaning == Meaning::Number) {
      c.IfChanged(f.name, a.pointer + "/fields/" + field + "/value", va, vb, atA, atB);
      // The stored values have just been compared, so the --bytes line at the end of the loop
      // would only repeat this one.
      continue;
    }
    if (meaning == Meaning::Text) {
      const int16_t oa = static_cast<int16_t>(f.get(a.ud.des)), ob = static_cast<int16_t>(f.get(b.ud.des));
      const bool inA = DesTextPresent(f.text, oa), inB = DesTextPresent(f.text, ob);
      const bool encoded = DesTextEncoded(f.text);
      ordered_json ta = inA ? a.Text(oa, encoded) : ordered_json(nullptr);
      ordered_json tb = inB ? b.Text(ob, encoded) : ordered_json(nullptr);
      // Only the strings that the views show stand under "strings" in json.
      const bool listed = DesTextViewed(f.text);
      // The pointer leads into A's document unless B alone has the text. With the text absent on
      // both sides the choice doesn't matter, since null equals null and no line is made.
      const Side& named = inA || !inB ? a : b;
      const std::string pointer =
          listed ? named.pointer + "/strings/" + field + "/text" : named.pointer + "/fields/" + field + "/value";
      // max keeps a negative offset from giving a file position before the segment; such a text is
      // placed at the segment's start.
      c.IfChanged(f.name, pointer, std::move(ta), std::move(tb),
                  inA ? std::optional<uint64_t>(a.infoBase + static_cast<uint64_t>(std::max<int16_t>(oa, 0))) : std::nullopt,
                  inB ? std::optional<uint64_t>(b.infoBase + static_cast<uint64_t>(std::max<int16_t>(ob, 0))) : std::nullopt);
    }
    // Reached by Text, Table and Address fields. A text that moved from offset 40 to 52 and still
    // reads the same gives no line without --bytes, and "stored NAME: 40 -> 52" with it.
    if (bytes) c.IfChanged(std::string("stored ") + f.name, a.pointer + "/fields/" + field + "/value", va, vb, atA, atB);
  }
}

// ---- UI blocks and constraints ------------------------------------------------

std::string Word(std::span<const UiCodeWord> table, uint16_t code, bool ppd) {
  const UiCodeWord* w = FindUiCode(table, code);
  // An unknown code is shown as its number, so two different unknown codes still differ.
  if (w == nullptr) return std::to_string(code);
  return ppd && w->ppd != nullptr ? w->ppd : w->readable;
}

std::string EntryName(const Side& s, const UiBlock& block, uint32_t k) {
  // Naming the default entry by keyword keeps an inserted entry from looking like a change: if the
  // default moves from index 2 to 3 but has the same keyword, nothing is reported. An index past
  // the entries becomes "#k".
  return k < block.EntryCount() ? s.Name(block.Entry(k).ofsOption) : "#" + std::to_string(k);
}

// posA and posB are the file offsets of the two blocks, not of their entries. The keys are the
// option keywords, so an entry is followed even when its index changes.
void Entries(Collector& c, const std::string& path, const std::string& pa, const std::string& pb, const UiBlock& ba,
             const UiBlock& bb, uint64_t posA, uint64_t posB) {
  std::vector<std::string> ka, kb;
  for (uint32_t k = 0; k < ba.EntryCount(); ++k) ka.push_back(c.a.Name(ba.Entry(k).ofsOption));
  for (uint32_t k = 0; k < bb.EntryCount(); ++k) kb.push_back(c.b.Name(bb.Entry(k).ofsOption));
  // Entries have a fixed size and follow the block's head, so entry k starts k entry sizes after
  // it.
  auto entryAt = [](uint64_t pos, size_t k) { return pos + kUiBlockHeadSize + uint64_t{kUiEntrySize} * k; };
  auto item = [&](const Side& s, size_t k) {
    const bool isA = &s == &c.a;
    return std::pair{ordered_json((isA ? ka : kb)[k]), std::optional<uint64_t>(entryAt(isA ? posA : posB, k))};
  };
  auto pair = [&](size_t i, size_t j) {
    const UiEntry ea = ba.Entry(static_cast<uint32_t>(i)), eb = bb.Entry(static_cast<uint32_t>(j));
    const std::string at = path + ": " + ka[i];
    const std::string pointer = pa + "/entries/" + std::to_string(i);
    // The code is read as an encoded string and the translation below as a plain one. Both go
    // through UiText, where offset 0 means no text, so a code that was added shows as a change
    // from null.
    c.IfChanged(at + ": code", pointer + "/value", c.a.UiText(ea.ofsValue, true), c.b.UiText(eb.ofsValue, true),
                entryAt(posA, i), entryAt(posB, j));
    c.IfChanged(at + ": translation", pointer + "/translation", c.a.UiText(ea.ofsTransString, false),
                c.b.UiText(eb.ofsTransString, false), entryAt(posA, i), entryAt(posB, j));
    if (!c.bytes) return;
    const std::pair<const char*, uint16_t UiEntry::*> kStored[] = {
        {"ofsOption", &UiEntry::ofsOption}, {"ofsTransString", &UiEntry::ofsTransString}, {"ofsValue", &UiEntry::ofsValue}};
    // These are the raw offsets, which differ whenever strings move even if the texts are equal;
    // hence only with --bytes.
    for (const auto& [key, member] : kStored)
      c.IfChanged(at + ": stored " + key, pointer + "/" + key, ea.*member, eb.*member, entryAt(posA, i),
                  entryAt(posB, j));
  };
  c.List(path, pa + "/entries", pb + "/entries", ka, kb, item, pair, true);
}

// Matches the blocks by their UI name. Each matched pair has its own fields compared first and
// then its entries, through a second, nested List.
void UiBlocks(Collector& c) {
  const Side& a = c.a;
  const Side& b = c.b;
  std::vector<std::string> ka, kb;
  for (const UiBlock& u : a.blocks) ka.push_back(a.Name(u.ofsUIName));
  for (const UiBlock& u : b.blocks) kb.push_back(b.Name(u.ofsUIName));
  auto item = [&](const Side& s, size_t k) {
    return std::pair{ordered_json(&s == &a ? ka[k] : kb[k]), std::optional<uint64_t>(s.listBase + s.blocks[k].position)};
  };
  auto pair = [&](size_t i, size_t j) {
    const UiBlock& ba = a.blocks[i];
    const UiBlock& bb = b.blocks[j];
    const std::string path = "UI " + ka[i];
    const std::string pa = a.pointer + "/uiBlocks/" + std::to_string(i);
    const std::string pb = b.pointer + "/uiBlocks/" + std::to_string(j);
    const uint64_t posA = a.listBase + ba.position, posB = b.listBase + bb.position;
    // Each field line carries the file offset of the block's start, not of the field itself.
    auto field = [&](const char* word, const char* key, ordered_json va, ordered_json vb) {
      c.IfChanged(path + ": " + word, pa + "/" + key, std::move(va), std::move(vb), posA, posB);
    };
    field("type", "usSelectType", Word(kUiSelectTypeWords, ba.usSelectType, true),
          Word(kUiSelectTypeWords, bb.usSelectType, true));
    field("location", "usUILocation", Word(kUiLocationWords, ba.usUILocation, true),
          Word(kUiLocationWords, bb.usUILocation, true));
    field("order dependency", "usOrderDep", ba.usOrderDep, bb.usOrderDep);
    field("display order", "usDisplayOrder", ba.usDisplayOrder, bb.usDisplayOrder);
    field("group", "ucGroupType", ba.ucGroupType, bb.ucGroupType);
    field("panel", "ucPanelID", Word(kUiPanelWords, ba.ucPanelID, false), Word(kUiPanelWords, bb.ucPanelID, false));
    field("default", "usDefaultEntry", EntryName(a, ba, ba.usDefaultEntry), EntryName(b, bb, bb.usDefaultEntry));
    field("translation", "translation", a.UiText(ba.ofsUITransString, false), b.UiText(bb.ofsUITransString, false));
    if (c.bytes) {
      const std::pair<const char*, uint16_t UiBlock::*> kStored[] = {{"ofsUIName", &UiBlock::ofsUIName},
                                                                     {"ofsUITransString", &UiBlock::ofsUITransString},
                                                                     {"usDefaultEntry", &UiBlock::usDefaultEntry},
                                                                     {"usNumOfEntries", &UiBlock::usNumOfEntries}};
      // The string behind c_str() lives until the call returns, and field copies the text into its
      // path, so no pointer to it remains.
      for (const auto& [key, member] : kStored)
        field((std::string("stored ") + key).c_str(), key, ba.*member, bb.*member);
    }
    Entries(c, path, pa, pb, ba, bb, posA, posB);
  };
  c.List("UI", a.pointer + "/uiBlocks", b.pointer + "/uiBlocks", ka, kb, item, pair, true);
}

// The constraint pairs of a side, as json lists them: the key of each and
// where it stands.
struct Pairs {
  // The three vectors run in parallel: index k is the same pair in each, so they must be filled
  // together.
  std::vector<std::string> keys;
  std::vector<std::string> pointers;
  std::vector<uint64_t> offsets;
};

// Expands each constraint record into the option pairs it covers. If one side of a record selects
// one entry and the other three, it gives three keys, pointers ending in pairs/0 to pairs/2, and
// the same file offset three times, that of the record.
Pairs ConstraintPairs(const Side& s) {
  Pairs out;
  // The constraint records follow the UI block list, so their base is the start of that list plus
  // its stored size.
  const uint64_t listBase = s.listBase + s.ud.des.stUIList.usBlockListSize;
  for (uint32_t i = 0; i < UicCount(s.ud); ++i) {
    const UIC r = UicAt(s.ud, i);
    const UiBlock* x = ConstraintBlock(s.blocks, r.uicEntry1.ofsUIBlock);
    const UiBlock* y = ConstraintBlock(s.blocks, r.uicEntry2.ofsUIBlock);
    // A record whose offsets lead to no walked block has no names to compare. It is skipped, but i
    // still counts it, so later pointers keep the record's own number.
    if (x == nullptr || y == nullptr) continue;
    // Counts across both inner loops, so the pair numbers run on within one record and start again
    // at 0 for the next.
    size_t n = 0;
    for (uint32_t k = 0; k < x->SelectableEntries(); ++k)
      if (x->Selects(r.uicEntry1.bOption, k))
        for (uint32_t l = 0; l < y->SelectableEntries(); ++l)
          if (y->Selects(r.uicEntry2.bOption, l)) {
            // The key holds both names and both options in the record's order, so the same
            // constraint with its two sides swapped is another key.
            out.keys.push_back(s.Name(x->ofsUIName) + " " + s.Name(x->Entry(k).ofsOption) + " " +
                               s.Name(y->ofsUIName) + " " + s.Name(y->Entry(l).ofsOption));
            out.pointers.push_back(s.pointer + "/constraints/" + std::to_string(i) + "/pairs/" + std::to_string(n++));
            out.offsets.push_back(listBase + uint64_t{kUicRecordSize} * i);
          }
  }
  return out;
}

void Constraints(Collector& c) {
  const Pairs pa = ConstraintPairs(c.a), pb = ConstraintPairs(c.b);
  // A key is the whole content of a pair, so matched pairs need no further look, and a new order
  // is not reported. Three pairs held by one record in A and by three records in B therefore
  // compare as equal.
  const Matching m = Match(pa.keys, pb.keys);
  for (size_t i : m.onlyA)
    c.out.push_back({Difference::Removed, "constraints", pa.pointers[i], pa.keys[i], nullptr, pa.offsets[i], std::nullopt});
  for (size_t j : m.onlyB)
    c.out.push_back({Difference::Added, "constraints", pb.pointers[j], nullptr, pb.keys[j], std::nullopt, pb.offsets[j]});
}

// ---- Tables of the information segment -------------------------------------------

// One table of a side: its items' keys, values and offsets.
struct Table {
  // Parallel vectors again: each reader pushes to all three for every item.
  std::vector<std::string> keys;
  std::vector<ordered_json> values;  // null where the key says it all
  std::vector<uint64_t> offsets;
};

Table Resolutions(const Side& s) {
  Table t;
  const auto& r = s.ud.des.desItems.ResList;
  // An offset of 0 or below means no list, whatever the count says.
  if (r.uResOffset > 0)
    for (int32_t i = 0; i < r.uNumOfRes; ++i) {
      int16_t dpi;
      // The stored count may promise more than the segment holds; the list ends at the first item
      // that can't be read.
      if (!ResolutionAt(s.info, r.uResOffset, i, &dpi)) break;
      t.keys.push_back(std::to_string(dpi));
      t.values.push_back(nullptr);
      // Each item takes 2 bytes, so item 3 stands 6 bytes after the list's start.
      t.offsets.push_back(s.infoBase + static_cast<uint64_t>(r.uResOffset + 2 * i));
    }
  return t;
}

Table PaperDimensions(const Side& s) {
  Table t;
  const PPD2& d = s.ud.des.desPage;
  PaperDimension pd;
  // Ends at the stored count or at the first record that can't be read, whichever comes first. pd
  // holds a record only after PaperDimensionAt has succeeded.
  for (int32_t i = 0; i < d.iDmpgpairs && PaperDimensionAt(s.info, d.ofsDimxyPgsz, i, &pd); ++i) {
    // Keyed by page keyword, not by index, so renumbered PageSize entries don't make every
    // dimension differ.
    t.keys.push_back(s.PageName(pd.index));
    t.values.push_back(ordered_json::array({pd.width, pd.height}));
    // Records are 6 bytes long, so record 2 starts 12 bytes into the table.
    t.offsets.push_back(s.infoBase + static_cast<uint64_t>(d.ofsDimxyPgsz + 6 * i));
  }
  return t;
}

Table ImageableAreas(const Side& s) {
  Table t;
  ImageableAreaWalk w = BeginImageableAreas(s.info, s.ud.des.desPage.ofsImgblPgsz, s.ud.des.desPage.iImgpgpairs);
  for (;;) {
    // Taken before the call that steps the walk on, so that it is the start of this record and not
    // of the next.
    const int64_t at = w.pos;
    ImageableArea a;
    if (!NextImageableArea(w, &a)) break;
    t.keys.push_back(s.PageName(a.index));
    t.values.push_back(ordered_json::array({a.llx, a.lly, a.urx, a.ury, Cp850ToUtf8(a.text)}));
    t.offsets.push_back(s.infoBase + static_cast<uint64_t>(at));
  }
  return t;
}

Table Fonts(const Side& s) {
  Table t;
  const PPD5& d = s.ud.des.desFonts;
  if (d.ofsFontnames <= 0) return t;
  FontNameWalk w = BeginFontNames(s.info, d.ofsFontnames, d.iFonts);
  for (;;) {
    // The position of this name, read before NextFontName moves past it.
    const int64_t at = w.pos;
    std::string_view name;
    if (!NextFontName(w, &name)) break;
    t.keys.push_back(Cp850ToUtf8(name));
    t.values.push_back(nullptr);
    t.offsets.push_back(s.infoBase + static_cast<uint64_t>(at));
  }
  return t;
}

Table Forms(const Side& s) {
  Table t;
  const PPD6& d = s.ud.des.desForms;
  for (int32_t k = 0; k < d.usFormCount; ++k) {
    int16_t ofsName;
    if (!FormNameOffsetAt(s.info, d.ofsFormIndex, k, &ofsName)) break;
    // A form without a readable name still gets a key, the text for none, so it stays in the list;
    // several such forms are paired in their order.
    const ordered_json name = ofsName > 0 ? s.Text(ofsName, true) : ordered_json(nullptr);
    t.keys.push_back(name.is_string() ? name.get<std::string>() : std::string(kNone));
    t.values.push_back(nullptr);
    // The index has 4 bytes per form, so form 2 stands 8 bytes into it. The offset is that of the
    // index record, not of the name.
    t.offsets.push_back(s.infoBase + static_cast<uint64_t>(d.ofsFormIndex + 4 * k));
  }
  return t;
}

// A table compared by its keys; `ordered` for the lists whose order is
// their own (for the page tables it is that of the PageSize entries).
void CompareTable(Collector& c, const char* key, Table (*read)(const Side&), bool ordered) {
  const Table ta = read(c.a), tb = read(c.b);
  auto item = [&](const Side& s, size_t k) {
    const Table& t = &s == &c.a ? ta : tb;
    // An added or removed item shows its values after the key, as in "A4 [595, 842]"; where the
    // value is null the key stands alone.
    const std::string shown = t.values[k].is_null() ? t.keys[k] : t.keys[k] + " " + ShowValue(t.values[k]);
    return std::pair{ordered_json(shown), std::optional<uint64_t>(t.offsets[k])};
  };
  auto pair = [&](size_t i, size_t j) {
    // Paired items have equal keys, so only the values can differ. For resolutions, fonts and
    // forms both are null, which leaves those tables with additions, removals and order lines
    // only.
    c.IfChanged(std::string(key) + " " + ta.keys[i], c.a.pointer + "/" + key + "/" + std::to_string(i), ta.values[i],
                tb.values[j], ta.offsets[i], tb.offsets[j]);
  };
  c.List(key, c.a.pointer + "/" + key, c.b.pointer + "/" + key, ta.keys, tb.keys, item, pair, ordered);
}

// The directory records: their flags, and with --bytes where the blocks lie.
void Directory(const PakInputPrinter& a, const PakInputPrinter& b, const std::string& pointer,
               const DiffOptions& options, std::vector<Difference>& out) {
  // Pushes to the result list directly, since DiffPrinters calls this before a Side or a Collector
  // exists. at is the field's place within the directory record.
  auto field = [&](const char* path, const char* key, uint32_t va, uint32_t vb, uint32_t at) {
    if (va != vb)
      out.push_back({Difference::Changed, path, pointer + "/" + key, va, vb, a.entryOffset + at, b.entryOffset + at});
  };
  // Printers are matched with the case of their names folded: a name whose
  // case changed is one line.
  if (a.name != b.name)
    out.push_back({Difference::Changed, "name", pointer + "/name", Cp850ToUtf8(a.name), Cp850ToUtf8(b.name),
                   a.entryOffset, b.entryOffset});
  if (options.directoryB) field("flags", "flags", a.ulFlags, b.ulFlags, FieldAt<PrinterEntry>("ulFlags"));
  if (!options.bytes) return;
  if (options.directoryB)
    field("stored offset", "offset", a.ulDataOffset, b.ulDataOffset, FieldAt<PrinterEntry>("ulDataOffset"));
  // Compared even without directoryB, unlike the flags and the offset.
  field("stored size", "size", a.ulDataSize, b.ulDataSize, FieldAt<PrinterEntry>("ulDataSize"));
}

}  // namespace

// Goes character by character, so the "~" written for a "/" is not escaped again: "a/b~c" becomes
// "a~1b~0c".
std::string PointerToken(std::string_view name) {
  std::string s;
  for (char ch : name) {
    if (ch == '~')
      s += "~0";
    else if (ch == '/')
      s += "~1";
    else
      s += ch;
  }
  return s;
}

// Arrays are written out here instead of by dump so that a null inside them shows as it does
// alone: 595, "x" and null give [595, "x", (none)].
std::string ShowValue(const ordered_json& v) {
  if (v.is_null()) return std::string(kNone);
  if (v.is_array()) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + ShowValue(v[i]);
    return s + "]";
  }
  // Indent -1 keeps the value on one line, and the false leaves non-ASCII letters as they are
  // instead of escaping them.
  return v.dump(-1, ' ', false, kReplaceBadUtf8);
}

namespace {

// A keyword of a line as it stands, or as a JSON string where it holds a
// control byte.
std::string Bare(const ordered_json& v) {
  if (!v.is_string()) return ShowValue(v);
  const std::string& s = v.get_ref<const std::string&>();
  // unsigned char matters: as a signed char, the bytes of a non-ASCII letter would be negative and
  // pass for control bytes.
  for (unsigned char ch : s)
    if (ch < 0x20 || ch == 0x7F) return ShowValue(v);
  return s;
}

}  // namespace

// Changed values are quoted and added or removed items are bare: UI Duplex: default: "None" ->
// "DuplexTumble", but UI InputSlot: + Tray2.
std::string DifferenceLine(const Difference& d) {
  const std::string line = d.path + ": ";
  if (d.kind == Difference::Changed) return line + ShowValue(d.old) + " -> " + ShowValue(d.now);
  return line + (d.kind == Difference::Added ? "+ " + Bare(d.now) : "- " + Bare(d.old));
}

// One direction only; swap the arguments for the fields that b alone has. The pointers lead into
// kDesFields and are not owned by the caller.
std::vector<const DesFieldInfo*> FieldsOnlyIn(Layout a, Layout b) {
  std::vector<const DesFieldInfo*> out;
  for (size_t i = 0; i < kDesFieldCount; ++i)
    if (HasDesField(a, kDesFields[i]) && !HasDesField(b, kDesFields[i])) out.push_back(&kDesFields[i]);
  return out;
}

// Both files must have their layout set, since it is dereferenced without a test.
std::vector<Difference> DiffPrinters(const DiffSide& da, const DiffSide& db, const DiffOptions& options) {
  std::vector<Difference> out;
  const PakInputPrinter& pa = da.in.printers[da.index];
  const PakInputPrinter& pb = db.in.printers[db.index];
  // Equal bytes read with one layout mean the same: only the directory
  // records can differ.
  const PakBlock ba = LoadBlock(da.in, pa), bb = LoadBlock(db.in, pb);
  // Two empty blocks count as equal without calling memcmp, which must not be given a null pointer
  // even for a length of 0.
  const bool same = *da.in.layout == *db.in.layout && ba.bytes.size == bb.bytes.size &&
                    (ba.bytes.size == 0 || std::memcmp(ba.bytes.data, bb.bytes.data, ba.bytes.size) == 0);
  // Done before the early return, because two records can differ while their blocks are equal.
  Directory(pa, pb, "/printers/" + std::to_string(da.index), options, out);
  if (same) return out;
  // The Sides only view the bytes of ba and bb, and the Collector refers to the Sides, so all of
  // them must stay alive until the last pass is done.
  const Side a(da, ba.bytes), b(db, bb.bytes);
  Collector c{a, b, out, options.bytes};
  Fields(c, options.bytes);
  UiBlocks(c);
  Constraints(c);
  CompareTable(c, "resolutions", Resolutions, true);
  CompareTable(c, "paperDimensions", PaperDimensions, false);
  CompareTable(c, "imageableAreas", ImageableAreas, false);
  CompareTable(c, "fonts", Fonts, true);
  CompareTable(c, "forms", Forms, true);
  return out;
}
