#include "ppd/ppd_compile.h"

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <tuple>

#include "format/block_writer.h"
#include "format/encode.h"
#include "format/ui_codes.h"
#include "format/pak_records.h"
#include "format/pak_writer.h"
#include "format/shown_text.h"

namespace ppdtool {

namespace {

constexpr int64_t kS16Max = 32767;   // reach of a DESPPD offset
constexpr int64_t kU16Max = 65535;   // reach of a UI block offset, size of the UI block list
constexpr size_t kNameField = sizeof(PrinterEntry::szPrinterName);  // NUL included

void PutU16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// The information segment as it grows. Identical strings are stored once:
// nothing in the segment marks where an item begins, so two fields may name
// the same bytes. Byte 0 is a NUL that no field names, because offset 0
// means "absent" for most fields.
class InfoSegment {
 public:
  InfoSegment() { bytes_.push_back(0); }
  uint32_t PutString(const std::string& stored) {
    if (auto it = seen_.find(stored); it != seen_.end()) return it->second;
    const uint32_t at = Size();
    bytes_.insert(bytes_.end(), stored.begin(), stored.end());
    bytes_.push_back(0);
    seen_.emplace(stored, at);
    return at;
  }
  uint32_t PutTable(const std::vector<uint8_t>& table) {
    const uint32_t at = Size();
    bytes_.insert(bytes_.end(), table.begin(), table.end());
    return at;
  }
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::map<std::string, uint32_t> seen_;
};

// The leading number of a resolution name such as "600dpi" or "1200x600dpi".
std::optional<int64_t> DpiOf(std::string_view name) {
  int64_t v = 0;
  size_t i = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9' && v < 1000000) v = v * 10 + (name[i++] - '0');
  if (i == 0) return std::nullopt;
  return v;
}

// "600dpi" exactly: the one form the listing can write for a resolution
// default that names no entry.
std::optional<int64_t> PlainDpi(std::string_view name) {
  auto v = DpiOf(name);
  if (!v) return std::nullopt;
  const std::string back = std::to_string(*v) + "dpi";
  return back == name ? v : std::nullopt;
}

bool IsPredefined(std::string_view keyword) {
  static const char* const kPredefined[] = {"PageSize", "PageRegion", "InputSlot", "ManualFeed", "Resolution",
                                            "Duplex",   "OutputBin",  "MediaType", "Collate",    "OutputOrder"};
  for (const char* k : kPredefined)
    if (keyword == k) return true;
  return false;
}

// The PPD keyword that each of libcups's sections and UI types stands for;
// the block's code for the keyword comes from the table that the views read.
constexpr std::pair<Section, const char*> kSectionKeywords[] = {
    {Section::Any, "AnySetup"},           {Section::Jcl, "JCLSetup"},  {Section::Page, "PageSetup"},
    {Section::Document, "DocumentSetup"}, {Section::Prolog, "Prolog"}, {Section::Exit, "ExitServer"},
};
constexpr std::pair<UiType, const char*> kUiTypeKeywords[] = {
    {UiType::PickOne, "PickOne"}, {UiType::PickMany, "PickMany"}, {UiType::Boolean, "Boolean"}};

template <typename Enum, size_t N>
uint16_t CodeOf(const std::pair<Enum, const char*> (&keywords)[N], std::span<const UiCodeWord> codes, int value,
                uint16_t other, bool* known) {
  for (const auto& [e, keyword] : keywords)
    if (static_cast<int>(e) == value)
      if (const UiCodeWord* w = FindUiKeyword(codes, keyword)) {
        *known = true;
        return w->code;
      }
  *known = false;
  return other;
}

uint16_t LocationCode(int section, bool* known) { return CodeOf(kSectionKeywords, kUiLocationWords, section, 0, known); }
uint16_t SelectCode(int ui, bool* known) { return CodeOf(kUiTypeKeywords, kUiSelectTypeWords, ui, 1, known); }

struct Compiler {
  const Model& m;
  Layout layout;
  bool lossy;
  CompiledPrinter& out;
  DESPPD des{};
  InfoSegment info;
  size_t sizeBuffer = 16;

  void Lose(const char* kind, const std::string& s) { out.losses.push_back(Loss{kind, s}); }
  void Note(const std::string& s) { out.notes.push_back(s); }

  bool Has(DesField field) const { return HasDesField(layout, field); }

  // Stores v in a DESPPD field, or reports that it is wider than the field
  // (and, when lossy, stores the nearest value that fits).
  void Set(DesField field, int64_t v, const std::string& what) {
    if (!Has(field)) return;
    const DesFieldInfo& f = Des(field);
    int64_t lo = INT32_MIN, hi = INT32_MAX;
    if (f.type == DesType::S16) lo = -32768, hi = 32767;
    if (f.type == DesType::U16) lo = 0, hi = 65535;
    if (f.type == DesType::A32) lo = 0, hi = UINT32_MAX;
    if (v < lo || v > hi) {
      Lose("value wider than its field", what + " is " + std::to_string(v) + ", wider than " + f.name + " (" +
                                             std::to_string(lo) + " to " + std::to_string(hi) + ")");
      v = std::clamp(v, lo, hi);
    }
    f.set(des, v);
  }

