// The findings of check: each place where a view would fall back on what it
// reads (the walks, the reader and the decoder decide that; this file asks
// them and says where), and what does not hold up in the container.
#include "paktool/findings.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "format/ascii.h"
#include "format/decode.h"
#include "format/pak_records.h"
#include "format/shown_text.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "paktool/block_reach.h"
#include "paktool/common.h"
#include "paktool/parallel.h"

namespace {

// Positions of the two fields inside a directory record. CheckDirectory adds them to a printer's
// entryOffset, so that a finding on the block's place or size points at that field and not at the
// start of the record.
constexpr uint32_t kEntryDataOffsetAt = FieldAt<PrinterEntry>("ulDataOffset");
constexpr uint32_t kEntryDataSizeAt = FieldAt<PrinterEntry>("ulDataSize");

std::string Hex(uint64_t v) {
  // The longest result is "0x", 16 digits and the NUL, 19 bytes. Callers cast signed offsets to
  // uint64_t first, so a negative one shows in two's complement: -2 becomes 0xFFFFFFFFFFFFFFFE.
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIX64, v);
  return text;
}

// How a text of the information segment is checked.
// A translation is plain text that may also break its line or hold a tab,
// as a PPD's translation may (by a hexadecimal substring).
enum class TextKind : uint8_t { Plain, Translation, Encoded };

// Offsets of tables that no view reads: they need only lie in the segment.
constexpr DesField kUnreadOffsets[] = {DesField::ofsLspgCmnds, DesField::ofsCmInpbins, DesField::ofsPageSizes,
                                       DesField::ofsFormTable, DesField::ofsCmOutbins};

// For WordOutOfRange this is only the start of the phrase: Text appends the number of the word.
// None gives an empty text, which no finding shows, since Expect makes its texts only for a check
// that failed.
const char* FaultText(EncodingFault f) {
  switch (f) {
    case EncodingFault::OpenHexRun: return "a hexadecimal run without its '>'";
    case EncodingFault::CutLongToken: return "0xFF bytes followed by the NUL";
    case EncodingFault::WordOutOfRange: return "word number";
    case EncodingFault::None: break;
  }
  return "";
}

// A record's name: a text, or a function that makes it, for the names of
// the lists' records, which are made only when a finding needs them.
template <typename Record>
std::string NameOf(const Record& record) {
  // The test must be made at compile time: a text cannot be called and a function object cannot be
  // turned into a string, so each instantiation may hold only the branch that suits its Record.
  if constexpr (std::is_invocable_v<const Record&>)
    return record();
  else
    return std::string(record);
}

struct BlockChecker {
  ByteSpan block;
  Layout layout;
  // File offset of the block's first byte. Findings carry offsets in the file, so positions in the
  // block or in a segment are added to base or infoBase.
  uint64_t base;
  const std::string& printer;
  // Null for a run that only counts. Code that touches the list outside Expect must test for that,
  // as UiList and Constraints do.
  std::vector<Finding>* out;
  BlockCheckCount count;

  UnpackedDescriptor ud;
  ByteSpan info;
  uint64_t infoBase = 0;
  std::vector<UiBlock> blocks;
  std::string scratch;
  int32_t walkCut = -1;  // in *out, the finding that the UI block walk ends early
  // In *out, the finding that the descriptor segment runs past the block:
  // the lists are cut and the information segment is not there, so that
  // every later finding of the block follows from it.
  int32_t segmentCut = -1;
  int32_t followsFrom = -1;   // the cause of the finding that the check at hand makes
  bool keepFollowing = true;  // false: a finding that follows from another is only counted in it

  // One check: true when it holds. The finding's texts are made only when
  // it does not.
  template <typename Record, typename Found, typename Fits>
  bool Expect(bool holds, Severity severity, uint64_t offset, const Record& record, Found found, Fits fits) {
    ++count.checks;
    if (holds) return true;
    ++count.failed;
    if (count.failed == 1) count.firstFailure = NameOf(record) + " " + std::string(found());
    if (out == nullptr) return false;
    const int32_t cause = segmentCut >= 0 ? segmentCut : followsFrom;
    if (cause >= 0 && !keepFollowing) {
      // Summed into its cause as it is found, never made.
      Finding& c = (*out)[static_cast<size_t>(cause)];
      ++c.following;
      c.followingErrors += severity == Severity::Error;
      return false;
    }
    out->push_back(Finding{severity, printer, -1, offset, NameOf(record), found(), fits()});
    out->back().cause = cause;
    return false;
  }

  // A sign for layout detection only; never a finding.
  void Hint(bool holds) {
    ++count.hints;
    if (!holds) ++count.hintsMissed;
  }

  // A Resolution block that names no default entry (usDefaultEntry equal
  // to usNumOfEntries) while iResDpi holds the default: the PPD listing
  // then gives iResDpi as the block's default.
  bool ResolutionWithoutDefaultEntry(const UiBlock& b) const {
    if (b.usDefaultEntry != b.usNumOfEntries || Field(DesField::iResDpi) <= 0 || !info.Has(b.ofsUIName, 1)) return false;
    const std::optional<std::string_view> name = ReadCString(info, b.ofsUIName);
    return name && *name == "Resolution";
  }

