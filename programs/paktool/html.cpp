// paktool html: one self-contained HTML page that shows a PAK file: a map
// of it to scale, a tree of its records and fields, and a coloured hex view
// of its bytes. The page (html_page.html, built into the program) holds its
// style and script inline and fetches nothing. What it shows goes into it as
// data elements, each compressed: the encoding is described in one place,
// doc/paktool-html.md ("The data in the page"), which the page's script and
// the tests follow too.
//
// The page is written as it is made, printer by printer: at any time the
// command holds a few blocks and their maps (one a thread, or one alone
// where blocks are large), the packed parts that wait to be written in
// order, and the few regions of each printer that the page's first part
// gathers, never the page or the file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "format/pak_records.h"
#include "paktool/atomic_file.h"
#include "paktool/common.h"
#include "paktool/file_map.h"
#include "paktool/json_text.h"
#include "paktool/options.h"
#include "paktool/pak_input.h"
#include "paktool/parallel.h"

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

// The file's bytes go into the page in runs of at most this many.
constexpr size_t kByteRun = size_t{1} << 20;
// Printers with a block larger than this are mapped one at a time.
constexpr uint32_t kLargeBlock = 128 * 1024;

// JSON text made safe to stand anywhere in HTML: "<", ">", "&", U+2028 and
// U+2029 written as \u escapes, which mean the same in a JSON string (and
// these characters occur only in strings). No text of the file can then
// end an element or open a comment or a script, whatever the browser's
// parser state.
void AppendPageSafe(std::string_view json, std::string* out) {
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') *out += "\\u003c";
    else if (c == '>') *out += "\\u003e";
    else if (c == '&') *out += "\\u0026";
    else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' && (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      *out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      *out += c;
    }
  }
}

// Texts written as JSON strings by the library's serializer, then made
// page-safe, straight into the text they go to.
class StringWriter {
 public:
  void Put(std::string_view text, std::string* out) {
    // Nearly every text is plain ASCII that needs no escape: copied as it stands.
    if (std::all_of(text.begin(), text.end(), [](char c) {
          return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
        })) {
      *out += '"';
      *out += text;
      *out += '"';
      return;
    }
    scratch_.clear();
    writer_.WriteString(text);
    AppendPageSafe(scratch_, out);
  }

 private:
  std::string scratch_;
  JsonTextWriter writer_{&scratch_};
};

// The page as it is written: through `put`, in pieces of about a MiB.
class PageOut {
 public:
  explicit PageOut(std::function<bool(std::string_view)> put) : put_(std::move(put)) {}
  void Put(std::string_view s) {
    buffer_ += s;
    if (buffer_.size() >= kByteRun) Flush();
  }
  bool Flush() {
    if (ok_ && !buffer_.empty()) ok_ = put_(buffer_);
    buffer_.clear();
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  std::function<bool(std::string_view)> put_;
  std::string buffer_;
  bool ok_ = true;
};

void AppendBase64(const uint8_t* data, size_t size, std::string* out) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string& s = *out;
  s.reserve(s.size() + (size + 2) / 3 * 4);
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
}

