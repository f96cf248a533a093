#include "ppd/ppd_model.h"

// The PPD reader is the one libcups has always had; its newer replacements
// do not give the PPD model itself, which is what is compared here.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ppdtool {

namespace {

std::string Str(const char* s) { return s != nullptr ? std::string(s) : std::string(); }
// Keeps an item the PPD lacks (null) apart from one it gives as an empty string; HasPpdContent
// depends on the difference.
std::optional<std::string> OptStr(const char* s) { return s != nullptr ? std::optional<std::string>(s) : std::nullopt; }

// The encodings a *LanguageEncoding names, as iconv knows them. libcups
// converts translations and *NickName from the first six (and takes any
// other for UTF-8); code page 850 is the one the PPD listing declares.
// libcups reads ISOLatin5, which is ISO 8859-9 (Latin alphabet No. 5,
// Turkish), as ISO 8859-5 (Cyrillic): what it converted is taken back to
// the PPD's bytes and read as the PPD declares it.
struct Encoding {
  const char* ppd;
  const char* iconv;
  bool libcupsConverts;
  const char* libcupsReads = nullptr;  // the encoding libcups takes it for, when another
};
constexpr Encoding kEncodings[] = {
    {"ISOLatin1", "ISO-8859-1", true},
    {"ISOLatin2", "ISO-8859-2", true},
    {"ISOLatin5", "ISO-8859-9", true, "ISO-8859-5"},
    {"JIS83-RKSJ", "SHIFT_JISX0213", true},
    {"MacStandard", "MACINTOSH", true},
    {"WindowsANSI", "CP1252", true},
    {"OS2-850", "CP850", false},
};

// Converts the texts of one PPD from one encoding into another (into
// UTF-8, or back from what libcups made of them). A text that is no text of
// its encoding is kept as its bytes (the compiler then finds it no UTF-8).
class Recoder {
 public:
  Recoder(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Recoder() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Recoder(const Recoder&) = delete;
  Recoder& operator=(const Recoder&) = delete;

  // False when the text is left as it was because it is no text of the
  // encoding.
  bool Convert(std::string& text) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    if (std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) return true;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 4, '\0');
    char* in = text.data();
    size_t inLeft = text.size();
    char* to = out.data();
    size_t toLeft = out.size();
    if (iconv(cd_, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    out.resize(out.size() - toLeft);
    text = std::move(out);
    return true;
  }
  void Convert(std::optional<std::string>& text) {
    if (text) Convert(*text);
  }

 private:
  iconv_t cd_;
};

// A text that libcups converted from the encoding it took the PPD for,
// converted from the PPD's own instead.
class Reread {
 public:
  Reread(const char* libcupsReads, const char* declared) : back_(libcupsReads, "UTF-8"), utf8_("UTF-8", declared) {}
  void Convert(std::string& text) {
    std::string bytes = text;
    if (back_.Convert(bytes) && utf8_.Convert(bytes)) text = std::move(bytes);
  }
  void Convert(std::optional<std::string>& text) {
    if (text) Convert(*text);
  }