  // A field that the layout lacks has a negative position; the result is then the start of the
  // block, not an offset before it.
  uint64_t FieldOffset(DesField f) const {
    const int32_t pos = DesFieldPosition(layout, f);
    return base + static_cast<uint64_t>(pos < 0 ? 0 : pos);
  }
  int64_t Field(DesField f) const { return Des(f).get(ud.des); }
  bool Has(DesField f) const { return HasDesField(layout, f); }
  std::string SegmentBound() const { return "an offset below " + Hex(info.size) + ", the segment's size"; }

  // A text of the information segment at ofs, which `record` holds and the
  // field at `fieldOffset` names.
  template <typename Record>
  void Text(const Record& record, uint64_t fieldOffset, int64_t ofs, TextKind kind) {
    if (!Expect(info.Has(ofs, 1), Severity::Error, fieldOffset, record,
                [&] { return "offset " + Hex(static_cast<uint64_t>(ofs)) + " outside the information segment"; },
                [&] { return SegmentBound(); }))
      return;
    const std::string_view text = *ReadCString(info, ofs);
    const uint64_t at = infoBase + static_cast<uint64_t>(ofs);
    Hint(ofs == 0 || info.data[ofs - 1] == 0);
    if (ofs > 0) Hint(!text.empty());
    Expect(static_cast<uint64_t>(ofs) + text.size() < info.size, Severity::Error, at, record,
           [&] { return "a text that runs to the end of the segment without its NUL"; },
           [] { return std::string("a text ending in a NUL inside the segment"); });
    if (kind != TextKind::Encoded) {
      const bool clean = std::none_of(text.begin(), text.end(), [kind](char c) {
        if (kind == TextKind::Translation && (c == '\n' || c == '\r' || c == '\t')) return false;
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
      });
      Expect(clean, Severity::Warning, at, record, [&] { return "control bytes in " + ShownText(text); },
             [] { return std::string("a text of printable characters"); });
    } else {
      EncodingProblem problem;
      DecodeString(info.Sub(ofs), scratch, &problem);
      Expect(problem.fault == EncodingFault::None, Severity::Error, at + problem.position, record,
             [&] {
               std::string s = std::string("a malformed encoded string: ") + FaultText(problem.fault);
               if (problem.fault == EncodingFault::WordOutOfRange) s += " " + Num(problem.word);
               return s;
             },
             [&] {
               return problem.fault == EncodingFault::WordOutOfRange ? std::string("a word number from 0 to 636")
                                                                     : std::string("a well-formed encoded string");
             });
    }
  }

  // False when the block is shorter than the fixed descriptor: then every
  // other check would only read what the block does not hold.
  bool Descriptor() {
    const uint32_t fixed = DesppdSize(layout);
    if (!Expect(block.size >= fixed, Severity::Error, base, "DESPPD",
                [&] { return "a block of " + Num(block.size) + " bytes"; },
                [&] { return "at least the " + Num(fixed) + " bytes of the " + LayoutName(layout) + " descriptor"; }))
      return false;
    const bool fits = Expect(ud.cbDescriptorSegment <= block.size, Severity::Error, FieldOffset(DesField::usBlockListSize),
           "stUIList.usBlockListSize",
           [&] {
             return "a descriptor segment of " + Num(ud.cbDescriptorSegment) + " bytes (" + Num(fixed) + " + " +
                    Num(ud.des.stUIList.usBlockListSize) + " + 12 x " + Num(ud.des.stUICList.usNumOfUICs) + ")";
           },
           [&] { return "at most the block's " + Num(block.size) + " bytes"; });
    if (!fits && out != nullptr) segmentCut = static_cast<int32_t>(out->size()) - 1;
    return true;
  }

  // Where a walk of the information segment stopped: at the record it could
  // not read where that lies in the segment, else at the last record it read
  // (the one that carried it past the end), else at the field it starts from.
  uint64_t WalkStop(int64_t stop, int64_t last, uint64_t fieldOffset) const {
    if (info.Has(stop, 1)) return infoBase + static_cast<uint64_t>(stop);
    // Callers start with last = -1, which stands for a walk that read no record at all.
    if (last >= 0) return infoBase + static_cast<uint64_t>(last);
    return fieldOffset;
  }

  // Strings that a view shows get the full check of Text. Offsets in kUnreadOffsets are only
  // tested for lying in the segment, and a miss is a warning, because no view depends on them.
  void DescriptorStrings() {
    // The strings that the views show, as the text column of the fields has them.
    for (size_t i = 0; i < kDesFieldCount; ++i) {
      const DesFieldInfo& f = kDesFields[i];
      if (!DesTextViewed(f.text) || !HasDesField(layout, f)) continue;
      // An empty result means that the descriptor gives no offset for this string; it is passed
      // over without counting a check.
      const std::optional<int16_t> ofs = DesStringOffset(ud.des, static_cast<DesField>(i));
      if (ofs)
        Text(f.name, FieldOffset(static_cast<DesField>(i)), *ofs,
             DesTextEncoded(f.text) ? TextKind::Encoded : TextKind::Plain);
    }
    for (DesField field : kUnreadOffsets) {
      if (!Has(field)) continue;
      const int64_t ofs = Field(field);
      // Zero and negative values are taken as "no table" here, so they are neither checked nor
      // reported.
      if (ofs > 0)
        Expect(info.Has(ofs, 1), Severity::Warning, FieldOffset(field), Des(field).name,
               [&] { return "offset " + Hex(static_cast<uint64_t>(ofs)) + " outside the information segment"; },
               [&] { return SegmentBound(); });
    }
  }

