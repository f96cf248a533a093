/*
 * Turns a pak file into a tree of regions, each with an offset, a length, a path and a shown
 * value. The tree is a flat vector in which a region names its parent by index and comes after it.
 * Mapper adds the header, the directory and the findings and keeps the window, the bytes from
 * which record fields take their values; BlockMapper adds one printer's block through it. MapFile
 * runs both over the whole file once the findings are filled in, while the other Map functions
 * make one piece with its parents renumbered.
 */
#include "paktool/file_map.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "format/block_records.h"
#include "format/decode.h"
#include "format/layout.h"
#include "format/pak_records.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "paktool/block_reach.h"
#include "paktool/cp850.h"

namespace {

// The fixed records as the page and the annotations show them: the same
// lists that make their readers and writers, each field with its width and
// whether its value is a text, a signed or an unsigned number.
enum class FieldForm : uint8_t { kGap, kUnsigned, kSigned, kText };
// One entry of a record's list. A gap has a null name and only moves the position on, so the
// entries must stay in file order with the gaps in place.
struct MapField {
  const char* name;
  uint32_t width;
  FieldForm form;
};
template <typename T>
constexpr FieldForm FormOf() {
  if constexpr (std::is_array_v<typename T::Type>)
    return FieldForm::kText;
  else if constexpr (std::is_signed_v<typename T::Type>)
    return FieldForm::kSigned;
  else
    return FieldForm::kUnsigned;
}

namespace records {
using namespace fixed_record;
// Including the .def files with these macros makes one array per record, so a field added to a
// record there reaches the map without a change here. The arrays hold no offsets; RecordFields
// finds them by summing the widths.
#define RECORD(rec, size) constexpr MapField k##rec[] = {
#define FIELD(member, type) {#member, type::kWidth, FormOf<type>()},
#define GAP(bytes) {nullptr, bytes, FieldForm::kGap},
#define END_RECORD(rec) \
  }                     \
  ;
#include "format/pak_records.def"
#include "format/block_records.def"
#undef RECORD
#undef FIELD
#undef GAP
#undef END_RECORD
}  // namespace records

using FieldList = std::span<const MapField>;

// The keys json's document gives the container's fields.
std::string_view JsonKey(std::string_view field) {
  static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
      {"szSignature", "signature"}, {"szPrinterName", "name"}, {"ulDataOffset", "offset"},
      {"ulDataSize", "size"},       {"ulFlags", "flags"},
  };
  for (const auto& [from, to] : kKeys)
    if (field == from) return to;
  return field;
}

// A key as one token of a JSON Pointer. A record field "a.b" is member b of
// member a in json's document, so its dot becomes a step of the path; a
// descriptor field keeps its dotted name as one key.
std::string PointerToken(std::string_view key, bool dotIsStep) {
  // One pass over the key, so the '~' of an escape just written is not escaped again: "a/b~c"
  // gives "a~1b~0c".
  std::string s;
  for (char c : key) {
    if (c == '~') s += "~0";
    else if (c == '/') s += "~1";
    else if (c == '.' && dotIsStep) s += '/';
    else s += c;
  }
  return s;
}

const char* SubName(DesSub sub) {
  switch (sub) {
    case DesSub::desItems: return "desItems (PPD1)";
    case DesSub::desPage: return "desPage (PPD2)";
    case DesSub::desInpbins: return "desInpbins (PPD3)";
    case DesSub::desOutbins: return "desOutbins (PPD4)";
    case DesSub::desFonts: return "desFonts (PPD5)";
    case DesSub::desForms: return "desForms (PPD6)";
    case DesSub::stUIList: return "stUIList (UI_LIST)";
    case DesSub::stUICList: return "stUICList (UIC_LIST)";
    case DesSub::top: return "";
  }
  return "";
}
const char* SubKey(DesSub sub) {
  static constexpr const char* kKeys[] = {"desItems",   "desPage", "desInpbins", "desOutbins", "desFonts",
                                          "desForms",   "stUIList", "stUICList", ""};
  return kKeys[static_cast<size_t>(sub)];
}