 private:
  Recoder back_, utf8_;
};

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  const size_t lead = s.find_first_not_of(" \t");
  return lead == std::string::npos ? std::string() : s.substr(lead);
}

// The model's texts in UTF-8 (see ppd_model.h).
void TextsToUtf8(Model* m) {
  const Encoding* e = nullptr;
  for (const Encoding& k : kEncodings)
    if (AsciiFoldEqual(m->encoding, k.ppd)) e = &k;
  if (e == nullptr) return;  // taken for UTF-8, as libcups takes it
  Recoder utf8("UTF-8", e->iconv);
  for (auto* text : {&m->modelName, &m->shortNickName, &m->product, &m->pcFileName}) utf8.Convert(*text);
  if (e->libcupsConverts && e->libcupsReads == nullptr) return;
  std::optional<Reread> reread;
  if (e->libcupsConverts) reread.emplace(e->libcupsReads, e->iconv);
  auto convert = [&](auto& text) {
    if (reread) {
      reread->Convert(text);
    } else {
      utf8.Convert(text);
    }
  };
  convert(m->nickName);
  for (Option& o : m->options) {
    convert(o.text);
    for (Choice& ch : o.choices) convert(ch.text);
  }
}

bool IsPageSizeOption(std::string_view keyword) { return keyword == "PageSize" || keyword == "PageRegion"; }

// Appends the options of one group or subgroup. The options of a subgroup are filed under topGroup
// too, so the model does not keep the subgroup's name.
void AddOptions(ppd_file_t* ppd, const ppd_group_t* group, const char* topGroup, Model* model) {
  for (int i = 0; i < group->num_options; ++i) {
    const ppd_option_t& o = group->options[i];
    Option opt;
    opt.keyword = o.keyword;
    opt.text = o.text;
    opt.defchoice = o.defchoice;
    opt.ui = static_cast<int>(o.ui);
    opt.section = static_cast<int>(o.section);
    opt.order = o.order;
    opt.group = topGroup;
    for (int c = 0; c < o.num_choices; ++c) {
      const ppd_choice_t& ch = o.choices[c];
      // libcups adds a "Custom" choice to PageSize and PageRegion for
      // *CustomPageSize; it belongs to the custom page size, not to the option.
      if (ppd->variable_sizes && IsPageSizeOption(opt.keyword) && std::strcmp(ch.choice, "Custom") == 0) continue;
      opt.choices.push_back(Choice{ch.choice, ch.text, Str(ch.code)});
    }
    // The page size options are excepted because their custom size is held in variableSizes,
    // customMin, customMax and customPageSizeCode.
    opt.customParams = !IsPageSizeOption(opt.keyword) && ppdFindCustomOption(ppd, o.keyword) != nullptr;
    model->options.push_back(std::move(opt));
  }
}

}  // namespace

// An exact match anywhere wins over an earlier one that differs in case: with choices "a4" and
// "A4", looking up "A4" gives 1, not 0. Among duplicates the first is found; -1 means none.
int Option::FindChoice(std::string_view k) const {
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].keyword == k) return static_cast<int>(i);
  for (size_t i = 0; i < choices.size(); ++i)
    if (AsciiFoldEqual(choices[i].keyword, k)) return static_cast<int>(i);
  return -1;
}

int Model::FindOption(std::string_view k) const {
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i].keyword == k) return static_cast<int>(i);
  for (size_t i = 0; i < options.size(); ++i)
    if (AsciiFoldEqual(options[i].keyword, k)) return static_cast<int>(i);
  return -1;
}

// An empty qualifier matches any, so it cannot be used to ask for an attribute without one. The
// result points into the model's list and holds only while that list is unchanged.
const Attribute* Model::FindAttribute(std::string_view name, std::string_view qualifier) const {
  for (const Attribute& a : attributes)
    if (a.name == name && (qualifier.empty() || a.qualifier == qualifier)) return &a;
  return nullptr;
}

namespace {

// The PPD at path ("-": standard input) opened through libcups; null, with
// *error and *failure, when it cannot be read or is not a PPD.
ppd_file_t* OpenPpd(const std::string& path, std::string* error, LoadFailure* failure) {
  auto unreadable = [&](int err) -> ppd_file_t* {
    *error = std::strerror(err);
    *failure = LoadFailure::Unreadable;
    return nullptr;
  };
  // The file is opened here, so that a failure says why; libcups reads it
  // through a cups_file_t of the descriptor, and closing that closes the
  // descriptor (standard input is read through a copy of its own).
  const bool fromStdin = path == "-";
  const int fd = fromStdin ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unreadable(errno);
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return unreadable(EISDIR);
  }
  cups_file_t* file = cupsFileOpenFd(fd, "r");
  if (file == nullptr) {
    const int err = errno != 0 ? errno : EIO;
    close(fd);
    return unreadable(err);
  }
  ppdSetConformance(PPD_CONFORM_RELAXED);
  errno = 0;
  ppd_file_t* ppd = ppdOpen2(file);
  const int openErrno = errno;
  cupsFileClose(file);
  if (ppd == nullptr) {
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    if (status == PPD_FILE_OPEN_ERROR || status == PPD_NULL_FILE) return unreadable(openErrno != 0 ? openErrno : EIO);
    *error = std::string(ppdErrorString(status)) + " on line " + std::to_string(line);
    *failure = LoadFailure::NotPpd;
  }
  return ppd;
}