  // A number that the PPD gives as text, stored multiplied by `scale` and
  // rounded, in a field whose values start at `lowest`. A text that holds no
  // number, an infinite number or one not a number, and one whose stored form
  // does not fit are losses named by the PPD's own text; the field is then
  // left as it is.
  void SetNumber(DesField field, const std::string& text, double scale, int64_t lowest, const std::string& what) {
    if (!Has(field)) return;
    const DesFieldInfo& f = Des(field);
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    const std::string given = what + " is \"" + text + "\"";
    if (end == begin || !std::isfinite(v)) {
      Lose("value that is no finite number", given + ", which is no finite number");
      return;
    }
    int64_t hi = INT32_MAX;
    if (f.type == DesType::S16) hi = 32767;
    if (f.type == DesType::U16) hi = 65535;
    const double stored = std::nearbyint(v * scale);
    if (stored < static_cast<double>(lowest) || stored > static_cast<double>(hi)) {
      // The range in the PPD's unit, exactly: the field holds hundredths
      // where scale is 100.
      auto exact = [&](int64_t bound) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(bound) / scale);
        std::string t = buf;
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
        return t;
      };
      Lose("value wider than its field",
           given + ", outside what " + f.name + " holds (" + exact(lowest) + " to " + exact(hi) + ")");
      return;
    }
    f.set(des, static_cast<int64_t>(stored));
  }

  // A DESPPD offset to an item of the segment; its reach is 32767.
  void SetOffset(DesField field, uint32_t at, const std::string& what) {
    if (!Has(field)) return;
    if (at > kS16Max) {
      Lose("offset past its reach",
           what + " starts at byte " + std::to_string(at) + " of the information segment, past the reach of " +
               Des(field).name);
      return;  // left absent
    }
    Des(field).set(des, at);
  }
  void SetPlain(DesField field, const std::optional<std::string>& text, const std::string& what) {
    if (text && Has(field)) SetOffset(field, info.PutString(*text), what);
  }
  uint32_t PutEncoded(const std::string& plain, bool escaped = false) {
    sizeBuffer = std::max(sizeBuffer, escaped ? 4 * plain.size() + 1 : plain.size() + 3);
    return info.PutString(EncodeString(plain));
  }
  void SetEncoded(DesField field, const std::optional<std::string>& plain, const std::string& what) {
    if (plain && !plain->empty() && Has(field)) SetOffset(field, PutEncoded(*plain), what);
  }

  std::optional<std::string> AttrValue(const char* name, const char* qualifier = "") const {
    const Attribute* a = m.FindAttribute(name, qualifier);
    return a != nullptr ? std::optional<std::string>(a->value) : std::nullopt;
  }
};

std::string ChoiceName(const Model& m, int option, int choice) {
  const Option& o = m.options[static_cast<size_t>(option)];
  return "*" + o.keyword + " " + o.choices[static_cast<size_t>(choice)].keyword;
}

// Texts in the driver's code page. libcups hands every translation over as
// UTF-8, whatever the PPD's *LanguageEncoding; the driver reads the texts of
// its PAK files in code page 850. One converter per compilation: an iconv
// descriptor keeps state and is not shared between threads.
class Cp850Converter {
 public:
  Cp850Converter() : cd_(iconv_open("CP850", "UTF-8")) {}
  ~Cp850Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Cp850Converter(const Cp850Converter&) = delete;
  Cp850Converter& operator=(const Cp850Converter&) = delete;

