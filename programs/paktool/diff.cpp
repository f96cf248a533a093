// paktool diff: what changed between two PAK files, printer by printer and
// field by field, or between a PAK file's printer and the PPD it was made
// from: as lines (renames and the directory's order found here, the fields
// by pak_diff.h), as JSON, or as a unified diff of the PPDs extract writes.
// Status as diff(1): 0 no differences, 1 differences, 2 trouble.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/ascii.h"
#include "format/pak_writer.h"
#include "paktool/colour.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/findings.h"
#include "paktool/options.h"
#include "paktool/pak_diff.h"
#include "paktool/pak_input.h"
#include "paktool/parallel.h"
#include "paktool/ppd_extract.h"

#include "commands.h"
#include "ppd_program.h"

using nlohmann::ordered_json;

namespace {

constexpr char kHelp[] =
    "Usage: paktool diff [OPTION]... A B [PRINTER]...\n"
    "Say what changed between two PAK files, printer by printer, field by field:\n"
    "  \"PRINTER\": PATH: OLD -> NEW\n"
    "one line a difference, with '- \"NAME\"' and '+ \"NAME\"' for a printer that only\n"
    "A or only B holds, '\"OLD\" -> \"NEW\": rename' for one whose block is the same\n"
    "(or nearly) under another name, and 'order' when the printers stand in\n"
    "another order. Printers are matched by name, ASCII case folded; the blocks\n"
    "by meaning: texts rather than their offsets, UI blocks and entries by\n"
    "keyword, constraints as keyword pairs, the tables as lists. A B that is a\n"
    "PPD file is compiled for A's generation, as 'paktool add' would, and\n"
    "compared with A's printer of its name. PRINTER names restrict the\n"
    "comparison to those printers (#N: A's printer at index N, from 0).\n"
    "\n"
    "  -l, --layout NAME  read the blocks as kestrel, plover or bittern; given\n"
    "                     twice, the first is for A and the second for B\n"
    "      --bytes        also the stored values that differ (descriptor fields,\n"
    "                     the directory's offsets and sizes) and the file offsets\n"
    "                     of every item, in A and in B\n"
    "      --json         write the differences as one JSON array of {printer,\n"
    "                     pathA, pathB, old, new, offsetA, offsetB}\n"
    "      --ppd          write instead a unified diff of the two PPDs that\n"
    "                     'paktool extract' writes, for each printer that differs\n"
    "      --color[=WHEN]\n"
    "                     colour removals red and additions green: auto (the\n"
    "                     default: on a terminal, unless NO_COLOR is set or TERM\n"
    "                     is dumb), always (--color alone) or never\n"
    "  -q, --quiet        print nothing; the exit status tells\n"
    "      --force        compare files that 'paktool check' finds damaged\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "A file of '-' is standard input (for A or for B). Printer names are taken\n"
    "and shown in the locale's encoding, the other texts in UTF-8.\n"
    "Exit status: 0 no differences, 1 differences, 2 trouble (bad arguments, a file\n"
    "that cannot be read, is not a PAK file or PPD, or is damaged without --force);\n"
    "5, as for every command, when the output could not be written.\n";

constexpr int kSame = 0, kDiffer = 1, kTrouble = 2;
enum { kOptBytes = 0x200, kOptJson, kOptForce, kOptPpd, kOptColor };

struct Settings {
  std::vector<Layout> layouts;  // --layout, for A and then B
  bool bytes = false, json = false, quiet = false, force = false, ppd = false;
  std::string colorWhen = "auto";
  bool color = false;  // as --color and the terminal decide
};

// Everything goes to standard output through here.
void Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), Output()); }