// What libcups read of a PPD, copied into the model.
void CopyPpd(ppd_file_t* ppd, Model* model) {
  for (int g = 0; g < ppd->num_groups; ++g) {
    const ppd_group_t& group = ppd->groups[g];
    AddOptions(ppd, &group, group.name, model);
    for (int s = 0; s < group.num_subgroups; ++s) AddOptions(ppd, &group.subgroups[s], group.name, model);
  }
  for (int i = 0; i < ppd->num_consts; ++i) {
    const ppd_const_t& c = ppd->consts[i];
    model->constraints.push_back(Constraint{c.option1, c.choice1, c.option2, c.choice2});
  }
  for (int i = 0; i < ppd->num_sizes; ++i) {
    const ppd_size_t& s = ppd->sizes[i];
    model->sizes.push_back(PageSize{s.name, s.width, s.length, s.left, s.bottom, s.right, s.top});
  }
  for (int i = 0; i < ppd->num_fonts; ++i) model->fonts.push_back(Str(ppd->fonts[i]));
  for (int i = 0; i < ppd->num_attrs; ++i) {
    const ppd_attr_t* a = ppd->attrs[i];
    model->attributes.push_back(Attribute{a->name, a->spec, a->text, Str(a->value)});
  }
  model->languageLevel = ppd->language_level;
  model->colorDevice = ppd->color_device != 0;
  model->throughput = ppd->throughput;
  model->ttRasterizer = OptStr(ppd->ttrasterizer);
  model->pcFileName = OptStr(ppd->pcfilename);
  model->modelName = OptStr(ppd->modelname);
  model->shortNickName = OptStr(ppd->shortnickname);
  model->nickName = OptStr(ppd->nickname);
  model->product = OptStr(ppd->product);
  model->jclBegin = OptStr(ppd->jcl_begin);
  model->jclToPs = OptStr(ppd->jcl_ps);
  model->jclEnd = OptStr(ppd->jcl_end);
  model->variableSizes = ppd->variable_sizes != 0;
  for (int i = 0; i < 2; ++i) {
    model->customMin[i] = ppd->custom_min[i];
    model->customMax[i] = ppd->custom_max[i];
  }
  if (const ppd_attr_t* a = ppdFindAttr(ppd, "CustomPageSize", "True"); a != nullptr)
    model->customPageSizeCode = Str(a->value);
  if (const ppd_attr_t* a = ppdFindAttr(ppd, "LanguageEncoding", nullptr); a != nullptr)
    model->encoding = Trimmed(Str(a->value));
}

}  // namespace

bool LoadPpd(const std::string& path, Model* model, std::string* error, LoadFailure* failure) {
  *model = Model{};
  LoadFailure ignored;
  if (failure == nullptr) failure = &ignored;
  *failure = LoadFailure::None;
  ppd_file_t* ppd = OpenPpd(path, error, failure);
  if (ppd == nullptr) return false;
  CopyPpd(ppd, model);
  ppdClose(ppd);
  TextsToUtf8(model);
  return true;
}

