#include "ppd/ppd_compile.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include "format/block_writer.h"
#include "format/decode.h"
#include "format/encode.h"
#include "format/pak_records.h"
#include "format/shown_text.h"
#include "format/ui_codes.h"
#include "format/walk.h"
#include "ppd/ppd_names.h"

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

// An option (choice -1) or a choice of the model, by index.
struct ModelItem {
  int option, choice;
  bool operator<(const ModelItem& o) const { return std::tie(option, choice) < std::tie(o.option, o.choice); }
};

std::string ChoiceName(const Model& m, int option, int choice) {
  const Option& o = m.options[static_cast<size_t>(option)];
  return "*" + o.keyword + " " + o.choices[static_cast<size_t>(choice)].keyword;
}

Taken OptionTaken(const std::string& option, int index = -1) {
  return Taken{.what = Taken::What::Option, .option = option, .index = index};
}
Taken ChoiceTaken(const std::string& option, const std::string& choice) {
  return Taken{.what = Taken::What::Choice, .option = option, .choice = choice};
}
Taken FeatureTaken(const std::string& feature) { return Taken{.what = Taken::What::Absent, .option = feature}; }

// One UI block as it is being built.
struct Block {
  int option;  // in the model
  uint16_t location, select;
  int32_t order;
  uint16_t defaultEntry;
  bool givenDefault = false;  // by *PakDefaultEntry
};

// One constraint record: two blocks and a mask of choices on each side.
struct Record {
  uint16_t block1, block2;
  uint32_t mask1, mask2;
};

// Where the texts of one UI entry start in the information segment.
struct EntryOffsets {
  uint32_t option, trans, value;
};

// Whether PostScript code cannot come back from the listing: the listing
// writes code outside the JCL section as it is between double quotes, and a
// PPD reader takes the value up to the last double quote of the line on
// which the quotes balance, so code with an odd number of them cannot.
bool HasOddQuotes(const std::string& code) {
  return std::count(code.begin(), code.end(), '"') % 2 != 0;
}
constexpr const char* kOddQuotes = "which a PPD taken out of the file could not give back between its own quotes";

// The PPD line of an item named as "*Keyword" or "*Keyword Spec"; none for
// a description of another form.
PpdPlace PlaceOf(const std::string& what) {
  if (what.size() < 2 || what[0] != '*') return {};
  const size_t space = what.find(' ');
  if (space == std::string::npos) return {what.substr(1), ""};
  return {what.substr(1, space - 1), what.substr(space + 1)};
}

// The place of a constraint line: its names, each option with its "*".
PpdPlace ConstraintPlace(const Constraint& k, int nth) {
  std::string spec = "*" + k.option1;
  if (!k.choice1.empty()) spec += " " + k.choice1;
  spec += " *" + k.option2;
  if (!k.choice2.empty()) spec += " " + k.choice2;
  return {"UIConstraints", spec, nth};
}

// The compilation of one model, phase by phase (CompileModel runs them in
// order): the printer's name, the options as UI blocks, their order
// dependencies, the resolution and the defaults, the constraints, the
// descriptor, the tables, the UI strings and the assembly of the block.
struct Compiler {
  const Model& m;         // as the block holds it (texts in code page 850)
  const Model& original;  // as read (texts in UTF-8, for the messages)
  Layout layout;
  CompiledPrinter& out;
  std::vector<ModelItem>* beyondReach;  // keywords past the reach of a UI block offset
  DESPPD des{};
  InfoSegment info;
  size_t sizeBuffer = 16;

  std::vector<Block> blocks;
  std::vector<int> blockOf;  // for each option of the model, its block or -1
  std::vector<Record> records;
  int64_t resDpi = 0;
  int pageSizeBlock = -1;  // the first block named "PageSize", which gives the default page name
  std::string defaultPage{kDefaultPageWithoutEntry};
  std::vector<uint32_t> blockName, blockTrans;
  std::vector<std::vector<EntryOffsets>> entries;

  void Lose(const char* kind, const std::string& s, std::vector<Taken> taken = {}) {
    out.losses.push_back(Loss{.kind = kind, .text = s, .taken = std::move(taken)});
  }
  void Lose(Loss loss) { out.losses.push_back(std::move(loss)); }
  void Note(const std::string& s) { out.notes.push_back(s); }

  bool Has(DesField field) const { return HasDesField(layout, field); }

  // Stores v in a DESPPD field, or reports that it is wider than the field
  // (and, when lossy, stores the nearest value that fits). `feature` names
  // what the listing then gives back otherwise, when it gives it back.
  void Set(DesField field, int64_t v, const std::string& what, const char* feature = nullptr, PpdPlace place = {}) {
    if (!Has(field)) return;
    const DesFieldInfo& f = Des(field);
    int64_t lo = INT32_MIN, hi = INT32_MAX;
    if (f.type == DesType::S16) lo = -32768, hi = 32767;
    if (f.type == DesType::U16) lo = 0, hi = 65535;
    if (f.type == DesType::A32) lo = 0, hi = UINT32_MAX;
    if (v < lo || v > hi) {
      const int64_t kept = std::clamp(v, lo, hi);
      std::vector<Taken> taken;
      if (feature != nullptr)
        taken.push_back(Taken{.what = Taken::What::Value, .option = feature, .value = std::to_string(kept)});
      if (place.keyword.empty() && feature != nullptr && feature[0] == '*') place = PlaceOf(feature);
      Lose({.kind = "value wider than its field",
            .text = what + " is " + std::to_string(v) + ", wider than " + f.name + " (" + std::to_string(lo) + " to " +
                    std::to_string(hi) + ")",
            .outcome = std::to_string(kept) + " is stored",
            .subject = what,
            .place = place,
            .taken = std::move(taken)});
      v = kept;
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
      Lose({.kind = "value that is no finite number",
            .text = given + ", which is no finite number",
            .subject = what,
            .place = PlaceOf(what)});
      return;
    }
    int64_t hi = INT32_MAX;
    if (f.type == DesType::S16) hi = 32767;
    if (f.type == DesType::U16) hi = 65535;
    const double stored = std::nearbyint(v * scale);
    if (stored < static_cast<double>(lowest) || stored > static_cast<double>(hi)) {
      // The range in the PPD's unit, exactly: the field holds hundredths
      // where scale is 100.
      auto exact = [&](int64_t limit) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(limit) / scale);
        std::string t = buf;
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
        return t;
      };
      Lose({.kind = "value wider than its field",
            .text = given + ", outside what " + f.name + " holds (" + exact(lowest) + " to " + exact(hi) + ")",
            .subject = what,
            .place = PlaceOf(what)});
      return;
    }
    f.set(des, static_cast<int64_t>(stored));
  }

  // A DESPPD offset to an item of the segment; its reach is 32767. What
  // the listing then lacks is `taken`.
  void SetOffset(DesField field, uint32_t at, const std::string& what, std::vector<Taken> taken = {}) {
    if (!Has(field)) return;
    if (at > kS16Max) {
      Lose({.kind = "offset past its reach",
            .text = what + " starts at byte " + std::to_string(at) + " of the information segment, past the reach of " +
                    Des(field).name,
            .outcome = "it is left out",
            .subject = Des(field).name,
            .place = PlaceOf(what),
            .taken = std::move(taken)});
      return;  // left absent
    }
    Des(field).set(des, at);
  }
  void SetPlain(DesField field, const std::optional<std::string>& text, const std::string& what,
                std::vector<Taken> taken = {}) {
    if (text && Has(field)) SetOffset(field, info.PutString(*text), what, std::move(taken));
  }
  uint32_t PutEncoded(const std::string& plain, bool escaped = false) {
    sizeBuffer = std::max(sizeBuffer, escaped ? 4 * plain.size() + 1 : plain.size() + 3);
    return info.PutString(EncodeString(plain));
  }
  void SetEncoded(DesField field, const std::optional<std::string>& plain, const std::string& what,
                  std::vector<Taken> taken = {}) {
    if (plain && !plain->empty() && Has(field)) SetOffset(field, PutEncoded(*plain), what, std::move(taken));
  }

  // PostScript code that the listing writes between double quotes: code
  // with an odd number of them could not come back, and is left out.
  void SetQuotedCode(DesField field, const std::optional<std::string>& code, const std::string& what,
                     std::vector<Taken> taken = {}) {
    if (!code || code->empty() || !Has(field)) return;
    if (HasOddQuotes(*code)) {
      Lose({.kind = "code with an odd number of double quotes",
            .text = what + ": its code holds an odd number of double quotes, " + kOddQuotes,
            .outcome = "it is left out",
            .subject = what,
            .place = PlaceOf(what),
            .taken = std::move(taken)});
      return;
    }
    SetEncoded(field, code, what, std::move(taken));
  }

  std::optional<std::string> AttrValue(const char* name, const char* qualifier = "") const {
    const Attribute* a = m.FindAttribute(name, qualifier);
    return a != nullptr ? std::optional<std::string>(a->value) : std::nullopt;
  }
  const Option& OptionOf(const Block& b) const { return m.options[static_cast<size_t>(b.option)]; }
  // The option of that keyword exactly, when it has a block.
  const Option* OptionNamed(const char* keyword) const;
  const Option* PageSizeOption() const {
    return pageSizeBlock >= 0 ? &OptionOf(blocks[static_cast<size_t>(pageSizeBlock)]) : nullptr;
  }
  // The default page that the listing will give for the blocks as they stand.
  DefaultPage ListedDefaultPage() const {
    return FindDefaultPage(
        blocks, [this](const Block& b) { return std::string_view(OptionOf(b).keyword); },
        [this](const Block& b) -> std::optional<std::string_view> {
          const Option& o = OptionOf(b);
          if (b.defaultEntry >= o.choices.size()) return std::nullopt;
          return o.choices[b.defaultEntry].keyword;
        });
  }

  // The number that a *Pak keyword (ppd_names.h) gives for `qualifier`,
  // when it gives one from lo to hi; one it gives otherwise is noted and
  // ignored.
  std::optional<int64_t> GivenNumber(const char* keyword, const std::string& qualifier, int64_t lo, int64_t hi);

  void Name(const std::string& fallbackName);
  void OptionsToBlocks();
  void GivenBlockOrder();
  void GivenDefaults();
  void GivenFields();
  bool GivenResolutions();
  void OrderDependencies();
  void ResolutionAndDefaults();
  void PageSizeDefault();
  void Constraints();
  void ConstraintRecords(const std::map<std::tuple<int, int, int>, uint32_t>& second,
                         const std::vector<std::tuple<int, int, int>>& secondOrder);
  void Descriptor();
  void JclStrings();
  void DescriptorFeatures();
  void CustomPageSize();
  void Tables();
  void ResolutionTable();
  void FormIndex();
  void PageSizeRecords();
  void FontList();
  void UiStrings();
  void UiStringsInReach();
  void Assemble();
};