int ParseDiffOptions(int argc, char** argv, Settings* s, int* first) {
  const int rc = ParseOptions(
      argc, argv, "l:q",
      {{"layout", required_argument, nullptr, 'l'},
       {"bytes", no_argument, nullptr, kOptBytes},
       {"json", no_argument, nullptr, kOptJson},
       {"quiet", no_argument, nullptr, 'q'},
       {"force", no_argument, nullptr, kOptForce},
       {"ppd", no_argument, nullptr, kOptPpd},
       {"color", optional_argument, nullptr, kOptColor}},
      kHelp,
      [&](int c, const char* arg) {
        switch (c) {
          case 'l': {
            std::optional<Layout> layout;
            if (const int bad = LayoutOption("diff", arg, &layout); bad != 0) return bad;
            if (s->layouts.size() == 2) return UsageError("diff", "give --layout at most twice");
            s->layouts.push_back(*layout);
            break;
          }
          case kOptBytes: s->bytes = true; break;
          case kOptJson: s->json = true; break;
          case 'q': s->quiet = true; break;
          case kOptForce: s->force = true; break;
          case kOptPpd: s->ppd = true; break;
          case kOptColor: s->colorWhen = arg != nullptr ? arg : "always"; break;
        }
        return 0;
      },
      first);
  if (rc >= 0) return rc == kExitUsage ? kTrouble : rc;
  if (s->json && s->ppd) {
    UsageError("diff", "give --json or --ppd, not both");
    return kTrouble;
  }
  if (!ColorWanted(s->colorWhen, stdout, &s->color)) {
    UsageError("diff", "unknown --color '" + s->colorWhen + "' (auto, always, never)");
    return kTrouble;
  }
  return -1;
}