// The bytes in gzip's form, as the browser's DecompressionStream("gzip")
// reads them.
// Level 3: on a page of 2,000 printers half the time of level 6, for a page
// 15 % larger.
std::vector<uint8_t> Gzip(const uint8_t* data, size_t size) {
  z_stream z{};
  std::vector<uint8_t> out;
  if (deflateInit2(&z, 3, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  out.resize(deflateBound(&z, static_cast<uLong>(size)));
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::bad_alloc();
  return out;
}

// One data element: `attributes` and the gzip of `bytes` in base64.
std::string DataElement(std::string_view attributes, const uint8_t* bytes, size_t size) {
  std::string e = "<script type=\"text/plain\" ";
  e += attributes;
  e += ">";
  const std::vector<uint8_t> packed = Gzip(bytes, size);
  AppendBase64(packed.data(), packed.size(), &e);
  e += "</script>\n";
  return e;
}
std::string DataElement(std::string_view attributes, std::string_view text) {
  return DataElement(attributes, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Flags of the page's own beside RegionFlags: the value is the region's
// bytes read as an unsigned or a signed little-endian number, and is left
// out of the value column.
constexpr uint8_t kValueUnsigned = 32;
constexpr uint8_t kValueSigned = 64;

// kValueUnsigned or kValueSigned where the region's value is its bytes as
// such a number (as the map writes a field's value), else 0.
uint8_t RawForm(const Region& r, ByteSpan bytes, uint64_t base) {
  if ((r.flags & kRegionText) != 0 || r.value.empty() || r.length == 0 || r.length > 8 || r.offset < base ||
      !bytes.Has(static_cast<int64_t>(r.offset - base), r.length))
    return 0;
  const uint8_t* p = bytes.data + (r.offset - base);
  uint64_t v = 0;
  for (uint64_t i = 0; i < r.length; ++i) v |= uint64_t{p[i]} << (8 * i);
  if (r.value == std::to_string(v)) return kValueUnsigned;
  if (r.length < 8 && (v >> (8 * r.length - 1)) != 0 &&
      r.value == std::to_string(static_cast<int64_t>(v) - (int64_t{1} << (8 * r.length))))
    return kValueSigned;
  return 0;
}

// Regions as the page's script reads them: one JSON array per column.
class Columns {
 public:
  // Adds region r of `rs`. `parentRef` says where its parent is: counted
  // back from r's place in its part, or -1 - n for the region n places
  // after the part's anchor in the first part.
  // `bytes` (from file offset `base`), where given, are those of the
  // region's block: a number that is just its bytes is left for the page to
  // read from them.
  void Add(const std::vector<Region>& rs, size_t r, int64_t parentRef, uint64_t parentOffset,
           ByteSpan bytes = ByteSpan{}, uint64_t base = 0) {
    const Region& region = rs[r];
    int32_t up = 0;
    std::string_view key = std::string_view(region.path);
    if (region.parent >= 0) {
      // The path is that of the ancestor `up` steps above the parent, "/"
      // and the key.
      const auto under = [&](const std::string& ap) {
        return region.path.size() > ap.size() && region.path.compare(0, ap.size(), ap) == 0 &&
               region.path[ap.size()] == '/';
      };
      // A printer's piece ends at its block, whose parent is the file
      // (path ""): a walk past the block reaches the file.
      size_t cut = 0;
      for (int32_t a = region.parent;; ++up) {
        const Region& ar = rs[static_cast<size_t>(a)];
        if (under(ar.path)) {
          cut = ar.path.size();
          break;
        }
        if (ar.parent < 0) {
          ++up;
          break;
        }
        a = ar.parent;
      }
      key = key.substr(cut);
    }
    if (!key.empty() && key[0] == '/') key.remove_prefix(1);
    const size_t slash = key.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? key : key.substr(slash + 1);
    Number(&parent_, parentRef);
    Number(&up_, up);
    Text(&key_, key);
    Text(&name_, region.name == last ? std::string_view() : std::string_view(region.name));
    const uint8_t raw = RawForm(region, bytes, base);
    Text(&value_, raw != 0 ? std::string_view() : std::string_view(region.value));
    Number(&offset_, static_cast<int64_t>(region.offset) - static_cast<int64_t>(parentOffset));
    Number(&length_, static_cast<int64_t>(region.length));
    Number(&kind_, static_cast<int64_t>(region.kind));
    Number(&flags_, region.flags | raw);
    ++count_;
  }
  size_t size() const { return count_; }
  // {"parent":[...],"up":[...],...}
  std::string Object() const {
    std::string s = "{";
    const std::pair<const char*, const std::string*> columns[] = {
        {"parent", &parent_}, {"up", &up_},         {"key", &key_},   {"name", &name_}, {"value", &value_},
        {"offset", &offset_}, {"length", &length_}, {"kind", &kind_}, {"flags", &flags_}};
    for (const auto& [name, text] : columns) {
      if (s.size() > 1) s += ',';
      s += '"';
      s += name;
      s += "\":[";
      s += *text;
      s += ']';
    }
    return s + "}";
  }

 private:
  void Number(std::string* column, int64_t v) {
    if (count_ != 0) *column += ',';
    *column += std::to_string(v);
  }
  void Text(std::string* column, std::string_view v) {
    if (count_ != 0) *column += ',';
    strings_.Put(v, column);
  }
  std::string parent_, up_, key_, name_, value_, offset_, length_, kind_, flags_;
  size_t count_ = 0;
  StringWriter strings_;
};

// What the first part gathers while the printers go by: the file's own
// regions, and each printer's block and the regions just below it; which
// of them have their children in a printer's part; and where each part's
// printer stands in it.
struct FirstPart {
  std::vector<Region> regions;                     // parents as places in this list
  std::vector<std::pair<size_t, size_t>> pending;  // [place, part]
  std::vector<std::pair<size_t, size_t>> anchors;  // [part, place of its first region in the first part]
};

// A printer as it goes into the page: its block and the regions just below
// it for the first part (parents -1 for the file, or places among these),
// the places among them whose children are in the printer's part, and that
// part's element.
struct PrinterPiece {
  size_t part = 0;
  std::vector<Region> top;
  std::vector<size_t> pending;
  std::string element;
};

// Made apart from the others (on any thread): a part's regions whose
// parent is in the first part give it as -1 - its place counted from the
// part's anchor, the place of the part's first region there.
PrinterPiece MakePrinterPiece(std::vector<Region> rs, size_t part, ByteSpan block = ByteSpan{}, uint64_t base = 0) {
  PrinterPiece piece;
  piece.part = part;
  std::vector<int64_t> place(rs.size(), -1);  // among the top ones; or -1
  std::vector<int64_t> local(rs.size(), -1);  // in the printer's part
  int64_t count = 0;
  Columns columns;
  for (size_t i = 0; i < rs.size(); ++i) {
    const bool top = rs[i].parent < 0 || rs[static_cast<size_t>(rs[i].parent)].parent < 0;
    if (top) {
      place[i] = static_cast<int64_t>(piece.top.size());
      Region r = rs[i];
      r.parent = rs[i].parent < 0 ? -1 : static_cast<int32_t>(place[static_cast<size_t>(rs[i].parent)]);
      piece.top.push_back(std::move(r));
      continue;
    }
    const size_t pi = static_cast<size_t>(rs[i].parent);
    local[i] = count++;
    if (place[pi] >= 0 && (piece.pending.empty() || piece.pending.back() != static_cast<size_t>(place[pi])))
      piece.pending.push_back(static_cast<size_t>(place[pi]));
    columns.Add(rs, i, place[pi] >= 0 ? -1 - place[pi] : local[i] - local[pi], rs[pi].offset, block, base);
  }
  if (columns.size() != 0)
    piece.element = DataElement("id=\"part" + std::to_string(part) + "\"", "{\"regions\":" + columns.Object() + "}");
  return piece;
}

// Written in the order of the printers: its top regions join the first part.
void PutPrinterPiece(PrinterPiece piece, FirstPart* first, PageOut* out) {
  const size_t base = first->regions.size();
  for (Region& r : piece.top) {
    r.parent = r.parent < 0 ? 0 : static_cast<int32_t>(base + static_cast<size_t>(r.parent));
    first->regions.push_back(std::move(r));
  }
  if (piece.element.empty()) return;
  for (size_t t : piece.pending) first->pending.push_back({base + t, piece.part});
  first->anchors.push_back({piece.part, base});
  out->Put(piece.element);
}

// The first part, last in the page: what it says of the file, and its
// regions.
void PutFirstPart(const PakInput& in, const FirstPart& first, const std::vector<Finding>& findings, PageOut* out) {
  nlohmann::json doc;
  doc["path"] = in.path;
  doc["size"] = in.fileSize;
  doc["signature"] = in.signature;
  doc["layout"] = in.layout ? nlohmann::json(LayoutName(*in.layout)) : nlohmann::json(nullptr);
  nlohmann::json kinds = nlohmann::json::array();
  for (int k = 0; k <= static_cast<int>(RegionKind::kFinding); ++k) kinds.push_back(RegionKindName(static_cast<RegionKind>(k)));
  doc["kinds"] = std::move(kinds);
  nlohmann::json shown = nlohmann::json::array();
  // Only where they are: the findings themselves are regions of the parts.
  for (const Finding& f : findings) shown.push_back(f.offset);
  doc["findings"] = std::move(shown);
  nlohmann::json pending = nlohmann::json::array();
  for (const auto& [place, part] : first.pending) pending.push_back({place, part});
  doc["pending"] = std::move(pending);
  nlohmann::json anchors = nlohmann::json::array();
  for (const auto& [part, place] : first.anchors) anchors.push_back({part, place});
  doc["anchors"] = std::move(anchors);
  std::string text;
  AppendPageSafe(doc.dump(-1, ' ', false, kReplaceBadUtf8), &text);
  text.pop_back();  // the closing brace: the regions follow
  Columns columns;
  for (size_t i = 0; i < first.regions.size(); ++i) {
    const Region& r = first.regions[i];
    columns.Add(first.regions, i, i == 0 ? 0 : static_cast<int64_t>(i) - r.parent,
                i == 0 ? 0 : first.regions[static_cast<size_t>(r.parent)].offset);
  }
  text += ",\"regions\":" + columns.Object() + "}";
  out->Put(DataElement("id=\"model\"", text));
}

// The byte ranges the page holds: the whole file, or with PRINTER operands
// the header, the directory and the blocks of those printers, in file order
// and merged where they meet.
std::vector<std::pair<uint64_t, uint64_t>> ShownRanges(const PakInput& in, const std::vector<size_t>& chosen, bool all) {
  std::vector<std::pair<uint64_t, uint64_t>> r;
  if (all) {
    r.push_back({0, in.fileSize});
    return r;
  }
  r.push_back({0, std::min<uint64_t>(in.fileSize, kPakHeaderSize + uint64_t{kPrinterEntrySize} * in.printers.size())});
  for (size_t i : chosen) {
    const PakInputPrinter& p = in.printers[i];
    const uint64_t from = std::min<uint64_t>(p.ulDataOffset, in.fileSize);
    r.push_back({from, std::min<uint64_t>(in.fileSize, uint64_t{p.ulDataOffset} + p.ulDataSize)});
  }
  std::sort(r.begin(), r.end());
  std::vector<std::pair<uint64_t, uint64_t>> merged;
  for (const auto& [from, to] : r) {
    if (to <= from) continue;
    if (!merged.empty() && from <= merged.back().second) merged.back().second = std::max(merged.back().second, to);
    else merged.push_back({from, to});
  }
  return merged;
}

// The bytes the page holds, in runs of kByteRun at most, each an element
// that says where it starts, packed on several threads and written in
// order. False when the file could not be read.
bool PutBytes(const PakInput& in, const std::vector<std::pair<uint64_t, uint64_t>>& ranges, PageOut* out) {
  std::vector<std::pair<uint64_t, size_t>> runs;
  for (const auto& [from, to] : ranges)
    for (uint64_t at = from; at < to; at += kByteRun) runs.push_back({at, static_cast<size_t>(std::min<uint64_t>(kByteRun, to - at))});
  bool ok = true;
  ParallelInOrder(
      runs.size(), 2 * ParallelWorkers(runs.size()),
      [&](size_t k) {
        const auto [at, n] = runs[k];
        std::vector<uint8_t> run;
        const uint8_t* p = in.source->Memory(0);
        if (p != nullptr) {
          p += at;
        } else {
          run.resize(n);
          if (!in.source->Read(at, n, run.data())) return std::string();
          p = run.data();
        }
        return DataElement("class=\"bytes\" data-offset=\"" + std::to_string(at) + "\"", p, n);
      },
      [&](std::string element) {
        ok = ok && !element.empty();
        if (ok) out->Put(element);
      });
  return ok;
}

// The page: the template with the title and the data put in their places,
// which come in this order. False when the file could not be read.
bool PutPage(const PakInput& in, const std::vector<size_t>& chosen, bool all, const std::vector<Finding>& findings,
             PageOut* out) {
  const std::string_view page = kHtmlPage;
  size_t at = 0;
  const auto upTo = [&](std::string_view mark) {
    const size_t cut = page.find(mark, at);
    out->Put(page.substr(at, cut - at));
    at = cut + mark.size();
  };
  upTo("@@TITLE@@");
  std::string title;
  for (char c : "paktool html: " + in.path) {
    if (c == '<') title += "&lt;";
    else if (c == '>') title += "&gt;";
    else if (c == '&') title += "&amp;";
    else if (c == '"') title += "&quot;";
    else title += c;
  }
  out->Put(title);
  upTo("@@DATA@@");
  FirstPart first;
  first.regions = MapFileHead(in, chosen);
  // Each printer's findings apart, so that mapping one looks at its own.
  std::vector<std::vector<size_t>> own(in.printers.size() + 1);
  for (size_t i = 0; i < findings.size(); ++i)
    own[findings[i].index < 0 ? in.printers.size() : static_cast<size_t>(findings[i].index)].push_back(i);
  const auto ownFindings = [&](size_t index) {
    std::vector<Finding> mine;
    for (size_t i : own[index]) mine.push_back(findings[i]);
    return mine;
  };
  // The printers are mapped and packed on several threads, a few blocks at
  // a time, and written in their order; one at a time where a block is so
  // large that its map (some 200 bytes a byte) on every thread would cost
  // more than the time saved.
  const auto make = [&](size_t k) {
    std::vector<Region> rs = MapPrinter(in, k, chosen[k], ownFindings(chosen[k]));
    const PakInputPrinter& p = in.printers[chosen[k]];
    // The block once more, for the numbers that are its bytes (only where it was mapped).
    PakBlock block;
    if (rs.size() > 1 && p.ulDataOffset < in.fileSize) block = LoadBlock(in, p);
    return MakePrinterPiece(std::move(rs), k + 1, block.ok ? block.bytes : ByteSpan{}, p.ulDataOffset);
  };
  const auto use = [&](PrinterPiece piece) { PutPrinterPiece(std::move(piece), &first, out); };
  uint32_t largest = 0;
  for (size_t i : chosen) largest = std::max(largest, in.printers[i].ulDataSize);
  if (largest > kLargeBlock) {
    for (size_t k = 0; k < chosen.size(); ++k) use(make(k));
  } else {
    ParallelInOrder(chosen.size(), 2 * ParallelWorkers(chosen.size()), make, use);
  }
  if (in.ReadFailed()) return false;
  PutPrinterPiece(MakePrinterPiece(MapFileFindings(in, ownFindings(in.printers.size())), chosen.size() + 1), &first,
                  out);
  if (!PutBytes(in, ShownRanges(in, chosen, all), out)) return false;
  PutFirstPart(in, first, findings, out);
  out->Put(page.substr(at));
  return out->Flush();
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
  const bool all = first + 1 == argc;
  if (all) {
    for (size_t i = 0; i < in.printers.size(); ++i) chosen.push_back(i);
  } else {
    for (int a = first + 1; a < argc; ++a) {
      const PakInputPrinter* p = LookupPrinter(in, argv[a]);
      if (p == nullptr) return kExitUsage;  // no page for a printer that is not there
      chosen.push_back(static_cast<size_t>(p - in.printers.data()));
    }
  }
  // Like json: the findings of what the page shows, the header, the
  // directory and the chosen printers; only their blocks are checked.
  std::vector<Finding> findings;
  if (all) {
    findings = CheckPak(in);
  } else {
    std::vector<bool> blocks(in.printers.size(), false);
    for (size_t i : chosen) blocks[i] = true;
    for (const Finding& f : CheckPak(in, blocks))
      if (f.index < 0 || blocks[static_cast<size_t>(f.index)]) findings.push_back(f);
  }
  if (in.ReadFailed()) return kExitInput;
  bool readOk = true;
  if (output.empty() || output == "-") {
    // A failed write is kept by the checked stream: the run ends with status 5.
    PageOut out([](std::string_view s) { return std::fwrite(s.data(), 1, s.size(), Output()) == s.size(); });
    readOk = PutPage(in, chosen, all, findings, &out);
  } else {
    LockedTarget lock;
    if (const int locked = LockTarget(output, kDefaultWaitSeconds, &lock); locked != kExitOk) return locked;
    const int replaced = ReplaceLockedTarget(lock, [&](int fd, std::string* reason) {
      int error = 0;
      PageOut out([&](std::string_view s) {
        for (size_t done = 0; done < s.size();) {
          const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
          }
          done += static_cast<size_t>(n);
        }
        return true;
      });
      readOk = PutPage(in, chosen, all, findings, &out);
      if (!readOk) {
        *reason = "not written: the file could not be read";
        return static_cast<int>(kExitInput);
      }
      if (!out.ok()) {
        *reason = std::string("cannot write: ") + std::strerror(error);
        return static_cast<int>(kExitOutput);
      }
      return static_cast<int>(kExitOk);
    });
    if (replaced != kExitOk) return replaced;
  }
  if (!readOk || in.ReadFailed()) return kExitInput;
  return DamageVerdict(in.path, ErrorCount(findings));
}
