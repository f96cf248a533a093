#include "paktool/ppd_extract.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "format/ui_codes.h"
#include "format/unpack.h"
#include "inspector/text.h"
#include "format/walk.h"
#include "inspector/views.h"
#include "ppd/ppd_names.h"

namespace {

using ppdtool::PrinterText;

std::string Padded(std::string_view keyword) {
  std::string s = "*" + std::string(keyword) + ":";
  if (s.size() < 23) s.resize(23, ' ');
  return s;
}

// What the PPD's groups would make of the block order: libcups lists the
// options group by group, each group where it first opens (the options
// outside every group in a group of their own), so that the order stays
// only when each group's blocks stand together.
bool GroupsKeepTheOrder(const std::vector<UiBlock>& blocks) {
  std::vector<bool> seen(3);
  int last = -1;
  for (const UiBlock& b : blocks) {
    // libcups puts every job-control option into its group "JCL", whatever
    // group is open; the others into InstallableOptions or "General".
    const int group = b.usUILocation == kJclSetupLocation ? 2 : b.ucGroupType == 1 ? 1 : 0;
    if (group == last) continue;
    if (seen[static_cast<size_t>(group)]) return false;
    seen[static_cast<size_t>(group)] = true;
    last = group;
  }
  return true;
}

struct Writer {
  const UnpackedDescriptor& ud;
  const std::vector<UiBlock>& blocks;
  std::string_view name;
  const std::vector<std::string>& more;
  bool groupOpen = false;
  bool writeOrder = false;
  bool pageSizeSeen = false;

  std::optional<std::string> Text(DesField f) const {
    const std::optional<int16_t> ofs = DesStringOffset(ud.des, f);
    if (!ofs) return std::nullopt;
    return std::string(Terminated(PlainText(ud.infoSegment, *ofs)));
  }
  std::optional<std::string> TextOf(PrinterText t) const {
    switch (t) {
      case PrinterText::DirectoryName: return std::string(name);
      case PrinterText::PrName: return Text(DesField::ofsPrName);
      case PrinterText::PrType: return Text(DesField::ofsPrType);
      case PrinterText::PcFileName: return Text(DesField::ofsPCFileName);
    }
    return std::nullopt;
  }
  bool HasBlock(std::string_view keyword) const {
    for (const UiBlock& b : blocks)
      if (UiName(ud.infoSegment, b.ofsUIName) == keyword) return true;
    return false;
  }

  // Every keyword of the mapping table once, from the text it decides.
  void Names(FILE* out) const {
    std::vector<std::string_view> done;
    for (const ppdtool::NameKeyword& k : ppdtool::kNameKeywords) {
      const std::string_view keyword = std::string_view(k.keyword).substr(1);
      if (std::find(done.begin(), done.end(), keyword) != done.end()) continue;
      done.push_back(keyword);
      if (auto v = ppdtool::KeywordValue(k.keyword, [this](PrinterText t) { return TextOf(t); }))
        std::fprintf(out, "%s \"%s\"\n", Padded(keyword).c_str(), v->c_str());
    }
  }

  // The descriptor's defaults that only a UI block's default gives in the
  // listing, written on their own where the block has no such UI block.
  void Features(FILE* out) const {
    const PPD1& items = ud.des.desItems;
    if (items.iResDpi > 0 && !HasBlock("Resolution"))
      std::fprintf(out, "%s %ddpi\n", Padded("DefaultResolution").c_str(), static_cast<int>(items.iResDpi));
    if (auto bin = Text(DesField::ofsDefoutputbin); bin && !HasBlock("OutputBin"))
      std::fprintf(out, "%s %s\n", Padded("DefaultOutputBin").c_str(), bin->c_str());
    if (auto slot = Text(DesField::ofsDefinputslot); slot && !HasBlock("InputSlot"))
      std::fprintf(out, "%s %s\n", Padded("DefaultInputSlot").c_str(), slot->c_str());
    for (const std::string& line : more) std::fputs(line.c_str(), out);
  }

  void Group(FILE* out, bool installable) {
    if (installable == groupOpen) return;
    if (installable)
      std::fprintf(out, "*OpenGroup: %s/%s\n\n", ppdtool::kInstallableGroup, ppdtool::kInstallableGroupText);
    else
      std::fprintf(out, "*CloseGroup: %s\n\n", ppdtool::kInstallableGroup);
    groupOpen = installable;
  }

