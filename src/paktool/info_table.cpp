// info's listing of one file: its signature, generation, layout and size,
// and the table of its printers.
#include "paktool/info_table.h"

#include <wchar.h>

#include <algorithm>
#include <cwchar>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "format/unpack.h"
#include "format/walk.h"
#include "paktool/block_reach.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/extract_names.h"
#include "paktool/findings.h"
#include "paktool/parallel.h"
#include "paktool/pak_input.h"

namespace {

// "1 error", "2 errors".
std::string Counted(size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

// Texts of the file shown in the table: in the locale's encoding, control
// characters as '?'.
std::string Cell(std::string_view text) {
  std::string s = Cp850ToLocale(text);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return s;
}

// The columns a cell takes on a terminal: its characters in the locale's
// encoding (its bytes where they are not).
size_t Width(const std::string& cell) {
  // Printable ASCII, nearly every cell, takes a column a byte.
  if (std::all_of(cell.begin(), cell.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return cell.size();
  std::mbstate_t state{};
  const char* p = cell.c_str();
  const size_t n = std::mbsrtowcs(nullptr, &p, 0, &state);
  if (n == static_cast<size_t>(-1)) return cell.size();
  std::wstring wide(n, L'\0');
  p = cell.c_str();
  state = {};
  std::mbsrtowcs(wide.data(), &p, n, &state);
  const int w = ::wcswidth(wide.c_str(), n);
  return w < 0 ? n : static_cast<size_t>(w);
}

void PrintTable(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right) {
  std::vector<size_t> width(rows[0].size(), 0);
  for (const auto& r : rows)
    for (size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], Width(r[c]));
  for (const auto& r : rows) {
    std::string line = " ";
    for (size_t c = 0; c < r.size(); ++c) {
      const std::string pad(width[c] - Width(r[c]), ' ');
      line += ' ';
      line += right[c] ? pad + r[c] : (c + 1 == r.size() ? r[c] : r[c] + pad);
    }
    std::fprintf(Output(), "%s\n", line.c_str());
  }
}

// One line per PC file name that printers share (extract then names their
// files by printer name), of the plain PC file names the rows read.
void PrintSharedPcFileNames(const PakInput& in, const std::vector<std::string>& pcNames) {
  const std::vector<std::vector<size_t>> shared = SharedPcFileNames(pcNames);
  if (!shared.empty()) std::fprintf(Output(), "\n");
  for (const std::vector<size_t>& group : shared) {
    std::string names;
    for (size_t i : group) names += (names.empty() ? "" : ", ") + std::to_string(i) + " " + QuotedName(in.printers[i].name);
    std::fprintf(Output(), "  PC file name %s is shared by %s: extract names their files by printer name\n",
                 Cell(pcNames[group[0]]).c_str(), names.c_str());
  }
}

// What check finds, counted for the file as a whole and in all; those
// summed into others counted too.
struct FindingCounts {
  size_t errors = 0, warnings = 0;
  size_t fileErrors = 0, fileWarnings = 0;
};

void Count(const std::vector<Finding>& findings, size_t* errors, size_t* warnings) {
  for (const Finding& f : findings) {
    (f.severity == Severity::Error ? *errors : *warnings) += 1;
    *errors += f.followingErrors;
    *warnings += f.following - f.followingErrors;
  }
}

// The profiles that take the file's signature, "kestrel" or "plover and
// bittern"; *count is their number.
std::string Readers(const PakInput& in, size_t* count) {
  std::string readers;
  *count = 0;
  for (const BuildProfile* p : kAllProfiles)
    if (in.signature == p->szSignature) {
      readers += (readers.empty() ? "" : " and ") + std::string(p->name);
      ++*count;
    }
  return readers;
}

// The lines above the table: the file's signature, generation, layout,
// size, printers and what check finds.
void PrintHead(const PakInput& in, const FindingCounts& n) {
  std::fprintf(Output(), "%s\n", in.path.c_str());
  std::fprintf(Output(), "  signature:  %s\n", in.signature.c_str());
  // The generation: which inspectors take the signature.
  size_t count = 0;
  const std::string readers = Readers(in, &count);
  std::fprintf(Output(), "  generation: %s, read by %s\n", in.signature.substr(in.signature.rfind(' ') + 1).c_str(),
              readers.c_str());
  std::fprintf(Output(), "  layout:     %s (%s)\n", in.layout ? LayoutName(*in.layout) : "cannot tell", in.layoutEvidence.c_str());
  std::fprintf(Output(), "  size:       %zu bytes\n", in.fileSize);
  std::fprintf(Output(), "  printers:   %d\n", in.sNumOfPrinters);
  const std::string summary = n.errors + n.warnings == 0 ? std::string("nothing found")
                                                         : Counted(n.errors, "error") + ", " +
                                                               Counted(n.warnings, "warning") + " ('paktool check' lists them)";
  std::fprintf(Output(), "  check:      %s\n", summary.c_str());
  if (n.fileErrors + n.fileWarnings != 0)
    std::fprintf(Output(), "  file:       %zu errors, %zu warnings in the header and directory as a whole\n", n.fileErrors,
                n.fileWarnings);
}

// The columns of the table of printers, in order: READS AS (the layout each
// block reads as) only where two layouts share the file's signature.
struct Column {
  const char* head;
  bool right;       // aligned right
  bool sharedOnly;  // only where layouts share the signature
};
constexpr Column kColumns[] = {
    {"#", true, false},
    {"NAME", false, false},
    {"OFFSET", true, false},
    {"SIZE", true, false},
    {"FLAGS", true, false},
    {"PCFILENAME", false, false},
    {"UI", true, false},
    {"ENTRIES", true, false},
    {"UICS", true, false},
    {"READS AS", false, true},
    {"CHECK", false, false},
    {"MODEL", false, false},
};
constexpr size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

// What the table has of one printer, from one read of its block.
struct PrinterRow {
  std::vector<std::string> cells;  // one per column of kColumns
  std::string plainPcFileName;     // for the names that printers share
  size_t errors = 0, warnings = 0;
};

// Printer i's row: its block read once, checked on the way (after its
// directory findings) and described.
PrinterRow MakeRow(const PakInput& in, size_t i, const std::vector<Finding>& directory, bool readable) {
  const PakInputPrinter& p = in.printers[i];
  char offset[16], flags[16];
  std::snprintf(offset, sizeof offset, "0x%X", p.ulDataOffset);
  std::snprintf(flags, sizeof flags, "0x%X", p.ulFlags);
  PrinterRow row;
  std::string pcFile = "-", model = "-", ui = "-", entries = "-", uics = "-";
  std::vector<Finding> mine = directory;
  // Only what the checks and the row read of the block is read; the work
  // may run again on more of it, and starts afresh.
  if (in.layout && p.heldSize != 0)
    WithBlockReach(in, p, [&](ByteSpan bytes) {
      mine = directory;
      if (readable) CheckPrinterBlock(in, i, bytes, &mine);
      const UnpackedDescriptor ud = UnpackDescriptor(bytes, *in.layout);
      const std::vector<UiBlock> blocks = WalkUiBlocks(ud);
      uint64_t entryCount = 0;
      for (const UiBlock& b : blocks) entryCount += b.EntryCount();
      ui = std::to_string(blocks.size());
      entries = std::to_string(entryCount);
      uics = std::to_string(UicCount(ud));
      const std::optional<int16_t> pc = DesStringOffset(ud.des, DesField::ofsPCFileName);
      pcFile = pc ? Cell(PlainText(ud.infoSegment, *pc)) : "-";
      model = Cell(PlainText(ud.infoSegment, *DesStringOffset(ud.des, DesField::ofsPrName)));
      row.plainPcFileName = PlainPcFileName(ud);
    });
  Count(mine, &row.errors, &row.warnings);
  const size_t errors = row.errors, warnings = row.warnings;
  std::string check = errors + warnings == 0 ? "ok"
                      : errors != 0          ? Counted(errors, "error")
                                             : Counted(warnings, "warning");
  if (errors != 0 && warnings != 0) check += ", " + Counted(warnings, "warning");
  row.cells = {std::to_string(i), Cell(p.name), offset, std::to_string(p.ulDataSize), flags, pcFile, ui, entries, uics,
               p.detected ? LayoutName(*p.detected) : "either", check, model};
  return row;
}

// The table of printers, with the columns that the file's signature asks for.
void PrintPrinters(const PakInput& in, std::vector<PrinterRow>* made) {
  size_t readers = 0;
  Readers(in, &readers);
  std::vector<bool> shown(kColumnCount);
  std::vector<bool> right;
  std::vector<std::vector<std::string>> rows(in.printers.size() + 1);
  for (size_t c = 0; c < kColumnCount; ++c) {
    shown[c] = !kColumns[c].sharedOnly || readers > 1;
    if (!shown[c]) continue;
    rows[0].push_back(kColumns[c].head);
    right.push_back(kColumns[c].right);
  }
  for (size_t i = 0; i < made->size(); ++i)
    for (size_t c = 0; c < kColumnCount; ++c)
      if (shown[c]) rows[i + 1].push_back(std::move((*made)[i].cells[c]));
  std::fprintf(Output(), "\n");
  PrintTable(rows, right);
}

}  // namespace

size_t ShowInfo(const PakInput& in) {
  std::vector<bool> readable;
  std::vector<std::vector<Finding>> directory = ByPrinter(CheckDirectory(in, &readable), in.printers.size());
  FindingCounts n;
  Count(directory.back(), &n.fileErrors, &n.fileWarnings);
  // The rows are made on all cores, each from one read of its own block,
  // which is checked on the way: the head's counts wait for them.
  std::vector<PrinterRow> made(in.printers.size());
  ParallelFor(in.printers.size(), [&](size_t i) { made[i] = MakeRow(in, i, directory[i], readable[i]); });
  n.errors = n.fileErrors;
  n.warnings = n.fileWarnings;
  for (const PrinterRow& r : made) {
    n.errors += r.errors;
    n.warnings += r.warnings;
  }
  PrintHead(in, n);
  if (in.printers.empty()) return n.errors;
  std::vector<std::string> pcNames;
  for (PrinterRow& r : made) pcNames.push_back(std::move(r.plainPcFileName));
  PrintPrinters(in, &made);
  if (in.layout) PrintSharedPcFileNames(in, pcNames);
  return n.errors;
}
