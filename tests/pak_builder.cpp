/*
 * Builds PAK files and the printer blocks inside them as raw bytes, so that tests can make sound
 * files and deliberately damaged ones. A block grows in three buffers: the UI block list, the
 * constraint records and an information segment for texts and number arrays. The Add methods
 * return offsets into that last segment or store them in the list. Build writes the descriptor and
 * then the three buffers in that order, and BuildPak puts finished blocks behind a header and a
 * directory. Counts, sizes and offsets are computed unless the test gave its own value, which is
 * how a wrong one gets planted.
 */
#include "pak_builder.h"


#include <cstring>
#include <stdexcept>

#include "devdata/encode.h"

namespace testpak {

namespace {

// Low byte first, as in the rest of the file: 0x1234 is stored as 34 12.
void PutU16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

BlockBuilder::BlockBuilder(Layout layout, bool padStart) : layout_(layout) {
  // The pad byte moves the first text to offset 1, so that no real text shares offset 0, which
  // AddUiBlock stores for an absent one.
  if (padStart) info_.push_back(0);
}

BlockBuilder& BlockBuilder::Set(std::string_view field, int64_t value) {
  const DesField* f = FindDesField(field);
  if (f == nullptr || !HasDesField(layout_, *f))
    throw std::invalid_argument("no such field in this layout: " + std::string(field));
  f->set(des_, value);
  // Build leaves a field marked here alone, even when the value contradicts the content.
  explicit_[std::string(field)] = true;
  return *this;
}

// Adds no NUL; a caller that needs one includes it in the bytes. Offsets are 16 bits wide, so the
// segment has to stay below 65536 bytes for them to hold.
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

// The text follows the five numbers directly, 10 bytes after the returned offset.
uint16_t BlockBuilder::AddImageableArea(int16_t index, int16_t llx, int16_t lly, int16_t urx, int16_t ury,
                                        std::string_view text) {
  const uint16_t at = AddS16({index, llx, lly, urx, ury});
  AddPlain(text);
  return at;
}

BlockBuilder& BlockBuilder::SetPlain(std::string_view field, std::string_view text) {
  return Set(field, AddPlain(text));
}

BlockBuilder& BlockBuilder::SetEncoded(std::string_view field, std::string_view plain) {
  return Set(field, AddEncoded(plain));
}

// Appends a head of 18 bytes and 6 bytes per entry to the list, while the strings go to the
// information segment.
BlockBuilder& BlockBuilder::AddUiBlock(const UiBlockSpec& block) {
  auto place = [this](const std::optional<std::string>& s) -> uint16_t { return s ? AddPlain(*s) : 0; };
  PutU16(blockList_, place(block.name));
  PutU16(blockList_, place(block.trans));
  PutU16(blockList_, block.usOrderDep);
  PutU16(blockList_, block.usDisplayOrder);
  PutU16(blockList_, block.usUILocation);
  PutU16(blockList_, block.usSelectType);
  blockList_.push_back(block.ucGroupType);
  blockList_.push_back(block.ucPanelID);
  PutU16(blockList_, block.usDefaultEntry);
  // A given count replaces the true one without adding or dropping entries.
  PutU16(blockList_, block.usNumOfEntries.value_or(static_cast<uint16_t>(block.entries.size())));
  for (const UiEntrySpec& e : block.entries) {
    PutU16(blockList_, place(e.option));
    PutU16(blockList_, place(e.trans));
    PutU16(blockList_, e.value ? AddEncoded(*e.value) : 0);
  }
  ++numBlocks_;
  return *this;
}

BlockBuilder& BlockBuilder::AddUic(const UicSpec& uic) {
  PutU16(uics_, uic.block1);
  PutU32(uics_, uic.mask1);
  PutU16(uics_, uic.block2);
  PutU32(uics_, uic.mask2);
  return *this;
}

Bytes BlockBuilder::Build() const {
  // Works on a copy, so the builder can be extended and built again with fresh counts.
  DESPPD d = des_;
  auto fill = [&](const char* name, int64_t value) {
    if (!explicit_.count(name)) FindDesField(name)->set(d, value);
  };
  fill("usNumOfBlocks", numBlocks_);
  fill("usBlockListSize", static_cast<int64_t>(blockList_.size()));
  // A record is 2 + 4 + 2 + 4 = 12 bytes.
  fill("usNumOfUICs", static_cast<int64_t>(uics_.size() / 12));
  Bytes out(DesppdSize(layout_));
  WriteDesppd(d, layout_, out.data());
  out.insert(out.end(), blockList_.begin(), blockList_.end());
  out.insert(out.end(), uics_.begin(), uics_.end());
  out.insert(out.end(), info_.begin(), info_.end());
  return out;
}

Bytes BuildPak(const PakSpec& spec) {
  Bytes out(52, 0);
  std::memcpy(out.data(), spec.signature.data(), std::min<size_t>(spec.signature.size(), 46));
  const int16_t count = spec.sNumOfPrinters.value_or(static_cast<int16_t>(spec.printers.size()));
  out[46] = static_cast<uint8_t>(count);
  out[47] = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
  // Data starts after the real records, whatever count the header states: with one printer at 52 +
  // 56 = 108.
  uint32_t dataAt = static_cast<uint32_t>(52 + 56 * spec.printers.size());
  for (const PrinterSpec& p : spec.printers) {
    Bytes rec(40, 0);
    std::memcpy(rec.data(), p.name.data(), std::min<size_t>(p.name.size(), 40));
    PutU32(rec, p.ulDataOffset.value_or(dataAt));
    PutU32(rec, p.ulDataSize.value_or(static_cast<uint32_t>(p.data.size())));
    PutU32(rec, p.ulFlags);
    PutU32(rec, 0);
    out.insert(out.end(), rec.begin(), rec.end());
    // Advances by the bytes really present, so an overridden offset or size does not shift the
    // printers after it.
    dataAt += static_cast<uint32_t>(p.data.size());
  }
  for (const PrinterSpec& p : spec.printers) out.insert(out.end(), p.data.begin(), p.data.end());
  return out;
}

std::string SignatureOf(Layout layout) { return kAllProfiles[static_cast<int>(layout)]->szSignature; }

}  // namespace testpak