// Builds the regions into a FileMap that the caller keeps. Regions are handed around by index,
// because adding one may move the vector's storage and leave a reference to a region dangling.
class Mapper {
 public:
  // The header and the directory are read at once; a block's bytes are
  // the window while its regions are made.
  // With `records` the bytes of the header and the directory are read: a
  // map of one piece reads what it needs itself (HeadWindow).
  Mapper(const PakInput& in, FileMap* map, bool records = true) : in_(in), size_(in.fileSize), m_(*map) {
    if (records) HeadWindow(0, kPakHeaderSize + uint64_t{kPrinterEntrySize} * in.printers.size());
  }
  // The bytes from `at` on, n at most, as the window for the fields of the
  // header and the directory.
  void HeadWindow(uint64_t at, uint64_t n) {
    // A place past the end of the file gives an empty window, and one that runs over the end is
    // cut there. After a failed read the window is empty too, so regions are still made but their
    // values are blank.
    n = at >= size_ ? 0 : std::min<uint64_t>(size_ - at, n);
    head_.resize(n);
    headBase_ = at;
    if (n != 0 && in_.source != nullptr && !in_.source->Read(at, n, head_.data())) head_.clear();
    Window(ByteSpan{head_.data(), head_.size()}, at);
  }
  // Holds a pointer and not a copy, so the bytes must stay in place while fields are read. base is
  // the file offset of the first byte, which lets callers speak in file offsets.
  void Window(ByteSpan bytes, uint64_t base) {
    window_ = bytes;
    windowBase_ = base;
  }

  int Add(int parent, std::string path, std::string name, std::string value, uint64_t offset, uint64_t length,
          RegionKind kind, uint8_t flags) {
    // Keeps a new region inside the file whatever the stored numbers say. In a file of 1000 bytes,
    // offset 990 with length 40 becomes 990 and 10, and offset 1200 becomes 1000 with length 0.
    const uint64_t size = size_;
    const uint64_t at = std::min(offset, size);
    m_.regions.push_back(Region{parent, std::move(path), std::move(name), std::move(value), at,
                                std::min(length, size - at), kind, flags});
    return static_cast<int>(m_.regions.size() - 1);
  }
  const std::string& PathOf(int r) const { return m_.regions[static_cast<size_t>(r)].path; }

  // The fields of a fixed record at file offset `at`, under the record's
  // region; a field "a.b" goes under a region "a" made for its group.
  void RecordFields(int record, const std::string& base, FieldList fields, uint64_t at, RegionKind kind) {
    // pos runs through the record by the widths, gaps included. Fields "a.b" and "a.c" of two
    // bytes each from offset 10 on make a group "a" at 10, whose length is 2 after the first and 4
    // after the second.
    uint64_t pos = at;
    int group = -1;
    std::string_view groupName;
    for (const MapField& f : fields) {
      const uint64_t fieldAt = pos;
      pos += f.width;
      if (f.form == FieldForm::kGap) continue;
      std::string_view name = f.name;
      int parent = record;
      const size_t dot = name.find('.');
      if (dot != std::string_view::npos) {
        if (group < 0 || name.substr(0, dot) != groupName) {
          groupName = name.substr(0, dot);
          group = Add(record, base + "/" + std::string(groupName), std::string(groupName), "", fieldAt, 0, kind,
                      kRegionRecord);
        }
        m_.regions[static_cast<size_t>(group)].length = pos - m_.regions[static_cast<size_t>(group)].offset;
        parent = group;
        name = name.substr(dot + 1);
      } else {
        // A field without a dot closes the group, so the same prefix further on starts a new
        // region instead of stretching the old one over this field.
        group = -1;
      }
      const bool text = f.form == FieldForm::kText;
      Add(parent, base + "/" + PointerToken(JsonKey(f.name), true), std::string(name), FieldValue(f, fieldAt), fieldAt,
          f.width, kind, text ? kRegionText : 0);
    }
  }

  std::string FieldValue(const MapField& f, uint64_t at) const {
    // The order of the tests matters: with at below the base the unsigned subtraction would wrap.
    // A field that the window does not hold in full gives a blank value.
    if (at < windowBase_ || !window_.Has(static_cast<int64_t>(at - windowBase_), f.width)) return "";
    const uint8_t* p = window_.data + (at - windowBase_);
    if (f.form == FieldForm::kText) {
      const char* s = reinterpret_cast<const char*>(p);
      return Cp850ToUtf8(std::string_view(s, strnlen(s, f.width)));
    }
    uint64_t v = 0;
    // Bytes are put together lowest first: 34 12 gives 0x1234, or 4660. A signed field with its
    // top bit set has the range taken off: FF FF is 65535 - 65536 = -1. Eight bytes are kept out
    // of that step, since a shift by 64 is undefined.
    for (uint32_t i = 0; i < f.width; ++i) v |= uint64_t{p[i]} << (8 * i);
    if (f.form == FieldForm::kSigned && f.width < 8 && (v >> (8 * f.width - 1)) != 0)
      return std::to_string(static_cast<int64_t>(v) - (int64_t{1} << (8 * f.width)));
    return std::to_string(v);
  }