// Texts in the driver's code page. The model holds its texts in UTF-8,
// whatever the PPD's *LanguageEncoding; the driver reads the texts of its
// PAK files in code page 850. One converter per compilation: an iconv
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
    std::string kept;
    std::string out = WithQuestionMarks(utf8, &kept);
    if (kept != utf8) return std::nullopt;
    return out;
  }

  // The text in code page 850 with "?" for each character that code page
  // 850 lacks (and for each byte that is no UTF-8); *kept is the same text
  // in UTF-8.
  std::string WithQuestionMarks(const std::string& utf8, std::string* kept) {
    *kept = utf8;
    if (std::all_of(utf8.begin(), utf8.end(), [](char ch) { return static_cast<uint8_t>(ch) < 0x80; })) return utf8;
    kept->clear();
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
    size_t i = 0;
    while (i < utf8.size()) {
      const size_t n = SequenceLength(utf8, i);
      char buf[8];
      char* in = const_cast<char*>(utf8.data() + i);
      size_t inLeft = n;
      char* to = buf;
      size_t toLeft = sizeof buf;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd_, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1) || inLeft != 0) {
        out += '?';
        *kept += '?';
      } else {
        out.append(buf, static_cast<size_t>(to - buf));
        kept->append(utf8, i, n);
      }
      i += n;
    }
    return out;
  }

 private:
  // The length of the UTF-8 sequence at i (1 for a byte that starts none).
  static size_t SequenceLength(const std::string& s, size_t i) {
    const auto lead = static_cast<uint8_t>(s[i]);
    const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
  }

  iconv_t cd_;
};

// Whether the block stores the PPD's text of that keyword: *NickName names
// the printer only when the PPD has neither *ShortNickName nor *ModelName
// (Compiler::Name), and nothing else of the block holds it.
bool BlockKeepsName(const Model& m, std::string_view keyword) {
  if (keyword == "*NickName") return !m.shortNickName && !m.modelName;
  return true;
}

// The printer's texts in code page 850; one with a character that the code
// page lacks is stored with "?" for it (a loss where the block keeps it).
void NamesAsTheBlockHoldsThem(Model& m, Cp850Converter& cp850, std::vector<Loss>* losses) {
  const std::pair<const char*, std::optional<std::string>*> names[] = {
      {"*ModelName", &m.modelName}, {"*ShortNickName", &m.shortNickName}, {"*NickName", &m.nickName},
      {"*Product", &m.product},     {"*PCFileName", &m.pcFileName}};
  for (const auto& [keyword, text] : names) {
    if (!*text) continue;
    std::string kept;
    std::string stored = cp850.WithQuestionMarks(**text, &kept);
    if (kept != **text) {
      std::vector<Taken> taken;
      if (std::string_view(keyword) == "*PCFileName")
        taken.push_back(Taken{.what = Taken::What::Value, .option = keyword, .value = kept});
      if (BlockKeepsName(m, keyword))
        losses->push_back(Loss{.kind = "text that code page 850 cannot hold",
                               .text = std::string(keyword) + " \"" + **text + "\" holds a character that code page 850 lacks",
                               .outcome = "it is stored as \"" + kept + "\"",
                               .subject = keyword,
                               .place = PlaceOf(keyword),
                               .taken = std::move(taken)});
    }
    **text = std::move(stored);
  }
}

// A translation in code page 850. One with a control character other than
// a line break or a tab (no text a driver can show), or with a character
// that the code page lacks, is a loss: the keyword stands for it, as in a
// PPD without a translation.
void TranslationAsTheBlockHoldsIt(std::string& text, const std::string& keyword, const std::string& what, Taken taken,
                                  Cp850Converter& cp850, std::vector<Loss>* losses) {
  Loss loss{.outcome = "the translation is left out",
            .subject = "*" + taken.option + (taken.choice.empty() ? "" : " " + taken.choice),
            .place = taken.choice.empty() ? PpdPlace{"OpenUI", "*" + taken.option} : PpdPlace{taken.option, taken.choice}};
  const auto control = std::find_if(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F;
  });
  if (control != text.end()) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(*control)));
    loss.kind = "translation with a control character";
    loss.text = "the translation of " + what + " holds the control character " + byte;
  } else if (auto converted = cp850.Convert(text)) {
    text = std::move(*converted);
    return;
  } else {
    loss.kind = "translation that code page 850 cannot hold";
    loss.text = "the translation \"" + text + "\" of " + what + " holds a character that code page 850 lacks";
  }
  loss.taken = {std::move(taken)};
  losses->push_back(std::move(loss));
  text = keyword;
}

