#include "paktool/pak_diff.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "format/ascii.h"
#include "format/decode.h"
#include "format/ui_codes.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "format/pak_records.h"
#include "paktool/cp850.h"
#include "paktool/findings.h"

using nlohmann::ordered_json;

namespace {

constexpr auto kReplaceBadUtf8 = ordered_json::error_handler_t::replace;

// What a descriptor field means, and so how it is compared.
enum class Meaning : uint8_t {
  Number,   // a value: compared as stored
  Text,     // the offset of a string: compared by the text
  Table,    // a count, offset or size of a list: compared through the list
  Address,  // a run-time address, or the offset of a table no view reads: only with --bytes
};

constexpr DesField kTableFields[] = {
    DesField::ResList_uNumOfRes, DesField::ResList_uResOffset, DesField::iDmpgpairs,  DesField::ofsDimxyPgsz,
    DesField::iImgpgpairs,       DesField::ofsImgblPgsz,       DesField::iFonts,      DesField::ofsFontnames,
    DesField::usFormCount,       DesField::ofsFormIndex,       DesField::usNumOfBlocks, DesField::usBlockListSize,
    DesField::usNumOfUICs,
};
constexpr DesField kUnreadTables[] = {DesField::ofsLspgCmnds, DesField::ofsCmInpbins, DesField::ofsPageSizes,
                                      DesField::ofsFormTable, DesField::ofsCmOutbins};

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
  const PakInputPrinter& p;
  Layout layout;
  std::string pointer;  // "/printers/N"
  ByteSpan block;       // as LoadBlock read it; held by the caller
  UnpackedDescriptor ud;
  DESPPD stored{};
  ByteSpan info;
  uint64_t infoBase = 0;
  uint64_t listBase = 0;
  std::vector<UiBlock> blocks;
  const UiBlock* pageSize = nullptr;  // the first block named PageSize
  mutable std::string scratch;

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
    if (pageSize != nullptr && index >= 0 && static_cast<uint32_t>(index) < pageSize->EntryCount())
      return Name(pageSize->Entry(static_cast<uint32_t>(index)).ofsOption);
    return "#" + std::to_string(index);
  }
};

// The keys of two lists matched: the k-th item of a key in A with the k-th
// of that key in B.
struct Matching {
  std::vector<std::pair<size_t, size_t>> both;  // in A's order
  std::vector<size_t> onlyA, onlyB;
  bool reordered = false;  // the items of both stand in another order in B
};

Matching Match(const std::vector<std::string>& a, const std::vector<std::string>& b) {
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
    if (!m.both.empty() && j < m.both.back().second) m.reordered = true;
    m.both.emplace_back(i, j);
  }
  for (size_t j = 0; j < b.size(); ++j)
    if (!taken[j]) m.onlyB.push_back(j);
  return m;
}

using Offset = std::optional<uint64_t>;

struct Collector {
  const Side& a;
  const Side& b;
  std::vector<Difference>& out;
  bool bytes;  // the stored values too

