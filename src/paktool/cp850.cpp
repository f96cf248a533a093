#include "paktool/cp850.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "format/shown_text.h"

namespace {

// The 128 upper characters of code page 850 in another encoding; an empty
// entry where that encoding has none.
struct UpperHalf {
  std::string to[128];
  explicit UpperHalf(const char* encoding) {
    iconv_t cd = iconv_open(encoding, "CP850");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int b = 0; b < 128; ++b) {
      char in[1] = {static_cast<char>(0x80 + b)};
      char out[8];
      char* ip = in;
      char* op = out;
      size_t il = 1, ol = sizeof out;
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) to[b].assign(out, static_cast<size_t>(op - out));
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
  }
};

const UpperHalf& Utf8() {
  static const UpperHalf table("UTF-8");
  return table;
}
const UpperHalf& Latin1() {
  static const UpperHalf table("ISO-8859-1");
  return table;
}

}  // namespace

// The table is made at the first byte above 0x7F, not before: making it
// loads iconv's code page 850 module, which a run on ASCII names never needs
// (and which would slow every command's start).
void Cp850ToUtf8(std::string_view text, std::string* out) {
  out->clear();
  out->reserve(text.size());
  size_t plain = 0;  // where the run of ASCII not yet copied starts
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    out->append(text.substr(plain, i - plain));
    const std::string& to = Utf8().to[c - 0x80];
    out->append(to.empty() ? std::string_view("\xEF\xBF\xBD") : std::string_view(to));
    plain = i + 1;
  }
  out->append(text.substr(plain));
}

std::string Cp850ToUtf8(std::string_view text) {
  std::string s;
  Cp850ToUtf8(text, &s);
  return s;
}

std::string Cp850ToLatin1(std::string_view text, size_t* lost) {
  std::string s;
  s.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (Latin1().to[c - 0x80].empty()) {
      s += '?';
      ++*lost;
    } else {
      s += Latin1().to[c - 0x80];
    }
  }
  return s;
}

namespace {

// The locale's encoding, as iconv names it. Two need no conversion: the C
// locale's ASCII, in which what is typed is taken byte for byte, and code
// page 850 itself.
const char* LocaleCodeset() { return nl_langinfo(CODESET); }
bool IsAscii(const char* codeset) { return std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0; }
bool IsCp850(const char* codeset) { return std::strcmp(codeset, "CP850") == 0 || std::strcmp(codeset, "IBM850") == 0; }
bool IsUtf8(const char* codeset) { return std::strcmp(codeset, "UTF-8") == 0; }

// Converts all of text through iconv; a character the target lacks or an
// input byte the source does not have is `bad` (or fails the conversion
// when bad is 0). False when it failed.
bool Convert(const char* to, const char* from, std::string_view text, char bad, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  char* ip = const_cast<char*>(text.data());
  size_t il = text.size();
  bool ok = true;
  while (il != 0) {
    char buf[256];
    char* op = buf;
    size_t ol = sizeof buf;
    const size_t rc = iconv(cd, &ip, &il, &op, &ol);
    out->append(buf, static_cast<size_t>(op - buf));
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (bad == 0 || errno == EINVAL) {  // EINVAL: the text ends within a character
      ok = errno == EINVAL && bad != 0;
      if (ok) *out += bad;
      break;
    }
    *out += bad;  // EILSEQ: step over one byte
    ++ip;
    --il;
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

bool LocaleToCp850(std::string_view text, std::string* out) {
  const char* codeset = LocaleCodeset();
  if (IsAscii(codeset) || IsCp850(codeset) || PrintableAscii(text)) {
    out->assign(text);
    return true;
  }
  return Convert("CP850", codeset, text, 0, out);
}

std::string Cp850ToLocale(std::string_view text) {
  const char* codeset = LocaleCodeset();
  if (IsCp850(codeset)) return std::string(text);
  if (IsUtf8(codeset)) return Cp850ToUtf8(text);
  std::string s;
  if (IsAscii(codeset)) {
    for (char c : text) s += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return s;
  }
  if (!Convert(codeset, "CP850", text, '?', &s)) s.assign(text);
  return s;
}
