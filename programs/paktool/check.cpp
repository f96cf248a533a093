// paktool check: every damage of each file, one finding a line, and an exit
// status that says the worst of what was found.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "format/shown_text.h"
#include "paktool/colour.h"
#include "paktool/common.h"
#include "paktool/findings.h"
#include "paktool/finding_line.h"
#include "paktool/options.h"
#include "paktool/pak_input.h"

#include "commands.h"

namespace {

// Runs the check command: options are parsed first, then each FILE is opened, checked, reported
// and folded into one exit status before the next is touched. CheckPak supplies the findings; a
// finding may name an earlier one as its cause, or carry counts of followers that are not listed
// themselves. PrintFindings turns these links into summary lines, while CmdCheck adds the same
// counts to the totals of the verdict line. The verdict and the status both rest on AnyDamage, not
// on the printed totals.
constexpr char kHelp[] =
    "Usage: paktool check [OPTION]... FILE...\n"
    "Report every damage of each PAK file, one finding a line:\n"
    "  FILE: SEVERITY: PRINTER: OFFSET: RECORD: what was found (fits: what would fit)\n"
    "and a last line per file, 'FILE: PASS' or 'FILE: FAIL' with the counts.\n"
    "\n"
    "  -l, --layout NAME  read the blocks as kestrel, plover or bittern\n"
    "  -q, --quiet        print nothing; the exit status tells\n"
    "  -v, --verbose      list every finding, also those that only follow from an\n"
    "                     earlier one (else summed up in one line after it), and say\n"
    "                     how the layout was decided, block by block\n"
    "  -W, --warnings     count warnings as damage\n"
    "      --color[=WHEN] colour the severity words: auto (the default: on a\n"
    "                     terminal, unless NO_COLOR is set or TERM is dumb), always\n"
    "                     (--color alone) or never\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "A FILE of '-' is standard input.\n"
    "Exit status: 0 nothing found (warnings allowed unless -W), 1 bad arguments,\n"
    "2 a file could not be opened or read, 3 not a PAK file of a known generation,\n"
    "4 damage found, 5 standard output could not be written; with several files,\n"
    "the highest of them.\n";


enum { kOptColor = 0x200 };  // past the values ParseOptions keeps

// Every finding, or (verbose false) those that follow from an earlier one
// summed up in one line after it.
void PrintFindings(const std::string& path, const std::vector<Finding>& findings, bool verbose, bool color) {
  // Two sources are added up here: followers that the finding only counts, and, without -v, listed
  // findings whose cause is this one. With a stored count of 2 and three listed followers, the
  // line says "and 5 more".
  std::vector<size_t> following(findings.size());
  for (size_t i = 0; i < findings.size(); ++i) following[i] = findings[i].following;
  if (!verbose)
    for (const Finding& f : findings)
      if (f.cause >= 0) ++following[static_cast<size_t>(f.cause)];
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    if (f.cause >= 0 && !verbose) continue;
    PrintFinding(Output(), path, f, color);
    // The summary borrows the severity and printer of the cause. The temporary strings behind the
    // c_str() calls live until the fprintf statement ends, so they must stay inside it.
    if (following[i] != 0)
      std::fprintf(Output(), "%s: %s: %s: and %zu more %s from it ('paktool check -v' lists %s)\n", path.c_str(),
                   SeverityWord(SeverityName(f.severity), color).c_str(),
                   f.index < 0 ? "(file)" : QuotedName(f.printer).c_str(), following[i],
                   following[i] == 1 ? "finding that follows" : "findings that follow",
                   following[i] == 1 ? "it" : "them");
  }
}

}  // namespace

int CmdCheck(int argc, char** argv) {
  std::optional<Layout> layout;
  bool quiet = false, verbose = false, warnings = false;
  std::string colorWhen = "auto";
  int first = 0;
  // A result of 0 or more is a finished run's exit status; a negative one means go on, with first
  // at the first operand.
  const int rc = ParseOptions(
      argc, argv, "l:qvW",
      {{"layout", required_argument, nullptr, 'l'},
       {"quiet", no_argument, nullptr, 'q'},
       {"verbose", no_argument, nullptr, 'v'},
       {"warnings", no_argument, nullptr, 'W'},
       {"color", optional_argument, nullptr, kOptColor}},
      kHelp,
      [&](int c, const char* arg) {
        switch (c) {
          case 'l': return LayoutOption("check", arg, &layout);
          case 'q': quiet = true; break;
          case 'v': verbose = true; break;
          case 'W': warnings = true; break;
          // getopt_long takes an optional argument only in the --color=WHEN form; in "--color
          // never" arg is null and "never" becomes a FILE.
          case kOptColor: colorWhen = arg != nullptr ? arg : "always"; break;
        }
        return 0;
      },
      &first);
  if (rc >= 0) return rc;
  bool color = false;
  if (!ColorWanted(colorWhen, stdout, &color))
    return UsageError("check", "unknown --color '" + colorWhen + "' (auto, always, never)");
  if (first >= argc) return UsageError("check", "no FILE given");

  int status = kExitOk;
  for (int i = first; i < argc; ++i) {
    PakInput in;
    const int open = OpenPakInput(argv[i], layout, &in);
    if (open != kExitOk) {
      // The status only rises, and a file that fails does not stop the rest: results of 2, 4 and 0
      // end as 4.
      status = std::max(status, open);
      continue;
    }
    const std::vector<Finding> findings = CheckPak(in, verbose ? Detail::Every : Detail::Summed);
    // Asked only after CheckPak, since a read can still fail while the file is checked; the
    // findings are then dropped unprinted.
    if (in.ReadFailed()) {  // the message is the verdict
      status = std::max(status, static_cast<int>(kExitInput));
      continue;
    }
    // The counts take in what was summed.
    size_t errors = 0, warned = 0;
    for (const Finding& f : findings) {
      (f.severity == Severity::Error ? errors : warned) += 1;
      // following includes followingErrors, so the remainder is warnings: 5 followers with 2
      // errors add 2 and 3. The subtraction is unsigned and needs followingErrors to be no larger
      // than following.
      errors += f.followingErrors;
      warned += f.following - f.followingErrors;
    }
    const bool damaged = AnyDamage(findings, warnings);
    // Must come before the quiet test, or -q would lose the damage status.
    if (damaged) status = std::max(status, static_cast<int>(kExitDamage));
    if (quiet) continue;
    if (verbose) {
      std::fprintf(Output(), "%s: %s, %s layout (%s)\n", in.path.c_str(), in.signature.c_str(),
                  in.layout ? LayoutName(*in.layout) : "no", in.layoutEvidence.c_str());
      for (const PakInputPrinter& p : in.printers)
        if (!p.evidence.empty())
          std::fprintf(Output(), "%s: %s: %s: %s\n", in.path.c_str(), QuotedName(p.name).c_str(),
                      p.detected ? LayoutName(*p.detected) : "cannot tell", p.evidence.c_str());
    }
    PrintFindings(in.path, findings, verbose, color);
    std::fprintf(Output(), "%s: %s (%zu error%s, %zu warning%s)\n", in.path.c_str(), damaged ? "FAIL" : "PASS", errors,
                errors == 1 ? "" : "s", warned, warned == 1 ? "" : "s");
    // The errors of a reading in the wrong layout say nothing of the file.
    if (const std::optional<Layout> other = ReadsAsOther(in); other && errors != 0) {
      // Flushed so that buffering cannot hold the verdict line back behind the layout message.
      std::fflush(Output());
      WrongLayoutMessage(in, *other);
    }
  }
  return status;
}
