// paktool html: one self-contained HTML page that shows a PAK file: a map
// of it to scale, a tree of its records and fields, and a coloured hex view
// of its bytes. The page (paktool/html_page.html, built into the program)
// holds its style and script inline and fetches nothing; the file's map and
// bytes are put into it as JSON and base64.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "paktool/atomic_file.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/file_map.h"
#include "paktool/json_text.h"
#include "paktool/options.h"
#include "paktool/pak_input.h"

#include "commands.h"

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
    "                     standard output; - for standard output\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "A FILE of '-' is standard input. A PRINTER is found by its name in the\n"
    "locale's encoding, the case of ASCII letters folded, or by its index as #N\n"
    "(from 0, as info's # column counts).\n"
    "Exit status: 0 written, 1 bad arguments or a PRINTER the file lacks, 2 FILE\n"
    "could not be opened or read, 3 not a PAK file of a known generation, 5 the\n"
    "page could not be written, or another edit held its file all the while.\n";

// The regions are sent in parts: the first holds the file, its header and
// directory, the printers and their segments; each printer's part holds
// everything below those, which the page reads only when it shows some of
// it. A page of a few hundred printers (a million regions) thus opens
// without reading them all.
struct RegionParts {
  std::vector<int32_t> part;   // of each region: 0, or 1 + the printer's place in the document
  std::vector<int32_t> local;  // its place in its part
};
RegionParts SplitParts(const FileMap& map) {
  RegionParts p{std::vector<int32_t>(map.regions.size(), 0), std::vector<int32_t>(map.regions.size(), 0)};
  std::vector<int32_t> depth(map.regions.size(), 0), count;
  int32_t printers = 0;
  for (size_t i = 1; i < map.regions.size(); ++i) {
    const size_t parent = static_cast<size_t>(map.regions[i].parent);
    depth[i] = depth[parent] + 1;
    if (depth[i] == 1 && map.regions[i].kind == RegionKind::kBlock) p.part[i] = -(++printers);  // marks its own
    if (depth[i] >= 3 && (p.part[parent] != 0 || (depth[i] == 3 && p.part[static_cast<size_t>(map.regions[parent].parent)] < 0)))
      p.part[i] = p.part[parent] > 0 ? p.part[parent] : -p.part[static_cast<size_t>(map.regions[parent].parent)];
  }
  for (int32_t& v : p.part) v = std::max(v, 0);
  count.assign(static_cast<size_t>(printers) + 1, 0);
  for (size_t i = 0; i < map.regions.size(); ++i) p.local[i] = count[static_cast<size_t>(p.part[i])]++;
  return p;
}

// One region as the page's script reads it: [parent, up, key, name, value,
// offset, length, kind << 5 | flags]. The parent is counted back from the
// region within its part, or given as -1 - its place in the first part;
// the path is that of the ancestor `up` steps above the parent, "/" and the
// key; the name is left empty where it is the key's last step; the offset
// counts from the parent's.
void PutRegion(const FileMap& map, const RegionParts& parts, size_t i, std::string* out) {
  const Region& r = map.regions[i];
  if (r.parent < 0) {
    *out += "[0,0,\"\",";
    AppendJsonString(r.name, out);
    *out += ",\"\"," + std::to_string(r.offset) + "," + std::to_string(r.length) + "," +
            std::to_string(static_cast<int>(r.kind) << 5 | r.flags) + "]";
    return;
  }
  const size_t pi = static_cast<size_t>(r.parent);
  const Region& parent = map.regions[pi];
  int32_t anc = r.parent, up = 0;
  const auto under = [&](int32_t a) {
    const std::string& ap = map.regions[static_cast<size_t>(a)].path;
    return r.path.size() > ap.size() && r.path.compare(0, ap.size(), ap) == 0 && r.path[ap.size()] == '/';
  };
  while (anc > 0 && !under(anc)) {
    anc = map.regions[static_cast<size_t>(anc)].parent;
    ++up;
  }
  const std::string_view key = std::string_view(r.path).substr(map.regions[static_cast<size_t>(anc)].path.size() + 1);
  const size_t slash = key.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const int64_t parentRef = parts.part[pi] == parts.part[i] ? int64_t{parts.local[i]} - parts.local[pi]
                                                            : -1 - int64_t{parts.local[pi]};
  *out += '[' + std::to_string(parentRef) + ',' + std::to_string(up) + ',';
  AppendJsonString(key, out);
  *out += ',';
  AppendJsonString(r.name == last ? std::string_view() : std::string_view(r.name), out);
  *out += ',';
  AppendJsonString(r.value, out);
  *out += ',' + std::to_string(static_cast<int64_t>(r.offset) - static_cast<int64_t>(parent.offset)) + ',' +
          std::to_string(r.length) + ',' + std::to_string(static_cast<int>(r.kind) << 5 | r.flags) + ']';
}

using PageBytes = std::vector<uint8_t>;

void Append(PageBytes* out, std::string_view s) { out->insert(out->end(), s.begin(), s.end()); }

// Appends s; inside a script element "</" could end it early, so it is
// written "<\/", which means the same in a JSON string.
void AppendScriptSafe(PageBytes* out, std::string_view s) {
  for (size_t at = 0;;) {
    const size_t cut = s.find("</", at);
    Append(out, s.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
    if (cut == std::string_view::npos) return;
    Append(out, "<\\/");
    at = cut + 2;
  }
}

void AppendBase64(PageBytes* out, const uint8_t* data, size_t size) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out->reserve(out->size() + (size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    for (int k = 18; k >= 0; k -= 6) out->push_back(static_cast<uint8_t>(kDigits[(v >> k) & 63]));
  }
  if (i < size) {
    const uint32_t v = uint32_t{data[i]} << 16 | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0);
    out->push_back(static_cast<uint8_t>(kDigits[(v >> 18) & 63]));
    out->push_back(static_cast<uint8_t>(kDigits[(v >> 12) & 63]));
    out->push_back(static_cast<uint8_t>(i + 1 < size ? kDigits[(v >> 6) & 63] : '='));
    out->push_back('=');
  }
}