  void Header(int root) {
    const int header = Add(root, "/header", "PakHeader", "", 0, kPakHeaderSize, RegionKind::kHeader,
                           kRegionGroup | kRegionRecord);
    // The base is empty, so the header's fields have paths at the top of the document and not
    // under "/header": a field szSignature gets "/signature".
    RecordFields(header, "", FieldList(records::kPakHeader), 0, RegionKind::kHeader);
  }

  // The whole directory; a record of a printer in the document under its
  // pointer, the others as groups of their own.
  void Directory(int root, const std::vector<size_t>& chosen) {
    const int dir = DirectoryGroup(root);
    for (size_t i = 0; i < in_.printers.size(); ++i) {
      // The place in chosen is the printer's number in the document: with chosen {4, 2}, record 2
      // goes under "/printers/1" and record 3, which is not chosen, under "/directory/3".
      const auto place = std::find(chosen.begin(), chosen.end(), i);
      DirectoryRecord(dir, i, place != chosen.end() ? std::optional<size_t>(place - chosen.begin()) : std::nullopt);
    }
  }
  int DirectoryGroup(int root) {
    return Add(root, "/directory", "directory", "", kPakHeaderSize, uint64_t{kPrinterEntrySize} * in_.printers.size(),
               RegionKind::kDirectory, kRegionGroup | kRegionRecord);
  }
  // Record i; docIndex is its printer's place in json's document, if it has one.
  void DirectoryRecord(int dir, size_t i, std::optional<size_t> docIndex) {
    const PakInputPrinter& p = in_.printers[i];
    const bool inDoc = docIndex.has_value();
    const std::string base = inDoc ? "/printers/" + std::to_string(*docIndex) : "/directory/" + std::to_string(i);
    // Printer gives the path "/printers/N" to the block's region, so the record of a printer in
    // the document takes "/entryOffset" below it. Its fields still hang from "/printers/N" itself.
    const int rec = Add(dir, inDoc ? base + "/entryOffset" : base, "PrinterEntry[" + std::to_string(i) + "]",
                        Cp850ToUtf8(p.name), p.entryOffset, kPrinterEntrySize, RegionKind::kDirectory,
                        static_cast<uint8_t>(kRegionRecord | kRegionText | (inDoc ? 0 : kRegionGroup)));
    RecordFields(rec, base, FieldList(records::kPrinterEntry), p.entryOffset, RegionKind::kDirectory);
  }

  void Findings(int parent, const std::string& base, int32_t index) {
    std::vector<size_t> mine;
    for (size_t i = 0; i < m_.findings.size(); ++i)
      if (m_.findings[i].index == index) mine.push_back(i);
    if (mine.empty()) return;
    // The group starts with no bytes of its own; kRegionSparse makes MapFile stretch it over its
    // findings later.
    const int group = Add(parent, base + "/findings", "findings", std::to_string(mine.size()), 0, 0,
                          RegionKind::kFinding, kRegionSparse | kRegionRecord);
    for (size_t k = 0; k < mine.size(); ++k) {
      const Finding& f = m_.findings[mine[k]];
      // A finding is placed by its offset alone, so it counts as one byte. With kRegionNoClaim the
      // dump's Owners passes it over, and that byte stays with the region that holds it.
      const int r = Add(group, base + "/findings/" + std::to_string(k), f.record,
                        std::string(SeverityName(f.severity)) + ": " + Cp850ToUtf8(f.found) + "; " + f.fits, f.offset, 1,
                        RegionKind::kFinding, kRegionNoClaim | kRegionRecord | kRegionText);
      m_.regions[static_cast<size_t>(r)].finding = static_cast<int32_t>(mine[k]);
    }
  }

  void Printer(int root, size_t docIndex, size_t index);

  const PakInput& in_;
  const uint64_t size_;
  // The bytes behind the window outside a block. window_ points into this vector, so whatever
  // resizes it must call Window again.
  std::vector<uint8_t> head_;
  uint64_t headBase_ = 0;
  ByteSpan window_;
  uint64_t windowBase_ = 0;
  FileMap& m_;
};

// One printer's block, read as json reads it.
class BlockMapper {
 public:
  BlockMapper(Mapper& m, const PakInputPrinter& p, ByteSpan block, Layout layout, std::string base)
      : m_(m), p_(p), block_(block), layout_(layout), base_(std::move(base)), ud_(UnpackDescriptor(block, layout)) {
    info_ = ud_.infoSegment;
    // The information segment follows the descriptor segment, and string and table offsets count
    // from its start; infoBase_ turns them into file offsets. With the block at 5000 and a
    // descriptor segment of 800 bytes, offset 20 is byte 5820.
    infoBase_ = p.ulDataOffset + uint64_t{ud_.cbDescriptorSegment};
    blocks_ = WalkUiBlocks(ud_);
  }

