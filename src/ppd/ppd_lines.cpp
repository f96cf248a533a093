/*
 * Indexes the main-keyword lines of a PPD by keyword and spec, so that a place can be turned into
 * a line number. ReadPpdLines splits the file and passes each line to Add in file order, which
 * matters because Add remembers a quoted value left open by an earlier line. LineOf then picks the
 * nth number stored under a key.
 */
#include "ppd/ppd_lines.h"

#include <cups/cups.h>

#include <algorithm>
#include <sstream>

namespace ppdtool {

namespace {

// The words of a text, each blank run taken as one.
std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

}  // namespace

int PpdLines::LineOf(const PpdPlace& place) const {
  if (place.keyword.empty()) return 0;
  const auto it = lines_.find({place.keyword, place.spec});
  if (it == lines_.end() || place.nth < 0 || static_cast<size_t>(place.nth) >= it->second.size()) return 0;
  return it->second[static_cast<size_t>(place.nth)];
}

void PpdLines::Add(const std::string& line, int number) {
  if (inQuotes_) {
    // An odd count of quotes closes the value; the rest of that line is not parsed.
    if (std::count(line.begin(), line.end(), '"') % 2 != 0) inQuotes_ = false;
    return;
  }
  if (line.size() < 2 || line[0] != '*' || line[1] == '%') return;
  const size_t colon = line.find(':');
  const std::string head = line.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
  const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  const size_t start = value.find_first_not_of(" \t");
  if (start != std::string::npos && value[start] == '"' && std::count(value.begin(), value.end(), '"') % 2 != 0)
    inQuotes_ = true;
  const size_t blank = head.find_first_of(" \t");
  std::string keyword = head.substr(0, blank);
  std::string spec = blank == std::string::npos ? std::string() : Words(head.substr(blank));
  spec = spec.substr(0, spec.find('/'));
  if (keyword == "OpenUI" || keyword == "JCLOpenUI") {
    keyword = "OpenUI";
  } else if (keyword == "OrderDependency") {
    const std::string words = Words(value);
    // "10 AnySetup *Duplex" gives "*Duplex"; for a single word npos + 1 wraps to 0 and keeps it
    // whole.
    spec = words.substr(words.find_last_of(' ') + 1);
  } else if (keyword == "UIConstraints" || keyword == "NonUIConstraints") {
    keyword = "UIConstraints";
    spec = Words(value);
  }
  lines_[{keyword, spec}].push_back(number);
}

PpdLines ReadPpdLines(const std::string& path) {
  PpdLines lines;
  if (path == "-") return lines;
  cups_file_t* file = cupsFileOpen(path.c_str(), "r");
  if (file == nullptr) return lines;
  // Lines end at LF, CR or CR LF, as libcups counts them.
  std::string line;
  int number = 0;
  for (int c = cupsFileGetChar(file); c != -1; c = cupsFileGetChar(file)) {
    if (c != '\n' && c != '\r') {
      line += static_cast<char>(c);
      continue;
    }
    // CR LF must count once, or every later number would shift.
    if (c == '\r' && cupsFilePeekChar(file) == '\n') cupsFileGetChar(file);
    lines.Add(line, ++number);
    line.clear();
  }
  // The last line may lack a line end.
  if (!line.empty()) lines.Add(line, ++number);
  cupsFileClose(file);
  return lines;
}

}  // namespace ppdtool
