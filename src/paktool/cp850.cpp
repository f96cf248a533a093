#include "paktool/cp850.h"

#include <iconv.h>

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

void Cp850ToUtf8(std::string_view text, std::string* out) {
  const UpperHalf& utf8 = Utf8();
  out->clear();
  out->reserve(text.size());
  size_t plain = 0;  // where the run of ASCII not yet copied starts
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    out->append(text.substr(plain, i - plain));
    const std::string& to = utf8.to[c - 0x80];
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

bool PrintableAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}