  // A table of n records of `width` bytes at ofs.
  void Table(DesField countField, DesField ofsField, int64_t n, int64_t ofs, uint32_t width) {
    // Each step relies on the one before: a negative count would turn into a huge one in the cast
    // below, and an offset matters only where there are records. A count of 0 therefore ends the
    // method with one passed check, whatever the offset holds.
    if (!Expect(n >= 0, Severity::Error, FieldOffset(countField), Des(countField).name,
                [&] { return "a count of " + Num(n); }, [] { return std::string("a count from 0 up"); }))
      return;
    if (n == 0) return;
    if (!Expect(ofs > 0, Severity::Warning, FieldOffset(ofsField), Des(ofsField).name,
                [&] { return "offset " + Num(ofs) + " for " + Num(n) + " records: none is read"; },
                [] { return std::string("the offset of the records"); }))
      return;
    // The product is formed in 64 bits. For example, 10 records of 6 bytes at 0x50 end at 80 + 60
    // = 140, past a segment of 0x80 = 128 bytes, so the finding asks for records that end by 0x80.
    Expect(info.Has(ofs, static_cast<uint64_t>(n) * width), Severity::Error, FieldOffset(ofsField), Des(ofsField).name,
           [&] {
             return Num(n) + " records of " + Num(width) + " bytes at " + Hex(static_cast<uint64_t>(ofs)) +
                    " run past the segment's end";
           },
           [&] { return "records that end by " + Hex(info.size); });
  }

  // The first block named PageSize, or null where there is none. The pointer leads into `blocks`,
  // so it holds only as long as that vector is left alone.
  const UiBlock* PageSizeBlock() const {
    for (const UiBlock& b : blocks)
      if (UiName(info, b.ofsUIName) == "PageSize") return &b;
    return nullptr;
  }

  void PageIndex(const UiBlock* pageSize, const char* record, uint64_t at, int16_t index) {
    // Without a PageSize block there is nothing to measure the index against, so no check is
    // counted.
    if (pageSize == nullptr) return;
    // The sign is tested before the cast, which would turn -1 into a large unsigned number. With 5
    // entries the indexes 0 to 4 pass and 5 fails.
    Expect(index >= 0 && static_cast<uint32_t>(index) < pageSize->EntryCount(), Severity::Error, at, record,
           [&] { return "page index " + Num(index); },
           [&] { return "an entry of the PageSize block, 0 to " + Num(int64_t{pageSize->EntryCount()} - 1); });
  }