  // An item of both whose values json gives as they are compared.
  void IfChanged(const std::string& path, std::string pa, std::string pb, ordered_json old, ordered_json now, Offset oa,
                 Offset ob) {
    if (old == now) return;
    Difference d{.path = path, .pointerA = std::move(pa), .pointerB = std::move(pb), .old = std::move(old),
                 .now = std::move(now)};
    d.offsetA = oa;
    d.offsetB = ob;
    out.push_back(std::move(d));
  }
  // An item of both that json holds as a number standing for what the line
  // shows and compares (a keyword, a word, a text).
  void IfShownChanged(const std::string& path, std::string pa, std::string pb, ordered_json old, ordered_json now,
                      ordered_json shownOld, ordered_json shownNow, const char* beside, Offset oa, Offset ob) {
    if (shownOld == shownNow) return;
    Difference d{.path = path, .pointerA = std::move(pa), .pointerB = std::move(pb), .old = std::move(old),
                 .now = std::move(now), .shownApart = true, .shownOld = shownOld, .shownNow = shownNow,
                 .beside = beside, .oldBeside = std::move(shownOld), .nowBeside = std::move(shownNow)};
    d.offsetA = oa;
    d.offsetB = ob;
    out.push_back(std::move(d));
  }
  // An item that only side s holds: in A, removed; in B, added. beside,
  // when given, names the keyword that stands beside json's value.
  void Alone(const Side& s, const std::string& path, std::string pointer, ordered_json value, std::string shown,
             Offset offset, const char* beside = nullptr, ordered_json besideValue = nullptr) {
    const bool inA = &s == &a;
    Difference d{.kind = inA ? Difference::Removed : Difference::Added, .path = path};
    (inA ? d.pointerA : d.pointerB) = std::move(pointer);
    (inA ? d.old : d.now) = std::move(value);
    if (beside != nullptr) {
      d.beside = beside;
      (inA ? d.oldBeside : d.nowBeside) = std::move(besideValue);
    }
    d.shown = std::move(shown);
    (inA ? d.offsetA : d.offsetB) = offset;
    out.push_back(std::move(d));
  }
  // A list matched by keys: the items only in A and only in B through
  // `alone`, each pair of both through `pair`, and (with `ordered`) one line
  // when the order of the items of both differs.
  template <typename AloneItem, typename Pair>
  void List(const std::string& path, const std::string& pointerA, const std::string& pointerB,
            const std::vector<std::string>& keysA, const std::vector<std::string>& keysB, AloneItem alone, Pair pair,
            bool ordered) {
    const Matching m = Match(keysA, keysB);
    for (size_t i : m.onlyA) alone(a, i);
    for (size_t j : m.onlyB) alone(b, j);
    for (auto [i, j] : m.both) pair(i, j);
    if (ordered && m.reordered) {
      ordered_json old = ordered_json::array(), now = ordered_json::array();
      std::vector<std::pair<size_t, size_t>> byB = m.both;
      std::sort(byB.begin(), byB.end(), [](auto x, auto y) { return x.second < y.second; });
      for (auto [i, j] : m.both) old.push_back(keysA[i]);
      for (auto [i, j] : byB) now.push_back(keysB[j]);
      IfChanged(path + ": order", pointerA, pointerB, std::move(old), std::move(now), std::nullopt, std::nullopt);
    }
  }
};

// ---- The descriptor ---------------------------------------------------------

void Fields(Collector& c, bool bytes) {
  const Side& a = c.a;
  const Side& b = c.b;
  for (size_t i = 0; i < kDesFieldCount; ++i) {
    const DesFieldInfo& f = kDesFields[i];
    if (!HasDesField(a.layout, f) || !HasDesField(b.layout, f)) continue;
    const uint64_t atA = a.p.ulDataOffset + static_cast<uint64_t>(DesFieldPosition(a.layout, f));
    const uint64_t atB = b.p.ulDataOffset + static_cast<uint64_t>(DesFieldPosition(b.layout, f));
    const std::string field = PointerToken(f.name);
    const std::string valueA = a.pointer + "/fields/" + field + "/value", valueB = b.pointer + "/fields/" + field + "/value";
    const int64_t va = f.get(a.stored), vb = f.get(b.stored);
    const Meaning meaning = MeaningOf(f);
    if (meaning == Meaning::Number) {
      c.IfChanged(f.name, valueA, valueB, va, vb, atA, atB);
      continue;
    }
    if (meaning == Meaning::Text) {
      const int16_t oa = static_cast<int16_t>(f.get(a.ud.des)), ob = static_cast<int16_t>(f.get(b.ud.des));
      const bool inA = DesTextPresent(f.text, oa), inB = DesTextPresent(f.text, ob);
      const bool encoded = DesTextEncoded(f.text);
      ordered_json ta = inA ? a.Text(oa, encoded) : ordered_json(nullptr);
      ordered_json tb = inB ? b.Text(ob, encoded) : ordered_json(nullptr);
      const Offset textA = inA ? Offset(a.infoBase + static_cast<uint64_t>(std::max<int16_t>(oa, 0))) : std::nullopt;
      const Offset textB = inB ? Offset(b.infoBase + static_cast<uint64_t>(std::max<int16_t>(ob, 0))) : std::nullopt;
      // Only the strings that the views show stand under "strings" in json;
      // of the others json holds the offset alone.
      if (DesTextViewed(f.text))
        c.IfChanged(f.name, inA ? a.pointer + "/strings/" + field + "/text" : "",
                    inB ? b.pointer + "/strings/" + field + "/text" : "", std::move(ta), std::move(tb), textA, textB);
      else
        c.IfShownChanged(f.name, valueA, valueB, va, vb, std::move(ta), std::move(tb), "Text", textA, textB);
    }
    if (bytes) c.IfChanged(std::string("stored ") + f.name, valueA, valueB, va, vb, atA, atB);
  }
}

// ---- UI blocks and constraints ------------------------------------------------

std::string Word(std::span<const UiCodeWord> table, uint16_t code, bool ppd) {
  const UiCodeWord* w = FindUiCode(table, code);
  if (w == nullptr) return std::to_string(code);
  return ppd && w->ppd != nullptr ? w->ppd : w->readable;
}