bool ReadWhole(const char* path, FileBytes* out) {
  if (std::strcmp(path, "-") == 0) return out->ReadAll(STDIN_FILENO);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = out->ReadAll(fd);
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

constexpr std::string_view kPpdStart = "*PPD-Adobe";

bool LooksLikePpd(const FileBytes& bytes) {
  return bytes.size() >= kPpdStart.size() && std::memcmp(bytes.data(), kPpdStart.data(), kPpdStart.size()) == 0;
}

// For a path that names a regular file: 1 when it starts as a PPD does, 0
// when not; -1 for standard input and anything else, which is read whole.
int RegularFileStart(const char* path) {
  if (std::strcmp(path, "-") == 0) return -1;
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char start[kPpdStart.size()];
  const ssize_t got = pread(fd, start, sizeof start, 0);
  close(fd);
  return got == static_cast<ssize_t>(sizeof start) && std::memcmp(start, kPpdStart.data(), sizeof start) == 0 ? 1 : 0;
}

// B as a PPD: compiled for A's layout and read back as a file of one printer.
int CompileB(const char* path, const FileBytes& bytes, Layout layout, PakInput* b) {
  if (std::strcmp(path, "-") == 0 && !PutBackStandardInput(bytes)) {
    Message(path, std::strerror(errno));
    return kTrouble;
  }
  // What the format cannot hold is said, and compared as left out.
  std::vector<uint8_t> file;
  if (!gPpdCompiler->compilePpdToPak(path, layout, &file)) return kTrouble;
  FileBytes made;
  if (!made.Assign(file.data(), file.size())) {
    Message(path, std::strerror(errno));
    return kTrouble;
  }
  return PakInputFromBytes(path, std::move(made), layout, b) == kExitOk ? kSame : kTrouble;
}

// Whether B may be a PPD, which only paktool-ppd compiles; asked before
// anything is read from A. A regular file is told by its start. Standard
// input is read whole, told by its start and made readable again from its
// start, for this program or for paktool-ppd. Anything else (a pipe by name,
// a device) cannot be told without taking its bytes: it may be.
bool MayBePpd(const char* path) {
  if (const int start = RegularFileStart(path); start >= 0) return start == 1;
  if (std::strcmp(path, "-") != 0) return true;
  FileBytes bytes;
  return ReadWhole(path, &bytes) && PutBackStandardInput(bytes) && LooksLikePpd(bytes);
}

// A file whose layout is known, and undamaged unless --force.
int Usable(const PakInput& in, const Settings& s) {
  if (!in.layout) {
    Message(in.path, "cannot tell whether its blocks have the plover or the bittern layout (" + in.layoutEvidence +
                         "); give --layout plover or --layout bittern");
    return kTrouble;
  }
  // Blocks of the other layout than the one given compare as noise, with
  // --force or without.
  const std::optional<Layout> other = ReadsAsOther(in);
  if (s.force && !other) return kSame;
  const std::vector<Finding> findings = CheckPak(in);
  if (!AnyDamage(findings, false)) return kSame;
  if (other) {
    WrongLayoutMessage(in, *other);
    return kTrouble;
  }
  if (s.force) return kSame;
  size_t errors = 0;
  for (const Finding& f : findings) errors += f.severity == Severity::Error;
  Message(in.path, "is damaged (" + std::to_string(errors) + " error" + (errors == 1 ? "" : "s") +
                       "); 'paktool check' lists them, --force compares it anyway");
  return kTrouble;
}

// A and B opened; *bIsPpd when B was compiled from a PPD.
int OpenBoth(const char* pathA, const char* pathB, const Settings& s, PakInput* a, PakInput* b, bool* bIsPpd) {
  const std::optional<Layout> la = s.layouts.empty() ? std::nullopt : std::optional<Layout>(s.layouts.front());
  const std::optional<Layout> lb = s.layouts.empty() ? std::nullopt : std::optional<Layout>(s.layouts.back());
  if (OpenPakInput(pathA, la, a) != kExitOk) return kTrouble;
  if (const int rc = Usable(*a, s); rc != kSame) return rc;
  // A regular file is told by its start: a PAK file is then read as it is
  // needed, not whole.
  if (const int start = RegularFileStart(pathB); start >= 0) {
    *bIsPpd = start == 1;
    if (*bIsPpd) return CompileB(pathB, FileBytes(), *a->layout, b);
    if (OpenPakInput(pathB, lb, b) != kExitOk) return kTrouble;
    return Usable(*b, s);
  }
  FileBytes bytes;
  if (!ReadWhole(pathB, &bytes)) {
    Message(pathB, std::strerror(errno));
    return kTrouble;
  }
  *bIsPpd = LooksLikePpd(bytes);
  if (*bIsPpd) return CompileB(pathB, bytes, *a->layout, b);
  if (PakInputFromBytes(pathB, std::move(bytes), lb, b) != kExitOk) return kTrouble;
  return Usable(*b, s);
}

// One printer's part of the comparison: a printer in both, only in A
// (b < 0) or only in B (a < 0).
struct Pair {
  long a = -1, b = -1;
};

std::string_view Bytes(const PakBlock& block) {
  return {reinterpret_cast<const char*>(block.bytes.data), block.bytes.size};
}

// The hash of a printer's block, read and let go.
size_t BlockHash(const PakInput& in, long index) {
  return std::hash<std::string_view>()(Bytes(LoadBlock(in, in.printers[static_cast<size_t>(index)])));
}

// Whether two printers' blocks are the same bytes: two blocks held at once,
// as a comparison of two printers holds them.
bool SameBlocks(const PakInput& a, long i, const PakInput& b, long j) {
  const PakBlock x = LoadBlock(a, a.printers[static_cast<size_t>(i)]);
  const PakBlock y = LoadBlock(b, b.printers[static_cast<size_t>(j)]);
  return x.ok && y.ok && Bytes(x) == Bytes(y);
}

// How far apart two blocks are: the differences that are not the name.
size_t Distance(const PakInput& a, long i, const PakInput& b, long j) {
  size_t n = 0;
  for (const Difference& d : DiffPrinters({a, static_cast<size_t>(i)}, {b, static_cast<size_t>(j)}, {}))
    n += d.kind != Difference::Renamed && d.path != "name";
  return n;
}

// A rename: a printer only in A paired with one only in B whose block is
// the same, byte for byte with one layout, else by meaning or nearly (at
// most kNearly differences, the fewest first; looked for among at most
// kNearlyPairs pairs, since each is a comparison of two blocks).
constexpr size_t kNearly = 3;
constexpr size_t kNearlyPairs = 4096;

void PairRenames(const PakInput& a, const PakInput& b, std::vector<Pair>* pairs) {
  std::vector<size_t> onlyA, onlyB;  // places in *pairs
  for (size_t k = 0; k < pairs->size(); ++k) {
    if ((*pairs)[k].b < 0) onlyA.push_back(k);
    if ((*pairs)[k].a < 0) onlyB.push_back(k);
  }
  if (onlyA.empty() || onlyB.empty()) return;
  auto pairUp = [&](size_t ka, size_t kb) {
    (*pairs)[ka].b = (*pairs)[kb].b;
    (*pairs)[kb].b = -1;  // no longer a printer only in B
  };
  if (*a.layout == *b.layout) {
    // By the hashes of the blocks, each block read and let go; blocks of
    // equal hash are read again to be compared.
    std::unordered_map<size_t, std::vector<size_t>> blocksB;
    for (size_t kb : onlyB) blocksB[BlockHash(b, (*pairs)[kb].b)].push_back(kb);
    for (size_t ka : onlyA) {
      auto it = blocksB.find(BlockHash(a, (*pairs)[ka].a));
      if (it == blocksB.end()) continue;
      for (auto kb = it->second.begin(); kb != it->second.end(); ++kb)
        if (SameBlocks(a, (*pairs)[ka].a, b, (*pairs)[*kb].b)) {
          pairUp(ka, *kb);
          it->second.erase(kb);
          break;
        }
    }
  }
  std::vector<size_t> restA, restB;
  for (size_t ka : onlyA)
    if ((*pairs)[ka].b < 0) restA.push_back(ka);
  for (size_t kb : onlyB)
    if ((*pairs)[kb].b >= 0) restB.push_back(kb);
  if (restA.empty() || restB.empty() || restA.size() * restB.size() > kNearlyPairs) return;
  std::vector<size_t> distance(restA.size() * restB.size());
  ParallelFor(distance.size(), [&](size_t k) {
    distance[k] = Distance(a, (*pairs)[restA[k / restB.size()]].a, b, (*pairs)[restB[k % restB.size()]].b);
  });
  std::vector<size_t> order(distance.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return distance[x] < distance[y]; });
  std::vector<bool> takenA(restA.size()), takenB(restB.size());
  for (size_t k : order) {
    if (distance[k] > kNearly) break;
    const size_t i = k / restB.size(), j = k % restB.size();
    if (takenA[i] || takenB[j]) continue;
    takenA[i] = takenB[j] = true;
    pairUp(restA[i], restB[j]);
  }
}