  // Needs `blocks` from UiList, because page indexes are checked against the entries of the
  // PageSize block. Tables of fixed-width records go through Table; imageable areas and font names
  // vary in length, so they are walked record by record and counted.
  void Tables() {
    const DESPPD& d = ud.des;
    // Unlike the tables below, a resolution list with a count of 0 is skipped before Table, so it
    // adds no check to the count.
    if (d.desItems.ResList.uNumOfRes != 0)
      Table(DesField::ResList_uNumOfRes, DesField::ResList_uResOffset, d.desItems.ResList.uNumOfRes, d.desItems.ResList.uResOffset, 2);
    Table(DesField::iDmpgpairs, DesField::ofsDimxyPgsz, d.desPage.iDmpgpairs, d.desPage.ofsDimxyPgsz, 6);
    const UiBlock* pageSize = PageSizeBlock();
    // Table does not return its verdict, so the count and the offset are tested again. Where the
    // records run past the segment, the loop stops at the first one that cannot be read; Table has
    // already reported that.
    if (d.desPage.iDmpgpairs > 0 && d.desPage.ofsDimxyPgsz > 0) {
      PaperDimension rec;
      for (int32_t i = 0; i < d.desPage.iDmpgpairs && PaperDimensionAt(info, d.desPage.ofsDimxyPgsz, i, &rec); ++i)
        PageIndex(pageSize, "paper dimension", infoBase + d.desPage.ofsDimxyPgsz + 6 * i, rec.index);
    }

    if (Expect(d.desPage.iImgpgpairs >= 0, Severity::Error, FieldOffset(DesField::iImgpgpairs), "iImgpgpairs",
               [&] { return "a count of " + Num(d.desPage.iImgpgpairs); },
               [] { return std::string("a count from 0 up"); }) &&
        d.desPage.iImgpgpairs > 0) {
      ImageableAreaWalk w = BeginImageableAreas(info, d.desPage.ofsImgblPgsz, d.desPage.iImgpgpairs);
      ImageableArea rec;
      int32_t seen = 0;
      int64_t last = -1;
      for (;;) {
        // The position is taken before the step, which moves w.pos on: `at` is the start of the
        // record about to be read.
        const int64_t at = w.pos;
        if (!NextImageableArea(w, &rec)) break;
        ++seen;
        last = at;
        PageIndex(pageSize, "imageable area", infoBase + static_cast<uint64_t>(at), rec.index);
        // The text follows 10 bytes of fixed fields, so its NUL belongs at `at` + 10 + the text's
        // length. For a record at 100 with a text of 5 characters that is 115, which must still be
        // in the segment.
        Expect(info.Has(at + 10 + static_cast<int64_t>(rec.text.size()), 1), Severity::Error,
               infoBase + static_cast<uint64_t>(at), "imageable area",
               [] { return std::string("a translation without its NUL"); },
               [] { return std::string("a text ending in a NUL inside the segment"); });
      }
      // A walk that stopped early shows only in the number of records read: with 9 read and 12
      // promised, the finding says "9 of 12" and points at the place that WalkStop picks.
      Expect(seen == d.desPage.iImgpgpairs, Severity::Error, WalkStop(w.pos, last, FieldOffset(DesField::ofsImgblPgsz)),
             "ofsImgblPgsz",
             [&] { return "the walk ends after " + Num(seen) + " of " + Num(d.desPage.iImgpgpairs) + " imageable areas"; },
             [&] { return Num(d.desPage.iImgpgpairs) + " records inside the segment"; });
    }

    // Either value above 0 is enough to look at the fonts. A count without an offset is a warning
    // and is not walked. A negative count with a positive offset passes the first check, but it
    // fails the comparison after the walk, since `seen` is never below 0.
    if (d.desFonts.iFonts > 0 || d.desFonts.ofsFontnames > 0) {
      if (Expect(d.desFonts.ofsFontnames > 0 || d.desFonts.iFonts == 0, Severity::Warning, FieldOffset(DesField::ofsFontnames),
                 "ofsFontnames", [&] { return "offset " + Num(d.desFonts.ofsFontnames) + " for " + Num(d.desFonts.iFonts) + " fonts"; },
                 [] { return std::string("the offset of the font names"); })) {
        FontNameWalk w = BeginFontNames(info, d.desFonts.ofsFontnames, d.desFonts.iFonts);
        std::string_view name;
        int32_t seen = 0;
        int64_t last = -1;
        // As with the imageable areas, `at` has to be the position before the step, so that `last`
        // ends up as the start of the last name read and not as its end.
        for (int64_t at = w.pos; NextFontName(w, &name); at = w.pos) {
          ++seen;
          last = at;
        }
        Expect(seen == d.desFonts.iFonts, Severity::Error, WalkStop(w.pos, last, FieldOffset(DesField::ofsFontnames)),
               "ofsFontnames",
               [&] { return "the walk ends after " + Num(seen) + " of " + Num(d.desFonts.iFonts) + " font names"; },
               [&] { return Num(d.desFonts.iFonts) + " names inside the segment"; });
      }
    }

    Table(DesField::usFormCount, DesField::ofsFormIndex, d.desForms.usFormCount, d.desForms.ofsFormIndex, 4);
    // Table has already reported an index that runs past the segment, so the loop just stops at
    // the first record that cannot be read. A finding on the offset itself points at the 4-byte
    // index record that holds it.
    for (int32_t j = 0; j < d.desForms.usFormCount; ++j) {
      int16_t ofsName;
      if (!FormNameOffsetAt(info, d.desForms.ofsFormIndex, j, &ofsName)) break;
      if (ofsName > 0)  // as the readable view takes them: absent at 0 and below
        Text("form " + Num(j), infoBase + d.desForms.ofsFormIndex + 4 * j, ofsName, TextKind::Encoded);
    }
  }