// The model as the block can hold it, with the losses that this takes:
//  - libcups gives an option with *Custom<Option> and *ParamCustom<Option>
//    lines a choice named "Custom" whose code is a template with parameter
//    places; the block has no field for the parameters, so a driver would
//    send the template unfilled. The choice is left out. (A choice that the
//    PPD itself names Custom comes from libcups as "_Custom" and stays.)
//  - a choice outside the JCL section whose code holds an odd number of
//    double quotes is left out (the listing could not give it back).
//  - every stored text goes into code page 850; a translation with a
//    character that the code page lacks is left out (the keyword stands for
//    it, as in a PPD without a translation).
// Command texts are bytes for the printer and are never converted.
Model AsTheBlockHoldsIt(const Model& original, std::vector<Loss>* losses) {
  Model m = original;
  Cp850Converter cp850;
  NamesAsTheBlockHoldsThem(m, cp850, losses);
  auto translate = [&](std::string& text, const std::string& keyword, const std::string& what, Taken taken) {
    TranslationAsTheBlockHoldsIt(text, keyword, what, std::move(taken), cp850, losses);
  };
  for (Option& o : m.options) {
    if (o.customParams) {
      for (auto it = o.choices.begin(); it != o.choices.end(); ++it)
        if (it->keyword == "Custom") {
          losses->push_back(Loss{.kind = "custom option",
                                 .text = "*" + o.keyword +
                                         " Custom is the choice of a custom option, whose parameters the block has no "
                                         "field for",
                                 .outcome = "the choice is left out",
                                 .subject = "*" + o.keyword,
                                 .place = {"Custom" + o.keyword, "True"},
                                 .taken = {ChoiceTaken(o.keyword, "Custom")}});
          o.choices.erase(it);
          break;
        }
    }
    if (o.section != static_cast<int>(Section::Jcl))
      std::erase_if(o.choices, [&](const Choice& ch) {
        if (!HasOddQuotes(ch.code)) return false;
        losses->push_back(Loss{.kind = "code with an odd number of double quotes",
                               .text = "the choice *" + o.keyword + " " + ch.keyword +
                                       ": its code holds an odd number of double quotes, " + kOddQuotes,
                               .outcome = "the choice is left out",
                               .subject = "*" + o.keyword,
                               .place = {o.keyword, ch.keyword},
                               .taken = {ChoiceTaken(o.keyword, ch.keyword)}});
        return true;
      });
    translate(o.text, o.keyword, "*" + o.keyword, Taken{.what = Taken::What::Text, .option = o.keyword});
    for (Choice& ch : o.choices)
      translate(ch.text, ch.keyword, "*" + o.keyword + " " + ch.keyword,
                Taken{.what = Taken::What::Text, .option = o.keyword, .choice = ch.keyword});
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

namespace {

const Option* Compiler::OptionNamed(const char* keyword) const {
  const int i = m.FindOption(keyword);
  return i >= 0 && blockOf[static_cast<size_t>(i)] >= 0 && m.options[static_cast<size_t>(i)].keyword == keyword
             ? &m.options[static_cast<size_t>(i)]
             : nullptr;
}

// ---- The printer's name in the directory ------------------------------------
void Compiler::Name(const std::string& fallbackName) {
  out.name = TextFromKeywords(m, PrinterText::DirectoryName).value_or(fallbackName);
  if (out.name.size() >= kNameField) {
    const std::string shown = TextFromKeywords(original, PrinterText::DirectoryName).value_or(fallbackName);
    Lose({.kind = "value wider than its field",
          .text = "the printer name \"" + shown + "\" is " + std::to_string(out.name.size()) +
                  " characters, wider than szPrinterName (39 and a NUL)",
          .outcome = "its first 39 are stored",
          .subject = "szPrinterName"});
    out.name.resize(kNameField - 1);
  }
}

// ---- Options: one UI block each ----------------------------------------------
void Compiler::OptionsToBlocks() {
  blockOf.assign(m.options.size(), -1);
  uint32_t listSize = 0;
  std::map<std::string, int> definitions;
  for (size_t i = 0; i < m.options.size(); ++i) {
    const Option& o = m.options[i];
    const int definition = definitions[o.keyword]++;
    // A loss of the whole option: its subject, its *OpenUI line and what it takes.
    auto loseOption = [&](const char* kind, const std::string& text, const char* outcome) {
      Lose({.kind = kind,
            .text = text,
            .outcome = outcome,
            .subject = "*" + o.keyword,
            .place = {"OpenUI", "*" + o.keyword, definition},
            .taken = {OptionTaken(o.keyword, definition)}});
    };
    bool knownLocation = false, knownSelect = false;
    Block b{static_cast<int>(i), LocationCode(o.section, &knownLocation), SelectCode(o.ui, &knownSelect), 0, 0};
    if (!knownLocation || !knownSelect) {
      loseOption("option type or section without code",
                 "*" + o.keyword + " has " +
                     (knownSelect ? "section " + std::to_string(o.section) : "UI type " + std::to_string(o.ui)) +
                     ", which the UI block has no code for",
                 "the option is left out");
      continue;
    }
    if (m.FindOption(o.keyword) != static_cast<int>(i)) {
      loseOption("option defined twice", "*" + o.keyword + " is defined twice", "its second definition is left out");
      continue;
    }
    const uint32_t size = kUiBlockHeadSize + kUiEntrySize * static_cast<uint32_t>(o.choices.size());
    if (listSize + size > kU16Max) {
      loseOption("offset past its reach",
                 "the UI block of *" + o.keyword + " would end past byte 65535 of the UI block list",
                 "the option is left out");
      continue;
    }
    listSize += size;
    blockOf[i] = static_cast<int>(blocks.size());
    blocks.push_back(b);
  }
  GivenBlockOrder();
  if (const size_t first = ListedDefaultPage().block; first < blocks.size()) pageSizeBlock = static_cast<int>(first);
}

std::optional<int64_t> Compiler::GivenNumber(const char* keyword, const std::string& qualifier, int64_t lo,
                                             int64_t hi) {
  const Attribute* a = m.FindAttribute(keyword, qualifier);
  if (a == nullptr || (!qualifier.empty() && a->qualifier != qualifier)) return std::nullopt;
  const char* begin = a->value.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(begin, &end, 10);
  if (end == begin || *end != '\0' || errno != 0 || v < lo || v > hi) {
    Note("*" + std::string(keyword) + (qualifier.empty() ? "" : " " + qualifier) + ": \"" + a->value +
         "\" is no number from " + std::to_string(lo) + " to " + std::to_string(hi) + "; it is ignored");
    return std::nullopt;
  }
  return v;
}

// *PakBlockOrder puts the blocks in the order of the numbers it gives; the
// options without one follow, in the PPD's order.
void Compiler::GivenBlockOrder() {
  std::vector<std::pair<int64_t, size_t>> keys;
  bool any = false;
  for (size_t bi = 0; bi < blocks.size(); ++bi) {
    const std::optional<int64_t> n = GivenNumber(kPakBlockOrder, OptionOf(blocks[bi]).keyword, 0, kU16Max);
    any |= n.has_value();
    keys.emplace_back(n.value_or(kU16Max + 1), bi);
  }
  if (!any) return;
  std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<Block> ordered;
  for (const auto& [key, bi] : keys) ordered.push_back(blocks[bi]);
  blocks = std::move(ordered);
  for (size_t bi = 0; bi < blocks.size(); ++bi) blockOf[static_cast<size_t>(blocks[bi].option)] = static_cast<int>(bi);
}

// ---- Order dependencies: whole numbers from 1 --------------------------------
// Rounding must keep the order in which a consumer sends the code: within
// the options sent together (the document and page setup take the AnySetup
// options in as well; JCL, prolog and exit-server code go apart), two
// different order dependencies must stay different.
void Compiler::OrderDependencies() {
  int below = 0, fractional = 0;
  std::vector<std::tuple<int, float, int32_t>> orders;  // sent with, original, stored
  for (Block& b : blocks) {
    const Option& o = OptionOf(b);
    if (!std::isfinite(o.order)) {
      Lose({.kind = "value that is no finite number",
            .text = "*OrderDependency " + Num(o.order) + " of *" + o.keyword + " is no finite number",
            .outcome = "1 is stored",
            .subject = "*" + o.keyword,
            .place = {"OrderDependency", "*" + o.keyword}});
      b.order = 1;
    } else {
      b.order = StoredOrder(o.order);
    }
    if (o.order < 1)
      ++below;
    else if (o.order != std::floor(o.order))
      ++fractional;
    if (b.order - 1 > kU16Max) {
      Lose({.kind = "value wider than its field",
            .text = "*OrderDependency " + Num(o.order) + " of *" + o.keyword + " is wider than usOrderDep (1 to 65536)",
            .outcome = "65536 is stored",
            .subject = "*" + o.keyword,
            .place = {"OrderDependency", "*" + o.keyword}});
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
      Lose("order dependencies that whole numbers cannot tell apart",
           "the order dependencies " + Num(o0) + " and " + Num(o1) + " both become " + std::to_string(s1) +
               " as whole numbers from 1");
      break;
    }
  }
  if (below == 1) Note("1 order dependency below 1 is stored as 1");
  if (below > 1) Note(std::to_string(below) + " order dependencies below 1 are stored as 1");
  if (fractional == 1) Note("1 fractional order dependency is stored rounded");
  if (fractional > 1) Note(std::to_string(fractional) + " fractional order dependencies are stored rounded");
}

// ---- Resolution, and the defaults the listing can name back -------------------
void Compiler::ResolutionAndDefaults() {
  const int resolution = m.FindOption("Resolution");
  if (resolution >= 0) {
    const Option& r = m.options[static_cast<size_t>(resolution)];
    if (const int k = r.FindChoice(r.defchoice); k >= 0 && r.choices[static_cast<size_t>(k)].keyword == r.defchoice)
      resDpi = DpiOf(r.defchoice).value_or(0);
    else
      resDpi = PlainDpi(r.defchoice).value_or(0);
  } else if (auto d = AttrValue("DefaultResolution")) {
    resDpi = DpiOf(*d).value_or(0);
  }
  Set(DesField::iResDpi, resDpi, "the default resolution");

  for (Block& b : blocks) {
    const Option& o = OptionOf(b);
    b.defaultEntry = static_cast<uint16_t>(o.choices.size());
    for (size_t k = 0; k < o.choices.size(); ++k)
      if (o.choices[k].keyword == o.defchoice) {
        b.defaultEntry = static_cast<uint16_t>(k);
        break;
      }
  }
  GivenDefaults();
  PageSizeDefault();
  for (Block& b : blocks) {
    const Option& o = OptionOf(b);
    if (o.keyword == kPageSizeBlockName) continue;  // reported above
    if (b.defaultEntry < o.choices.size() || b.givenDefault) continue;
    // A Resolution block without a default entry gives iResDpi as its
    // default; any other block then gives its first entry, which is
    // stored as the default, so that the block names one.
    if (o.keyword == "Resolution" && resDpi > 0 && std::to_string(resDpi) + "dpi" == o.defchoice) continue;
    std::string given;
    Loss loss{.kind = "default that names no entry",
              .text = "*Default" + o.keyword + ": \"" + o.defchoice + "\" names no entry of its UI block",
              .subject = "*Default" + o.keyword,
              .place = {"Default" + o.keyword, ""}};
    if (!o.choices.empty()) {
      b.defaultEntry = 0;
      given = o.choices[0].keyword;
      loss.outcome = "its first entry, " + given + ", is stored as the default";
    } else {
      given = o.keyword == "Resolution" ? (resDpi > 0 ? std::to_string(resDpi) + "dpi" : "300dpi") : "Unknown";
      loss.outcome = "the block has no entry, and a PPD taken out of the file gives " + given;
    }
    loss.taken = {Taken{.what = Taken::What::Default, .option = o.keyword, .value = given}};
    Lose(std::move(loss));
  }
}

// *PakDefaultEntry stores a default that names no entry; the *Default line
// names the entry that the listing shows for it.
void Compiler::GivenDefaults() {
  for (Block& b : blocks) {
    const Option& o = OptionOf(b);
    const std::optional<int64_t> n = GivenNumber(kPakDefaultEntry, o.keyword, 0, kU16Max);
    if (!n) continue;
    if (static_cast<size_t>(*n) < o.choices.size()) {
      Note("*" + std::string(kPakDefaultEntry) + " " + o.keyword + " names an entry; *Default" + o.keyword +
           " decides, and it is ignored");
      continue;
    }
    b.defaultEntry = static_cast<uint16_t>(*n);
    b.givenDefault = true;
  }
}

// The listing's default page is the default entry of the first PageSize
// block, Letter when it names none (FindDefaultPage), and then it writes no
// page geometry. A default that names no entry is stored as the Letter
// entry, or the first when PageSize lists no Letter, so that the geometry
// stays.
void Compiler::PageSizeDefault() {
  if (pageSizeBlock < 0) return;
  Block& b = blocks[static_cast<size_t>(pageSizeBlock)];
  const Option& o = OptionOf(b);
  if (b.defaultEntry >= o.choices.size() && !o.choices.empty() && !b.givenDefault) {
    const int letter = o.FindChoice("Letter");
    b.defaultEntry = static_cast<uint16_t>(letter >= 0 && o.choices[static_cast<size_t>(letter)].keyword == "Letter"
                                               ? letter
                                               : 0);
  }
  defaultPage = ListedDefaultPage().name;
  if (defaultPage != o.defchoice)
    Lose({.kind = "default that names no entry",
          .text = "*DefaultPageSize: \"" + o.defchoice + "\" names no entry of its UI block",
          .outcome = defaultPage + " is stored as the default",
          .subject = "*DefaultPageSize",
          .place = {"DefaultPageSize", ""},
          .taken = {Taken{.what = Taken::What::Default, .option = o.keyword, .value = defaultPage}}});
}

// ---- Constraints: records of two blocks and two masks ---------------------------
// First every (block, choice, block) with the mask of the second side, then
// rows with equal second sides share one record.
void Compiler::Constraints() {
  std::map<std::tuple<int, int, int>, uint32_t> second;
  std::vector<std::tuple<int, int, int>> secondOrder;
  std::map<std::string, int> seen;  // constraint lines so far, for the place of a repeated one
  for (const Constraint& k : m.constraints) {
    const ResolvedConstraint r = ResolveConstraint(m, k);
    PpdPlace place = ConstraintPlace(k, 0);
    place.nth = seen[place.spec]++;
    const std::string line = "*UIConstraints: " + place.spec;
    if (!r.problem.empty()) {
      Lose({.kind = r.problemKind, .text = line + ": " + r.problem, .subject = r.subject, .place = place});
      continue;
    }
    const int b1 = blockOf[static_cast<size_t>(r.option1)], b2 = blockOf[static_cast<size_t>(r.option2)];
    if (b1 < 0 || b2 < 0) {
      const Option& gone = m.options[static_cast<size_t>(b1 < 0 ? r.option1 : r.option2)];
      Lose({.kind = "constraint on an option left out",
            .text = line + ": its option has no UI block",
            .subject = "*" + gone.keyword,
            .place = place});
      continue;
    }
    const Option& o1 = m.options[static_cast<size_t>(r.option1)];
    const Option& o2 = m.options[static_cast<size_t>(r.option2)];
    std::vector<Taken> taken;
    std::vector<std::string> far;  // the choices past 31 that this line names, each once
    for (int x : r.choices1)
      for (int y : r.choices2) {
        if (x <= 31 && y <= 31) {
          const auto key = std::make_tuple(b1, x, b2);
          if (!second.count(key)) secondOrder.push_back(key);
          second[key] |= 1u << y;
          continue;
        }
        for (const auto& [option, choice] : {std::pair{r.option1, x}, std::pair{r.option2, y}}) {
          const std::string name = ChoiceName(m, option, choice) + " (choice " + std::to_string(choice) + ")";
          if (choice > 31 && std::find(far.begin(), far.end(), name) == far.end()) far.push_back(name);
        }
        taken.push_back(Taken{.what = Taken::What::Pair,
                              .option = o1.keyword,
                              .choice = o1.choices[static_cast<size_t>(x)].keyword,
                              .option2 = o2.keyword,
                              .choice2 = o2.choices[static_cast<size_t>(y)].keyword});
      }
    if (far.empty()) continue;
    std::string names;
    for (const std::string& n : far) names += (names.empty() ? "" : ", ") + n;
    Lose({.kind = "constraint on a choice above 31",
          .text = line + ": a constraint mask names choices 0 to 31 only, not " + names,
          .outcome = "the pairs with " + std::string(far.size() == 1 ? "it" : "them") + " are left out",
          .subject = "*" + o1.keyword + " *" + o2.keyword,
          .place = place,
          .taken = std::move(taken)});
  }
  ConstraintRecords(second, secondOrder);
}

void Compiler::ConstraintRecords(const std::map<std::tuple<int, int, int>, uint32_t>& second,
                                 const std::vector<std::tuple<int, int, int>>& secondOrder) {
  std::map<std::tuple<int, int, uint32_t>, size_t> byRow;
  for (const auto& key : secondOrder) {
    const auto [b1, x, b2] = key;
    const uint32_t mask2 = second.at(key);
    const auto row = std::make_tuple(b1, b2, mask2);
    if (auto it = byRow.find(row); it != byRow.end()) {
      records[it->second].mask1 |= 1u << x;
    } else {
      byRow.emplace(row, records.size());
      records.push_back(Record{static_cast<uint16_t>(b1), static_cast<uint16_t>(b2), 1u << x, mask2});
    }
  }
}

// ---- The descriptor and the items it points to (offsets up to 32767) ---------
void Compiler::Descriptor() {

  SetPlain(DesField::ofsPrName, TextFromKeywords(m, PrinterText::PrName).value_or(out.name), "the model name");
  SetPlain(DesField::ofsPrType, TextFromKeywords(m, PrinterText::PrType), "the product name");
  Set(DesField::ofsPCFileName, -1, "");
  SetPlain(DesField::ofsPCFileName, TextFromKeywords(m, PrinterText::PcFileName), "*PCFileName",
           {FeatureTaken("*PCFileName")});
  SetPlain(DesField::ofsPswrd, AttrValue("Password"), "*Password");
  Set(DesField::iPpm, m.throughput, "*Throughput", "*Throughput");
  if (auto v = AttrValue("FreeVM")) SetNumber(DesField::lFreeVM, *v, 1, 0, "*FreeVM");
  Set(DesField::usLanguageLevel, m.languageLevel, "*LanguageLevel");
  Set(DesField::fIsColorDevice, m.colorDevice ? 1 : 0, "");
  if (auto v = AttrValue("FileSystem")) Set(DesField::fIsFileSystem, *v == "True" ? 1 : 0, "");
  if (auto v = AttrValue("ScreenFreq")) SetNumber(DesField::lScrFreq, *v, 100, 0, "*ScreenFreq");
  if (auto v = AttrValue("ScreenAngle")) SetNumber(DesField::iScreenAngle, *v, 100, INT32_MIN, "*ScreenAngle");
  if (m.ttRasterizer && *m.ttRasterizer == "Type42") {
    if (Has(DesField::fTTSupport))
      Set(DesField::fTTSupport, 1, "");
    else
      Note("*TTRasterizer: Type42 has no field in this profile");
  }
  SetQuotedCode(DesField::ofsReset, AttrValue("Reset"), "*Reset");
  SetQuotedCode(DesField::ofsExitserver, AttrValue("ExitServer"), "*ExitServer");
  SetQuotedCode(DesField::ofsTransferNor, AttrValue("Transfer", "Normalized"), "*Transfer Normalized");
  SetQuotedCode(DesField::ofsTransferInv, AttrValue("Transfer", "Normalized.Inverse"), "*Transfer Normalized.Inverse");
  JclStrings();
  DescriptorFeatures();
}

// A PPD reader refuses a line longer than kPpdLineLimit; the listing
// writes each JCL string on one line, as `*JCLBegin:` and the others padded
// to 24 characters, the string between double quotes with the bytes a
// quoted value cannot hold as <XX>.
size_t JclListingLineLength(const std::string& jcl) {
  std::string escaped = jcl;
  EscapeBytes(escaped, EscapeSet::PpdQuoted);
  return 24 + 2 + escaped.size();
}

// The JCL strings are present at offset 0 as well; -1 marks them absent.
void Compiler::JclStrings() {
  const std::tuple<DesField, const std::optional<std::string>*, const char*> jcl[] = {
      {DesField::ofsInitString, &m.jclBegin, "*JCLBegin"},
      {DesField::ofsJCLToPS, &m.jclToPs, "*JCLToPSInterpreter"},
      {DesField::ofsTermString, &m.jclEnd, "*JCLEnd"}};
  for (const auto& [field, text, keyword] : jcl) {
    Set(field, -1, "");
    if (!*text) continue;
    if (const size_t length = JclListingLineLength(**text); length > kPpdLineLimit) {
      Lose({.kind = "line longer than a PPD reader takes",
            .text = std::string(keyword) + " would be a line of " + std::to_string(length) +
                    " characters in a PPD taken out of the file, longer than the 255 a PPD reader takes",
            .outcome = "it is left out",
            .subject = keyword,
            .place = PlaceOf(keyword),
            .taken = {FeatureTaken(keyword)}});
      continue;
    }
    SetOffset(field, PutEncoded(**text, true), std::string("the JCL string of ") + Des(field).name,
              {FeatureTaken(keyword)});
  }
}

void Compiler::DescriptorFeatures() {
  auto codeOf = [](const Option* o, const char* choice) -> std::optional<std::string> {
    if (o == nullptr) return std::nullopt;
    const int k = o->FindChoice(choice);
    return k >= 0 ? std::optional<std::string>(o->choices[static_cast<size_t>(k)].code) : std::nullopt;
  };
  if (const Option* duplex = OptionNamed("Duplex")) {
    static const char* const kModes[] = {"None", "DuplexNoTumble", "DuplexTumble"};
    static const DesField kFields[] = {DesField::ofsDuplexFalse, DesField::ofsDuplexNoTumble,
                                       DesField::ofsDuplexTumble};
    for (int i = 0; i < 3; ++i) {
      if (duplex->defchoice == kModes[i]) Set(DesField::sDefaultDuplex, i, "");
      if (auto code = codeOf(duplex, kModes[i]); code && !code->empty()) {
        const uint32_t at = PutEncoded(*code);
        if (at <= kS16Max) Set(kFields[i], at, "");
      }
    }
  }
  CustomPageSize();
  if (const Option* pageSize = PageSizeOption()) {
    const std::string& def = pageSize->defchoice;
    SetPlain(DesField::ofsDfpgsz, defaultPage, "the default page size");
    SetPlain(DesField::ofsDefimagearea, AttrValue("DefaultImageableArea").value_or(def), "*DefaultImageableArea");
    SetPlain(DesField::ofsDefpaperdim, AttrValue("DefaultPaperDimension").value_or(def), "*DefaultPaperDimension");
    Set(DesField::iNumOfPageSizes, static_cast<int64_t>(pageSize->choices.size()), "the number of page sizes");
  }
  if (const Option* manual = OptionNamed("ManualFeed")) {
    Set(DesField::iManualfeed, manual->defchoice == "True" ? 1 : 0, "");
    SetEncoded(DesField::ofsManualtrue, codeOf(manual, "True"), "*ManualFeed True");
    SetEncoded(DesField::ofsManualfalse, codeOf(manual, "False"), "*ManualFeed False");
  }
  if (const Option* slot = OptionNamed("InputSlot")) {
    SetPlain(DesField::ofsDefinputslot, slot->defchoice, "*DefaultInputSlot");
    Set(DesField::iInpbinpairs, static_cast<int64_t>(slot->choices.size()), "the number of input trays");
  } else {
    SetPlain(DesField::ofsDefinputslot, AttrValue("DefaultInputSlot"), "*DefaultInputSlot");
  }
  if (auto order = AttrValue("DefaultOutputOrder")) Set(DesField::fIsDefoutorder, *order == "Reverse" ? 1 : 0, "");
  SetQuotedCode(DesField::ofsOrdernormal, AttrValue("OutputOrder", "Normal"), "*OutputOrder Normal");
  SetQuotedCode(DesField::ofsOrderreverse, AttrValue("OutputOrder", "Reverse"), "*OutputOrder Reverse");
  if (const Option* bin = OptionNamed("OutputBin")) {
    SetPlain(DesField::ofsDefoutputbin, bin->defchoice, "*DefaultOutputBin");
    Set(DesField::iOutbinpairs, static_cast<int64_t>(bin->choices.size()), "the number of output trays");
  } else {
    // A PPD may name its default tray without listing the trays.
    SetPlain(DesField::ofsDefoutputbin, AttrValue("DefaultOutputBin"), "*DefaultOutputBin");
  }
  SetPlain(DesField::ofsDeffont, AttrValue("DefaultFont"), "*DefaultFont");
}

void Compiler::CustomPageSize() {
  Set(DesField::fIsVariablePaper, m.variableSizes ? 1 : 0, "");
  if (!m.variableSizes) return;
  // The listing writes the custom page size only with its code.
  if (!m.customPageSizeCode || m.customPageSizeCode->empty())
    Lose({.kind = "custom page size without code",
          .text = "*CustomPageSize True has no code, without which a PPD taken out of the file gives no custom page size",
          .outcome = "it is left out",
          .subject = "*CustomPageSize",
          .place = {"CustomPageSize", "True"},
          .taken = {FeatureTaken("*CustomPageSize")}});
  SetQuotedCode(DesField::ofsCustomPageSize, m.customPageSizeCode, "*CustomPageSize True",
                {FeatureTaken("*CustomPageSize")});
  const DesField kLimits[] = {DesField::iCustomPageSizeMinWidth, DesField::iCustomPageSizeMinHeight,
                              DesField::iCustomPageSizeMaxWidth, DesField::iCustomPageSizeMaxHeight};
  const float values[] = {m.customMin[0], m.customMin[1], m.customMax[0], m.customMax[1]};
  // Each limit as the PPD gives it: *ParamCustomPageSize Width and Height.
  const char* const kLimitNames[] = {"the smallest custom page width", "the smallest custom page height",
                                     "the largest custom page width", "the largest custom page height"};
  bool fractional = false;
  for (int i = 0; i < 4; ++i) {
    const PpdPlace place{"ParamCustomPageSize", i % 2 == 0 ? "Width" : "Height"};
    const std::string what = std::string(kLimitNames[i]) + " (*ParamCustomPageSize " + place.spec + ")";
    if (!std::isfinite(values[i])) {
      Lose({.kind = "value that is no finite number",
            .text = what + " is " + Num(values[i]) + ", no finite number",
            .subject = "*ParamCustomPageSize " + place.spec,
            .place = place});
      continue;
    }
    Set(kLimits[i], StoredDimension(values[i]), what, Des(kLimits[i]).name, place);
    fractional |= values[i] != std::floor(values[i]);
  }
  if (fractional) Note("fractional custom page size limits are stored rounded");
}

// ---- Tables: names the form index points to go in first -----------------------
void Compiler::Tables() {
  if (!GivenResolutions()) ResolutionTable();
  if (const Attribute* none = m.FindAttribute(kPakForms); none == nullptr || !none->value.empty())
    FormIndex();
  PageSizeRecords();
  FontList();
}

// The resolutions of the Resolution block (or of JCLResolution); without
// either, those of *Resolution and *SetResolution lines outside a UI block,
// which libcups keeps as attributes.
void Compiler::ResolutionTable() {
  const Option* res = OptionNamed("Resolution");
  bool jclResolution = false;
  if (res == nullptr) {
    res = OptionNamed("JCLResolution");
    jclResolution = res != nullptr;
  }
  std::vector<std::string> names;
  if (res != nullptr) {
    for (const Choice& ch : res->choices) names.push_back(ch.keyword);
    jclResolution |= res->section == static_cast<int>(Section::Jcl);
  } else {
    for (const Attribute& a : m.attributes)
      if ((a.name == "Resolution" || a.name == "SetResolution") && !a.qualifier.empty() &&
          std::find(names.begin(), names.end(), a.qualifier) == names.end())
        names.push_back(a.qualifier);
    if (names.empty()) return;
  }
  std::vector<uint8_t> table;
  int64_t count = 0;
  for (const std::string& name : names)
    if (auto dpi = DpiOf(name); dpi && *dpi <= kS16Max) {
      PutU16(table, static_cast<uint32_t>(*dpi));
      ++count;
    }
  if (count > 0) {
    Set(DesField::ResList_uNumOfRes, count, "the number of resolutions");
    SetOffset(DesField::ResList_uResOffset, info.PutTable(table), "the resolution list");
  }
  Set(DesField::ResList_bIsJCLResolution, jclResolution ? 1 : 0, "");
}

// *PakResolutions gives the resolution list in place of the Resolution
// block's entries.
bool Compiler::GivenResolutions() {
  const Attribute* a = m.FindAttribute(kPakResolutions);
  if (a == nullptr) return false;
  std::vector<uint8_t> table;
  int64_t count = 0;
  const char* p = a->value.c_str();
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || (*end != ' ' && *end != '\0') || errno != 0 || v < -32768 || v > kS16Max) {
      Note("*" + std::string(kPakResolutions) + ": \"" + a->value + "\" is no list of numbers; it is ignored");
      return false;
    }
    PutU16(table, static_cast<uint32_t>(static_cast<uint16_t>(v)));
    ++count;
    p = end;
  }
  if (count > 0) {
    Set(DesField::ResList_uNumOfRes, count, "the number of resolutions");
    SetOffset(DesField::ResList_uResOffset, info.PutTable(table), "the resolution list");
  }
  return true;
}

void Compiler::FormIndex() {
  const Option* pageSize = PageSizeOption();
  if (pageSize == nullptr) return;
  std::vector<uint32_t> names;
  for (const Choice& ch : pageSize->choices) names.push_back(PutEncoded(ch.text));
  std::vector<uint8_t> index;
  std::string far;
  for (size_t k = 0; k < names.size(); ++k) {
    if (names[k] > kS16Max) far += (far.empty() ? "" : ", ") + pageSize->choices[k].keyword;
    PutU16(index, names[k] <= kS16Max ? names[k] : 0);
    PutU16(index, static_cast<uint32_t>(k));
  }
  if (!far.empty())
    Lose({.kind = "offset past its reach",
          .text = "the form names of " + far + " start past byte 32767 of the information segment",
          .outcome = "they are left out",
          .subject = "ofsFormIndex"});
  Set(DesField::usFormCount, static_cast<int64_t>(names.size()), "the number of forms");
  if (!names.empty()) SetOffset(DesField::ofsFormIndex, info.PutTable(index), "the form index");
}

// Page sizes: the records refer to the entries of the PageSize block.
void Compiler::PageSizeRecords() {
  const Option* pageSize = PageSizeOption();
  std::vector<uint8_t> dims, areas;
  int64_t nDims = 0, nAreas = 0;
  bool fractional = false;
  std::vector<Taken> every;  // what the records take when they are past their reach
  for (const PageSize& s : m.sizes) {
    if (s.name == "Custom" && m.variableSizes) continue;  // the reader makes it from *CustomPageSize
    const bool hasDim = s.width != 0 || s.length != 0;
    const bool hasArea = s.left != 0 || s.bottom != 0 || s.right != 0 || s.top != 0;
    if (!hasDim && !hasArea) continue;
    const int entry = pageSize != nullptr ? pageSize->FindChoice(s.name) : -1;
    if (entry < 0 || pageSize->choices[static_cast<size_t>(entry)].keyword != s.name) {
      Lose({.kind = "page size that PageSize does not list",
            .text = "page size " + s.name + " is no entry of the PageSize UI block, which its records refer to",
            .outcome = "its dimensions and imageable area are left out",
            .subject = s.name,
            .place = {"PaperDimension", s.name},
            .taken = {Taken{.what = Taken::What::PageSize, .option = s.name}}});
      continue;
    }
    every.push_back(Taken{.what = Taken::What::PageSize, .option = s.name});
    auto whole = [&](float v) {
      if (!std::isfinite(v)) {
        Lose({.kind = "value that is no finite number",
              .text = "a dimension of page size " + s.name + " is " + Num(v) + ", no finite number",
              .outcome = "0 is stored",
              .subject = s.name,
              .place = {"PaperDimension", s.name}});
        return 0u;
      }
      fractional |= v != std::floor(v);
      const int32_t w = StoredDimension(v);
      if (w < -32768 || w > kS16Max) {
        Lose({.kind = "value wider than its field",
              .text = "a dimension of page size " + s.name + " is " + Num(v) + ", wider than its 16-bit field",
              .outcome = std::to_string(std::clamp<int32_t>(w, -32768, 32767)) + " is stored",
              .subject = s.name,
              .place = {"PaperDimension", s.name}});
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
      const Attribute* given = m.FindAttribute(kPakAreaText, s.name);
      const std::string text = given != nullptr && given->qualifier == s.name ? given->value
                               : ch.text != ch.keyword                        ? ch.text
                                                                              : std::string();
      areas.insert(areas.end(), text.begin(), text.end());
      areas.push_back(0);
      ++nAreas;
    }
  }
  if (fractional) Note("fractional page dimensions are stored rounded to whole points");
  if (nDims > 0) {
    Set(DesField::iDmpgpairs, nDims, "the number of paper dimensions");
    SetOffset(DesField::ofsDimxyPgsz, info.PutTable(dims), "the paper-dimension records", every);
  }
  if (nAreas > 0) {
    Set(DesField::iImgpgpairs, nAreas, "the number of imageable areas");
    SetOffset(DesField::ofsImgblPgsz, info.PutTable(areas), "the imageable-area records", every);
  }
}

void Compiler::FontList() {
  if (m.fonts.empty()) return;
  std::vector<uint8_t> names;
  int64_t count = 0;
  for (const std::string& f : m.fonts) {
    if (f.empty()) continue;  // an empty name would end the list
    names.insert(names.end(), f.begin(), f.end());
    names.push_back(0);
    ++count;
  }
  Set(DesField::iFonts, count, "the number of fonts");
  SetOffset(DesField::ofsFontnames, info.PutTable(names), "the font-name list",
            {Taken{.what = Taken::What::Fonts}});
}

// ---- UI strings (offsets up to 65535): names first, then the code -------------
void Compiler::UiStrings() {
  blockName.resize(blocks.size());
  blockTrans.resize(blocks.size());
  entries.resize(blocks.size());
  for (size_t bi = 0; bi < blocks.size(); ++bi) {
    const Option& o = OptionOf(blocks[bi]);
    blockName[bi] = info.PutString(o.keyword);
    const Attribute* noText = m.FindAttribute(kPakNoText, o.keyword);
    blockTrans[bi] = noText != nullptr && noText->qualifier == o.keyword ? 0 : info.PutString(o.text);
    // *PakSameText names the choices whose translation is stored though it is the keyword again.
    const Attribute* same = m.FindAttribute(kPakSameText, o.keyword);
    const std::string sameList = same != nullptr && same->qualifier == o.keyword ? " " + same->value + " " : "";
    for (const Choice& ch : o.choices) {
      const bool stored = ch.text != ch.keyword || sameList.find(" " + ch.keyword + " ") != std::string::npos;
      entries[bi].push_back(EntryOffsets{info.PutString(ch.keyword), stored ? info.PutString(ch.text) : 0, 0});
    }
  }
  for (size_t bi = 0; bi < blocks.size(); ++bi) {
    const Option& o = OptionOf(blocks[bi]);
    for (size_t k = 0; k < o.choices.size(); ++k)
      if (!o.choices[k].code.empty()) entries[bi][k].value = PutEncoded(o.choices[k].code);
  }
  UiStringsInReach();
}

// Each text past the reach of a UI block offset is a loss of its own; a
// keyword there goes to beyondReach (a lossy compile leaves its option or
// choice out whole and compiles again).
void Compiler::UiStringsInReach() {
  const char* const kKind = "offset past its reach";
  const std::string reach = " starts past byte 65535 of the information segment, the reach of a UI block offset";
  for (size_t bi = 0; bi < blocks.size(); ++bi) {
    const Option& o = OptionOf(blocks[bi]);
    if (blockName[bi] > kU16Max) {
      Lose({.kind = kKind,
            .text = "the keyword of *" + o.keyword + reach,
            .subject = "*" + o.keyword,
            .place = {"OpenUI", "*" + o.keyword},
            .taken = {OptionTaken(o.keyword)}});
      beyondReach->push_back({blocks[bi].option, -1});
      blockName[bi] = 0;
    }
    if (blockTrans[bi] > kU16Max) {
      Lose({.kind = kKind,
            .text = "the translation of *" + o.keyword + reach,
            .outcome = "the translation is left out",
            .subject = "*" + o.keyword,
            .place = {"OpenUI", "*" + o.keyword},
            .taken = {Taken{.what = Taken::What::Text, .option = o.keyword}}});
      blockTrans[bi] = 0;
    }
    for (size_t k = 0; k < entries[bi].size(); ++k) {
      const std::string name = ChoiceName(m, blocks[bi].option, static_cast<int>(k));
      const std::string& choice = o.choices[k].keyword;
      EntryOffsets& e = entries[bi][k];
      if (e.option > kU16Max) {
        Lose({.kind = kKind,
              .text = "the keyword of " + name + reach,
              .subject = "*" + o.keyword,
              .place = {o.keyword, choice},
              .taken = {ChoiceTaken(o.keyword, choice)}});
        beyondReach->push_back({blocks[bi].option, static_cast<int>(k)});
        e.option = 0;
      }
      if (e.trans > kU16Max) {
        Lose({.kind = kKind,
              .text = "the translation of " + name + reach,
              .outcome = "the translation is left out",
              .subject = "*" + o.keyword,
              .place = {o.keyword, choice},
              .taken = {Taken{.what = Taken::What::Text, .option = o.keyword, .choice = choice}}});
        e.trans = 0;
      }
      if (e.value > kU16Max) {
        Lose({.kind = kKind,
              .text = "the code of " + name + reach,
              .outcome = "the code is left out",
              .subject = "*" + o.keyword,
              .place = {o.keyword, choice},
              .taken = {Taken{.what = Taken::What::Code, .option = o.keyword, .choice = choice}}});
        e.value = 0;
      }
    }
  }
}

// ---- Assembly ---------------------------------------------------------------------
void Compiler::Assemble() {
  std::vector<uint8_t> blockList;
  for (size_t bi = 0; bi < blocks.size(); ++bi) {
    const Block& b = blocks[bi];
    const Option& o = OptionOf(b);
    UiBlock head{};
    head.ofsUIName = static_cast<uint16_t>(blockName[bi]);
    head.ofsUITransString = static_cast<uint16_t>(blockTrans[bi]);
    head.usOrderDep = static_cast<uint16_t>(b.order - 1);
    head.usDisplayOrder = static_cast<uint16_t>(GivenNumber(kPakDisplayOrder, o.keyword, 0, kU16Max).value_or(bi));
    head.usUILocation = static_cast<uint16_t>(b.location);
    head.usSelectType = static_cast<uint16_t>(b.select);
    head.ucGroupType = static_cast<uint8_t>(GivenNumber(kPakGroupType, o.keyword, 0, 255).value_or(GroupTypeOf(o.group)));
    head.ucPanelID = static_cast<uint8_t>(GivenNumber(kPakPanel, o.keyword, 0, 255).value_or(PanelOf(o.keyword)));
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
  Set(DesField::usNumOfBlocks, static_cast<int64_t>(blocks.size()), "the number of UI blocks");
  Set(DesField::usBlockListSize, static_cast<int64_t>(blockList.size()), "the size of the UI block list");
  Set(DesField::usNumOfUICs, static_cast<int64_t>(records.size()), "the number of constraint records");
  GivenFields();
  Set(DesField::iSizeBuffer, static_cast<int64_t>(sizeBuffer), "the scratch buffer that the longest text needs");
  out.block = WriteDeviceData(des, layout, ByteSpan{blockList.data(), blockList.size()},
                              ByteSpan{uics.data(), uics.size()}, ByteSpan{info.Bytes().data(), info.Size()});
}

// *PakText and *PakField give the descriptor's texts and numbers that no
// standard keyword gives; the scratch buffer stays at least as large as the
// texts need.
void Compiler::GivenFields() {
  for (const Attribute& a : m.attributes) {
    if (a.name != kPakText) continue;
    const DesFieldInfo* f = FindDesField(a.qualifier);
    if (f == nullptr || f->text == DesText::NoText || !HasDesField(layout, *f)) {
      Note("*" + std::string(kPakText) + " " + a.qualifier + " names no text field of this profile's descriptor; "
           "it is ignored");
      continue;
    }
    const uint32_t at = DesTextEncoded(f->text) ? PutEncoded(a.value) : info.PutString(a.value);
    SetOffset(static_cast<DesField>(f - kDesFields), at, "*" + std::string(kPakText) + " " + a.qualifier);
  }
  for (const Attribute& a : m.attributes) {
    if (a.name != kPakField) continue;
    const DesFieldInfo* f = FindDesField(a.qualifier);
    if (f == nullptr || !PakFieldTakes(*f) || !HasDesField(layout, *f)) {
      Note("*" + std::string(kPakField) + " " + a.qualifier + " names no field of this profile's descriptor that it "
           "may give; it is ignored");
      continue;
    }
    int64_t lo = INT32_MIN, hi = INT32_MAX;
    if (f->type == DesType::S16) lo = -32768, hi = 32767;
    if (f->type == DesType::U16) lo = 0, hi = 65535;
    const std::optional<int64_t> v = GivenNumber(kPakField, a.qualifier, lo, hi);
    if (!v) continue;
    if (f->text != DesText::NoText && DesTextPresent(f->text, static_cast<int16_t>(*v))) {
      Note("*" + std::string(kPakField) + " " + a.qualifier + " gives a text's offset; only one that marks it absent "
           "is taken, and it is ignored");
      continue;
    }
    if (f == &Des(DesField::iSizeBuffer))
      sizeBuffer = std::max(sizeBuffer, static_cast<size_t>(std::max<int64_t>(*v, 0)));
    else
      f->set(des, *v);
  }
}

// Compiles the model as it is; the options and choices whose keyword would
// start past the reach of a UI block offset go to *beyondReach.
CompiledPrinter CompileModel(const Model& original, Layout layout, bool lossy, const std::string& fallbackName,
                             std::vector<ModelItem>* beyondReach) {
  CompiledPrinter out;
  const Model m = AsTheBlockHoldsIt(original, &out.losses);
  Compiler c{.m = m, .original = original, .layout = layout, .out = out, .beyondReach = beyondReach};
  c.Name(fallbackName);
  c.OptionsToBlocks();
  c.OrderDependencies();
  c.ResolutionAndDefaults();
  c.Constraints();
  c.Descriptor();
  c.Tables();
  c.UiStrings();
  c.Assemble();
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
        losses->push_back({.kind = kKind,
                           .text = "the choice " + ChoiceName(m, static_cast<int>(i), static_cast<int>(k)) +
                                   ": its code holds a NUL byte, where libcups cuts it",
                           .outcome = "the choice is left out",
                           .subject = "*" + m.options[i].keyword,
                           .place = {m.options[i].keyword, m.options[i].choices[k].keyword},
                           .taken = {ChoiceTaken(m.options[i].keyword, m.options[i].choices[k].keyword)}});
      }
  Model out = Without(m, choices);
  std::vector<Attribute> attributes;
  for (const Attribute& a : out.attributes) {
    if (!cut(a.value)) {
      attributes.push_back(a);
      continue;
    }
    losses->push_back({.kind = kKind,
                       .text = "the value of *" + a.name + (a.qualifier.empty() ? "" : " " + a.qualifier) +
                               " holds a NUL byte, where libcups cuts it",
                       .outcome = "it is left out",
                       .subject = "*" + a.name,
                       .place = {a.name, a.qualifier}});
  }
  out.attributes = std::move(attributes);
  for (auto [keyword, value] : {std::pair{"*JCLBegin", &out.jclBegin}, std::pair{"*JCLToPSInterpreter", &out.jclToPs},
                                std::pair{"*JCLEnd", &out.jclEnd}, std::pair{"*CustomPageSize True", &out.customPageSizeCode}})
    if (*value && cut(**value)) {
      if (std::string(keyword) != "*CustomPageSize True")  // reported with the attributes above
        losses->push_back({.kind = kKind,
                           .text = std::string("the value of ") + keyword + " holds a NUL byte, where libcups cuts it",
                           .outcome = "it is left out",
                           .subject = keyword,
                           .place = PlaceOf(keyword),
                           .taken = {FeatureTaken(keyword)}});
      value->reset();
    }
  return out;
}

}  // namespace

std::string LossText(const Loss& loss, bool lossy) {
  return lossy && !loss.outcome.empty() ? loss.text + "; " + loss.outcome : loss.text;
}

namespace {

// *PakDirectoryIndex, when it holds a whole number from 0 to 32766.
std::optional<int64_t> DirectoryIndex(const Model& model) {
  const Attribute* a = model.FindAttribute(kPakDirectoryIndex);
  if (a == nullptr || a->value.empty() || a->value.size() > 5) return std::nullopt;
  int64_t v = 0;
  for (const char c : a->value) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v < 32767 ? std::optional<int64_t>(v) : std::nullopt;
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
      const Option& o = m.options[static_cast<size_t>(item.option)];
      const std::string choice = item.choice < 0 ? "" : o.choices[static_cast<size_t>(item.choice)].keyword;
      dropped.push_back(
          {.kind = "keyword past its reach",
           .text = (item.choice < 0 ? "the whole option *" + o.keyword : "the choice " + ChoiceName(m, item.option, item.choice)) +
                   ": its keyword would start past byte 65535 of the information segment, the reach of a "
                   "UI block offset",
           .subject = "*" + o.keyword,
           .place = item.choice < 0 ? PpdPlace{"OpenUI", "*" + o.keyword} : PpdPlace{o.keyword, choice},
           .taken = {item.choice < 0 ? OptionTaken(o.keyword) : ChoiceTaken(o.keyword, choice)}});
    }
    Model next = Without(m, drop);
    changed = std::move(next);
  }
  out.losses.insert(out.losses.begin(), dropped.begin(), dropped.end());
  out.losses.insert(out.losses.begin(), cutLosses.begin(), cutLosses.end());
  out.compiled = lossy || out.losses.empty();
  if (!out.compiled) out.block.clear();
  out.directoryIndex = DirectoryIndex(model);
  return out;
}

