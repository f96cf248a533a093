/*
 * Turns a test's description into the bytes of device data blocks and PAK files. A BlockBuilder
 * grows separate buffers for the information segment, the UI blocks and the constraint records
 * beside the descriptor. Text enters the segment as soon as it is added, and its offset is stored
 * in the record or field that refers to it. Build then supplies the counts and sizes, and BuildPak
 * wraps finished blocks with their names and flags.
 */
#include "testkit/pak_builder.h"


#include <stdexcept>

#include "format/block_writer.h"
#include "format/encode.h"
#include "format/pak_writer.h"

namespace testkit {

namespace {

// Low byte first whatever the host's order: 0x1234 becomes 34 12, and a -1 cast by AddS16 becomes
// FF FF.
void PutU16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

ByteSpan SpanOf(const Bytes& b) { return ByteSpan{b.data(), b.size()}; }

}  // namespace

BlockBuilder::BlockBuilder(Layout layout, bool padStart) : layout_(layout) {
  if (padStart) info_.push_back(0);
}

BlockBuilder& BlockBuilder::Set(DesField field, int64_t value) {
  if (!HasDesField(layout_, field))
    throw std::invalid_argument(std::string("no such field in this layout: ") + Des(field).name);
  Des(field).set(des_, value);
  explicit_.insert(field);
  return *this;
}

uint16_t BlockBuilder::AddRaw(std::string_view bytes) {
  const size_t at = info_.size();
  info_.insert(info_.end(), bytes.begin(), bytes.end());
  return static_cast<uint16_t>(at);
}

uint16_t BlockBuilder::AddPlain(std::string_view text) {
  const uint16_t at = AddRaw(text);
  info_.push_back(0);
  return at;
}

uint16_t BlockBuilder::AddEncoded(std::string_view plain) { return AddPlain(EncodeString(plain)); }

uint16_t BlockBuilder::AddS16(std::initializer_list<int16_t> values) {
  const size_t at = info_.size();
  for (int16_t v : values) PutU16(info_, static_cast<uint16_t>(v));
  return static_cast<uint16_t>(at);
}

// The five numbers take ten bytes, so the text starts at the returned offset plus 10.
uint16_t BlockBuilder::AddImageableArea(int16_t index, int16_t llx, int16_t lly, int16_t urx, int16_t ury,
                                        std::string_view text) {
  const uint16_t at = AddS16({index, llx, lly, urx, ury});
  AddPlain(text);
  return at;
}

BlockBuilder& BlockBuilder::SetPlain(DesField field, std::string_view text) {
  return Set(field, AddPlain(text));
}

BlockBuilder& BlockBuilder::SetEncoded(DesField field, std::string_view plain) {
  return Set(field, AddEncoded(plain));
}

BlockBuilder& BlockBuilder::AddUiBlock(const UiBlockSpec& block) {
  // An absent string stores offset 0 and adds nothing, while an empty one still adds its NUL and
  // gets an offset of its own.
  auto place = [this](const std::optional<std::string>& s) -> uint16_t { return s ? AddPlain(*s) : 0; };
  UiBlock head{};
  head.ofsUIName = place(block.name);
  head.ofsUITransString = place(block.trans);
  head.usOrderDep = block.usOrderDep;
  head.usDisplayOrder = block.usDisplayOrder;
  head.usUILocation = block.usUILocation;
  head.usSelectType = block.usSelectType;
  head.ucGroupType = block.ucGroupType;
  head.ucPanelID = block.ucPanelID;
  head.usDefaultEntry = block.usDefaultEntry;
  // An override changes the stored count alone; the entries written below stay those of the spec.
  head.usNumOfEntries = block.usNumOfEntries.value_or(static_cast<uint16_t>(block.entries.size()));
  std::vector<UiEntry> entries;
  for (const UiEntrySpec& e : block.entries) {
    UiEntry entry{};
    entry.ofsOption = place(e.option);
    entry.ofsTransString = place(e.trans);
    entry.ofsValue = e.value ? AddEncoded(*e.value) : 0;
    entries.push_back(entry);
  }
  AppendUiBlock(blockList_, head, entries);
  // Counted here because a block's length varies with its entries, so the list's byte size does
  // not tell how many blocks it holds.
  ++numBlocks_;
  return *this;
}

BlockBuilder& BlockBuilder::AddUic(const UicSpec& uic) {
  AppendRecord(uics_, UIC{{uic.block1, uic.mask1}, {uic.block2, uic.mask2}});
  return *this;
}

Bytes BlockBuilder::Build() const {
  DESPPD d = des_;
  // Goes by whether Set was called, not by the value, so an explicit 0 is kept too. Filling the
  // copy d leaves the builder unchanged, and it can be extended and built again.
  auto fill = [&](DesField field, int64_t value) {
    if (!explicit_.count(field)) Des(field).set(d, value);
  };
  fill(DesField::usNumOfBlocks, numBlocks_);
  fill(DesField::usBlockListSize, static_cast<int64_t>(blockList_.size()));
  fill(DesField::usNumOfUICs, static_cast<int64_t>(uics_.size() / kUicRecordSize));
  return WriteDeviceData(d, layout_, SpanOf(blockList_), SpanOf(uics_), SpanOf(info_));
}

Bytes BuildPak(const PakSpec& spec) {
  PakImage image;
  image.signature = spec.signature;
  image.sNumOfPrinters = spec.sNumOfPrinters;
  for (const PrinterSpec& p : spec.printers)
    image.printers.push_back({.name = p.name, .data = SpanOf(p.data), .ulFlags = p.ulFlags,
                              .ulDataOffset = p.ulDataOffset, .ulDataSize = p.ulDataSize});
  return WritePak(image);
}

// Relies on kAllProfiles standing in the order of Layout's numeric values.
std::string SignatureOf(Layout layout) { return kAllProfiles[static_cast<int>(layout)]->szSignature; }

}  // namespace testkit