std::vector<Pair> PairPrinters(const PakInput& a, const PakInput& b, bool bIsPpd) {
  std::vector<Pair> pairs;
  if (bIsPpd) {  // only A's printer of the PPD's name
    const PakInputPrinter* p = FindPrinter(a, b.printers.front().name);
    pairs.push_back({p != nullptr ? p - a.printers.data() : -1, 0});
    return pairs;
  }
  std::unordered_map<std::string, std::vector<long>> inB;
  for (long j = static_cast<long>(b.printers.size()); j-- > 0;) inB[AsciiFolded(b.printers[j].name)].push_back(j);
  std::vector<bool> taken(b.printers.size());
  for (long i = 0; i < static_cast<long>(a.printers.size()); ++i) {
    auto it = inB.find(AsciiFolded(a.printers[i].name));
    long j = -1;
    if (it != inB.end() && !it->second.empty()) {
      j = it->second.back();
      it->second.pop_back();
      taken[j] = true;
    }
    pairs.push_back({i, j});
  }
  for (long j = 0; j < static_cast<long>(b.printers.size()); ++j)
    if (!taken[j]) pairs.push_back({-1, j});
  PairRenames(a, b, &pairs);
  std::erase_if(pairs, [](const Pair& p) { return p.a < 0 && p.b < 0; });
  return pairs;
}

std::string Offset(const std::optional<uint64_t>& o) {
  if (!o) return "-";
  char s[24];
  std::snprintf(s, sizeof s, "0x%" PRIX64, *o);
  return s;
}

ordered_json OffsetJson(const std::optional<uint64_t>& o) { return o.has_value() ? ordered_json(o.value()) : ordered_json(); }
ordered_json PointerJson(const std::string& p) { return p.empty() ? ordered_json() : ordered_json(p); }

// The colours of a line on a terminal: what A holds red, what B holds
// green, as diff tools colour them.
constexpr const char* kRed = "\033[31m";
constexpr const char* kGreen = "\033[32m";
constexpr const char* kBold = "\033[1m";
constexpr const char* kCyan = "\033[36m";
constexpr const char* kReset = "\033[m";

// The differences of one printer, or of the files as a whole: their text
// and their count.
struct DiffReport {
  const Settings* s;
  bool bIsPpd;
  std::string text;  // what this part writes
  size_t count = 0;  // differences

  std::string Paint(const char* colour, const std::string& t) const {
    return s->color ? colour + t + kReset : t;
  }