namespace {

// The constraints with the taken pairs left out: a constraint that loses a
// pair is replaced by its other pairs, each a constraint of its own.
void TakePairs(Model& m, const std::set<std::tuple<std::string, std::string, std::string, std::string>>& pairs) {
  if (pairs.empty()) return;
  std::vector<Constraint> kept;
  for (const Constraint& c : m.constraints) {
    const ResolvedConstraint r = ResolveConstraint(m, c);
    if (!r.problem.empty()) {
      kept.push_back(c);
      continue;
    }
    const Option& a = m.options[static_cast<size_t>(r.option1)];
    const Option& b = m.options[static_cast<size_t>(r.option2)];
    std::vector<Constraint> each;
    bool lost = false;
    for (int x : r.choices1)
      for (int y : r.choices2) {
        Constraint one{a.keyword, a.choices[static_cast<size_t>(x)].keyword, b.keyword,
                       b.choices[static_cast<size_t>(y)].keyword};
        if (pairs.count({one.option1, one.choice1, one.option2, one.choice2}))
          lost = true;
        else
          each.push_back(std::move(one));
      }
    if (!lost)
      kept.push_back(c);
    else
      kept.insert(kept.end(), each.begin(), each.end());
  }
  m.constraints = std::move(kept);
}

Option* ExactOption(Model& m, const std::string& keyword) {
  for (Option& o : m.options)
    if (o.keyword == keyword) return &o;
  return nullptr;
}

Choice* ExactChoice(Model& m, const std::string& option, const std::string& choice) {
  Option* o = ExactOption(m, option);
  if (o == nullptr) return nullptr;
  for (Choice& ch : o->choices)
    if (ch.keyword == choice) return &ch;
  return nullptr;
}

// A feature of the model by the keyword a loss names it with.
void SetFeature(Model& m, const std::string& feature, const std::optional<std::string>& value) {
  if (feature == "*PCFileName") m.pcFileName = value;
  if (feature == "*JCLBegin") m.jclBegin = value;
  if (feature == "*JCLToPSInterpreter") m.jclToPs = value;
  if (feature == "*JCLEnd") m.jclEnd = value;
  if (feature == "*Throughput" && value) m.throughput = std::atoi(value->c_str());
  const std::pair<const char*, float*> limits[] = {{"iCustomPageSizeMinWidth", &m.customMin[0]},
                                                   {"iCustomPageSizeMinHeight", &m.customMin[1]},
                                                   {"iCustomPageSizeMaxWidth", &m.customMax[0]},
                                                   {"iCustomPageSizeMaxHeight", &m.customMax[1]}};
  for (const auto& [name, limit] : limits)
    if (feature == name && value) *limit = static_cast<float>(std::atof(value->c_str()));
  if (feature == "*CustomPageSize" && !value) {
    m.variableSizes = false;
    m.customPageSizeCode.reset();
    std::erase_if(m.sizes, [](const PageSize& s) { return s.name == "Custom"; });
  }
}

void ApplyTaken(Model& m, const Taken& t) {
  using W = Taken::What;
  switch (t.what) {
    case W::Text:
      if (t.choice.empty()) {
        if (Option* o = ExactOption(m, t.option)) o->text = o->keyword;
      } else if (Choice* ch = ExactChoice(m, t.option, t.choice)) {
        ch->text = ch->keyword;
      }
      break;
    case W::Code:
      if (Choice* ch = ExactChoice(m, t.option, t.choice)) ch->code.clear();
      break;
    case W::Default:
      if (Option* o = ExactOption(m, t.option)) o->defchoice = t.value;
      break;
    case W::PageSize:
      std::erase_if(m.sizes, [&](const PageSize& s) { return s.name == t.option; });
      break;
    case W::Value:
      SetFeature(m, t.option, t.value);
      break;
    case W::Absent:
      SetFeature(m, t.option, std::nullopt);
      break;
    case W::Fonts:
      m.fonts.clear();
      break;
    case W::Option:
    case W::Choice:
    case W::Pair:
      break;  // below
  }
}

}  // namespace

