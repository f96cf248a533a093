// Test-only builder of device data blocks and PAK files from a readable
// description. A test names descriptor fields, places strings in the
// information segment, lists UI blocks with their entries and constraint
// records, and gets the bytes; the builder works out every offset.
//
//   BlockBuilder b(Layout::Plover);
//   b.Set(DesField::iSizeBuffer, 512);
//   b.SetPlain(DesField::ofsPrName, "Example LaserJet");
//   b.SetEncoded(DesField::ofsReset, "serverdict begin 0 exitserver");
//   b.AddUiBlock({.name = "PageSize", .trans = "Page Size", .usDefaultEntry = 1,
//                 .entries = {{"Letter", "US Letter", "<</PageSize [612 792]>>setpagedevice"},
//                             {"A4", std::nullopt, "<</PageSize [595 842]>>setpagedevice"}}});
//   b.AddUic({.block1 = 0, .mask1 = 0x1, .block2 = 1, .mask2 = 0x2});
//   std::vector<uint8_t> block = b.Build();
//
// A damaged input is a sound description with one field overridden by Set
// (an explicit Set of usNumOfBlocks, usBlockListSize or usNumOfUICs wins over
// the counts that Build works out) or with its bytes patched afterwards.
#pragma once

#include <cstdint>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/layout.h"

namespace testkit {

using Bytes = std::vector<uint8_t>;

struct UiEntrySpec {
  std::optional<std::string> option;  // plain; nullopt stores offset 0
  std::optional<std::string> trans;   // plain; nullopt stores offset 0
  std::optional<std::string> value;   // plain text, stored encoded; nullopt stores offset 0
};

struct UiBlockSpec {
  std::optional<std::string> name;   // plain; nullopt stores offset 0
  std::optional<std::string> trans;  // plain; nullopt stores offset 0
  uint16_t usOrderDep = 0;
  uint16_t usDisplayOrder = 0;
  uint16_t usUILocation = 0;
  uint16_t usSelectType = 1;
  uint8_t ucGroupType = 0;
  uint8_t ucPanelID = 0;
  uint16_t usDefaultEntry = 0;
  std::vector<UiEntrySpec> entries;
  std::optional<uint16_t> usNumOfEntries;  // stored count when it should differ from entries.size()
};

struct UicSpec {
  uint16_t block1 = 0;
  uint32_t mask1 = 0;
  uint16_t block2 = 0;
  uint32_t mask2 = 0;
};

class BlockBuilder {
 public:
  // padStart puts one NUL byte at offset 0 of the information segment, so
  // that the first string placed lands at offset 1 (offset 0 counts as
  // absent for most descriptor fields).
  explicit BlockBuilder(Layout layout, bool padStart = true);

  // Any DESPPD field (DesField::iSizeBuffer, DesField::ResList_uNumOfRes, ...).
  // Setting a field the layout lacks is a test error.
  BlockBuilder& Set(DesField field, int64_t value);

  // Appending to the information segment; each returns the offset where the
  // item starts.
  uint16_t AddPlain(std::string_view text);    // text and a NUL
  uint16_t AddEncoded(std::string_view plain); // EncodeString(plain) and a NUL
  uint16_t AddRaw(std::string_view bytes);     // bytes as given, nothing added
  uint16_t AddS16(std::initializer_list<int16_t> values);
  uint16_t AddImageableArea(int16_t index, int16_t llx, int16_t lly, int16_t urx, int16_t ury, std::string_view text);
  uint16_t InfoSize() const { return static_cast<uint16_t>(info_.size()); }

  // Shorthands: place the item and store its offset in the field.
  BlockBuilder& SetPlain(DesField field, std::string_view text);
  BlockBuilder& SetEncoded(DesField field, std::string_view plain);

  BlockBuilder& AddUiBlock(const UiBlockSpec& block);  // its strings go into the segment now
  BlockBuilder& AddUic(const UicSpec& uic);

  // The block: DESPPD, UI block list, UIC list, information segment.
  Bytes Build() const;

 private:
  Layout layout_;
  DESPPD des_{};
  std::set<DesField> explicit_;
  Bytes info_;
  Bytes blockList_;
  uint16_t numBlocks_ = 0;
  Bytes uics_;
};

// ---- PAK files ---------------------------------------------------------------

// A printer of a test file: the same fields as the writer's PakImagePrinter,
// which BuildPak makes of it, but a PrinterSpec owns its block, so that a test
// describes a file in one expression of temporaries.
struct PrinterSpec {
  std::string name;  // up to 40 bytes; a 40-byte name has no NUL
  Bytes data;
  uint32_t ulFlags = 0;
  std::optional<uint32_t> ulDataOffset;  // default: where the builder puts the data
  std::optional<uint32_t> ulDataSize;    // default: data.size()
};

struct PakSpec {
  std::string signature = kKestrelProfile.szSignature;  // up to 46 bytes
  std::optional<int16_t> sNumOfPrinters;     // default: printers.size()
  std::vector<PrinterSpec> printers;
};

// Header, directory right after it, then each printer's data in order.
Bytes BuildPak(const PakSpec& spec);

// The signature a profile accepts.
std::string SignatureOf(Layout layout);

}  // namespace testkit