  void Map(int printer) {
    const int des = m_.Add(printer, base_ + "/descriptorSegment", "descriptor segment", "", p_.ulDataOffset,
                           ud_.cbDescriptorSegment, RegionKind::kSegment, kRegionRecord);
    Fields(des);
    UiBlocks(des);
    Constraints(des);
    const int64_t infoSize = InformationSegmentSize(p_.ulDataSize, ud_);
    // A negative size is taken as 0 before the cast, which would otherwise make it a huge length.
    const int info = m_.Add(printer, base_ + "/informationSegment", "information segment", "", infoBase_,
                            static_cast<uint64_t>(std::max<int64_t>(infoSize, 0)), RegionKind::kSegment, kRegionRecord);
    Strings(info);
    Tables(info);
  }

 private:
  // The bytes of the string at ofs, up to and with its NUL (or to the
  // segment's end).
  uint64_t StringLength(int64_t ofs) const {
    // Counts the NUL, so "A4" takes 3 bytes. An offset outside the segment gives 0, and a string
    // without a NUL takes what is left of the segment.
    if (!info_.Has(ofs, 1)) return 0;
    const size_t room = info_.size - static_cast<size_t>(ofs);
    const void* nul = std::memchr(info_.data + ofs, 0, room);
    return nul == nullptr ? room : static_cast<size_t>(static_cast<const uint8_t*>(nul) - (info_.data + ofs)) + 1;
  }
  std::string Text(int64_t ofs, bool encoded) {
    if (!info_.Has(ofs, 1)) return "";
    if (!encoded) return Cp850ToUtf8(*ReadCString(info_, ofs));
    DecodeString(info_.Sub(ofs), scratch_);
    return Cp850ToUtf8(scratch_);
  }
  // A text of the segment at ofs under parent, when ofs lies in it.
  void AddText(int parent, const std::string& path, const std::string& name, int64_t ofs, bool encoded) {
    if (!info_.Has(ofs, 1)) return;
    m_.Add(parent, path, name, Text(ofs, encoded), infoBase_ + static_cast<uint64_t>(ofs), StringLength(ofs),
           RegionKind::kString, kRegionText | kRegionRecord);
  }

  void Fields(int des) {
    DESPPD stored;
    ReadDesppd(block_, layout_, &stored);
    const std::string base = base_ + "/fields";
    const int fields = m_.Add(des, base, "DESPPD", "", p_.ulDataOffset, DesppdSize(layout_), RegionKind::kDescriptor,
                              kRegionRecord);
    int group = fields;
    DesSub sub = DesSub::top;
    bool first = true;
    for (size_t i = 0; i < kDesFieldCount; ++i) {
      const DesFieldInfo& f = kDesFields[i];
      const int32_t pos = DesFieldPosition(layout_, f);
      if (pos < 0) continue;
      const uint64_t at = p_.ulDataOffset + static_cast<uint64_t>(pos);
      // A change of sub opens the next group at the position of that field, so the fields of a
      // sub-structure must stand together in kDesFields to share one region. Top-level fields go
      // directly under DESPPD.
      if (first || f.sub != sub) {
        sub = f.sub;
        first = false;
        group = sub == DesSub::top ? fields
                                   : m_.Add(fields, base + "/" + SubKey(sub), SubName(sub), "", at,
                                            DesSubSize(layout_, sub), RegionKind::kDescriptor,
                                            kRegionGroup | kRegionRecord);
      }
      m_.Add(group, base + "/" + PointerToken(f.name, false), f.name, std::to_string(f.get(stored)), at,
             DesTypeWidth(f.type), RegionKind::kDescriptor, 0);
    }
  }

