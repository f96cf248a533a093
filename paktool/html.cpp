// paktool html: one self-contained HTML page that shows a PAK file: a map
// of it to scale, a tree of its records and fields, and a coloured hex view
// of its bytes. The page (paktool/html_page.html, built into the program)
// holds its style and script inline and fetches nothing; the file's map and
// bytes are put into it as JSON and base64.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "paktool/atomic_file.h"
#include "paktool/commands.h"
#include "paktool/common.h"
#include "paktool/file_map.h"
#include "paktool/options.h"
#include "paktool/pak_input.h"

extern const char kHtmlPage[];

namespace {

constexpr char kHelp[] =
    "Usage: paktool html [OPTION]... FILE [PRINTER]...\n"
    "Write one self-contained HTML page that shows a PAK file: a map of the file\n"
    "to scale, a tree of its header, directory and every printer's records,\n"
    "fields, strings and tables (as json names them), and a hex view of its\n"
    "bytes coloured by what they are. The page fetches nothing and works from a\n"
    "file. With PRINTER operands it holds the header, the directory and the\n"
    "blocks of those printers only.\n"
    "\n"
    "  -l, --layout NAME  read the blocks as kestrel, plover or bittern\n"
    "  -o, --output FILE  write the page to FILE (whole or not at all) instead of\n"
    "                     standard output\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "A FILE of '-' is standard input.\n";

constexpr auto kReplaceBadUtf8 = nlohmann::json::error_handler_t::replace;

std::string Base64(const uint8_t* data, size_t size) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  s.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    for (int k = 18; k >= 0; k -= 6) s += kDigits[(v >> k) & 63];
  }
  if (i < size) {
    const uint32_t v = uint32_t{data[i]} << 16 | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0);
    s += kDigits[(v >> 18) & 63];
    s += kDigits[(v >> 12) & 63];
    s += i + 1 < size ? kDigits[(v >> 6) & 63] : '=';
    s += '=';
  }
  return s;
}

// The map as the page's script reads it: one array per region, in tree
// order, so that a page of thousands of printers parses in one pass.
std::string ModelJson(const PakInput& in, const FileMap& map) {
  nlohmann::json doc;
  doc["path"] = in.path;
  doc["size"] = in.bytes.size();
  doc["signature"] = in.signature;
  doc["layout"] = in.layout ? nlohmann::json(LayoutName(*in.layout)) : nlohmann::json(nullptr);
  nlohmann::json kinds = nlohmann::json::array();
  for (int k = 0; k <= static_cast<int>(RegionKind::kFinding); ++k) kinds.push_back(RegionKindName(static_cast<RegionKind>(k)));
  doc["kinds"] = std::move(kinds);
  nlohmann::json findings = nlohmann::json::array();
  for (const Finding& f : map.findings)
    findings.push_back({f.offset, SeverityName(f.severity), f.record, f.found, f.fits});
  doc["findings"] = std::move(findings);
  std::string s = doc.dump(-1, ' ', false, kReplaceBadUtf8);
  s.pop_back();  // the closing brace: the regions follow
  s += ",\"regions\":[";
  nlohmann::json row = nlohmann::json::array();
  for (size_t i = 0; i < map.regions.size(); ++i) {
    const Region& r = map.regions[i];
    row = {r.parent, r.path, r.name, r.value, r.offset, r.length, static_cast<int>(r.kind), r.flags, r.finding};
    if (i != 0) s += ',';
    s += row.dump(-1, ' ', false, kReplaceBadUtf8);
  }
  s += "]}";
  // Inside a script element, "</" could end it early.
  std::string safe;
  safe.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '<' && i + 1 < s.size() && s[i + 1] == '/') {
      safe += "<\\/";
      ++i;
    } else {
      safe += s[i];
    }
  }
  return safe;
}

// The page: the template with the map and the bytes put in its places.
std::string Page(const PakInput& in, const FileMap& map) {
  std::string page = kHtmlPage;
  const auto put = [&page](std::string_view mark, const std::string& what) {
    const size_t at = page.find(mark);
    if (at != std::string::npos) page.replace(at, mark.size(), what);
  };
  nlohmann::json title = "paktool html: " + in.path;
  std::string titleText = title.get<std::string>();
  std::string escaped;
  for (char c : titleText) {
    if (c == '<') escaped += "&lt;";
    else if (c == '&') escaped += "&amp;";
    else escaped += c;
  }
  put("@@TITLE@@", escaped);
  put("@@MODEL@@", ModelJson(in, map));
  put("@@BYTES@@", Base64(in.bytes.data(), in.bytes.size()));
  return page;
}

}  // namespace

int CmdHtml(int argc, char** argv) {
  std::optional<Layout> layout;
  std::string output;
  int first = 0;
  const int rc = ParseOptions(
      argc, argv, "l:o:",
      {{"layout", required_argument, nullptr, 'l'}, {"output", required_argument, nullptr, 'o'}}, kHelp,
      [&](int c, const char* arg) {
        if (c == 'l') return LayoutOption("html", arg, &layout);
        if (c == 'o') output = arg;
        return 0;
      },
      &first);
  if (rc >= 0) return rc;
  if (first >= argc) return UsageError("html", "no FILE given");

  PakInput in;
  const int open = OpenPakInput(argv[first], layout, &in);
  if (open != kExitOk) return open;
  std::vector<size_t> chosen;
  if (first + 1 == argc) {
    for (size_t i = 0; i < in.printers.size(); ++i) chosen.push_back(i);
  } else {
    for (int a = first + 1; a < argc; ++a) {
      const PakInputPrinter* p = FindPrinter(in, argv[a]);
      if (p == nullptr) {
        Message(in.path, std::string("no printer named '") + argv[a] + "'");
        return kExitUsage;
      }
      chosen.push_back(static_cast<size_t>(p - in.printers.data()));
    }
  }
  const std::string page = Page(in, MapFile(in, chosen));
  if (output.empty() || output == "-") {
    if (std::fwrite(page.data(), 1, page.size(), stdout) != page.size() || std::fflush(stdout) != 0) {
      Message("standard output", std::strerror(errno));
      return kExitOutput;
    }
    return kExitOk;
  }
  std::string error;
  if (!WriteFileAtomically(output, std::vector<uint8_t>(page.begin(), page.end()), &error)) {
    Message(output, error);
    return kExitOutput;
  }
  return kExitOk;
}