  void UiList() {
    const UI_LIST& ui = ud.des.stUIList;
    const uint64_t listBase = base + DesppdSize(layout);
    blocks = WalkUiBlocks(ud);
    uint64_t end = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
      const UiBlock& b = blocks[k];
      auto rec = [k](const char* field) {
        return [k, field] { return "pBlockList[" + Num(static_cast<int64_t>(k)) + "]" + field; };
      };
      const uint64_t at = listBase + b.position;
      end = b.position + kUiBlockHeadSize + uint64_t{kUiEntrySize} * b.usNumOfEntries;
      Expect(b.EntryCount() == b.usNumOfEntries, Severity::Error, at + FieldAt<UiBlock>("usNumOfEntries"), rec(".usNumOfEntries"),
             [&] { return Num(b.usNumOfEntries) + " entries, of which " + Num(b.EntryCount()) + " lie in the list"; },
             [&] { return "entries that end by usBlockListSize = " + Num(ui.usBlockListSize); });
      if (Expect(b.ofsUIName != 0, Severity::Warning, at, rec(".ofsUIName"), [] { return std::string("0: no name"); },
                 [] { return std::string("the offset of the block's name"); }))
        Text(rec(".ofsUIName"), at, b.ofsUIName, TextKind::Plain);
      if (b.ofsUITransString != 0) Text(rec(".ofsUITransString"), at + FieldAt<UiBlock>("ofsUITransString"), b.ofsUITransString, TextKind::Translation);
      if (b.EntryCount() > 0 && !ResolutionWithoutDefaultEntry(b))
        Expect(b.usDefaultEntry < b.EntryCount(), Severity::Warning, at + FieldAt<UiBlock>("usDefaultEntry"), rec(".usDefaultEntry"),
               [&] { return "entry " + Num(b.usDefaultEntry); },
               [&] { return "an entry of the block, 0 to " + Num(int64_t{b.EntryCount()} - 1); });
      for (uint32_t i = 0; i < b.EntryCount(); ++i) {
        const UiEntry e = b.Entry(i);
        auto erec = [k, i](const char* field) {
          return [k, i, field] {
            return "pBlockList[" + Num(static_cast<int64_t>(k)) + "].uiEntry[" + Num(i) + "]" + field;
          };
        };
        const uint64_t eat = at + kUiBlockHeadSize + uint64_t{kUiEntrySize} * i;
        if (Expect(e.ofsOption != 0, Severity::Warning, eat, erec(".ofsOption"), [] { return std::string("0: no keyword"); },
                   [] { return std::string("the offset of the option keyword"); }))
          Text(erec(".ofsOption"), eat, e.ofsOption, TextKind::Plain);
        if (e.ofsTransString != 0) Text(erec(".ofsTransString"), eat + FieldAt<UiEntry>("ofsTransString"), e.ofsTransString, TextKind::Translation);
        if (e.ofsValue != 0) Text(erec(".ofsValue"), eat + FieldAt<UiEntry>("ofsValue"), e.ofsValue, TextKind::Encoded);
      }
    }
    // The walk stops at the head that does not fit; where that lies past
    // the list, at the last head it read, which carried it there. A stop at
    // the very end of the block is told by the count.
    const uint64_t stop = listBase + (blocks.empty() || end <= ud.blockList.size() ? end : blocks.back().position);
    const bool whole = Expect(blocks.size() == ui.usNumOfBlocks, Severity::Error,
                              stop < base + block.size ? stop : FieldOffset(DesField::usNumOfBlocks), "stUIList.usNumOfBlocks",
                              [&] {
                                return "the walk ends after " + Num(static_cast<int64_t>(blocks.size())) + " of " +
                                       Num(ui.usNumOfBlocks) + " UI blocks";
                              },
                              [&] { return Num(ui.usNumOfBlocks) + " block heads inside usBlockListSize = " +
                                           Num(ui.usBlockListSize); });
    if (!whole && out != nullptr && segmentCut < 0) walkCut = static_cast<int32_t>(out->size()) - 1;
    // Bytes of the list that no block takes (a block that runs past the
    // list is reported above).
    if (whole && ud.blockList.size() == ui.usBlockListSize)
      Expect(end >= ui.usBlockListSize, Severity::Warning, FieldOffset(DesField::usBlockListSize), "stUIList.usBlockListSize",
             [&] { return Num(ui.usBlockListSize) + " bytes, of which the blocks take " + Num(end); },
             [&] { return "the " + Num(end) + " bytes that the blocks take"; });
  }

  void Constraints() {
    const uint32_t stored = ud.des.stUICList.usNumOfUICs;
    const uint32_t n = UicCount(ud);
    const uint64_t listBase = base + DesppdSize(layout) + ud.des.stUIList.usBlockListSize;
    // The record that the block cuts, where it holds a part of it; else the
    // last whole one, else the count.
    const uint64_t cut = listBase + uint64_t{kUicRecordSize} * n;
    const uint64_t stop = cut < base + block.size ? cut
                          : n > 0                 ? cut - kUicRecordSize
                                                  : FieldOffset(DesField::usNumOfUICs);
    Expect(n == stored, Severity::Error, stop, "stUICList.usNumOfUICs",
           [&] { return Num(stored) + " constraint records, of which " + Num(n) + " lie in the block"; },
           [&] { return Num(stored) + " records of 12 bytes inside the block"; });
    for (uint32_t i = 0; i < n; ++i) {
      const UIC r = UicAt(ud, i);
      const uint64_t at = listBase + uint64_t{kUicRecordSize} * i;
      const UIC_ENTRY* sides[2] = {&r.uicEntry1, &r.uicEntry2};
      struct SidePositions {
        uint32_t ofsUIBlock, bOption;
      };
      static constexpr SidePositions kSide[2] = {
          {FieldAt<UIC>("uicEntry1.ofsUIBlock"), FieldAt<UIC>("uicEntry1.bOption")},
          {FieldAt<UIC>("uicEntry2.ofsUIBlock"), FieldAt<UIC>("uicEntry2.bOption")}};
      for (int s = 0; s < 2; ++s) {
        auto rec = [i, s](const char* field) {
          return [i, s, field] { return "puicBlockList[" + Num(i) + "].uicEntry" + Num(s + 1) + field; };
        };
        const UIC_ENTRY& e = *sides[s];
        const UiBlock* b = ConstraintBlock(blocks, e.ofsUIBlock);
        // A block the descriptor counts but the walk, cut short, never reached.
        followsFrom = walkCut >= 0 && e.ofsUIBlock < ud.des.stUIList.usNumOfBlocks ? walkCut : -1;
        const bool reached = Expect(b != nullptr, Severity::Error, at + kSide[s].ofsUIBlock, rec(".ofsUIBlock"),
                    [&] { return "block index " + Num(e.ofsUIBlock) + ", which the walk does not reach"; },
                    [&] { return "a block index below " + Num(static_cast<int64_t>(blocks.size())); });
        followsFrom = -1;
        if (!reached) continue;
        const uint32_t named = b->SelectableEntries() >= 32 ? 0xFFFFFFFFu : (1u << b->SelectableEntries()) - 1;
        Expect(e.bOption != 0 && (e.bOption & ~named) == 0, Severity::Warning, at + kSide[s].bOption, rec(".bOption"),
               [&] { return Hex(e.bOption) + (e.bOption == 0 ? ": no entry" : ": bits past the block's entries"); },
               [&] { return "a mask of entries inside " + Hex(named); });
      }
    }
  }
};

// The printer a finding of the directory belongs to.
struct Who {
  // A reference into PakInput's printer, not a copy, so a Who may not outlive that printer.
  const std::string& name;
  size_t index;
};