std::string EntryName(const Side& s, const UiBlock& block, uint32_t k) {
  return k < block.EntryCount() ? s.Name(block.Entry(k).ofsOption) : "#" + std::to_string(k);
}

// A keyword as a line shows it: as it stands, or as a JSON string where it
// holds a control byte, so that the line stays one line.
std::string Bare(const std::string& keyword) {
  for (unsigned char ch : keyword)
    if (ch < 0x20 || ch == 0x7F) return ShowValue(keyword);
  return keyword;
}

uint64_t EntryAt(uint64_t blockAt, size_t k) { return blockAt + kUiBlockHeadSize + uint64_t{kUiEntrySize} * k; }

// An entry as json gives it, without its offsets.
ordered_json EntryJson(const Side& s, const UiEntry& e) {
  return {{"keyword", s.Name(e.ofsOption)},
          {"translation", s.UiText(e.ofsTransString, false)},
          {"value", s.UiText(e.ofsValue, true)}};
}

// An entry that only one side holds: its keyword, translation and code.
void AloneEntry(Collector& c, const Side& s, const std::string& path, const std::string& blockPointer,
                const UiBlock& block, uint64_t blockAt, size_t k) {
  ordered_json e = EntryJson(s, block.Entry(static_cast<uint32_t>(k)));
  std::string shown = Bare(e["keyword"].get<std::string>()) + ": translation " + ShowValue(e["translation"]) + ", code " +
                      ShowValue(e["value"]);
  c.Alone(s, path, blockPointer + "/entries/" + std::to_string(k), std::move(e), std::move(shown), EntryAt(blockAt, k));
}

void Entries(Collector& c, const std::string& path, const std::string& pa, const std::string& pb, const UiBlock& ba,
             const UiBlock& bb, uint64_t posA, uint64_t posB) {
  std::vector<std::string> ka, kb;
  for (uint32_t k = 0; k < ba.EntryCount(); ++k) ka.push_back(c.a.Name(ba.Entry(k).ofsOption));
  for (uint32_t k = 0; k < bb.EntryCount(); ++k) kb.push_back(c.b.Name(bb.Entry(k).ofsOption));
  auto alone = [&](const Side& s, size_t k) {
    const bool isA = &s == &c.a;
    AloneEntry(c, s, path, isA ? pa : pb, isA ? ba : bb, isA ? posA : posB, k);
  };
  auto pair = [&](size_t i, size_t j) {
    const UiEntry ea = ba.Entry(static_cast<uint32_t>(i)), eb = bb.Entry(static_cast<uint32_t>(j));
    const std::string at = path + ": " + ka[i];
    const std::string pointerA = pa + "/entries/" + std::to_string(i), pointerB = pb + "/entries/" + std::to_string(j);
    auto item = [&](const std::string& what, const std::string& key, ordered_json va, ordered_json vb) {
      c.IfChanged(at + ": " + what, pointerA + "/" + key, pointerB + "/" + key, std::move(va), std::move(vb),
                  EntryAt(posA, i), EntryAt(posB, j));
    };
    item("code", "value", c.a.UiText(ea.ofsValue, true), c.b.UiText(eb.ofsValue, true));
    item("translation", "translation", c.a.UiText(ea.ofsTransString, false), c.b.UiText(eb.ofsTransString, false));
    if (!c.bytes) return;
    const std::pair<const char*, uint16_t UiEntry::*> kStored[] = {
        {"ofsOption", &UiEntry::ofsOption}, {"ofsTransString", &UiEntry::ofsTransString}, {"ofsValue", &UiEntry::ofsValue}};
    for (const auto& [key, member] : kStored) item(std::string("stored ") + key, key, ea.*member, eb.*member);
  };
  c.List(path, pa + "/entries", pb + "/entries", ka, kb, alone, pair, true);
}

