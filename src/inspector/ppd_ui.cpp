// The user-interface part of the PPD listing.
#include "inspector/ppd_ui.h"
#include "inspector/text.h"

#include <cstring>

#include "format/decode.h"
#include "format/ui_codes.h"

namespace {

// Where a block's code goes; every code not listed is AnySetup.
const char* SectionKeyword(uint16_t usUILocation) {
  const UiCodeWord* w = FindUiCode(kUiLocationWords, usUILocation);
  return w != nullptr ? w->ppd : "AnySetup";
}

// The selection type; every code not listed is PickOne.
const char* SelectTypeKeyword(uint16_t usSelectType) {
  const UiCodeWord* w = FindUiCode(kUiSelectTypeWords, usSelectType);
  return w != nullptr ? w->ppd : "PickOne";
}

// The default of a block other than "PageSize": its default entry when it
// names one, else the first entry; `none` when it has no entries at all.
std::string_view EntryDefault(const UiBlock& b, ByteSpan info, std::string_view none) {
  if (b.usDefaultEntry < b.EntryCount()) return UiName(info, b.Entry(b.usDefaultEntry).ofsOption);
  if (b.EntryCount() == 0) return none;
  return UiName(info, b.Entry(0).ofsOption);
}

}  // namespace

std::string PpdTranslation(std::string_view text) {
  std::string out(text);
  EscapeBytes(out, EscapeSet::PpdTranslation);
  return out;
}

void WritePpdConstraints(FILE* out, const UnpackedDescriptor& ud, const std::vector<UiBlock>& blocks, ByteSpan info) {
  const uint32_t n = UicCount(ud);
  for (uint32_t i = 0; i < n; ++i) {
    const UIC r = UicAt(ud, i);
    const UiBlock* a = ConstraintBlock(blocks, r.uicEntry1.ofsUIBlock);
    if (a == nullptr || r.uicEntry1.bOption == 0) continue;
    for (uint32_t k = 0; k < a->SelectableEntries(); ++k) {
      if (!a->Selects(r.uicEntry1.bOption, k)) continue;
      const UiBlock* b = ConstraintBlock(blocks, r.uicEntry2.ofsUIBlock);
      if (b == nullptr || r.uicEntry2.bOption == 0) continue;
      for (uint32_t l = 0; l < b->SelectableEntries(); ++l) {
        if (!b->Selects(r.uicEntry2.bOption, l)) continue;
        // Names as stored: a constraint line carries no translations.
        std::fprintf(out, "*UIConstraints: *%s %s *%s %s\n", Terminated(UiName(info, a->ofsUIName)).c_str(),
                     Terminated(UiName(info, a->Entry(k).ofsOption)).c_str(),
                     Terminated(UiName(info, b->ofsUIName)).c_str(),
                     Terminated(UiName(info, b->Entry(l).ofsOption)).c_str());
      }
    }
  }
}

void WritePpdUiBlocks(FILE* out, const UnpackedDescriptor& ud, const std::vector<UiBlock>& blocks, ByteSpan info,
                      std::string& scratch, std::string_view defaultPageName,
                      const std::function<void(FILE*, size_t)>& beforeBlock) {
  const int16_t iResDpi = ud.des.desItems.iResDpi;
  for (const UiBlock& b : blocks) {
    if (beforeBlock) beforeBlock(out, static_cast<size_t>(&b - blocks.data()));
    const std::string name = Terminated(UiName(info, b.ofsUIName));
    // PPD readers take a job-control option only between *JCLOpenUI and
    // *JCLCloseUI, and only there decode <XX> in its code.
    const bool jcl = b.usUILocation == kJclSetupLocation;

    // A block without a translation shows "(none)" after the slash, not its name.
    std::fprintf(out, jcl ? "*JCLOpenUI *%s/%s: " : "*OpenUI *%s/%s: ", name.c_str(),
                 PpdTranslation(UiName(info, b.ofsUITransString)).c_str());
    std::fprintf(out, "%s\n", SelectTypeKeyword(b.usSelectType));

    // The driver stores the order dependency one less than the PPD number;
    // the field is unsigned, so 65535 gives 65536.
    std::fprintf(out, "*OrderDependency: %d ", static_cast<int>(b.usOrderDep) + 1);
    std::fprintf(out, "%s ", SectionKeyword(b.usUILocation));
    std::fprintf(out, "*%s\n", name.c_str());

    // Every "PageSize" group takes the listing's default page name, which the
    // first "PageSize" block decides, whatever its own default entry says.
    std::string value;
    if (name == kPageSizeBlockName) {
      value = Terminated(defaultPageName);
    } else if (name == "Resolution" && !(b.usDefaultEntry < b.EntryCount()) && iResDpi > 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%ddpi", iResDpi);
      scratch.assign(text);
      value = scratch;
    } else {
      value = Terminated(EntryDefault(b, info, name == "Resolution" ? "300dpi" : "Unknown"));
    }
    std::fprintf(out, "*Default%s: %s\n", name.c_str(), value.c_str());

    for (uint32_t k = 0; k < b.EntryCount(); ++k) {
      const UiEntry e = b.Entry(k);
      const std::string option = Terminated(UiName(info, e.ofsOption));
      // An option without a translation shows its own name again.
      const std::string trans = PpdTranslation(e.ofsTransString != 0 ? PlainText(info, e.ofsTransString) : option);
      std::fprintf(out, "*%s %s/%s: ", name.c_str(), option.c_str(), trans.c_str());
      if (e.ofsValue != 0 && DecodeString(info.Sub(e.ofsValue), scratch) != 0) {
        scratch.resize(std::strlen(scratch.c_str()));  // up to the first NUL of the decoded bytes
        // PostScript code goes out raw (its readers decode no <XX> in it, and
        // PostScript writes its own hexadecimal strings so); job-control code
        // in the escaped form that the JCL lines use.
        if (jcl) EscapeBytes(scratch, EscapeSet::PpdQuoted);
        std::fprintf(out, "\"%s\"\n", scratch.c_str());
      } else {
        std::fprintf(out, "\"\"\n");
      }
    }

    std::fprintf(out, jcl ? "*JCLCloseUI: *%s\n" : "*CloseUI: *%s\n", name.c_str());
    std::fprintf(out, "\n");
  }
}