  // printerCp850: the name as the file holds it (empty for the files as a
  // whole); shown in the locale's encoding, and in UTF-8 in --json.
  // A line shows a changed item's values as ShowValue does, or as the
  // texts given.
  void Add(const std::string& printerCp850, const Difference& d, const std::string* oldText = nullptr,
           const std::string* newText = nullptr) {
    ++count;
    if (s->quiet || s->ppd) return;
    // A B compiled from a PPD has its bytes only in memory: no offsets.
    const std::optional<uint64_t> none;
    const std::optional<uint64_t>& offsetB = bIsPpd ? none : d.offsetB;
    if (s->json) return AddJson(printerCp850, d, offsetB);
    std::string line = printerCp850.empty() || d.kind == Difference::Renamed ? std::string() : QuotedName(printerCp850) + ": ";
    if (d.kind == Difference::Renamed) {
      line += Paint(kRed, QuotedName(printerCp850)) + " -> " + Paint(kGreen, newText != nullptr ? *newText : ShowValue(d.now)) +
              ": rename";
    } else if (oldText != nullptr && newText != nullptr) {
      line += d.path + ": " + Paint(kRed, *oldText) + " -> " + Paint(kGreen, *newText);
    } else {
      line += DifferenceLine(d, s->color);
    }
    // Only what has an offset in at least one file is placed.
    if (s->bytes && (d.offsetA || offsetB)) line += " (at " + Offset(d.offsetA) + ", " + Offset(offsetB) + ")";
    text += line + "\n";
  }

  void AddJson(const std::string& printerCp850, const Difference& d, const std::optional<uint64_t>& offsetB) {
    ordered_json j;
    j["printer"] = printerCp850.empty() ? ordered_json(nullptr) : ordered_json(Cp850ToUtf8(printerCp850));
    j["pathA"] = PointerJson(d.pointerA);
    j["pathB"] = PointerJson(d.pointerB);
    j["old"] = d.old;
    j["new"] = d.now;
    if (d.beside != nullptr) {
      j[std::string("old") + d.beside] = d.oldBeside;
      j[std::string("new") + d.beside] = d.nowBeside;
    }
    j["offsetA"] = OffsetJson(d.offsetA);
    j["offsetB"] = OffsetJson(offsetB);
    text += text.empty() ? "" : ",\n";
    text += j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  }

  // A printer that only one file holds.
  void Alone(const PakInput& in, long index, bool inA) {
    const PakInputPrinter& p = in.printers[static_cast<size_t>(index)];
    ordered_json item = {{"name", Cp850ToUtf8(p.name)}, {"size", p.ulDataSize}};
    Difference d{.kind = inA ? Difference::Removed : Difference::Added};
    (inA ? d.pointerA : d.pointerB) = "/printers/" + std::to_string(index);
    (inA ? d.old : d.now) = std::move(item);
    (inA ? d.offsetA : d.offsetB) = p.ulDataOffset;
    if (s->json || s->quiet || s->ppd) return Add(p.name, d);
    ++count;
    text += Paint(inA ? kRed : kGreen, std::string(inA ? "- " : "+ ") + QuotedName(p.name) + " (" +
                                           std::to_string(p.ulDataSize) + " bytes)") +
            "\n";
  }

  // --ppd: the unified diff of the two PPDs, coloured as diff tools colour
  // them. An empty text stands for a printer that a file lacks.
  void AddPpdDiff(const std::string& labelA, const std::string& labelB, const std::string& ppdA,
                  const std::string& ppdB) {
    if (s->quiet) return;
    const std::string unified = UnifiedDiff(labelA, labelB, ppdA, ppdB);
    if (!s->color) {
      text += unified;
      return;
    }
    for (size_t at = 0; at < unified.size();) {
      const size_t end = unified.find('\n', at);
      const std::string line = unified.substr(at, end - at);
      const bool head = line.starts_with("--- ") || line.starts_with("+++ ");
      const char* colour = head ? kBold : line.starts_with("@@") ? kCyan : line[0] == '-' ? kRed : line[0] == '+' ? kGreen : nullptr;
      text += (colour != nullptr ? Paint(colour, line) : line) + "\n";
      at = end + 1;
    }
  }
};

// The PPD that extract writes of a printer, checked by compiling it back
// as extract checks it (in paktool-ppd, where --ppd runs); empty for none.
std::string PpdOf(const PakInput& in, long index) {
  if (index < 0) return std::string();
  if (gPpdCompiler != nullptr) return gPpdCompiler->extractChecked(in, static_cast<size_t>(index)).ppd;
  const PakInputPrinter& p = in.printers[static_cast<size_t>(index)];
  return ExtractPpd(LoadBlock(in, p).bytes, *kAllProfiles[static_cast<int>(*in.layout)], p.name);
}