// For findings tied to no directory record yet: those on the header or the whole file, and the
// layout finding of a block, whose index CheckPak sets afterwards.
void Add(std::vector<Finding>* out, Severity sev, const std::string& printer, uint64_t offset, std::string record,
         std::string found, std::string fits) {
  out->push_back(Finding{sev, printer, -1, offset, std::move(record), std::move(found), std::move(fits)});
}
void Add(std::vector<Finding>* out, Severity sev, Who who, uint64_t offset, std::string record, std::string found,
         std::string fits) {
  out->push_back(Finding{sev, who.name, static_cast<int32_t>(who.index), offset, std::move(record), std::move(found),
                         std::move(fits)});
}
// A finding on the printer's name, not on its block.
void AddOnName(std::vector<Finding>* out, Severity sev, Who who, uint64_t offset, std::string found, std::string fits) {
  Add(out, sev, who, offset, "directory[" + Num(static_cast<int64_t>(who.index)) + "].szPrinterName", std::move(found),
      std::move(fits));
  // Marks the finding just added, so that FirstBlockError does not take a bad name for a damaged
  // block.
  out->back().aboutName = true;
}

// The name of printer i; firstOfName holds the names before it, folded.
void CheckName(const PakInput& in, size_t i, std::unordered_map<std::string, size_t>* firstOfName,
               std::vector<Finding>* out) {
  const PakInputPrinter& p = in.printers[i];
  const Who who{p.name, i};
  if (p.name.size() == 40)
    AddOnName(out, Severity::Error, who, p.entryOffset, "40 bytes without a NUL", "a name of at most 39 bytes and its NUL");
  if (std::any_of(p.name.begin(), p.name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
    AddOnName(out, Severity::Error, who, p.entryOffset, "control bytes in " + QuotedCp850(p.name), "a name of printable characters");
  else if (!p.name.empty() && p.name.back() == ' ')
    AddOnName(out, Severity::Warning, who, p.entryOffset, "trailing blanks in " + QuotedCp850(p.name),
              "a name that ends in a printable character");
  if (p.name.empty()) AddOnName(out, Severity::Warning, who, p.entryOffset, "an empty name", "a printer name");
  auto [it, fresh] = firstOfName->emplace(AsciiFolded(p.name), i);
  if (!fresh)
    AddOnName(out, Severity::Error, who, p.entryOffset,
              QuotedCp850(p.name) + ", which equals directory[" + Num(static_cast<int64_t>(it->second)) + "] " +
                  QuotedCp850(in.printers[it->second].name) + " when case is folded: only the first can be shown",
              "a name that no other printer has, whatever its case");
}

// The records of the directory: those the count names, or, when it names
// more than lie before the first block, those that do.
uint64_t DirectoryRecords(const PakInput& in) {
  if (in.phantomRecords != 0) return in.printers.size();
  return in.sNumOfPrinters > 0 ? uint64_t(in.sNumOfPrinters) : 0;
}

// The header and the count of the directory's records. False when the
// file ends inside the header (nothing more is checked).
bool CheckHeader(const PakInput& in, std::vector<Finding>* out) {
  const uint64_t size = in.fileSize;
  if (!in.headerComplete) {
    Add(out, Severity::Error, "", 0, "header", "the file ends after " + Num(static_cast<int64_t>(size)) + " bytes",
        "a header of 52 bytes");
    return false;
  }
  if (in.sNumOfPrinters < 0)
    Add(out, Severity::Error, "", FieldAt<PakHeader>("sNumOfPrinters"), "sNumOfPrinters", Num(in.sNumOfPrinters), "a count from 0 to 32767");
  const uint64_t want = DirectoryRecords(in);
  const uint64_t dirEnd = kPakHeaderSize + kPrinterEntrySize * want;
  // The records that the count names past the first block's start are that
  // block's bytes: one finding, and the directory ends where the blocks start.
  if (in.phantomRecords != 0)
    Add(out, Severity::Error, "", FieldAt<PakHeader>("sNumOfPrinters"), "sNumOfPrinters",
        Num(in.sNumOfPrinters) + " records, of which " + Num(static_cast<int64_t>(want)) +
            " lie before the first block (at " + Hex(dirEnd) + "): the other " +
            Num(static_cast<int64_t>(in.phantomRecords)) + " would be the blocks' bytes",
        "a count of " + Num(static_cast<int64_t>(want)) + ", the records before the first block");
  if (in.printers.size() < want) {
    // The record the file cuts, where it holds a part of it; else the count
    // that names records past the file's end.
    const uint64_t cut = kPakHeaderSize + kPrinterEntrySize * in.printers.size();
    const bool partOfIt = cut < size;
    Add(out, Severity::Error, "", partOfIt ? cut : FieldAt<PakHeader>("sNumOfPrinters"),
        partOfIt ? "directory[" + Num(static_cast<int64_t>(in.printers.size())) + "]" : std::string("sNumOfPrinters"),
        "the file ends at " + Hex(size) + ", inside the directory of " + Num(in.sNumOfPrinters) + " records",
        "a directory that ends by " + Hex(dirEnd));
  }
  return true;
}

// Where a printer's block lies in the file.
struct Span {
  uint64_t start, end;
  size_t index;
};

// The block of printer i: its size, and where it lies against the file's
// end, the header and the directory. False for a block of 0 bytes or one
// past the file's end, which has no place to compare with the others.
// *readable: the block lies where it can be read as a block. One over the
// header or the directory would read records as its bytes: the finding says
// so, and the block is not read.
bool CheckBlockPlace(const PakInput& in, size_t i, std::vector<Finding>* out, Span* span, bool* readable) {
  const uint64_t size = in.fileSize;
  const uint64_t dirEnd = kPakHeaderSize + kPrinterEntrySize * DirectoryRecords(in);
  const PakInputPrinter& p = in.printers[i];
  const std::string rec = "directory[" + Num(static_cast<int64_t>(i)) + "]";
  const uint64_t start = p.ulDataOffset, end = start + p.ulDataSize;
  *readable = false;
  if (p.ulDataSize == 0) {
    Add(out, Severity::Error, Who{p.name, i}, p.entryOffset + kEntryDataSizeAt, rec + ".ulDataSize", "a block of 0 bytes",
        "the size of the printer's data");
    return false;
  }
  if (p.ulDataOffset > 0x7FFFFFFFu)
    Add(out, Severity::Error, Who{p.name, i}, p.entryOffset + kEntryDataOffsetAt, rec + ".ulDataOffset",
        "offset " + Hex(p.ulDataOffset) + ", past what a signed 32-bit file position reaches",
        "an offset below 0x80000000");
  if (end > size) {
    Add(out, Severity::Error, Who{p.name, i}, p.entryOffset + kEntryDataSizeAt, rec + ".ulDataSize",
        "a block from " + Hex(start) + " to " + Hex(end) + ", past the end of the file at " + Hex(size),
        "a block inside the file's " + Num(static_cast<int64_t>(size)) + " bytes");
    return false;
  }
  if (start < kPakHeaderSize)
    Add(out, Severity::Error, Who{p.name, i}, p.entryOffset + kEntryDataOffsetAt, rec + ".ulDataOffset",
        "a block from " + Hex(start) + " to " + Hex(end) + ", over the header", "a block from " + Hex(dirEnd) + " on");
  else if (start < dirEnd)
    Add(out, Severity::Error, Who{p.name, i}, p.entryOffset + kEntryDataOffsetAt, rec + ".ulDataOffset",
        "a block from " + Hex(start) + " to " + Hex(end) + ", over the directory", "a block from " + Hex(dirEnd) + " on");
  else
    *readable = true;
  *span = Span{start, end, i};
  return true;
}

// Blocks that overlap: one that shares another's bytes exactly is a copy
// the driver reads alike; one that overlaps in part is damage, and not read:
// it would be parts of two blocks as one.
void CheckOverlaps(const PakInput& in, std::vector<Span> spans, std::vector<Finding>* out, std::vector<bool>* readable) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  uint64_t reach = 0;
  size_t reacher = 0;
  for (size_t k = 0; k < spans.size(); ++k) {
    const Span& s = spans[k];
    const PakInputPrinter& p = in.printers[s.index];
    const std::string rec = "directory[" + Num(static_cast<int64_t>(s.index)) + "].ulDataOffset";
    if (k > 0 && s.start < reach) {
      const Span& o = spans[reacher];
      const std::string other = "directory[" + Num(static_cast<int64_t>(o.index)) + "] " + QuotedCp850(in.printers[o.index].name);
      if (s.start == o.start && s.end == o.end) {
        Add(out, Severity::Warning, Who{p.name, s.index}, p.entryOffset + kEntryDataOffsetAt, rec, "the same block as " + other,
            "a block of its own");
      } else {
        Add(out, Severity::Error, Who{p.name, s.index}, p.entryOffset + kEntryDataOffsetAt, rec,
            "a block from " + Hex(s.start) + " to " + Hex(s.end) + ", over that of " + other + " (" + Hex(o.start) +
                " to " + Hex(o.end) + ")",
            "a block that no other block overlaps");
        (*readable)[s.index] = false;
      }
    }
    if (s.end > reach) {
      reach = s.end;
      reacher = k;
    }
  }
}

void DirectoryFindings(const PakInput& in, std::vector<Finding>* out, std::vector<bool>* readable) {
  readable->assign(in.printers.size(), false);
  if (!CheckHeader(in, out)) return;
  std::unordered_map<std::string, size_t> firstOfName;
  std::vector<Span> spans;
  for (size_t i = 0; i < in.printers.size(); ++i) {
    CheckName(in, i, &firstOfName, out);
    Span span{};
    bool placed = false;
    if (CheckBlockPlace(in, i, out, &span, &placed)) spans.push_back(span);
    (*readable)[i] = placed;
  }
  CheckOverlaps(in, std::move(spans), out, readable);
}

}  // namespace


