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
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/extract_names.h"
#include "paktool/findings.h"
#include "paktool/parallel.h"
#include "paktool/pak_input.h"

namespace {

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
// files by printer name).
void PrintSharedPcFileNames(const PakInput& in, const std::vector<std::string>& pcNames) {
  const std::vector<std::vector<size_t>> shared = SharedPcFileNames(pcNames);
  if (!shared.empty()) std::fprintf(Output(), "\n");
  for (const std::vector<size_t>& group : shared) {
    std::string names;
    for (size_t i : group) names += (names.empty() ? "" : ", ") + std::to_string(i) + " \"" + Cell(in.printers[i].name) + "\"";
    std::fprintf(Output(), "  PC file name %s is shared by %s: extract names their files by printer name\n",
                 Cell(pcNames[group[0]]).c_str(), names.c_str());
  }
}

// What the table needs of one printer, from one read of its block.
struct InfoRow {
  std::vector<std::string> cells;
  std::string plainPcFileName;  // for the names that printers share
  size_t errors = 0, warnings = 0;
};

void CountFindings(const std::vector<Finding>& findings, size_t* errors, size_t* warnings) {
  for (const Finding& f : findings) {
    (f.severity == Severity::Error ? *errors : *warnings) += 1;
    *errors += f.followingErrors;
    *warnings += f.following - f.followingErrors;
  }
}

// Printer i's row: its block read once, checked and described.
InfoRow MakeRow(const PakInput& in, size_t i, const std::vector<Finding>& directory, bool readable, bool v10) {
  const PakInputPrinter& p = in.printers[i];
  std::vector<Finding> mine;
  for (const Finding& f : directory)
    if (f.index == static_cast<int32_t>(i)) mine.push_back(f);
  char offset[16], flags[16];
  std::snprintf(offset, sizeof offset, "0x%X", p.ulDataOffset);
  std::snprintf(flags, sizeof flags, "0x%X", p.ulFlags);
  InfoRow row;
  std::string pcFile = "-", model = "-", ui = "-", entries = "-", uics = "-";
  const PakBlock block = in.layout && p.heldSize != 0 ? LoadBlock(in, p) : PakBlock{};
  if (block.ok && readable) CheckPrinterBlock(in, i, block.bytes, &mine);
  if (block.ok && block.bytes.size != 0) {
    const UnpackedDescriptor ud = UnpackDescriptor(block.bytes, *in.layout);
    const std::vector<UiBlock> blocks = WalkUiBlocks(ud);
    uint64_t n = 0;
    for (const UiBlock& b : blocks) n += b.EntryCount();
    ui = std::to_string(blocks.size());
    entries = std::to_string(n);
    uics = std::to_string(UicCount(ud));
    const std::optional<int16_t> pc = DesStringOffset(ud.des, DesField::ofsPCFileName);
    pcFile = pc ? Cell(PlainText(ud.infoSegment, *pc)) : "-";
    model = Cell(PlainText(ud.infoSegment, *DesStringOffset(ud.des, DesField::ofsPrName)));
    row.plainPcFileName = PlainPcFileName(ud);
  }
  CountFindings(mine, &row.errors, &row.warnings);
  std::string check = row.errors + row.warnings == 0 ? "ok"
                      : row.errors != 0 ? std::to_string(row.errors) + " errors"
                                        : std::to_string(row.warnings) + " warnings";
  if (row.errors != 0 && row.warnings != 0) check += ", " + std::to_string(row.warnings) + " warnings";
  row.cells = {std::to_string(i), Cell(p.name), offset, std::to_string(p.ulDataSize), flags, pcFile, ui, entries, uics};
  if (v10) row.cells.push_back(p.detected ? LayoutName(*p.detected) : "either");
  row.cells.push_back(check);
  row.cells.push_back(model);
  return row;
}

void PrintHead(const PakInput& in, size_t errors, size_t warned, size_t fileErrors, size_t fileWarnings) {
  std::fprintf(Output(), "%s\n", in.path.c_str());
  std::fprintf(Output(), "  signature:  %s\n", in.signature.c_str());
  // The generation: which inspectors take the signature.
  std::string readers;
  for (const BuildProfile* p : kAllProfiles)
    if (in.signature == p->szSignature) readers += (readers.empty() ? "" : " and ") + std::string(p->name);
  std::fprintf(Output(), "  generation: %s, read by %s\n", in.signature.substr(in.signature.rfind(' ') + 1).c_str(),
              readers.c_str());
  std::fprintf(Output(), "  layout:     %s (%s)\n", in.layout ? LayoutName(*in.layout) : "cannot tell", in.layoutEvidence.c_str());
  std::fprintf(Output(), "  size:       %zu bytes\n", in.fileSize);
  std::fprintf(Output(), "  printers:   %d\n", in.sNumOfPrinters);
  const std::string summary = errors + warned == 0 ? std::string("nothing found")
                                                   : std::to_string(errors) + " errors, " + std::to_string(warned) +
                                                         " warnings ('paktool check' lists them)";
  std::fprintf(Output(), "  check:      %s\n", summary.c_str());
  if (fileErrors + fileWarnings != 0)
    std::fprintf(Output(), "  file:       %zu errors, %zu warnings in the header and directory as a whole\n", fileErrors,
                fileWarnings);
}

}  // namespace

size_t ShowInfo(const PakInput& in) {
  std::vector<bool> readable;
  const std::vector<Finding> directory = CheckDirectory(in, &readable);
  size_t fileErrors = 0, fileWarnings = 0;
  std::vector<Finding> file;
  for (const Finding& f : directory)
    if (f.index < 0) file.push_back(f);
  CountFindings(file, &fileErrors, &fileWarnings);
  const bool v10 = in.signature != "IBM DDPAK V1.2";
  // The rows are made on all cores, each from one read of its own block,
  // which is checked on the way: the head's counts wait for them.
  std::vector<InfoRow> made(in.printers.size());
  ParallelFor(in.printers.size(), [&](size_t i) { made[i] = MakeRow(in, i, directory, readable[i], v10); });
  size_t errors = fileErrors, warned = fileWarnings;
  for (const InfoRow& r : made) {
    errors += r.errors;
    warned += r.warnings;
  }
  PrintHead(in, errors, warned, fileErrors, fileWarnings);
  if (in.printers.empty()) return errors;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> head = {"#", "NAME", "OFFSET", "SIZE", "FLAGS", "PCFILENAME", "UI", "ENTRIES", "UICS"};
  if (v10) head.push_back("READS AS");
  head.push_back("CHECK");
  head.push_back("MODEL");
  rows.push_back(head);
  std::vector<std::string> pcNames;
  for (InfoRow& r : made) {
    rows.push_back(std::move(r.cells));
    pcNames.push_back(std::move(r.plainPcFileName));
  }
  std::fprintf(Output(), "\n");
  std::vector<bool> right = {true, false, true, true, true, false, true, true, true};
  if (v10) right.push_back(false);
  right.push_back(false);
  right.push_back(false);
  PrintTable(rows, right);
  if (in.layout) PrintSharedPcFileNames(in, pcNames);
  return errors;
}
