/*
 * Steps through the unpacked block list, the constraint records and the tables of the information
 * segment. Positions are worked out in 64 bits from stored 16-bit fields and checked against the
 * span before use, so a damaged count or offset ends a walk early. The two Next functions keep
 * their place in the walk object passed to them, which its Begin function must have set up.
 */
#include "format/walk.h"

UiEntry UiBlock::Entry(uint32_t k) const {
  UiEntry e{};
  ReadRecord(entries, int64_t{k} * kUiEntrySize, &e);
  return e;
}

std::vector<UiBlock> WalkUiBlocks(const UnpackedDescriptor& ud) {
  std::vector<UiBlock> blocks;
  const ByteSpan list = ud.BlockList();
  if (ud.des.stUIList.usBlockListSize == 0) return blocks;
  int64_t pos = 0;
  UiBlock b{};
  while (blocks.size() < ud.des.stUIList.usNumOfBlocks && ReadRecord(list, pos, &b)) {
    b.position = static_cast<uint32_t>(pos);
    const uint64_t cbEntries = uint64_t{kUiEntrySize} * b.usNumOfEntries;
    // Entries may be cut off by the end of the list: of three claimed, 14 bytes present leave 12,
    // which is two whole entries.
    ByteSpan entries = list.Sub(pos + kUiBlockHeadSize, cbEntries);
    entries.size -= entries.size % kUiEntrySize;  // only whole entries
    b.entries = entries;
    blocks.push_back(b);
    // Steps by the claimed size, not the trimmed one, so after a block that was cut off pos lies
    // beyond the list and the next head fails to read.
    pos += kUiBlockHeadSize + cbEntries;
  }
  return blocks;
}

// The copy may be shorter than the stored count claims: 40 bytes hold 3 records of 12 even if 5
// are stored.
uint32_t UicCount(const UnpackedDescriptor& ud) {
  const uint32_t whole = static_cast<uint32_t>(ud.uicList.size() / kUicRecordSize);
  const uint32_t stored = ud.des.stUICList.usNumOfUICs;
  return whole < stored ? whole : stored;
}

UIC UicAt(const UnpackedDescriptor& ud, uint32_t i) {
  UIC r{};
  ReadRecord(ud.UicList(), int64_t{i} * kUicRecordSize, &r);
  return r;
}

std::string_view PlainText(ByteSpan info, int64_t ofs) {
  auto text = ReadCString(info, ofs);
  return text ? *text : kNone;
}

DefaultPage FindDefaultPage(const std::vector<UiBlock>& blocks, ByteSpan info) {
  return FindDefaultPage(
      blocks, [info](const UiBlock& b) { return UiName(info, b.ofsUIName); },
      [info](const UiBlock& b) -> std::optional<std::string_view> {
        // A default entry outside the block gives no name, and the shared rule then falls back to
        // "Letter".
        if (!(b.usDefaultEntry < b.EntryCount())) return std::nullopt;
        return UiName(info, b.Entry(b.usDefaultEntry).ofsOption);
      });
}

bool ResolutionAt(ByteSpan info, int16_t uResOffset, int32_t i, int16_t* dpi) {
  return ReadS16(info, int64_t{uResOffset} + 2 * int64_t{i}, dpi);
}

bool PaperDimensionAt(ByteSpan info, int16_t ofsDimxyPgsz, int32_t i, PaperDimension* rec) {
  const int64_t at = int64_t{ofsDimxyPgsz} + 6 * int64_t{i};
  // Checking all six bytes first leaves rec untouched on failure.
  if (!info.Has(at, 6)) return false;
  ReadS16(info, at, &rec->index);
  ReadS16(info, at + 2, &rec->width);
  ReadS16(info, at + 4, &rec->height);
  return true;
}

bool NextImageableArea(ImageableAreaWalk& w, ImageableArea* rec) {
  if (w.left <= 0 || !w.info.Has(w.pos, 10)) return false;
  ReadS16(w.info, w.pos, &rec->index);
  ReadS16(w.info, w.pos + 2, &rec->llx);
  ReadS16(w.info, w.pos + 4, &rec->lly);
  ReadS16(w.info, w.pos + 6, &rec->urx);
  ReadS16(w.info, w.pos + 8, &rec->ury);
  auto text = ReadCString(w.info, w.pos + 10);
  rec->text = text ? *text : std::string_view();
  // Ten bytes of numbers, the text and its NUL: "A4" makes a record of 13. A text without its NUL
  // puts pos one past the segment, so the next call returns false.
  w.pos += 10 + static_cast<int64_t>(rec->text.size()) + 1;
  --w.left;
  return true;
}

bool NextFontName(FontNameWalk& w, std::string_view* name) {
  if (w.left <= 0) return false;
  // Tested after left, so a count of 0 gives no name at all, not even "(none)".
  if (w.pos < 0) {  // no list: the one name "(none)"
    w.left = 0;
    *name = kNone;
    return true;
  }
  auto text = ReadCString(w.info, w.pos);
  if (!text || text->empty()) {
    // Clearing left keeps later calls at false too.
    w.left = 0;
    return false;
  }
  *name = *text;
  w.pos += static_cast<int64_t>(text->size()) + 1;
  --w.left;
  return true;
}

bool FormNameOffsetAt(ByteSpan info, int16_t ofsFormIndex, int32_t j, int16_t* ofsName) {
  // Index records take 4 bytes, with the name offset in the first two; the whole record must fit,
  // though only those two are read.
  const int64_t at = int64_t{ofsFormIndex} + 4 * int64_t{j};
  if (!info.Has(at, 4)) return false;
  return ReadS16(info, at, ofsName);
}