const char* SeverityName(Severity severity) { return severity == Severity::Error ? "error" : "warning"; }

size_t ErrorCount(const std::vector<Finding>& findings) {
  size_t n = 0;
  for (const Finding& f : findings) n += (f.severity == Severity::Error) + f.followingErrors;
  return n;
}

// Turns a number of errors into the command's exit code, and prints the message only when there is
// at least one. The caller decides what is counted.
int DamageVerdict(const std::string& path, size_t errors) {
  if (errors == 0) return kExitOk;
  Message(path, "damaged (" + std::to_string(errors) + (errors == 1 ? " error" : " errors") +
                    "); 'paktool check' lists them");
  return kExitDamage;
}

// The first error on this printer's block or on its place and size in the directory; findings on
// the name are passed over. CheckPak lists the directory's findings before those of the blocks, so
// a bad range is found before a fault inside. The pointer leads into `findings` and ends with it;
// null means no such error.
const Finding* FirstBlockError(const std::vector<Finding>& findings, size_t index) {
  for (const Finding& f : findings)
    if (f.index == static_cast<int32_t>(index) && f.severity == Severity::Error && !f.aboutName) return &f;
  return nullptr;
}

// With warningsCount set, a single finding of either severity is enough; an empty list gives false
// in both cases.
bool AnyDamage(const std::vector<Finding>& findings, bool warningsCount) {
  return std::any_of(findings.begin(), findings.end(),
                     [&](const Finding& f) { return warningsCount || f.severity == Severity::Error; });
}