// A block that only one side holds: one line with its translation, type
// and default, then one line each entry.
void AloneBlock(Collector& c, const Side& s, size_t k) {
  const UiBlock& u = s.blocks[k];
  const std::string name = s.Name(u.ofsUIName);
  const std::string pointer = s.pointer + "/uiBlocks/" + std::to_string(k);
  const uint64_t at = s.listBase + u.position;
  const ordered_json translation = s.UiText(u.ofsUITransString, false);
  ordered_json j = {{"usOrderDep", u.usOrderDep},   {"usDisplayOrder", u.usDisplayOrder},
                    {"usUILocation", u.usUILocation}, {"usSelectType", u.usSelectType},
                    {"ucGroupType", u.ucGroupType}, {"ucPanelID", u.ucPanelID},
                    {"usDefaultEntry", u.usDefaultEntry}, {"usNumOfEntries", u.usNumOfEntries},
                    {"name", name},                 {"translation", translation}};
  const ordered_json type = Word(kUiSelectTypeWords, u.usSelectType, true);
  const ordered_json entry = EntryName(s, u, u.usDefaultEntry);
  std::string shown = Bare(name) + ": translation " + ShowValue(translation) + ", type " + ShowValue(type) + ", default " +
                      ShowValue(entry);
  c.Alone(s, "UI", pointer, std::move(j), std::move(shown), at, "Keyword", entry);
  for (uint32_t e = 0; e < u.EntryCount(); ++e) AloneEntry(c, s, "UI " + name, pointer, u, at, e);
}

void UiBlocks(Collector& c) {
  const Side& a = c.a;
  const Side& b = c.b;
  std::vector<std::string> ka, kb;
  for (const UiBlock& u : a.blocks) ka.push_back(a.Name(u.ofsUIName));
  for (const UiBlock& u : b.blocks) kb.push_back(b.Name(u.ofsUIName));
  auto alone = [&](const Side& s, size_t k) { AloneBlock(c, s, k); };
  auto pair = [&](size_t i, size_t j) {
    const UiBlock& ba = a.blocks[i];
    const UiBlock& bb = b.blocks[j];
    const std::string path = "UI " + ka[i];
    const std::string pa = a.pointer + "/uiBlocks/" + std::to_string(i);
    const std::string pb = b.pointer + "/uiBlocks/" + std::to_string(j);
    const uint64_t posA = a.listBase + ba.position, posB = b.listBase + bb.position;
    auto field = [&](const std::string& word, const char* key, ordered_json va, ordered_json vb) {
      c.IfChanged(path + ": " + word, pa + "/" + key, pb + "/" + key, std::move(va), std::move(vb), posA, posB);
    };
    // A number that the line shows as the word it stands for.
    auto coded = [&](const char* word, const char* key, uint16_t va, uint16_t vb, std::string wa, std::string wb) {
      c.IfShownChanged(path + ": " + word, pa + "/" + key, pb + "/" + key, va, vb, std::move(wa), std::move(wb),
                       "Keyword", posA, posB);
    };
    coded("type", "usSelectType", ba.usSelectType, bb.usSelectType, Word(kUiSelectTypeWords, ba.usSelectType, true),
          Word(kUiSelectTypeWords, bb.usSelectType, true));
    coded("location", "usUILocation", ba.usUILocation, bb.usUILocation, Word(kUiLocationWords, ba.usUILocation, true),
          Word(kUiLocationWords, bb.usUILocation, true));
    field("order dependency", "usOrderDep", ba.usOrderDep, bb.usOrderDep);
    field("display order", "usDisplayOrder", ba.usDisplayOrder, bb.usDisplayOrder);
    field("group", "ucGroupType", ba.ucGroupType, bb.ucGroupType);
    coded("panel", "ucPanelID", ba.ucPanelID, bb.ucPanelID, Word(kUiPanelWords, ba.ucPanelID, false),
          Word(kUiPanelWords, bb.ucPanelID, false));
    coded("default", "usDefaultEntry", ba.usDefaultEntry, bb.usDefaultEntry, EntryName(a, ba, ba.usDefaultEntry),
          EntryName(b, bb, bb.usDefaultEntry));
    field("translation", "translation", a.UiText(ba.ofsUITransString, false), b.UiText(bb.ofsUITransString, false));
    if (c.bytes) {
      const std::pair<const char*, uint16_t UiBlock::*> kStored[] = {{"ofsUIName", &UiBlock::ofsUIName},
                                                                     {"ofsUITransString", &UiBlock::ofsUITransString},
                                                                     {"usDefaultEntry", &UiBlock::usDefaultEntry},
                                                                     {"usNumOfEntries", &UiBlock::usNumOfEntries}};
      for (const auto& [key, member] : kStored) field(std::string("stored ") + key, key, ba.*member, bb.*member);
    }
    Entries(c, path, pa, pb, ba, bb, posA, posB);
  };
  c.List("UI", a.pointer + "/uiBlocks", b.pointer + "/uiBlocks", ka, kb, alone, pair, true);
}

// The constraint pairs of a side, as json lists them: the key of each, its
// value in json and where it stands.
struct Pairs {
  std::vector<std::string> keys;
  std::vector<ordered_json> values;
  std::vector<std::string> pointers;
  std::vector<uint64_t> offsets;
};