  // The text in code page 850; nullopt when it holds a character that code
  // page 850 lacks (or is no UTF-8, or the C library has no such converter).
  std::optional<std::string> Convert(const std::string& utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char ch) { return static_cast<uint8_t>(ch) < 0x80; })) return utf8;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(utf8.size(), '\0');  // never longer than its UTF-8 form
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t toLeft = out.size();
    if (iconv(cd_, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - toLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

// The model as the block can hold it, with the losses that this takes:
//  - libcups gives an option with *Custom<Option> and *ParamCustom<Option>
//    lines a choice named "Custom" whose code is a template with parameter
//    places; the block has no field for the parameters, so a driver would
//    send the template unfilled. The choice is left out. (A choice that the
//    PPD itself names Custom comes from libcups as "_Custom" and stays.)
//  - every translation goes into code page 850; one with a character that
//    the code page lacks is left out (the keyword stands for it, as in a PPD
//    without a translation).
// Command texts are bytes for the printer and are never converted.
Model AsTheBlockHoldsIt(const Model& original, std::vector<Loss>* losses) {
  Model m = original;
  Cp850Converter cp850;
  auto translate = [&](std::string& text, const std::string& keyword, const std::string& what) {
    if (auto converted = cp850.Convert(text)) {
      text = std::move(*converted);
      return;
    }
    losses->push_back(Loss{"translation that code page 850 cannot hold",
                           "the translation \"" + text + "\" of " + what +
                               " holds a character that code page 850 lacks; the translation is left out"});
    text = keyword;
  };
  for (Option& o : m.options) {
    if (o.customParams) {
      for (auto it = o.choices.begin(); it != o.choices.end(); ++it)
        if (it->keyword == "Custom") {
          losses->push_back(Loss{"custom option", "*" + o.keyword +
                                                      " Custom is the choice of a custom option, whose parameters "
                                                      "the block has no field for; the choice is left out"});
          o.choices.erase(it);
          break;
        }
    }
    translate(o.text, o.keyword, "*" + o.keyword);
    for (Choice& ch : o.choices) translate(ch.text, ch.keyword, "*" + o.keyword + " " + ch.keyword);
  }
  return m;
}

}  // namespace

int32_t StoredOrder(float order) {
  const double r = std::nearbyint(static_cast<double>(order));
  if (r < 1) return 1;
  if (r > 1e9) return 1000000000;
  return static_cast<int32_t>(r);
}

int32_t StoredDimension(float points) {
  const double r = std::nearbyint(static_cast<double>(points));
  return static_cast<int32_t>(std::clamp(r, -1e9, 1e9));
}

const BuildProfile* ProfileByName(const std::string& name) {
  for (const BuildProfile* p : kAllProfiles)
    if (name == p->name) return p;
  return nullptr;
}

namespace {

// An option (choice -1) or a choice of the model, by index.
struct ModelItem {
  int option, choice;
  bool operator<(const ModelItem& o) const { return std::tie(option, choice) < std::tie(o.option, o.choice); }
};

// Compiles the model as it is; the options and choices whose keyword would
// start past the reach of a UI block offset go to *beyondReach.
CompiledPrinter CompileModel(const Model& original, Layout layout, bool lossy, const std::string& fallbackName,
                             std::vector<ModelItem>* beyondReach) {
  CompiledPrinter out;
  const Model m = AsTheBlockHoldsIt(original, &out.losses);
  Compiler c{m, layout, lossy, out};

  // ---- The printer's name in the directory ----------------------------------
  out.name = m.shortNickName.value_or(m.modelName.value_or(m.nickName.value_or(fallbackName)));
  if (out.name.size() >= kNameField) {
    c.Lose("value wider than its field", "the printer name \"" + out.name + "\" is " + std::to_string(out.name.size()) +
                                             " bytes, wider than szPrinterName (39 and a NUL)");
    out.name.resize(kNameField - 1);
  }

  // ---- Options: one UI block each ------------------------------------------
  struct Block {
    int option;  // in the model
    uint16_t location, select;
    int32_t order;
    uint16_t defaultEntry;
  };
  std::vector<Block> blocks;
  std::vector<int> blockOf(m.options.size(), -1);
  uint32_t listSize = 0;
  for (size_t i = 0; i < m.options.size(); ++i) {
    const Option& o = m.options[i];
    bool knownLocation = false, knownSelect = false;
    Block b{static_cast<int>(i), LocationCode(o.section, &knownLocation), SelectCode(o.ui, &knownSelect), 0, 0};
    if (!knownLocation || !knownSelect) {
      c.Lose("option type or section without code",
             "*" + o.keyword + " has " +
                 (knownSelect ? "section " + std::to_string(o.section) : "UI type " + std::to_string(o.ui)) +
                 ", which the UI block has no code for; the option is left out");
      continue;
    }
    if (m.FindOption(o.keyword) != static_cast<int>(i)) {
      c.Lose("option defined twice", "*" + o.keyword + " is defined twice; its second definition is left out");
      continue;
    }
    const uint32_t size = kUiBlockHeadSize + kUiEntrySize * static_cast<uint32_t>(o.choices.size());
    if (listSize + size > kU16Max) {
      c.Lose("offset past its reach", "the UI block of *" + o.keyword +
                                          " would end past byte 65535 of the UI block list; the option is left out");
      continue;
    }
    listSize += size;
    blockOf[i] = static_cast<int>(blocks.size());
    blocks.push_back(b);
  }

  // ---- Order dependencies: whole numbers from 1 ------------------------------
  // Rounding must keep the order in which a consumer sends the code: within
  // the options sent together (the document and page setup take the AnySetup
  // options in as well; JCL, prolog and exit-server code go apart), two
  // different order dependencies must stay different.
  {
    int below = 0, fractional = 0;
    std::vector<std::tuple<int, float, int32_t>> orders;  // sent with, original, stored
    for (Block& b : blocks) {
      const Option& o = m.options[static_cast<size_t>(b.option)];
      if (!std::isfinite(o.order)) {
        c.Lose("value that is no finite number",
               "*OrderDependency " + Num(o.order) + " of *" + o.keyword + " is no finite number");
        b.order = 1;
      } else {
        b.order = StoredOrder(o.order);
      }
      if (o.order < 1)
        ++below;
      else if (o.order != std::floor(o.order))
        ++fractional;
      if (b.order - 1 > kU16Max) {
        c.Lose("value wider than its field",
               "*OrderDependency " + Num(o.order) + " of *" + o.keyword + " is wider than usOrderDep (1 to 65536)");
        b.order = static_cast<int32_t>(kU16Max + 1);
      }
      const auto section = static_cast<Section>(o.section);
      const int sentWith = section == Section::Any || section == Section::Document || section == Section::Page
                               ? static_cast<int>(Section::Any)
                               : o.section;
      orders.emplace_back(sentWith, o.order, b.order);
    }
    std::sort(orders.begin(), orders.end());
    for (size_t i = 1; i < orders.size(); ++i) {
      const auto& [g0, o0, s0] = orders[i - 1];
      const auto& [g1, o1, s1] = orders[i];
      if (g0 == g1 && o0 != o1 && s0 == s1) {
        c.Lose("order dependencies that whole numbers cannot tell apart",
               "the order dependencies " + Num(o0) + " and " + Num(o1) + " both become " + std::to_string(s1) +
                   " as whole numbers from 1");
        break;
      }
    }
    if (below > 0) c.Note(std::to_string(below) + " order dependencies below 1 are stored as 1");
    if (fractional > 0) c.Note(std::to_string(fractional) + " fractional order dependencies are stored rounded");
  }

  // ---- Resolution, and the defaults the listing can name back ---------------
  const int resolution = m.FindOption("Resolution");
  int64_t resDpi = 0;
  if (resolution >= 0) {
    const Option& r = m.options[static_cast<size_t>(resolution)];
    if (const int k = r.FindChoice(r.defchoice); k >= 0 && r.choices[static_cast<size_t>(k)].keyword == r.defchoice)
      resDpi = DpiOf(r.defchoice).value_or(0);
    else
      resDpi = PlainDpi(r.defchoice).value_or(0);
  } else if (auto d = c.AttrValue("DefaultResolution")) {
    resDpi = DpiOf(*d).value_or(0);
  }
  c.Set(DesField::iResDpi, resDpi, "the default resolution");

  int pageSizeBlock = -1;  // the first block named "PageSize", which gives the default page name
  for (size_t bi = 0; bi < blocks.size(); ++bi)
    if (m.options[static_cast<size_t>(blocks[bi].option)].keyword == "PageSize") {
      pageSizeBlock = static_cast<int>(bi);
      break;
    }
  for (Block& b : blocks) {
    const Option& o = m.options[static_cast<size_t>(b.option)];
    b.defaultEntry = static_cast<uint16_t>(o.choices.size());
    for (size_t k = 0; k < o.choices.size(); ++k)
      if (o.choices[k].keyword == o.defchoice) {
        b.defaultEntry = static_cast<uint16_t>(k);
        break;
      }
  }
  // The listing's default page name, as its readers find it.
  std::string defaultPage = "Letter";
  if (pageSizeBlock >= 0) {
    const Block& b = blocks[static_cast<size_t>(pageSizeBlock)];
    const Option& o = m.options[static_cast<size_t>(b.option)];
    if (b.defaultEntry < o.choices.size()) defaultPage = o.choices[b.defaultEntry].keyword;
  }
  for (const Block& b : blocks) {
    // What the listing writes as the default of this block.
    const Option& o = m.options[static_cast<size_t>(b.option)];
    std::string listed;
    if (o.keyword == "PageSize")
      listed = defaultPage;
    else if (b.defaultEntry < o.choices.size())
      listed = o.choices[b.defaultEntry].keyword;
    else if (o.keyword == "Resolution" && resDpi > 0)
      listed = std::to_string(resDpi) + "dpi";
    else if (o.choices.empty())
      listed = o.keyword == "Resolution" ? "300dpi" : "Unknown";
    else
      listed = o.choices[0].keyword;
    if (listed != o.defchoice)
      c.Lose("default that names no entry", "*Default" + o.keyword + ": \"" + o.defchoice +
                                                "\" names no entry of its UI block; the listing would give " + listed);
  }

  // ---- Constraints: records of two blocks and two masks ----------------------
  struct Record {
    uint16_t block1, block2;
    uint32_t mask1, mask2;
  };
  std::vector<Record> records;
  {
    // First every (block, choice, block) with the mask of the second side,
    // then rows with equal second sides share one record.
    std::map<std::tuple<int, int, int>, uint32_t> second;
    std::vector<std::tuple<int, int, int>> secondOrder;
    for (const Constraint& k : m.constraints) {
      const ResolvedConstraint r = ResolveConstraint(m, k);
      const std::string line = "*UIConstraints: *" + k.option1 + (k.choice1.empty() ? "" : " " + k.choice1) + " *" +
                               k.option2 + (k.choice2.empty() ? "" : " " + k.choice2);
      if (!r.problem.empty()) {
        c.Lose(r.problemKind.c_str(), line + ": " + r.problem);
        continue;
      }
      const int b1 = blockOf[static_cast<size_t>(r.option1)], b2 = blockOf[static_cast<size_t>(r.option2)];
      if (b1 < 0 || b2 < 0) {
        c.Lose("constraint on an option left out", line + ": its option has no UI block");
        continue;
      }
      bool reported = false;
      for (int x : r.choices1)
        for (int y : r.choices2) {
          if (x > 31 || y > 31) {
            const bool first = x > 31;
            if (!reported)
              c.Lose("constraint on a choice above 31",
                     line + ": " + ChoiceName(m, first ? r.option1 : r.option2, first ? x : y) + " is choice " +
                         std::to_string(first ? x : y) +
                         " of its option; a constraint mask names choices 0 to 31 only");
            reported = true;
            continue;
          }
          const auto key = std::make_tuple(b1, x, b2);
          if (!second.count(key)) secondOrder.push_back(key);
          second[key] |= 1u << y;
        }
    }
    std::map<std::tuple<int, int, uint32_t>, size_t> byRow;
    for (const auto& key : secondOrder) {
      const auto [b1, x, b2] = key;
      const uint32_t mask2 = second[key];
      const auto row = std::make_tuple(b1, b2, mask2);
      if (auto it = byRow.find(row); it != byRow.end()) {
        records[it->second].mask1 |= 1u << x;
      } else {
        byRow.emplace(row, records.size());
        records.push_back(Record{static_cast<uint16_t>(b1), static_cast<uint16_t>(b2), 1u << x, mask2});
      }
    }
  }

  // ---- The descriptor and the items it points to (offsets up to 32767) -----
  c.SetPlain(DesField::ofsPrName, m.modelName ? m.modelName : std::optional<std::string>(out.name), "the model name");
  if (m.product) {
    std::string type = *m.product;
    if (type.size() >= 2 && type.front() == '(' && type.back() == ')') type = type.substr(1, type.size() - 2);
    c.SetPlain(DesField::ofsPrType, type, "the product name");
  }
  c.Set(DesField::ofsPCFileName, -1, "");
  c.SetPlain(DesField::ofsPCFileName, m.pcFileName, "*PCFileName");
  c.SetPlain(DesField::ofsPswrd, c.AttrValue("Password"), "*Password");
  c.Set(DesField::iPpm, m.throughput, "*Throughput");
  if (auto v = c.AttrValue("FreeVM")) c.SetNumber(DesField::lFreeVM, *v, 1, 0, "*FreeVM");
  c.Set(DesField::usLanguageLevel, m.languageLevel, "*LanguageLevel");
  c.Set(DesField::fIsColorDevice, m.colorDevice ? 1 : 0, "");
  if (auto v = c.AttrValue("FileSystem")) c.Set(DesField::fIsFileSystem, *v == "True" ? 1 : 0, "");
  if (auto v = c.AttrValue("ScreenFreq")) c.SetNumber(DesField::lScrFreq, *v, 100, 0, "*ScreenFreq");
  if (auto v = c.AttrValue("ScreenAngle")) c.SetNumber(DesField::iScreenAngle, *v, 100, INT32_MIN, "*ScreenAngle");
  if (m.ttRasterizer && *m.ttRasterizer == "Type42") {
    if (c.Has(DesField::fTTSupport))
      c.Set(DesField::fTTSupport, 1, "");
    else
      c.Note("*TTRasterizer: Type42 has no field in this profile");
  }
  c.SetEncoded(DesField::ofsReset, c.AttrValue("Reset"), "*Reset");
  c.SetEncoded(DesField::ofsExitserver, c.AttrValue("ExitServer"), "*ExitServer");
  c.SetEncoded(DesField::ofsTransferNor, c.AttrValue("Transfer", "Normalized"), "*Transfer Normalized");
  c.SetEncoded(DesField::ofsTransferInv, c.AttrValue("Transfer", "Normalized.Inverse"),
               "*Transfer Normalized.Inverse");
  // The JCL strings are present at offset 0 as well; -1 marks them absent.
  const std::pair<DesField, const std::optional<std::string>*> jcl[] = {
      {DesField::ofsInitString, &m.jclBegin}, {DesField::ofsJCLToPS, &m.jclToPs}, {DesField::ofsTermString, &m.jclEnd}};
  for (const auto& [field, text] : jcl) {
    c.Set(field, -1, "");
    if (*text) c.SetOffset(field, c.PutEncoded(**text, true), std::string("the JCL string of ") + Des(field).name);
  }

  const Option* pageSize =
      pageSizeBlock >= 0 ? &m.options[static_cast<size_t>(blocks[static_cast<size_t>(pageSizeBlock)].option)] : nullptr;
  auto optionNamed = [&](const char* keyword) -> const Option* {
    const int i = m.FindOption(keyword);
    return i >= 0 && blockOf[static_cast<size_t>(i)] >= 0 && m.options[static_cast<size_t>(i)].keyword == keyword
               ? &m.options[static_cast<size_t>(i)]
               : nullptr;
  };
  auto codeOf = [](const Option* o, const char* choice) -> std::optional<std::string> {
    if (o == nullptr) return std::nullopt;
    const int k = o->FindChoice(choice);
    return k >= 0 ? std::optional<std::string>(o->choices[static_cast<size_t>(k)].code) : std::nullopt;
  };

  if (const Option* duplex = optionNamed("Duplex")) {
    static const char* const kModes[] = {"None", "DuplexNoTumble", "DuplexTumble"};
    static const DesField kFields[] = {DesField::ofsDuplexFalse, DesField::ofsDuplexNoTumble,
                                       DesField::ofsDuplexTumble};
    for (int i = 0; i < 3; ++i) {
      if (duplex->defchoice == kModes[i]) c.Set(DesField::sDefaultDuplex, i, "");
      if (auto code = codeOf(duplex, kModes[i]); code && !code->empty()) {
        const uint32_t at = c.PutEncoded(*code);
        if (at <= kS16Max) c.Set(kFields[i], at, "");
      }
    }
  }

  c.Set(DesField::fIsVariablePaper, m.variableSizes ? 1 : 0, "");
  if (m.variableSizes) {
    if (!m.customPageSizeCode || m.customPageSizeCode->empty())
      c.Lose("custom page size without code",
             "*CustomPageSize True has no code; the listing writes the custom page size only with one");
    c.SetEncoded(DesField::ofsCustomPageSize, m.customPageSizeCode, "*CustomPageSize True");
    const DesField kLimits[] = {DesField::iCustomPageSizeMinWidth, DesField::iCustomPageSizeMinHeight,
                                DesField::iCustomPageSizeMaxWidth, DesField::iCustomPageSizeMaxHeight};
    const float values[] = {m.customMin[0], m.customMin[1], m.customMax[0], m.customMax[1]};
    bool fractional = false;
    for (int i = 0; i < 4; ++i) {
      if (!std::isfinite(values[i])) {
        c.Lose("value that is no finite number", std::string("the custom page size limit ") + Des(kLimits[i]).name +
                                                     " is " + Num(values[i]) + ", no finite number");
        continue;
      }
      c.Set(kLimits[i], StoredDimension(values[i]), std::string("the custom page size limit ") + Des(kLimits[i]).name);
      fractional |= values[i] != std::floor(values[i]);
    }
    if (fractional) c.Note("fractional custom page size limits are stored rounded");
  }
  if (pageSize != nullptr) {
    const std::string& def = pageSize->defchoice;
    c.SetPlain(DesField::ofsDfpgsz, defaultPage, "the default page size");
    c.SetPlain(DesField::ofsDefimagearea, c.AttrValue("DefaultImageableArea").value_or(def), "*DefaultImageableArea");
    c.SetPlain(DesField::ofsDefpaperdim, c.AttrValue("DefaultPaperDimension").value_or(def), "*DefaultPaperDimension");
    c.Set(DesField::iNumOfPageSizes, static_cast<int64_t>(pageSize->choices.size()), "the number of page sizes");
  }

  if (const Option* manual = optionNamed("ManualFeed")) {
    c.Set(DesField::iManualfeed, manual->defchoice == "True" ? 1 : 0, "");
    c.SetEncoded(DesField::ofsManualtrue, codeOf(manual, "True"), "*ManualFeed True");
    c.SetEncoded(DesField::ofsManualfalse, codeOf(manual, "False"), "*ManualFeed False");
  }
  if (const Option* slot = optionNamed("InputSlot")) {
    c.SetPlain(DesField::ofsDefinputslot, slot->defchoice, "*DefaultInputSlot");
    c.Set(DesField::iInpbinpairs, static_cast<int64_t>(slot->choices.size()), "the number of input trays");
  }
  if (auto order = c.AttrValue("DefaultOutputOrder")) c.Set(DesField::fIsDefoutorder, *order == "Reverse" ? 1 : 0, "");
  c.SetEncoded(DesField::ofsOrdernormal, c.AttrValue("OutputOrder", "Normal"), "*OutputOrder Normal");
  c.SetEncoded(DesField::ofsOrderreverse, c.AttrValue("OutputOrder", "Reverse"), "*OutputOrder Reverse");
  if (const Option* bin = optionNamed("OutputBin")) {
    c.SetPlain(DesField::ofsDefoutputbin, bin->defchoice, "*DefaultOutputBin");
    c.Set(DesField::iOutbinpairs, static_cast<int64_t>(bin->choices.size()), "the number of output trays");
  }
  c.SetPlain(DesField::ofsDeffont, c.AttrValue("DefaultFont"), "*DefaultFont");

  // Tables. Names the form index points to go in first.
  {
    const Option* res = optionNamed("Resolution");
    bool jclResolution = false;
    if (res == nullptr) {
      res = optionNamed("JCLResolution");
      jclResolution = res != nullptr;
    }
    if (res != nullptr) {
      std::vector<uint8_t> table;
      int64_t count = 0;
      for (const Choice& ch : res->choices)
        if (auto dpi = DpiOf(ch.keyword); dpi && *dpi <= kS16Max) {
          PutU16(table, static_cast<uint32_t>(*dpi));
          ++count;
        }
      jclResolution |= res->section == static_cast<int>(Section::Jcl);
      if (count > 0) {
        c.Set(DesField::ResList_uNumOfRes, count, "the number of resolutions");
        c.SetOffset(DesField::ResList_uResOffset, c.info.PutTable(table), "the resolution list");
      }
      c.Set(DesField::ResList_bIsJCLResolution, jclResolution ? 1 : 0, "");
    }
  }
  if (pageSize != nullptr) {
    std::vector<uint32_t> names;
    for (const Choice& ch : pageSize->choices) names.push_back(c.PutEncoded(ch.text));
    std::vector<uint8_t> index;
    bool fits = true;
    for (size_t k = 0; k < names.size(); ++k) {
      fits &= names[k] <= kS16Max;
      PutU16(index, names[k] <= kS16Max ? names[k] : 0);
      PutU16(index, static_cast<uint32_t>(k));
    }
    if (!fits) c.Lose("offset past its reach", "a form name starts past byte 32767 of the information segment");
    c.Set(DesField::usFormCount, static_cast<int64_t>(names.size()), "the number of forms");
    if (!names.empty()) c.SetOffset(DesField::ofsFormIndex, c.info.PutTable(index), "the form index");
  }
  {
    // Page sizes: the records refer to the entries of the PageSize block.
    std::vector<uint8_t> dims, areas;
    int64_t nDims = 0, nAreas = 0;
    bool fractional = false;
    for (const PageSize& s : m.sizes) {
      if (s.name == "Custom" && m.variableSizes) continue;  // the reader makes it from *CustomPageSize
      const bool hasDim = s.width != 0 || s.length != 0;
      const bool hasArea = s.left != 0 || s.bottom != 0 || s.right != 0 || s.top != 0;
      if (!hasDim && !hasArea) continue;
      int entry = -1;
      if (pageSize != nullptr)
        for (size_t k = 0; k < pageSize->choices.size(); ++k)
          if (pageSize->choices[k].keyword == s.name) {
            entry = static_cast<int>(k);
            break;
          }
      if (entry < 0) {
        c.Lose("page size that PageSize does not list",
               "page size " + s.name + " is no entry of the PageSize UI block, which its records refer to");
        continue;
      }
      auto whole = [&](float v) {
        if (!std::isfinite(v)) {
          c.Lose("value that is no finite number",
                 "a dimension of page size " + s.name + " is " + Num(v) + ", no finite number");
          return 0u;
        }
        fractional |= v != std::floor(v);
        const int32_t w = StoredDimension(v);
        if (w < -32768 || w > kS16Max) {
          c.Lose("value wider than its field",
                 "a dimension of page size " + s.name + " is " + Num(v) + ", wider than its 16-bit field");
          return static_cast<uint32_t>(static_cast<uint16_t>(std::clamp<int32_t>(w, -32768, 32767)));
        }
        return static_cast<uint32_t>(static_cast<uint16_t>(w));
      };
      if (hasDim) {
        PutU16(dims, static_cast<uint32_t>(entry));
        PutU16(dims, whole(s.width));
        PutU16(dims, whole(s.length));
        ++nDims;
      }
      if (hasArea) {
        PutU16(areas, static_cast<uint32_t>(entry));
        for (float v : {s.left, s.bottom, s.right, s.top}) PutU16(areas, whole(v));
        // The reader keeps no translation of *ImageableArea; the page
        // size's own serves (empty when it is the keyword again).
        const Choice& ch = pageSize->choices[static_cast<size_t>(entry)];
        const std::string text = ch.text != ch.keyword ? ch.text : std::string();
        areas.insert(areas.end(), text.begin(), text.end());
        areas.push_back(0);
        ++nAreas;
      }
    }
    if (fractional) c.Note("fractional page dimensions are stored rounded to whole points");
    if (nDims > 0) {
      c.Set(DesField::iDmpgpairs, nDims, "the number of paper dimensions");
      c.SetOffset(DesField::ofsDimxyPgsz, c.info.PutTable(dims), "the paper-dimension records");
    }
    if (nAreas > 0) {
      c.Set(DesField::iImgpgpairs, nAreas, "the number of imageable areas");
      c.SetOffset(DesField::ofsImgblPgsz, c.info.PutTable(areas), "the imageable-area records");
    }
  }
  if (!m.fonts.empty()) {
    std::vector<uint8_t> names;
    int64_t count = 0;
    for (const std::string& f : m.fonts) {
      if (f.empty()) continue;  // an empty name would end the list
      names.insert(names.end(), f.begin(), f.end());
      names.push_back(0);
      ++count;
    }
    c.Set(DesField::iFonts, count, "the number of fonts");
    c.SetOffset(DesField::ofsFontnames, c.info.PutTable(names), "the font-name list");
  }

  // ---- UI strings (offsets up to 65535): names first, then the code --------
  struct EntryOffsets {
    uint32_t option, trans, value;
  };
  std::vector<uint32_t> blockName(blocks.size()), blockTrans(blocks.size());
  std::vector<std::vector<EntryOffsets>> entries(blocks.size());
  for (size_t bi = 0; bi < blocks.size(); ++bi) {
    const Option& o = m.options[static_cast<size_t>(blocks[bi].option)];
    blockName[bi] = c.info.PutString(o.keyword);
    blockTrans[bi] = c.info.PutString(o.text);
    for (const Choice& ch : o.choices)
      entries[bi].push_back(
          EntryOffsets{c.info.PutString(ch.keyword), ch.text != ch.keyword ? c.info.PutString(ch.text) : 0, 0});
  }
  for (size_t bi = 0; bi < blocks.size(); ++bi) {
    const Option& o = m.options[static_cast<size_t>(blocks[bi].option)];
    for (size_t k = 0; k < o.choices.size(); ++k)
      if (!o.choices[k].code.empty()) entries[bi][k].value = c.PutEncoded(o.choices[k].code);
  }
  {
    int far = 0;
    std::string first;
    auto check = [&](uint32_t& at, const std::string& what) {
      if (at <= kU16Max) return true;
      if (far++ == 0) first = what;
      at = 0;
      return false;
    };
    for (size_t bi = 0; bi < blocks.size(); ++bi) {
      const Option& o = m.options[static_cast<size_t>(blocks[bi].option)];
      if (!check(blockName[bi], "the keyword of *" + o.keyword)) beyondReach->push_back({blocks[bi].option, -1});
      check(blockTrans[bi], "the translation of *" + o.keyword);
      for (size_t k = 0; k < entries[bi].size(); ++k) {
        const std::string name = ChoiceName(m, blocks[bi].option, static_cast<int>(k));
        if (!check(entries[bi][k].option, "the keyword of " + name))
          beyondReach->push_back({blocks[bi].option, static_cast<int>(k)});
        check(entries[bi][k].trans, "the translation of " + name);
        check(entries[bi][k].value, "the code of " + name);
      }
    }
    if (far > 0)
      c.Lose("offset past its reach",
             std::to_string(far) + " text(s) start past byte 65535 of the information segment, the reach of a UI " +
                 "block offset (the first: " + first + "); the information segment would be " +
                 std::to_string(c.info.Size()) + " bytes");
  }

  // ---- Assemble -------------------------------------------------------------
  std::vector<uint8_t> blockList;
  for (size_t bi = 0; bi < blocks.size(); ++bi) {
    const Block& b = blocks[bi];
    const Option& o = m.options[static_cast<size_t>(b.option)];
    UiBlock head{};
    head.ofsUIName = static_cast<uint16_t>(blockName[bi]);
    head.ofsUITransString = static_cast<uint16_t>(blockTrans[bi]);
    head.usOrderDep = static_cast<uint16_t>(b.order - 1);
    head.usDisplayOrder = static_cast<uint16_t>(bi);
    head.usUILocation = static_cast<uint16_t>(b.location);
    head.usSelectType = static_cast<uint16_t>(b.select);
    head.ucGroupType = o.group == "InstallableOptions" ? 1 : 0;
    head.ucPanelID = IsPredefined(o.keyword) ? 2 : 1;
    head.usDefaultEntry = static_cast<uint16_t>(b.defaultEntry);
    head.usNumOfEntries = static_cast<uint16_t>(o.choices.size());
    std::vector<UiEntry> stored;
    for (const EntryOffsets& e : entries[bi])
      stored.push_back(UiEntry{static_cast<uint16_t>(e.option), static_cast<uint16_t>(e.trans),
                               static_cast<uint16_t>(e.value)});
    AppendUiBlock(blockList, head, stored);
  }
  std::vector<uint8_t> uics;
  for (const Record& r : records) AppendRecord(uics, UIC{{r.block1, r.mask1}, {r.block2, r.mask2}});
  c.Set(DesField::usNumOfBlocks, static_cast<int64_t>(blocks.size()), "the number of UI blocks");
  c.Set(DesField::usBlockListSize, static_cast<int64_t>(blockList.size()), "the size of the UI block list");
  c.Set(DesField::usNumOfUICs, static_cast<int64_t>(records.size()), "the number of constraint records");
  c.Set(DesField::iSizeBuffer, static_cast<int64_t>(c.sizeBuffer), "the scratch buffer that the longest text needs");

  out.block = WriteDeviceData(c.des, layout, ByteSpan{blockList.data(), blockList.size()},
                              ByteSpan{uics.data(), uics.size()}, ByteSpan{c.info.Bytes().data(), c.info.Size()});
  out.compiled = lossy || out.losses.empty();
  if (!out.compiled) out.block.clear();
  return out;
}

// The model without the given options and choices.
Model Without(const Model& m, const std::vector<ModelItem>& items) {
  Model out = m;
  std::vector<ModelItem> sorted = items;
  std::sort(sorted.begin(), sorted.end());
  // From the last item back, so that the indices of the others still hold;
  // an option's choices (if listed) come after it and go first.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    auto& options = out.options;
    if (it->choice < 0)
      options.erase(options.begin() + it->option);
    else
      options[static_cast<size_t>(it->option)].choices.erase(options[static_cast<size_t>(it->option)].choices.begin() +
                                                              it->choice);
  }
  return out;
}

// libcups ends a quoted value at a NUL byte and then hands over what it has
// with the opening quote still in front and without the closing one: a
// value that starts with a double quote and holds an odd number of them is
// such a cut one. (A value may start with a quote of its own, as in
// *Status: "warming up"/warming up, but then its quotes balance; the same
// cut shows for a value whose quotes the PPD leaves unbalanced.) Without
// `lossy` each is a loss; with it the choice or the keyword is left out.
bool IsCutCode(const std::string& v) {
  return !v.empty() && v.front() == '"' && std::count(v.begin(), v.end(), '"') % 2 != 0;
}

bool HasCutCode(const Model& m) {
  for (const Option& o : m.options)
    for (const Choice& ch : o.choices)
      if (IsCutCode(ch.code)) return true;
  for (const Attribute& a : m.attributes)
    if (IsCutCode(a.value)) return true;
  for (const auto* v : {&m.jclBegin, &m.jclToPs, &m.jclEnd, &m.customPageSizeCode})
    if (*v && IsCutCode(**v)) return true;
  return false;
}

Model WithoutCutCode(const Model& m, std::vector<Loss>* losses) {
  const char* const kKind = "code cut at a NUL byte";
  auto cut = IsCutCode;
  std::vector<ModelItem> choices;
  for (size_t i = 0; i < m.options.size(); ++i)
    for (size_t k = 0; k < m.options[i].choices.size(); ++k)
      if (cut(m.options[i].choices[k].code)) {
        choices.push_back({static_cast<int>(i), static_cast<int>(k)});
        losses->push_back({kKind, "the choice " + ChoiceName(m, static_cast<int>(i), static_cast<int>(k)) +
                                      ": its code holds a NUL byte, where libcups cuts it"});
      }
  Model out = Without(m, choices);
  std::vector<Attribute> attributes;
  for (const Attribute& a : out.attributes) {
    if (!cut(a.value)) {
      attributes.push_back(a);
      continue;
    }
    losses->push_back({kKind, "the value of *" + a.name + (a.qualifier.empty() ? "" : " " + a.qualifier) +
                                  " holds a NUL byte, where libcups cuts it"});
  }
  out.attributes = std::move(attributes);
  for (auto [keyword, value] : {std::pair{"*JCLBegin", &out.jclBegin}, std::pair{"*JCLToPSInterpreter", &out.jclToPs},
                                std::pair{"*JCLEnd", &out.jclEnd}, std::pair{"*CustomPageSize True", &out.customPageSizeCode}})
    if (*value && cut(**value)) {
      if (std::string(keyword) != "*CustomPageSize True")  // reported with the attributes above
        losses->push_back({kKind, std::string("the value of ") + keyword + " holds a NUL byte, where libcups cuts it"});
      value->reset();
    }
  return out;
}

}  // namespace