BlockCheckCount CheckBlock(ByteSpan block, Layout layout, uint64_t base, const std::string& printer,
                           std::vector<Finding>* out, Detail detail) {
  BlockChecker c{block, layout, base, printer, out, {}};
  c.keepFollowing = detail == Detail::Every;
  c.ud = UnpackDescriptor(block, layout);
  c.info = c.ud.infoSegment;
  c.infoBase = base + c.ud.cbDescriptorSegment;
  // In a block shorter than its descriptor the other checks read only what
  // the block does not hold: they are counted for layout detection, not
  // reported.
  if (!c.Descriptor()) c.out = nullptr;
  c.UiList();
  c.Constraints();
  c.DescriptorStrings();
  c.Tables();
  return c.count;
}

std::vector<Finding> CheckDirectory(const PakInput& in, std::vector<bool>* readable) {
  std::vector<Finding> out;
  DirectoryFindings(in, &out, readable);
  if (!in.layout && !in.printers.empty()) {
    Add(&out, Severity::Warning, "", 0, "szSignature",
        "an " + in.signature + " file whose blocks read alike as plover and as bittern (" + in.layoutEvidence + ")",
        "--layout plover or --layout bittern to check its blocks");
    readable->assign(in.printers.size(), false);
  }
  return out;
}

void CheckPrinterBlock(const PakInput& in, size_t i, ByteSpan block, std::vector<Finding>* out, Detail detail) {
  const PakInputPrinter& p = in.printers[i];
  const size_t first = out->size();
  if (in.layout && p.detected && *p.detected != *in.layout)
    Add(out, Severity::Error, p.name, p.ulDataOffset, "DESPPD",
        std::string("a block that reads consistently only as ") + LayoutName(*p.detected) + " (" + p.evidence + ")",
        std::string("a block of the file's layout, ") + LayoutName(*in.layout));
  std::vector<Finding> mine;
  CheckBlock(block, *in.layout, p.ulDataOffset, p.name, &mine, detail);
  const int32_t at = static_cast<int32_t>(out->size());
  for (Finding& f : mine) {
    if (f.cause >= 0) f.cause += at;
    out->push_back(std::move(f));
  }
  for (size_t k = first; k < out->size(); ++k) (*out)[k].index = static_cast<int32_t>(i);
}

std::vector<std::vector<Finding>> ByPrinter(std::vector<Finding> findings, size_t printers) {
  std::vector<std::vector<Finding>> by(printers + 1);
  for (Finding& f : findings) {
    const size_t at = f.index >= 0 && static_cast<size_t>(f.index) < printers ? static_cast<size_t>(f.index) : printers;
    by[at].push_back(std::move(f));
  }
  return by;
}

void SumFollowing(std::vector<Finding>* findings) {
  std::vector<Finding>& v = *findings;
  for (const Finding& f : v)
    if (f.cause >= 0) {
      Finding& cause = v[static_cast<size_t>(f.cause)];
      ++cause.following;
      cause.followingErrors += f.severity == Severity::Error;
    }
  v.erase(std::remove_if(v.begin(), v.end(), [](const Finding& f) { return f.cause >= 0; }), v.end());
}

std::vector<Finding> CheckPak(const PakInput& in, Detail detail) {
  return CheckPak(in, std::vector<bool>(in.printers.size(), true), detail);
}

std::vector<Finding> CheckPak(const PakInput& in, const std::vector<bool>& blocks, Detail detail) {
  std::vector<bool> readable;
  std::vector<Finding> out = CheckDirectory(in, &readable);
  // The blocks are checked on all cores, each into its own list, summed
  // there unless every finding is asked for.
  std::vector<std::vector<Finding>> perPrinter(in.printers.size());
  ParallelFor(in.printers.size(), [&](size_t i) {
    if (i >= blocks.size() || !blocks[i] || !readable[i]) return;
    // Only what the checks read of the block is read (a failed read is
    // said by the command).
    std::vector<Finding>& mine = perPrinter[i];
    WithBlockReach(in, in.printers[i], [&](ByteSpan bytes) {
      mine.clear();
      CheckPrinterBlock(in, i, bytes, &mine, detail);
    });
  });
  if (detail == Detail::Summed) SumFollowing(&out);
  for (std::vector<Finding>& v : perPrinter) {
    const int32_t at = static_cast<int32_t>(out.size());
    for (Finding& f : v)
      if (f.cause >= 0) f.cause += at;
    out.insert(out.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    std::vector<Finding>().swap(v);
  }
  return out;
}