  void UiBlocks(int des) {
    // The list follows DESPPD directly, and its length is the one the descriptor stores, not the
    // sum of the blocks found. Blocks vary in length with their entries, so each is placed by the
    // position the walk noted.
    const uint64_t listBase = p_.ulDataOffset + uint64_t{DesppdSize(layout_)};
    const int list = m_.Add(des, base_ + "/uiBlocks", "pBlockList", std::to_string(blocks_.size()), listBase,
                            ud_.des.stUIList.usBlockListSize, RegionKind::kUiBlock, kRegionRecord);
    for (size_t k = 0; k < blocks_.size(); ++k) {
      const UiBlock& b = blocks_[k];
      const std::string path = base_ + "/uiBlocks/" + std::to_string(k);
      const uint64_t at = listBase + b.position;
      const int block = m_.Add(list, path, "pBlockList[" + std::to_string(k) + "]",
                               b.ofsUIName != 0 ? Text(b.ofsUIName, false) : "", at,
                               kUiBlockHeadSize + uint64_t{kUiEntrySize} * b.EntryCount(), RegionKind::kUiBlock,
                               kRegionRecord | kRegionText);
      m_.RecordFields(block, path, FieldList(records::kUiBlock), at, RegionKind::kUiBlock);
      // Offset 0 stands for no string. The text lies in the information segment, so its bytes are
      // outside those of its parent: the tree says what a region belongs to, not that the parent's
      // bytes contain it.
      if (b.ofsUIName != 0) AddText(block, path + "/name", "name", b.ofsUIName, false);
      if (b.ofsUITransString != 0) AddText(block, path + "/translation", "translation", b.ofsUITransString, false);
      const int entries = m_.Add(block, path + "/entries", "entries", std::to_string(b.EntryCount()),
                                 at + kUiBlockHeadSize, uint64_t{kUiEntrySize} * b.EntryCount(), RegionKind::kUiEntry,
                                 kRegionRecord);
      for (uint32_t i = 0; i < b.EntryCount(); ++i) {
        const UiEntry e = b.Entry(i);
        const std::string epath = path + "/entries/" + std::to_string(i);
        const uint64_t eat = at + kUiBlockHeadSize + uint64_t{kUiEntrySize} * i;
        const int entry = m_.Add(entries, epath, "entry[" + std::to_string(i) + "]",
                                 e.ofsOption != 0 ? Text(e.ofsOption, false) : "", eat, kUiEntrySize,
                                 RegionKind::kUiEntry, kRegionRecord | kRegionText);
        m_.RecordFields(entry, epath, FieldList(records::kUiEntry), eat, RegionKind::kUiEntry);
        if (e.ofsOption != 0) AddText(entry, epath + "/keyword", "keyword", e.ofsOption, false);
        if (e.ofsTransString != 0) AddText(entry, epath + "/translation", "translation", e.ofsTransString, false);
        // The value is stored encoded and goes through DecodeString, unlike the keyword and the
        // translation.
        if (e.ofsValue != 0) AddText(entry, epath + "/value", "value", e.ofsValue, true);
      }
    }
  }

  void Constraints(int des) {
    // The records start where the UI block list ends, by the size the descriptor stores for that
    // list.
    const uint64_t listBase = p_.ulDataOffset + uint64_t{DesppdSize(layout_)} + ud_.des.stUIList.usBlockListSize;
    const uint32_t count = UicCount(ud_);
    const int list = m_.Add(des, base_ + "/constraints", "puicBlockList", std::to_string(count), listBase,
                            uint64_t{kUicRecordSize} * count, RegionKind::kConstraint, kRegionRecord);
    for (uint32_t i = 0; i < count; ++i) {
      const UIC r = UicAt(ud_, i);
      const std::string path = base_ + "/constraints/" + std::to_string(i);
      const uint64_t at = listBase + uint64_t{kUicRecordSize} * i;
      // The lookup can come back null. The record is then shown without the two names, but its
      // region and number fields are still made.
      const UiBlock* a = ConstraintBlock(blocks_, r.uicEntry1.ofsUIBlock);
      const UiBlock* b = ConstraintBlock(blocks_, r.uicEntry2.ofsUIBlock);
      std::string shown;
      if (a != nullptr && b != nullptr)
        shown = Cp850ToUtf8(UiName(info_, a->ofsUIName)) + " / " + Cp850ToUtf8(UiName(info_, b->ofsUIName));
      const int rec = m_.Add(list, path, "puicBlockList[" + std::to_string(i) + "]", shown, at, kUicRecordSize,
                             RegionKind::kConstraint, kRegionRecord | kRegionText);
      m_.RecordFields(rec, path, FieldList(records::kUIC), at, RegionKind::kConstraint);
    }
  }

  void Strings(int info) {
    // The offset and length given here are only a start: the strings can lie anywhere in the
    // segment, and MapFile sets the span from them.
    const int strings =
        m_.Add(info, base_ + "/strings", "strings", "", infoBase_, 0, RegionKind::kString, kRegionSparse | kRegionRecord);
    // The strings that the views show, by the text column of the fields.
    for (size_t i = 0; i < kDesFieldCount; ++i) {
      const DesFieldInfo& f = kDesFields[i];
      if (!DesTextViewed(f.text) || !HasDesField(layout_, f)) continue;
      const std::optional<int16_t> ofs = DesStringOffset(ud_.des, static_cast<DesField>(i));
      if (!ofs) continue;
      AddText(strings, base_ + "/strings/" + PointerToken(f.name, false), f.name, *ofs, DesTextEncoded(f.text));
    }
  }

