#include "paktool/json_text.h"

JsonTextWriter::JsonTextWriter(std::string* out)
    : out_(*out), serializer_(nlohmann::detail::output_adapter<char, std::string>(*out), ' ', kReplaceBadUtf8) {}

namespace {

// A byte that the library writes as it is in a string of UTF-8: printable
// ASCII but the quote and the backslash (and DEL, which it leaves too).
bool Plain(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
}

}  // namespace

void JsonTextWriter::WriteString(std::string_view s) {
  out_.push_back('"');
  for (size_t i = 0; i < s.size();) {
    size_t j = i;
    while (j < s.size() && Plain(s[j])) ++j;
    out_.append(s.data() + i, j - i);
    if (j == s.size()) break;
    // A run of other bytes ends only at an ASCII byte, so that no UTF-8
    // sequence is cut: the library writes it, in quotes that are dropped.
    i = j;
    while (j < s.size() && !Plain(s[j])) ++j;
    String().assign(s.substr(i, j - i));
    const size_t at = out_.size();
    WriteString();
    out_.pop_back();
    out_.erase(at, 1);
    i = j;
  }
  out_.push_back('"');
}

void AppendJsonString(std::string_view text, std::string* out) { JsonTextWriter(out).WriteString(text); }