Pairs ConstraintPairs(const Side& s) {
  Pairs out;
  const uint64_t listBase = s.listBase + s.ud.des.stUIList.usBlockListSize;
  for (uint32_t i = 0; i < UicCount(s.ud); ++i) {
    const UIC r = UicAt(s.ud, i);
    const UiBlock* x = ConstraintBlock(s.blocks, r.uicEntry1.ofsUIBlock);
    const UiBlock* y = ConstraintBlock(s.blocks, r.uicEntry2.ofsUIBlock);
    if (x == nullptr || y == nullptr) continue;
    size_t n = 0;
    for (uint32_t k = 0; k < x->SelectableEntries(); ++k)
      if (x->Selects(r.uicEntry1.bOption, k))
        for (uint32_t l = 0; l < y->SelectableEntries(); ++l)
          if (y->Selects(r.uicEntry2.bOption, l)) {
            ordered_json v = {{"block1", s.Name(x->ofsUIName)},
                              {"option1", s.Name(x->Entry(k).ofsOption)},
                              {"block2", s.Name(y->ofsUIName)},
                              {"option2", s.Name(y->Entry(l).ofsOption)}};
            out.keys.push_back(v["block1"].get<std::string>() + " " + v["option1"].get<std::string>() + " " +
                               v["block2"].get<std::string>() + " " + v["option2"].get<std::string>());
            out.values.push_back(std::move(v));
            out.pointers.push_back(s.pointer + "/constraints/" + std::to_string(i) + "/pairs/" + std::to_string(n++));
            out.offsets.push_back(listBase + uint64_t{kUicRecordSize} * i);
          }
  }
  return out;
}

void Constraints(Collector& c) {
  const Pairs pa = ConstraintPairs(c.a), pb = ConstraintPairs(c.b);
  const Matching m = Match(pa.keys, pb.keys);
  for (size_t i : m.onlyA) c.Alone(c.a, "constraints", pa.pointers[i], pa.values[i], pa.keys[i], pa.offsets[i]);
  for (size_t j : m.onlyB) c.Alone(c.b, "constraints", pb.pointers[j], pb.values[j], pb.keys[j], pb.offsets[j]);
}

// ---- Tables of the information segment -------------------------------------------

// One table of a side: its items' keys, the values compared and shown,
// json's values and the offsets.
struct Table {
  bool byPage = false;  // keyed by the keyword of the PageSize entry that json gives as its index
  std::vector<std::string> keys;
  std::vector<ordered_json> values;  // null where the key says it all
  std::vector<ordered_json> json;
  std::vector<uint64_t> offsets;
};

Table Resolutions(const Side& s) {
  Table t;
  const auto& r = s.ud.des.desItems.ResList;
  if (r.uResOffset > 0)
    for (int32_t i = 0; i < r.uNumOfRes; ++i) {
      int16_t dpi;
      if (!ResolutionAt(s.info, r.uResOffset, i, &dpi)) break;
      t.keys.push_back(std::to_string(dpi));
      t.values.push_back(nullptr);
      t.json.push_back(dpi);
      t.offsets.push_back(s.infoBase + static_cast<uint64_t>(r.uResOffset + 2 * i));
    }
  return t;
}

Table PaperDimensions(const Side& s) {
  Table t{.byPage = true};
  const PPD2& d = s.ud.des.desPage;
  PaperDimension pd;
  for (int32_t i = 0; i < d.iDmpgpairs && PaperDimensionAt(s.info, d.ofsDimxyPgsz, i, &pd); ++i) {
    t.keys.push_back(s.PageName(pd.index));
    t.values.push_back(ordered_json::array({pd.width, pd.height}));
    t.json.push_back({{"index", pd.index}, {"width", pd.width}, {"height", pd.height}});
    t.offsets.push_back(s.infoBase + static_cast<uint64_t>(d.ofsDimxyPgsz + 6 * i));
  }
  return t;
}