CompiledPrinter CompilePrinter(const Model& model, Layout layout, bool lossy, const std::string& fallbackName) {
  std::vector<Loss> cutLosses;
  // The model is copied only when something has to be left out of it.
  std::optional<Model> changed;
  if (HasCutCode(model)) changed = WithoutCutCode(model, &cutLosses);
  std::vector<Loss> dropped;
  CompiledPrinter out;
  // Keywords past the reach of a UI block offset: with `lossy` their options
  // and choices are left out whole and the rest compiled again (leaving items
  // out moves the later ones closer, so this ends after a few rounds).
  for (;;) {
    const Model& m = changed ? *changed : model;
    std::vector<ModelItem> beyond;
    out = CompileModel(m, layout, lossy, fallbackName, &beyond);
    if (!lossy || beyond.empty()) break;
    std::vector<ModelItem> drop;
    for (const ModelItem& item : beyond) {
      const bool optionGoes = std::any_of(beyond.begin(), beyond.end(), [&](const ModelItem& o) {
        return o.option == item.option && o.choice < 0;
      });
      if (item.choice >= 0 && optionGoes) continue;
      drop.push_back(item);
      dropped.push_back({"keyword past its reach",
                         (item.choice < 0 ? "the whole option *" + m.options[static_cast<size_t>(item.option)].keyword
                                          : "the choice " + ChoiceName(m, item.option, item.choice)) +
                             ": its keyword would start past byte 65535 of the information segment, the reach of a "
                             "UI block offset"});
    }
    Model next = Without(m, drop);
    changed = std::move(next);
  }
  out.losses.insert(out.losses.begin(), dropped.begin(), dropped.end());
  out.losses.insert(out.losses.begin(), cutLosses.begin(), cutLosses.end());
  out.compiled = lossy || out.losses.empty();
  if (!out.compiled) out.block.clear();
  return out;
}

std::vector<uint8_t> BuildPakFile(const BuildProfile& profile, const std::vector<PakPrinter>& printers) {
  PakImage image;
  image.signature = profile.szSignature;
  for (const PakPrinter& p : printers)
    image.printers.push_back({.name = p.name.substr(0, kNameField - 1), .data = ByteSpan{p.block.data(), p.block.size()}});
  return WritePak(image);
}

}  // namespace ppdtool