// The optional items count by being present, even when empty. Language level, colour and
// throughput are not consulted.
bool HasPpdContent(const Model& m) {
  return !m.options.empty() || !m.attributes.empty() || !m.sizes.empty() || !m.fonts.empty() ||
         !m.constraints.empty() || m.modelName || m.nickName || m.shortNickName || m.product || m.pcFileName ||
         m.jclBegin || m.jclToPs || m.jclEnd;
}

bool IsOffChoice(std::string_view k) {
  return AsciiFoldEqual(k, "None") || AsciiFoldEqual(k, "False") || AsciiFoldEqual(k, "Off");
}

ResolvedConstraint ResolveConstraint(const Model& model, const Constraint& c) {
  ResolvedConstraint r;
  auto side = [&](const std::string& option, const std::string& choice, int* opt, std::vector<int>* choices) {
    *opt = model.FindOption(option);
    if (*opt < 0) {
      if (!r.problem.empty()) return;
      if (AsciiFoldEqual(option, "CustomPageSize")) {
        // Readers take it for the "Custom" choice of PageSize, which stands
        // for the custom page size and is no entry of the PageSize block.
        r.problemKind = "constraint on the custom page size";
        r.problem = "constrains the custom page size, which has no entry of its own";
        r.subject = "*" + option;
      } else {
        r.problemKind = "constraint on a non-UI option";
        r.problem = "constrains *" + option + ", which is no UI option";
        r.subject = "*" + option;
      }
      return;
    }
    const Option& o = model.options[static_cast<size_t>(*opt)];
    if (!choice.empty()) {
      const int k = o.FindChoice(choice);
      if (k < 0) {
        if (!r.problem.empty()) return;
        if (model.variableSizes && IsPageSizeOption(o.keyword) && AsciiFoldEqual(choice, "Custom")) {
          r.problemKind = "constraint on the custom page size";
          r.problem = "constrains the custom page size, which has no entry of its own";
        } else {
          r.problemKind = "constraint on a choice the option lacks";
          r.problem = "constrains *" + option + " " + choice + ", which is no choice of it";
        }
        r.subject = "*" + option + " " + choice;
        return;
      }
      choices->push_back(k);
      return;
    }
    for (size_t k = 0; k < o.choices.size(); ++k)
      if (!IsOffChoice(o.choices[k].keyword)) choices->push_back(static_cast<int>(k));
  };
  side(c.option1, c.choice1, &r.option1, &r.choices1);
  side(c.option2, c.choice2, &r.option2, &r.choices2);
  return r;
}

// Replaces hex runs in angle brackets with their bytes and copies the rest: "<1B>E" becomes the
// two bytes 1B 45. A run ends at the first character that is no hex digit; what follows up to the
// ">" is dropped, and so are further ">" directly after it.
std::string DecodePpdHex(std::string_view s) {
  auto hex = [](char ch) { return HexDigitValue(ch) >= 0; };
  auto val = [](char ch) { return HexDigitValue(ch); };
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    // A "<" opens a run only before a hex digit, so the "<<" of a PostScript dictionary such as
    // "<</Duplex true>>" is copied unchanged.
    if (s[i] == '<' && i + 1 < s.size() && hex(s[i + 1])) {
      ++i;
      while (i < s.size() && hex(s[i])) {
        int byte = val(s[i]) << 4;
        ++i;
        if (i >= s.size() || !hex(s[i])) break;  // a lone last digit yields nothing
        byte |= val(s[i]);
        ++i;
        out += static_cast<char>(byte);
      }
      while (i < s.size() && s[i] != '>') ++i;
      while (i < s.size() && s[i] == '>') ++i;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Makes code comparable across line ending styles by turning CR LF into LF. Decoding comes first,
// so "<0D0A>" also ends up as a single LF. A CR without an LF after it is kept.
std::string NormalizeCode(std::string_view s) {
  const std::string d = DecodePpdHex(s);
  std::string out;
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n') continue;
    out += d[i];
  }
  return out;
}

}  // namespace ppdtool