Table ImageableAreas(const Side& s) {
  Table t{.byPage = true};
  ImageableAreaWalk w = BeginImageableAreas(s.info, s.ud.des.desPage.ofsImgblPgsz, s.ud.des.desPage.iImgpgpairs);
  for (;;) {
    const int64_t at = w.pos;
    ImageableArea a;
    if (!NextImageableArea(w, &a)) break;
    t.keys.push_back(s.PageName(a.index));
    const std::string text = Cp850ToUtf8(a.text);
    t.values.push_back(ordered_json::array({a.llx, a.lly, a.urx, a.ury, text}));
    t.json.push_back(
        {{"index", a.index}, {"llx", a.llx}, {"lly", a.lly}, {"urx", a.urx}, {"ury", a.ury}, {"text", text}});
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
    const int64_t at = w.pos;
    std::string_view name;
    if (!NextFontName(w, &name)) break;
    t.keys.push_back(Cp850ToUtf8(name));
    t.values.push_back(nullptr);
    t.json.push_back({{"name", t.keys.back()}});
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
    const ordered_json name = ofsName > 0 ? s.Text(ofsName, true) : ordered_json(nullptr);
    t.keys.push_back(name.is_string() ? name.get<std::string>() : std::string(kNone));
    t.values.push_back(nullptr);
    t.json.push_back({{"name", ofsName > 0 ? ordered_json{{"text", name}} : ordered_json(nullptr)}});
    t.offsets.push_back(s.infoBase + static_cast<uint64_t>(d.ofsFormIndex + 4 * k));
  }
  return t;
}

// A table compared by its keys; `ordered` for the lists whose order is
// their own (for the page tables it is that of the PageSize entries).
void CompareTable(Collector& c, const char* key, Table (*read)(const Side&), bool ordered) {
  const Table ta = read(c.a), tb = read(c.b);
  const char* beside = ta.byPage ? "Keyword" : nullptr;
  const std::string pa = c.a.pointer + "/" + key, pb = c.b.pointer + "/" + key;
  auto alone = [&](const Side& s, size_t k) {
    const bool isA = &s == &c.a;
    const Table& t = isA ? ta : tb;
    std::string shown = t.values[k].is_null() ? t.keys[k] : t.keys[k] + " " + ShowValue(t.values[k]);
    c.Alone(s, key, (isA ? pa : pb) + "/" + std::to_string(k), t.json[k], std::move(shown), t.offsets[k], beside,
            t.keys[k]);
  };
  auto pair = [&](size_t i, size_t j) {
    if (ta.values[i] == tb.values[j]) return;
    Difference d{.path = std::string(key) + " " + ta.keys[i], .pointerA = pa + "/" + std::to_string(i),
                 .pointerB = pb + "/" + std::to_string(j), .old = ta.json[i], .now = tb.json[j], .shownApart = true,
                 .shownOld = ta.values[i], .shownNow = tb.values[j], .beside = beside};
    if (beside != nullptr) {
      d.oldBeside = ta.keys[i];
      d.nowBeside = tb.keys[j];
    }
    d.offsetA = ta.offsets[i];
    d.offsetB = tb.offsets[j];
    c.out.push_back(std::move(d));
  };
  c.List(key, pa, pb, ta.keys, tb.keys, alone, pair, ordered);
}

// The directory records: the names, the flags, and with --bytes where the
// blocks lie.
void Directory(const PakInputPrinter& a, const PakInputPrinter& b, const std::string& pointerA,
               const std::string& pointerB, const DiffOptions& options, std::vector<Difference>& out) {
  auto field = [&](const char* path, const char* key, ordered_json va, ordered_json vb, Offset oa, Offset ob) {
    if (va == vb) return;
    Difference d{.path = path, .pointerA = pointerA + "/" + key, .pointerB = pointerB + "/" + key, .old = std::move(va),
                 .now = std::move(vb)};
    d.offsetA = oa;
    d.offsetB = ob;
    out.push_back(std::move(d));
  };
  auto at = [](const PakInputPrinter& p, uint32_t where) { return Offset(p.entryOffset + where); };
  constexpr uint32_t kFlags = FieldAt<PrinterEntry>("ulFlags"), kOffset = FieldAt<PrinterEntry>("ulDataOffset"),
                     kSize = FieldAt<PrinterEntry>("ulDataSize");
  // A name whose case alone changed is one line of a printer matched by
  // its name; another name is a rename.
  const size_t before = out.size();
  field("name", "name", Cp850ToUtf8(a.name), Cp850ToUtf8(b.name), a.entryOffset, b.entryOffset);
  if (out.size() > before && !AsciiFoldEqual(a.name, b.name)) out.back().kind = Difference::Renamed;
  if (options.directoryB) field("flags", "flags", a.ulFlags, b.ulFlags, at(a, kFlags), at(b, kFlags));
  if (!options.bytes) return;
  if (options.directoryB)
    field("stored offset", "offset", a.ulDataOffset, b.ulDataOffset, at(a, kOffset), at(b, kOffset));
  field("stored size", "size", a.ulDataSize, b.ulDataSize, at(a, kSize), at(b, kSize));
}

}  // namespace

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

std::string ShowValue(const ordered_json& v) {
  if (v.is_null()) return std::string(kNone);
  if (v.is_array()) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + ShowValue(v[i]);
    return s + "]";
  }
  return v.dump(-1, ' ', false, kReplaceBadUtf8);
}