  // A table's region: from its first record's offset to its last one's end.
  int Table(int info, const std::string& key, const char* name, int64_t ofs, size_t count) {
    // A negative offset is raised to 0 before the cast to unsigned. The table starts with length
    // 0, and Grow extends it as records are read.
    return m_.Add(info, base_ + "/" + key, name, std::to_string(count), infoBase_ + static_cast<uint64_t>(std::max<int64_t>(ofs, 0)),
                  0, RegionKind::kTable, kRegionRecord);
  }
  void Grow(int table, uint64_t end) {
    Region& t = m_.m_.regions[static_cast<size_t>(table)];
    // The new end is cut at the file's size, and the length never shrinks. With a table at 100,
    // records that end at 102 and 104 make it 2 and then 4 bytes long.
    if (end > t.offset) t.length = std::max(t.length, std::min<uint64_t>(end, m_.size_) - t.offset);
  }
  void Number(int parent, const std::string& path, const char* name, int64_t value, uint64_t at, uint32_t width) {
    m_.Add(parent, path, name, std::to_string(value), at, width, RegionKind::kTable, 0);
  }

  void Tables(int info);

  Mapper& m_;
  const PakInputPrinter& p_;
  ByteSpan block_;
  Layout layout_;
  std::string base_;
  UnpackedDescriptor ud_;
  ByteSpan info_;
  uint64_t infoBase_;
  std::vector<UiBlock> blocks_;
  std::string scratch_;
};

void BlockMapper::Tables(int info) {
  const DESPPD& d = ud_.des;
  const int res = Table(info, "resolutions", "resolutions", d.desItems.ResList.uResOffset, 0);
  if (d.desItems.ResList.uResOffset > 0)
    for (int32_t i = 0; i < d.desItems.ResList.uNumOfRes; ++i) {
      int16_t dpi;
      // The stored count is only an upper limit: reading ends at the first record that
      // ResolutionAt cannot give, and those before it stay in the map.
      if (!ResolutionAt(info_, d.desItems.ResList.uResOffset, i, &dpi)) break;
      const uint64_t at = infoBase_ + static_cast<uint64_t>(d.desItems.ResList.uResOffset + 2 * i);
      Number(res, base_ + "/resolutions/" + std::to_string(i), ("resolution[" + std::to_string(i) + "]").c_str(), dpi,
             at, 2);
      Grow(res, at + 2);
    }

  const int paper = Table(info, "paperDimensions", "paperDimensions", d.desPage.ofsDimxyPgsz, 0);
  PaperDimension pd;
  for (int32_t i = 0; i < d.desPage.iDmpgpairs && PaperDimensionAt(info_, d.desPage.ofsDimxyPgsz, i, &pd); ++i) {
    const std::string path = base_ + "/paperDimensions/" + std::to_string(i);
    // A record is six bytes, three 16-bit numbers: with the table at offset 40, record 2 starts at
    // 52 and its height is at 56.
    const uint64_t at = infoBase_ + static_cast<uint64_t>(d.desPage.ofsDimxyPgsz + 6 * i);
    const int r = m_.Add(paper, path, "paperDimension[" + std::to_string(i) + "]",
                         std::to_string(pd.width) + " x " + std::to_string(pd.height), at, 6, RegionKind::kTable,
                         kRegionRecord | kRegionText);
    Number(r, path + "/index", "index", pd.index, at, 2);
    Number(r, path + "/width", "width", pd.width, at + 2, 2);
    Number(r, path + "/height", "height", pd.height, at + 4, 2);
    Grow(paper, at + 6);
  }

  const int areas = Table(info, "imageableAreas", "imageableAreas", d.desPage.ofsImgblPgsz, 0);
  ImageableAreaWalk w = BeginImageableAreas(info_, d.desPage.ofsImgblPgsz, d.desPage.iImgpgpairs);
  for (int i = 0;; ++i) {
    // Records differ in length, so the position is noted before the walk moves on; the difference
    // is the record's length.
    const int64_t pos = w.pos;
    ImageableArea a;
    if (!NextImageableArea(w, &a)) break;
    const std::string path = base_ + "/imageableAreas/" + std::to_string(i);
    const uint64_t at = infoBase_ + static_cast<uint64_t>(pos);
    const int r = m_.Add(areas, path, "imageableArea[" + std::to_string(i) + "]", Cp850ToUtf8(a.text), at,
                         static_cast<uint64_t>(w.pos - pos), RegionKind::kTable, kRegionRecord | kRegionText);
    const char* names[] = {"index", "llx", "lly", "urx", "ury"};
    const int16_t values[] = {a.index, a.llx, a.lly, a.urx, a.ury};
    for (int k = 0; k < 5; ++k) Number(r, path + "/" + names[k], names[k], values[k], at + 2 * k, 2);
    // The text starts after the five numbers, 10 bytes in, and its NUL belongs to it: "0 0 595
    // 842" takes 12 bytes.
    m_.Add(r, path + "/text", "text", Cp850ToUtf8(a.text), at + 10, a.text.size() + 1, RegionKind::kTable, kRegionText);
    Grow(areas, at + static_cast<uint64_t>(w.pos - pos));
  }

  const int fonts = Table(info, "fonts", "fonts", d.desFonts.ofsFontnames, 0);
  if (d.desFonts.ofsFontnames > 0) {
    FontNameWalk fw = BeginFontNames(info_, d.desFonts.ofsFontnames, d.desFonts.iFonts);
    std::string_view name;
    for (int i = 0;; ++i) {
      const int64_t pos = fw.pos;
      if (!NextFontName(fw, &name)) break;
      const std::string path = base_ + "/fonts/" + std::to_string(i);
      const uint64_t at = infoBase_ + static_cast<uint64_t>(pos);
      const int r = m_.Add(fonts, path, "font[" + std::to_string(i) + "]", Cp850ToUtf8(name), at, name.size() + 1,
                           RegionKind::kTable, kRegionRecord | kRegionText);
      // Covers the same bytes as the font's record, so that the path ending in "/name" has a
      // region too.
      m_.Add(r, path + "/name", "name", Cp850ToUtf8(name), at, name.size() + 1, RegionKind::kTable, kRegionText);
      Grow(fonts, at + name.size() + 1);
    }
  }

  const int forms = Table(info, "forms", "forms", d.desForms.ofsFormIndex, 0);
  for (int32_t k = 0; k < d.desForms.usFormCount; ++k) {
    int16_t ofsName;
    if (!FormNameOffsetAt(info_, d.desForms.ofsFormIndex, k, &ofsName)) break;
    const std::string path = base_ + "/forms/" + std::to_string(k);
    // A record is four bytes; the first two, the name's offset, get a region of their own, and the
    // other two are covered by the form's region alone.
    const uint64_t at = infoBase_ + static_cast<uint64_t>(d.desForms.ofsFormIndex + 4 * k);
    const int r = m_.Add(forms, path, "form[" + std::to_string(k) + "]", ofsName > 0 ? Text(ofsName, true) : "", at, 4,
                         RegionKind::kTable, kRegionRecord | kRegionText);
    Number(r, path + "/ofsName", "ofsName", ofsName, at, 2);
    if (ofsName > 0) AddText(r, path + "/name", "name", ofsName, true);
    Grow(forms, at + 4);
  }
}