Model WithLossesApplied(const Model& model, const std::vector<Loss>& losses) {
  Model m = model;
  // The pairs first, while every choice they name is there; the options and
  // choices last.
  std::set<std::tuple<std::string, std::string, std::string, std::string>> pairs;
  for (const Loss& l : losses)
    for (const Taken& t : l.taken)
      if (t.what == Taken::What::Pair) pairs.insert({t.option, t.choice, t.option2, t.choice2});
  TakePairs(m, pairs);
  for (const Loss& l : losses)
    for (const Taken& t : l.taken) ApplyTaken(m, t);
  for (const Loss& l : losses)
    for (const Taken& t : l.taken)
      if (t.what == Taken::What::Choice)
        if (Option* o = ExactOption(m, t.option))
          std::erase_if(o->choices, [&](const Choice& ch) { return ch.keyword == t.choice; });
  for (const Loss& l : losses)
    for (const Taken& t : l.taken) {
      if (t.what != Taken::What::Option) continue;
      int definition = 0;
      const int wanted = std::max(t.index, 0);
      for (auto it = m.options.begin(); it != m.options.end(); ++it)
        if (it->keyword == t.option && definition++ == wanted) {
          m.options.erase(it);
          break;
        }
    }
  return m;
}

}  // namespace ppdtool