std::string DifferenceLine(const Difference& d, bool color) {
  // What A holds red, what B holds green, as diff tools colour them.
  auto paint = [color](const char* sgr, const std::string& t) { return color ? sgr + t + "\033[m" : t; };
  constexpr const char* kRed = "\033[31m";
  constexpr const char* kGreen = "\033[32m";
  const std::string line = d.path + ": ";
  switch (d.kind) {
    case Difference::Added: return line + paint(kGreen, "+ " + Bare(d.shown));
    case Difference::Removed: return line + paint(kRed, "- " + Bare(d.shown));
    case Difference::Changed:
    case Difference::Renamed: break;
  }
  return line + paint(kRed, ShowValue(d.shownApart ? d.shownOld : d.old)) + " -> " +
         paint(kGreen, ShowValue(d.shownApart ? d.shownNow : d.now)) + d.note;
}

std::vector<const DesFieldInfo*> FieldsOnlyIn(Layout a, Layout b) {
  std::vector<const DesFieldInfo*> out;
  for (size_t i = 0; i < kDesFieldCount; ++i)
    if (HasDesField(a, kDesFields[i]) && !HasDesField(b, kDesFields[i])) out.push_back(&kDesFields[i]);
  return out;
}

std::vector<Difference> DiffPrinters(const DiffSide& da, const DiffSide& db, const DiffOptions& options) {
  std::vector<Difference> out;
  const PakInputPrinter& pa = da.in.printers[da.index];
  const PakInputPrinter& pb = db.in.printers[db.index];
  // Equal bytes read with one layout mean the same: only the directory
  // records can differ.
  const PakBlock ba = LoadBlock(da.in, pa), bb = LoadBlock(db.in, pb);
  const bool same = *da.in.layout == *db.in.layout && ba.bytes.size == bb.bytes.size &&
                    (ba.bytes.size == 0 || std::memcmp(ba.bytes.data, bb.bytes.data, ba.bytes.size) == 0);
  Directory(pa, pb, "/printers/" + std::to_string(da.index), "/printers/" + std::to_string(db.index), options, out);
  if (same) return out;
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

// ---- The unified diff of two texts ----------------------------------------------

namespace {

// A text's lines, each with its newline (the last may lack one).
std::vector<std::string_view> Lines(std::string_view t) {
  std::vector<std::string_view> out;
  for (size_t at = 0; at < t.size();) {
    const size_t end = t.find('\n', at);
    const size_t next = end == std::string_view::npos ? t.size() : end + 1;
    out.push_back(t.substr(at, next - at));
    at = next;
  }
  return out;
}

// The lines that a and b keep in common, in order, for the shortest edit
// script between them: Myers' O(ND) search in linear space. Each round
// finds the middle snake of the part left (the run of equal lines where the
// paths from its start and from its end meet), keeps it, and goes on with
// the parts before and after it; the common head and tail of each part are
// kept first. Memory is that of two diagonals' reaches and the pairs kept,
// whatever the texts.
class CommonLines {
 public:
  CommonLines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) : a_(a), b_(b) {
    const size_t most = a.size() + b.size() + 2;
    forward_.resize(2 * most + 1);
    backward_.resize(2 * most + 1);
    Keep(0, static_cast<long>(a.size()), 0, static_cast<long>(b.size()));
  }
  const std::vector<std::pair<long, long>>& pairs() const { return pairs_; }

 private:
  struct Snake {
    long x, y, u, v;  // from (x, y) to (u, v)
  };

  void Keep(long a0, long a1, long b0, long b1) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) pairs_.emplace_back(a0++, b0++);
    long tail = 0;
    while (a0 < a1 - tail && b0 < b1 - tail && a_[a1 - 1 - tail] == b_[b1 - 1 - tail]) ++tail;
    a1 -= tail;
    b1 -= tail;
    if (a0 < a1 && b0 < b1) {
      const Snake m = Middle(a0, a1, b0, b1);
      Keep(a0, m.x, b0, m.y);
      for (long x = m.x, y = m.y; x < m.u; ++x, ++y) pairs_.emplace_back(x, y);
      Keep(m.u, a1, m.v, b1);
    }
    for (long k = 0; k < tail; ++k) pairs_.emplace_back(a1 + k, b1 + k);
  }

  // Where the furthest paths from both ends of a[a0, a1) and b[b0, b1)
  // first overlap; the two are not empty and differ at both ends.
  Snake Middle(long a0, long a1, long b0, long b1) {
    const long n = a1 - a0, m = b1 - b0, delta = n - m;
    const bool odd = (delta & 1) != 0;
    const long mid = static_cast<long>(forward_.size() / 2);
    auto f = [&](long k) -> long& { return forward_[static_cast<size_t>(mid + k)]; };
    auto r = [&](long k) -> long& { return backward_[static_cast<size_t>(mid + k)]; };
    f(1) = 0;
    r(1) = 0;
    for (long d = 0; d <= (n + m + 1) / 2; ++d) {
      for (long k = -d; k <= d; k += 2) {
        long x = k == -d || (k != d && f(k - 1) < f(k + 1)) ? f(k + 1) : f(k - 1) + 1;
        long y = x - k;
        const long x0 = x, y0 = y;
        while (x < n && y < m && a_[a0 + x] == b_[b0 + y]) ++x, ++y;
        f(k) = x;
        if (odd && delta - k >= -(d - 1) && delta - k <= d - 1 && f(k) + r(delta - k) >= n)
          return {a0 + x0, b0 + y0, a0 + x, b0 + y};
      }
      for (long k = -d; k <= d; k += 2) {
        long x = k == -d || (k != d && r(k - 1) < r(k + 1)) ? r(k + 1) : r(k - 1) + 1;
        long y = x - k;
        const long x0 = x, y0 = y;
        while (x < n && y < m && a_[a1 - 1 - x] == b_[b1 - 1 - y]) ++x, ++y;
        r(k) = x;
        if (!odd && delta - k >= -d && delta - k <= d && r(k) + f(delta - k) >= n)
          return {a1 - x, b1 - y, a1 - x0, b1 - y0};
      }
    }
    return {a0, b0, a0, b0};  // not reached: the paths meet by round (n + m + 1) / 2
  }

  const std::vector<std::string_view>& a_;
  const std::vector<std::string_view>& b_;
  std::vector<long> forward_, backward_;
  std::vector<std::pair<long, long>> pairs_;
};