void Mapper::Printer(int root, size_t docIndex, size_t index) {
  const PakInputPrinter& p = in_.printers[index];
  const std::string base = "/printers/" + std::to_string(docIndex);
  const int printer = Add(root, base, Cp850ToUtf8(p.name), "", p.ulDataOffset, p.ulDataSize, RegionKind::kBlock,
                          kRegionRecord);
  // Without a known layout the block is not taken apart, and the printer gets only its own region
  // and its findings.
  if (in_.layout) {
    // Only what the map reads of the block is read.
    const size_t before = m_.regions.size();
    WithBlockReach(in_, p, [&](ByteSpan bytes) {
      // Drops what an earlier call of this lambda added, so a repeated call starts again from the
      // printer's region alone and nothing is mapped twice.
      m_.regions.erase(m_.regions.begin() + static_cast<ptrdiff_t>(before), m_.regions.end());
      Window(bytes, p.ulDataOffset);
      BlockMapper(*this, p, bytes, *in_.layout, base).Map(printer);
      // Puts the window back on head_, so that it no longer points at the block's bytes once the
      // call is over.
      Window(ByteSpan{head_.data(), head_.size()}, headBase_);
    });
  }
  // Added after the lambda, whose erase would otherwise take them away.
  Findings(printer, base, static_cast<int32_t>(index));
}

}  // namespace

const char* RegionKindName(RegionKind kind) {
  switch (kind) {
    case RegionKind::kFile: return "file";
    case RegionKind::kHeader: return "header";
    case RegionKind::kDirectory: return "directory";
    case RegionKind::kBlock: return "block";
    case RegionKind::kSegment: return "segment";
    case RegionKind::kDescriptor: return "descriptor";
    case RegionKind::kUiBlock: return "uiblock";
    case RegionKind::kUiEntry: return "uientry";
    case RegionKind::kConstraint: return "constraint";
    case RegionKind::kString: return "string";
    case RegionKind::kTable: return "table";
    case RegionKind::kFinding: return "finding";
  }
  return "";
}