// The first part with what the page says of the file.
void AppendModel(const PakInput& in, const FileMap& map, const RegionParts& parts, PageBytes* out) {
  nlohmann::json doc;
  doc["path"] = in.path;
  doc["size"] = in.fileSize;
  doc["signature"] = in.signature;
  doc["layout"] = in.layout ? nlohmann::json(LayoutName(*in.layout)) : nlohmann::json(nullptr);
  nlohmann::json kinds = nlohmann::json::array();
  for (int k = 0; k <= static_cast<int>(RegionKind::kFinding); ++k) kinds.push_back(RegionKindName(static_cast<RegionKind>(k)));
  doc["kinds"] = std::move(kinds);
  nlohmann::json findings = nlohmann::json::array();
  for (const Finding& f : map.findings)
    findings.push_back({f.offset, SeverityName(f.severity), f.record, Cp850ToUtf8(f.found), f.fits});
  doc["findings"] = std::move(findings);
  // The regions of the first part whose children lie in another: [place, part].
  nlohmann::json pending = nlohmann::json::array();
  std::vector<bool> seen(map.regions.size(), false);
  for (size_t i = 1; i < map.regions.size(); ++i) {
    const size_t pi = static_cast<size_t>(map.regions[i].parent);
    if (parts.part[i] != 0 && parts.part[pi] == 0 && !seen[pi]) {
      seen[pi] = true;
      pending.push_back({parts.local[pi], parts.part[i]});
    }
  }
  doc["pending"] = std::move(pending);
  std::string s = doc.dump(-1, ' ', false, kReplaceBadUtf8);
  s.pop_back();  // the closing brace: the regions follow
  s += ",\"regions\":[";
  for (size_t i = 0; i < map.regions.size(); ++i)
    if (parts.part[i] == 0) {
      if (i != 0) s += ',';
      PutRegion(map, parts, i, &s);
    }
  s += "]}";
  AppendScriptSafe(out, s);
}

// The other parts, each in a script element of its own. A part's regions
// all come before the next part's, so one text at a time serves.
void AppendParts(const FileMap& map, const RegionParts& parts, PageBytes* out) {
  std::string s;
  int32_t part = 0;
  const auto flush = [&] {
    if (part == 0) return;
    Append(out, "<script type=\"application/json\" id=\"part" + std::to_string(part) + "\">[");
    AppendScriptSafe(out, s);
    Append(out, "]</script>\n");
    s.clear();
  };
  for (size_t i = 0; i < map.regions.size(); ++i) {
    if (parts.part[i] == 0) continue;
    if (parts.part[i] != part) {
      flush();
      part = parts.part[i];
    } else {
      s += ',';
    }
    PutRegion(map, parts, i, &s);
  }
  flush();
}

// The page: the template with the title, the map and the bytes put in its
// places, which come in this order.
PageBytes Page(const PakInput& in, const FileMap& map, ByteSpan file) {
  const std::string_view page = kHtmlPage;
  PageBytes out;
  size_t at = 0;
  const auto upTo = [&](std::string_view mark) {
    const size_t cut = page.find(mark, at);
    Append(&out, page.substr(at, cut - at));
    at = cut + mark.size();
  };
  upTo("@@TITLE@@");
  for (char c : "paktool html: " + in.path) {
    if (c == '<') Append(&out, "&lt;");
    else if (c == '&') Append(&out, "&amp;");
    else out.push_back(static_cast<uint8_t>(c));
  }
  const RegionParts parts = SplitParts(map);
  upTo("@@MODEL@@");
  AppendModel(in, map, parts, &out);
  upTo("@@PARTS@@");
  AppendParts(map, parts, &out);
  upTo("@@BYTES@@");
  AppendBase64(&out, file.data, file.size);
  Append(&out, page.substr(at));
  return out;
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
      const PakInputPrinter* p = LookupPrinter(in, argv[a]);
      if (p == nullptr) return kExitUsage;  // no page for a printer that is not there
      chosen.push_back(static_cast<size_t>(p - in.printers.data()));
    }
  }
  // The page holds every byte of the file.
  std::vector<uint8_t> read;
  ByteSpan file;
  if (const uint8_t* memory = in.source->Memory(0)) {
    file = ByteSpan{memory, in.fileSize};
  } else {
    read.resize(in.fileSize);
    if (in.fileSize != 0 && !in.source->Read(0, in.fileSize, read.data())) return kExitInput;
    file = ByteSpan{read.data(), read.size()};
  }
  const FileMap map = MapFile(in, chosen);
  if (in.ReadFailed()) return kExitInput;
  const std::vector<uint8_t> bytes = Page(in, map, file);
  if (output.empty() || output == "-") {
    if (const int written = WriteToStandardOutput(bytes); written != kExitOk) return written;
  } else {
    LockedTarget lock;
    if (const int locked = LockTarget(output, kDefaultWaitSeconds, &lock); locked != kExitOk) return locked;
    if (const int replaced = ReplaceLockedTarget(lock, bytes); replaced != kExitOk) return replaced;
  }
  // Like json: the verdict on what the page shows, the header, the
  // directory and the chosen printers.
  std::vector<Finding> shown;
  for (const Finding& f : map.findings)
    if (f.index < 0 || std::find(chosen.begin(), chosen.end(), static_cast<size_t>(f.index)) != chosen.end())
      shown.push_back(f);
  return DamageVerdict(in.path, ErrorCount(shown));
}