  // The group of the block, and the *Pak keywords of what its keyword, its
  // place and its group do not give.
  void BeforeBlock(FILE* out, size_t index) {
    const UiBlock& b = blocks[index];
    // A job-control option never stands in InstallableOptions for libcups.
    const bool jcl = b.usUILocation == kJclSetupLocation;
    Group(out, b.ucGroupType == 1 && !jcl);
    const std::string keyword(Terminated(UiName(ud.infoSegment, b.ofsUIName)));
    auto pak = [&](const char* key, long v) { std::fputs(PakLine(key, keyword, std::to_string(v)).c_str(), out); };
    if (writeOrder) pak(ppdtool::kPakBlockOrder, static_cast<long>(index));
    if (b.usDisplayOrder != index) pak(ppdtool::kPakDisplayOrder, b.usDisplayOrder);
    if (b.ucGroupType > 1 || (jcl && b.ucGroupType == 1)) pak(ppdtool::kPakGroupType, b.ucGroupType);
    if (b.ucPanelID != ppdtool::PanelOf(keyword)) pak(ppdtool::kPakPanel, b.ucPanelID);
    if (b.usDefaultEntry >= b.EntryCount()) pak(ppdtool::kPakDefaultEntry, b.usDefaultEntry);
    std::string same;
    for (uint32_t k = 0; k < b.EntryCount(); ++k) {
      const UiEntry e = b.Entry(k);
      const std::string_view option = UiName(ud.infoSegment, e.ofsOption);
      if (e.ofsTransString != 0 && PlainText(ud.infoSegment, e.ofsTransString) == option)
        same += (same.empty() ? "" : " ") + std::string(option);
    }
    if (!same.empty()) std::fputs(PakLine(ppdtool::kPakSameText, keyword, same).c_str(), out);
    if (b.ofsUITransString == 0) std::fputs(PakLine(ppdtool::kPakNoText, keyword, "").c_str(), out);
    if (keyword == kPageSizeBlockName && !pageSizeSeen) {
      pageSizeSeen = true;
      AreaTexts(out, b);
    }
  }

  // The texts of the imageable areas that the page sizes' translations do
  // not give; the listing writes the areas only for the first PageSize block
  // with a default entry, and the compiler takes that block's entries.
  void AreaTexts(FILE* out, const UiBlock& pageSize) const {
    const ByteSpan info = ud.infoSegment;
    ImageableAreaWalk walk = BeginImageableAreas(info, ud.des.desPage.ofsImgblPgsz, ud.des.desPage.iImgpgpairs);
    ImageableArea rec;
    while (NextImageableArea(walk, &rec)) {
      if (rec.index < 0 || static_cast<uint32_t>(rec.index) >= pageSize.EntryCount()) continue;
      const UiEntry e = pageSize.Entry(static_cast<uint32_t>(rec.index));
      const std::string_view option = UiName(info, e.ofsOption);
      const std::string_view trans = e.ofsTransString != 0 ? PlainText(info, e.ofsTransString) : option;
      const std::string_view derived = trans != option ? trans : std::string_view();
      if (rec.text != derived) std::fputs(PakLine(ppdtool::kPakAreaText, option, rec.text).c_str(), out);
    }
  }
};

}  // namespace

std::string PakLine(std::string_view keyword, std::string_view qualifier, std::string_view value) {
  std::string s = "*" + std::string(keyword);
  if (!qualifier.empty()) s += " " + std::string(qualifier);
  return s + ": \"" + std::string(value) + "\"\n";
}

std::string ExtractPpd(ByteSpan block, const BuildProfile& profile, std::string_view name,
                       const std::vector<std::string>& more) {
  const UnpackedDescriptor ud = UnpackDescriptor(block, profile.layout);
  const std::vector<UiBlock> blocks = WalkUiBlocks(ud);
  Writer w{ud, blocks, name, more};
  w.writeOrder = !GroupsKeepTheOrder(blocks);
  PpdListingHooks hooks;
  hooks.names = [&w](FILE* out) { w.Names(out); };
  hooks.features = [&w](FILE* out) { w.Features(out); };
  hooks.beforeBlock = [&w](FILE* out, size_t i) { w.BeforeBlock(out, i); };
  hooks.afterBlocks = [&w](FILE* out) { w.Group(out, false); };
  // The compiler takes these two from their lines where the PPD has a
  // PageSize option.
  hooks.defaultImageableArea = w.Text(DesField::ofsDefimagearea);
  hooks.defaultPaperDimension = w.Text(DesField::ofsDefpaperdim);

  char* buf = nullptr;
  size_t len = 0;
  FILE* mem = open_memstream(&buf, &len);
  if (mem == nullptr) return std::string();
  WritePpdListing(mem, block, profile, hooks);
  std::fclose(mem);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