FileMap MapFile(const PakInput& in, const std::vector<size_t>& chosen) {
  FileMap map;
  map.findings = CheckPak(in);
  Mapper m(in, &map);
  const int root = m.Add(-1, "", in.path, "", 0, in.fileSize, RegionKind::kFile, kRegionRecord);
  m.Header(root);
  m.Directory(root, chosen);
  for (size_t k = 0; k < chosen.size(); ++k) m.Printer(root, k, chosen[k]);
  // Index -1 picks the findings that belong to no printer.
  m.Findings(root, "", -1);
  // A region whose bytes are its children's spans from the first of them to
  // the end of the last (children come after their parents).
  std::vector<bool> started(map.regions.size(), false);
  // Backwards, so a child has its final span before its parent takes it in. The loop ends at 1, as
  // the file's region has no parent.
  for (size_t i = map.regions.size(); i-- > 1;) {
    Region& p = map.regions[static_cast<size_t>(map.regions[i].parent)];
    if ((p.flags & kRegionSparse) == 0) continue;
    const Region& c = map.regions[i];
    // end is worked out before p.offset changes, as it uses the old span. started tells a span
    // taken from children apart from the offset the region was added with, which must not count.
    // Children at 500 with length 6 and at 300 with length 4, met in that order, give first 500
    // and 6, then 300 and 206.
    const uint64_t end = std::max(c.offset + std::max<uint64_t>(c.length, 1), started[c.parent] ? p.offset + p.length : 0);
    p.offset = started[c.parent] ? std::min(p.offset, c.offset) : c.offset;
    p.length = std::min<uint64_t>(end, in.fileSize) - std::min<uint64_t>(p.offset, in.fileSize);
    started[c.parent] = true;
  }
  return map;
}

namespace {

// The regions that a piece made under a stand-in for the file's region (at
// index 0) holds, with the parents shifted so that -1 is the file.
std::vector<Region> PieceRegions(FileMap&& map) {
  std::vector<Region> regions(std::make_move_iterator(map.regions.begin() + 1),
                              std::make_move_iterator(map.regions.end()));
  // The file's region at index 0 is left out, so each index is one lower and parent 0 becomes -1.
  for (Region& r : regions) --r.parent;
  return regions;
}

// A FileMap with the stand-in for the file's region, for one piece.
FileMap PieceMap(const PakInput& in) {
  FileMap map;
  map.regions.push_back(Region{-1, "", in.path, "", 0, in.fileSize, RegionKind::kFile, kRegionRecord});
  return map;
}

}  // namespace

std::vector<Region> MapHeader(const PakInput& in) {
  FileMap map = PieceMap(in);
  Mapper m(in, &map, false);
  // Reads the header alone; the constructor was told not to read the directory with it.
  m.HeadWindow(0, kPakHeaderSize);
  m.Header(0);
  return PieceRegions(std::move(map));
}

Region MapDirectoryGroup(const PakInput& in) {
  FileMap map = PieceMap(in);
  Mapper(in, &map, false).DirectoryGroup(0);
  return std::move(map.regions[1]);
}

std::vector<Region> MapDirectoryRecord(const PakInput& in, size_t index, std::optional<size_t> docIndex) {
  FileMap map = PieceMap(in);
  map.regions.push_back(MapDirectoryGroup(in));
  map.regions.back().parent = 0;
  Mapper m(in, &map, false);
  m.HeadWindow(in.printers[index].entryOffset, kPrinterEntrySize);
  m.DirectoryRecord(1, index, docIndex);
  std::vector<Region> regions = PieceRegions(std::move(map));
  // With the group removed the indices move down once more. Here -1 means the directory group: the
  // record has it as parent, and the fields directly under the record have 0.
  regions.erase(regions.begin());  // the group
  for (Region& r : regions) --r.parent;
  return regions;
}

std::vector<Region> MapPrinterBlock(const PakInput& in, size_t docIndex, size_t index) {
  // This map holds no findings, so none are added, and no head window is read, since the block
  // brings its own.
  FileMap map = PieceMap(in);
  Mapper(in, &map, false).Printer(0, docIndex, index);
  return PieceRegions(std::move(map));
}

// A text follows a record's name directly and a field's name after an equals sign: entry[0] "A4"
// against text = "A4". A number reads entries (3) for a record and index = 3 for a field. An empty
// text still gets its quotes, while an empty number leaves the name alone.
std::string RegionLine(const Region& r) {
  const bool text = (r.flags & kRegionText) != 0;
  if (r.value.empty() && !text) return r.name;
  if (text) return r.name + ((r.flags & kRegionRecord) != 0 ? " \"" : " = \"") + r.value + "\"";
  // A record's number is its count of members.
  return (r.flags & kRegionRecord) != 0 ? r.name + " (" + r.value + ")" : r.name + " = " + r.value;
}
