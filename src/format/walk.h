// The walks that every view shares: the UI block list, constraint records and
// the tables of the information segment. Each walk stops at the end of what
// it walks; an element that does not lie wholly inside its list or segment
// ends the walk (an imageable-area text without its NUL ends at the end of
// the segment and is the last record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "format/block_records.h"
#include "format/byte_reader.h"
#include "format/unpack.h"

// The text printed wherever an absent string would stand.
inline constexpr std::string_view kNone = "(none)";

// ---- UI blocks -------------------------------------------------------------

// The blocks that the driver's walk visits, in list order: while the list
// is not empty and fewer than usNumOfBlocks blocks have been visited, the
// next block starts 18 + 6 * usNumOfEntries bytes after the one before. A
// block whose 18-byte head does not fit in the list ends the walk.
std::vector<UiBlock> WalkUiBlocks(const UnpackedDescriptor& ud);

// ---- Constraints -----------------------------------------------------------

// Records that lie wholly inside the copy, at most usNumOfUICs.
uint32_t UicCount(const UnpackedDescriptor& ud);
UIC UicAt(const UnpackedDescriptor& ud, uint32_t i);  // i below UicCount()

// The block that a constraint names: the one reached from block 0 by
// stepping over ofsUIBlock blocks. nullptr when the walk has no such block
// (an index at or beyond usNumOfBlocks, or past the end of the list).
inline const UiBlock* ConstraintBlock(const std::vector<UiBlock>& blocks, uint16_t ofsUIBlock) {
  return ofsUIBlock < blocks.size() ? &blocks[ofsUIBlock] : nullptr;
}

// ---- Strings ---------------------------------------------------------------

// The plain text at an offset into the information segment, as stored.
// "(none)" when the offset does not lie inside the segment.
std::string_view PlainText(ByteSpan info, int64_t ofs);

// Which descriptor offsets name a string, and from which offset on, is the
// text column of desppd_fields.def: DesStringOffset in layout.h.

// A UI block or entry name: the plain text, or "(none)" for offset 0.
inline std::string_view UiName(ByteSpan info, uint16_t ofs) { return ofs != 0 ? PlainText(info, ofs) : kNone; }

// ---- The default page ------------------------------------------------------

// The page size that a PPD listing gives as the default (of every PageSize
// group, of *DefaultImageableArea and *DefaultPaperDimension): the default
// entry of the first UI block named "PageSize", when that block has the
// entry; "Letter" otherwise, and then the listing gives no page geometry.
// The descriptor's own default page fields play no part. The compiler stores
// what the listing will give, so both take the rule from here.
inline constexpr std::string_view kPageSizeBlockName = "PageSize";
inline constexpr std::string_view kDefaultPageWithoutEntry = "Letter";

struct DefaultPage {
  size_t block;          // the first PageSize block, or the number of blocks when there is none
  bool fromEntry;        // whether the name is that block's default entry
  std::string_view name; // the default page
};

// The rule over any list of blocks: `nameOf(b)` is a block's name, and
// `defaultEntryName(b)` the name of its default entry, or nullopt when the
// block has no such entry. The name lives as long as what those return.
template <typename Blocks, typename NameOf, typename DefaultEntryName>
DefaultPage FindDefaultPage(const Blocks& blocks, NameOf nameOf, DefaultEntryName defaultEntryName) {
  size_t i = 0;
  for (const auto& b : blocks) {
    if (nameOf(b) == kPageSizeBlockName) {
      const std::optional<std::string_view> entry = defaultEntryName(b);
      return entry ? DefaultPage{i, true, *entry} : DefaultPage{i, false, kDefaultPageWithoutEntry};
    }
    ++i;
  }
  return DefaultPage{i, false, kDefaultPageWithoutEntry};
}

// The default page of the blocks that WalkUiBlocks found.
DefaultPage FindDefaultPage(const std::vector<UiBlock>& blocks, ByteSpan info);

// ---- Tables of the information segment -------------------------------------

// Resolution i of the list at uResOffset; false past the segment.
bool ResolutionAt(ByteSpan info, int16_t uResOffset, int32_t i, int16_t* dpi);

struct PaperDimension {
  int16_t index;  // entry of the "PageSize" UI block
  int16_t width;
  int16_t height;
};
bool PaperDimensionAt(ByteSpan info, int16_t ofsDimxyPgsz, int32_t i, PaperDimension* rec);

struct ImageableArea {
  int16_t index;  // entry of the "PageSize" UI block
  int16_t llx, lly, urx, ury;
  std::string_view text;  // translation, possibly empty
};
// Walks iImgpgpairs variable-length records from ofsImgblPgsz.
struct ImageableAreaWalk {
  ByteSpan info;
  int64_t pos;
  int32_t left;
};
inline ImageableAreaWalk BeginImageableAreas(ByteSpan info, int16_t ofsImgblPgsz, int16_t iImgpgpairs) {
  return ImageableAreaWalk{info, ofsImgblPgsz, iImgpgpairs};
}
bool NextImageableArea(ImageableAreaWalk& w, ImageableArea* rec);

// Walks up to iFonts names from ofsFontnames, ending early at an empty name.
// When ofsFontnames is not above 0 the list is the single name "(none)".
struct FontNameWalk {
  ByteSpan info;
  int64_t pos;  // -1 for the "(none)" list
  int32_t left;
};
inline FontNameWalk BeginFontNames(ByteSpan info, int16_t ofsFontnames, int16_t iFonts) {
  return FontNameWalk{info, ofsFontnames > 0 ? ofsFontnames : -1, iFonts};
}
bool NextFontName(FontNameWalk& w, std::string_view* name);

// The name offset (encoded string) of form j of the index at ofsFormIndex.
bool FormNameOffsetAt(ByteSpan info, int16_t ofsFormIndex, int32_t j, int16_t* ofsName);