// A side's label in --ppd: the file and the printer, or /dev/null.
std::string PpdLabel(const PakInput& in, long index) {
  return index < 0 ? "/dev/null" : in.path + " " + QuotedName(in.printers[static_cast<size_t>(index)].name);
}

// One pair's lines, or with --ppd its unified diff.
void ComparePair(const PakInput& a, const PakInput& b, const Pair& p, const Settings& s, bool bIsPpd, DiffReport* o) {
  const size_t before = o->count;
  if (p.b < 0) {
    o->Alone(a, p.a, true);
  } else if (p.a < 0) {
    o->Alone(b, p.b, false);
  } else {
    const DiffOptions options{s.bytes, !bIsPpd};
    // A new name is shown in the locale's encoding, as the old one.
    const std::string renamed = QuotedName(b.printers[p.b].name);
    for (const Difference& d : DiffPrinters({a, static_cast<size_t>(p.a)}, {b, static_cast<size_t>(p.b)}, options))
      o->Add(a.printers[p.a].name, d, nullptr, d.kind == Difference::Renamed ? &renamed : nullptr);
  }
  if (s.ppd && o->count > before) o->AddPpdDiff(PpdLabel(a, p.a), PpdLabel(b, p.b), PpdOf(a, p.a), PpdOf(b, p.b));
}

// The lines about the files as a whole: the layouts (with the signatures
// where they differ), and the fields that only one of them stores, named
// once.
void FileLines(const PakInput& a, const PakInput& b, DiffReport* out) {
  const bool signature = a.signature != b.signature;
  if (*a.layout == *b.layout) {
    if (signature)
      out->Add("", {.path = "signature", .pointerA = "/signature", .pointerB = "/signature",
                    .old = Cp850ToUtf8(a.signature), .now = Cp850ToUtf8(b.signature)});
    return;
  }
  Difference d{.path = "layout", .pointerA = "/layout", .pointerB = "/layout", .old = LayoutName(*a.layout),
               .now = LayoutName(*b.layout), .beside = "Signature", .oldBeside = Cp850ToUtf8(a.signature),
               .nowBeside = Cp850ToUtf8(b.signature)};
  if (signature) d.note = " (signature " + ShowValue(d.oldBeside) + " -> " + ShowValue(d.nowBeside) + ")";
  out->Add("", d);
  for (const DesFieldInfo* f : FieldsOnlyIn(*a.layout, *b.layout))
    out->Add("", {.kind = Difference::Removed, .path = "layout", .pointerA = "/layout", .old = f->name, .shown = f->name});
  for (const DesFieldInfo* f : FieldsOnlyIn(*b.layout, *a.layout))
    out->Add("", {.kind = Difference::Added, .path = "layout", .pointerB = "/layout", .now = f->name, .shown = f->name});
}

// The order of the printers that both files hold, when it differs: one
// line with the names in A's order and in B's.
void OrderLine(const PakInput& a, const PakInput& b, const std::vector<Pair>& pairs, DiffReport* out) {
  std::vector<Pair> both;
  for (const Pair& p : pairs)
    if (p.a >= 0 && p.b >= 0) both.push_back(p);
  if (std::is_sorted(both.begin(), both.end(), [](const Pair& x, const Pair& y) { return x.b < y.b; })) return;
  ordered_json old = ordered_json::array(), now = ordered_json::array();
  std::string oldShown, nowShown;
  for (const Pair& p : both) {
    old.push_back(Cp850ToUtf8(a.printers[p.a].name));
    oldShown += (oldShown.empty() ? "" : ", ") + QuotedName(a.printers[p.a].name);
  }
  std::sort(both.begin(), both.end(), [](const Pair& x, const Pair& y) { return x.b < y.b; });
  for (const Pair& p : both) {
    now.push_back(Cp850ToUtf8(b.printers[p.b].name));
    nowShown += (nowShown.empty() ? "" : ", ") + QuotedName(b.printers[p.b].name);
  }
  // The names are shown in the locale's encoding, as on every line.
  oldShown = "[" + oldShown + "]";
  nowShown = "[" + nowShown + "]";
  out->Add("", {.path = "order", .pointerA = "/printers", .pointerB = "/printers", .old = std::move(old),
                .now = std::move(now)},
           &oldShown, &nowShown);
}