// The shortest edit script from a to b: one step a line, ' ' for a line of
// both, '-' for one of a, '+' for one of b, a change's removals before its
// additions.
std::vector<char> EditScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::vector<char> steps;
  long i = 0, j = 0;
  auto upTo = [&](long x, long y) {
    for (; i < x; ++i) steps.push_back('-');
    for (; j < y; ++j) steps.push_back('+');
  };
  const CommonLines common(a, b);
  for (auto [x, y] : common.pairs()) {
    upTo(x, y);
    steps.push_back(' ');
    ++i;
    ++j;
  }
  upTo(static_cast<long>(a.size()), static_cast<long>(b.size()));
  return steps;
}

// "l,n" of a hunk's range as diff -u writes it: ",n" left out for one line,
// and an empty range starting at the line before it.
std::string Range(size_t first, size_t count) {
  if (count == 1) return std::to_string(first + 1);
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

void AppendLine(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string UnifiedDiff(std::string_view labelA, std::string_view labelB, std::string_view textA,
                        std::string_view textB, int context) {
  const std::vector<std::string_view> a = Lines(textA), b = Lines(textB);
  const std::vector<char> steps = EditScript(a, b);
  const size_t ctx = static_cast<size_t>(std::max(context, 0));
  std::string out;
  // Where each step stands in a and in b.
  std::vector<size_t> inA(steps.size() + 1), inB(steps.size() + 1);
  for (size_t s = 0; s < steps.size(); ++s) {
    inA[s + 1] = inA[s] + (steps[s] != '+');
    inB[s + 1] = inB[s] + (steps[s] != '-');
  }
  for (size_t s = 0; s < steps.size();) {
    if (steps[s] == ' ') {
      ++s;
      continue;
    }
    // A hunk: from ctx lines before this change to ctx lines after the last
    // change that at most 2 * ctx unchanged lines part from the one before.
    const size_t from = s > ctx ? s - ctx : 0;
    size_t last = s;
    for (size_t t = s; t < steps.size() && t <= last + 2 * ctx + 1; ++t)
      if (steps[t] != ' ') last = t;
    const size_t to = std::min(steps.size(), last + 1 + ctx);
    if (out.empty()) out = "--- " + std::string(labelA) + "\n+++ " + std::string(labelB) + "\n";
    out += "@@ -" + Range(inA[from], inA[to] - inA[from]) + " +" + Range(inB[from], inB[to] - inB[from]) + " @@\n";
    for (size_t t = from; t < to; ++t)
      AppendLine(out, steps[t], steps[t] == '+' ? b[inB[t]] : a[inA[t]]);
    s = to;
  }
  return out;
}