// Whether the PRINTER operands admit a pair; each operand that admits one is
// marked in *used.
bool Chosen(const PakInput& a, const PakInput& b, const Pair& p, const std::vector<std::string>& names,
            std::vector<bool>* used) {
  if (names.empty()) return true;
  bool chosen = false;
  for (size_t k = 0; k < names.size(); ++k)
    if ((p.a >= 0 && AsciiFoldEqual(a.printers[p.a].name, names[k])) ||
        (p.b >= 0 && AsciiFoldEqual(b.printers[p.b].name, names[k]))) {
      (*used)[k] = true;
      chosen = true;
    }
  return chosen;
}

}  // namespace

int CmdDiff(int argc, char** argv) {
  Settings s;
  int first = 0;
  if (const int rc = ParseDiffOptions(argc, argv, &s, &first); rc >= 0) return rc;
  if (argc - first < 2) {
    UsageError("diff", "give the two files A and B");
    return kTrouble;
  }
  const char* pathA = argv[first];
  const char* pathB = argv[first + 1];
  if (std::strcmp(pathA, "-") == 0 && std::strcmp(pathB, "-") == 0) {
    UsageError("diff", "only one of A and B can be standard input");
    return kTrouble;
  }
  // The PPD compiler is paktool-ppd's (ppd_program.h): a B that may be a
  // PPD is compared there, and --ppd, whose PPDs extract checks by
  // compiling them back, runs there.
  if (gPpdCompiler == nullptr && (s.ppd || MayBePpd(pathB))) return RunInPpdProgram(argc, argv);
  PakInput a, b;
  bool bIsPpd = false;
  if (const int rc = OpenBoth(pathA, pathB, s, &a, &b, &bIsPpd); rc != kSame) return rc;

  // PRINTER operands are typed in the locale's encoding; the names of the
  // files are in code page 850. "#N" is the printer at index N of A.
  std::vector<std::string> names;
  for (int i = first + 2; i < argc; ++i) {
    std::string name;
    if (uint64_t index = 0; PrinterIndexForm(argv[i], &index)) {
      const PakInputPrinter* p = LookupPrinter(a, argv[i]);
      if (p == nullptr) return kTrouble;
      names.push_back(p->name);
    } else {
      names.push_back(LocaleToCp850(argv[i], &name) ? name : std::string(argv[i]));
    }
  }
  std::vector<bool> used(names.size());
  std::vector<Pair> pairs;
  for (const Pair& p : PairPrinters(a, b, bIsPpd))
    if (Chosen(a, b, p, names, &used)) pairs.push_back(p);
  int status = kSame;
  for (size_t k = 0; k < names.size(); ++k)
    if (!used[k]) {
      Message(argv[first + 2 + static_cast<int>(k)], "is a printer of neither file");
      status = kTrouble;
    }

  size_t count = 0;
  bool written = false;
  auto emit = [&](DiffReport&& o) {
    count += o.count;
    if (o.text.empty()) return;
    if (s.json) Write(written ? ",\n" : "[\n");
    Write(o.text);
    written = true;
  };
  DiffReport head{&s, bIsPpd};
  FileLines(a, b, &head);
  OrderLine(a, b, pairs, &head);
  emit(std::move(head));
  // The pairs go to the cores in runs: most blocks are equal, and compared
  // in no time, so that one pair a task would cost more in handing over than
  // in comparing.
  constexpr size_t kRun = 32;
  ParallelInOrder(
      (pairs.size() + kRun - 1) / kRun, 16,
      [&](size_t run) {
        DiffReport o{&s, bIsPpd};
        for (size_t k = run * kRun; k < pairs.size() && k < (run + 1) * kRun; ++k)
          ComparePair(a, b, pairs[k], s, bIsPpd, &o);
        return o;
      },
      emit);
  if (s.json && !s.quiet) Write(written ? "\n]\n" : "[]\n");
  if (a.ReadFailed() || b.ReadFailed()) return kTrouble;  // said on standard error
  if (status != kSame) return status;
  return count > 0 ? kDiffer : kSame;
}
