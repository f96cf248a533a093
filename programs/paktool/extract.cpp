// paktool extract: printers as PPD files, in one run. Each PPD is one that
// compiles back to the printer's block (ppd_extract.h), checked by compiling
// it (so extract runs in paktool-ppd), and what it cannot carry is named;
// with --listing each is exactly the listing of action P. Names come from
// the block's PC file name when it is a
// plain file name that no other printer of the run takes, else from the
// printer name made safe; nothing a file names can place a file outside
// the folder. A printer whose block check finds damaged is refused unless
// --force asks for it. The files are written whole or not at all
// (WriteFilesAtomically).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "format/ascii.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "paktool/atomic_file.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/extract_names.h"
#include "paktool/findings.h"
#include "paktool/options.h"
#include "paktool/parallel.h"
#include "paktool/pak_input.h"
#include "paktool/ppd_extract.h"
#include "inspector/views.h"

#include "commands.h"
#include "ppd_program.h"

namespace {

constexpr char kHelp[] =
    "Usage: paktool extract [OPTION]... FILE\n"
    "Write printers of a PAK file as PPD files, and print one line per file written.\n"
    "Each PPD compiles back (paktool compile --lossy, the same layout) to the\n"
    "printer's block: beside what action P lists it names the printer as the\n"
    "directory does, keeps the groups, and carries in *Pak... keywords what no\n"
    "standard keyword holds. Each is compiled back as it is written; what still\n"
    "comes back otherwise is one 'left out:' line on standard error, and the PPD\n"
    "is written all the same.\n"
    "\n"
    "  -d, --directory DIR   write into DIR, made if need be (default: the current\n"
    "                        folder)\n"
    "      --listing         write each printer exactly as action P lists it\n"
    "                        (checked by nothing; the inspectors' form)\n"
    "  -p, --printer NAME    only this printer (may be given more than once)\n"
    "      --force           replace files that exist, and write printers whose\n"
    "                        block check finds damaged as far as the file holds them\n"
    "      --encoding ISOLatin1\n"
    "                        convert texts from code page 850 to ISO 8859-1 and\n"
    "                        declare *LanguageEncoding: ISOLatin1\n"
    "  -l, --layout NAME     read the blocks as kestrel, plover or bittern\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "File names are the block's PC file name when it is a plain file name that\n"
    "no other printer takes, else the printer name with every character but\n"
    "letters, digits, '.', '-' and '_' made '_', and '.ppd'. Printer names are\n"
    "taken and listed in the locale's encoding (#N takes the printer at index N,\n"
    "from 0, as info's # column counts); in the listing, control characters\n"
    "(and '<') of a name are <XX>, so that each file written is one line.\n"
    "\n"
    "Exit status: 0 every printer written (also with things left out), 1 bad\n"
    "arguments or a printer the file lacks, 2 FILE could not be opened or read,\n"
    "3 not a PAK file of a known generation, 4 the header, the directory or a\n"
    "printer's block is damaged (a damaged block is refused, or written with\n"
    "--force), 5 a file or standard output could not be written.\n";

enum { kOptForce = 0x200, kOptEncoding, kOptListing };


// A printer name as the listing and the messages show it: in the locale's
// encoding, with control characters (and '<', which starts an escape) as
// <XX> as check shows them, so that one file is one line whatever the name
// holds.
std::string ListedName(std::string_view name) {
  std::string s;
  for (char c : Cp850ToLocale(name)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F && c != '<') {
      s += c;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "<%02X>", u);
      s += esc;
    }
  }
  return s;
}

// The printers named with -p (all without one), each once; a name that
// none has is said and makes *status kExitUsage.
std::vector<const PakInputPrinter*> ChosenPrinters(const PakInput& in, const std::vector<std::string>& wanted,
                                                   int* status) {
  std::vector<const PakInputPrinter*> chosen;
  if (wanted.empty()) {
    for (const PakInputPrinter& p : in.printers) chosen.push_back(&p);
    return chosen;
  }
  std::set<const PakInputPrinter*> seen;
  for (const std::string& w : wanted) {
    const PakInputPrinter* p = LookupPrinter(in, w);
    if (p == nullptr) {
      *status = kExitUsage;
    } else if (seen.insert(p).second) {
      chosen.push_back(p);
    }
  }
  return chosen;
}

// Whether a printer is written: one whose block check finds damaged is
// refused (without force) with one line on standard error that names the
// first finding; either way the run ends with kExitDamage.
bool Sound(const PakInput& in, const std::vector<Finding>& findings, const PakInputPrinter& p, bool force,
           int* status) {
  const Finding* f = FirstBlockError(findings, static_cast<size_t>(&p - in.printers.data()));
  if (f == nullptr) return true;
  Message(in.path, "\"" + ListedName(p.name) + "\": damaged (" + f->record + ": " + Cp850ToLocale(f->found) + "); " +
                       (force ? "written as --force asks" : "--force writes it anyway"));
  *status = std::max(*status, static_cast<int>(kExitDamage));
  return force;
}

// A damaged header or directory (a finding of the file as a whole, or of
// a chosen printer's name) ends the run as it ends info, json and dump:
// the verdict line, counting the errors of what was read, and kExitDamage.
// A damaged block has said so with its printer (Sound).
int DirectoryVerdict(const PakInput& in, const std::vector<Finding>& findings, const std::vector<bool>& read) {
  size_t errors = 0;
  bool directory = false;
  for (const Finding& f : findings) {
    if (f.index >= 0 && !read[static_cast<size_t>(f.index)]) continue;
    errors += (f.severity == Severity::Error) + f.followingErrors;
    directory = directory || (f.severity == Severity::Error && (f.index < 0 || f.aboutName));
  }
  return directory ? DamageVerdict(in.path, errors) : kExitOk;
}

void WriteLatin1(FILE* f, const std::string& ppd, std::string* lost);

// The listing of one printer as a file's contents: straight into the file,
// or (latin1) converted, with *lost saying what ISO 8859-1 could not hold.
// The block is read when the file is written; a block the file no longer
// holds writes no file.
std::function<bool(FILE*)> ListingWriter(const PakInput& in, const PakInputPrinter& p, const BuildProfile& profile,
                                         bool latin1, std::string* lost) {
  return [&in, &p, &profile, latin1, lost](FILE* f) {
    const PakBlock block = LoadBlock(in, p);
    if (!block.ok) {
      errno = EIO;
      return false;
    }
    if (!latin1) {
      WritePpdListing(f, block.bytes, profile);
      return true;
    }
    WriteLatin1(f, PpdListing(block.bytes, profile), lost);
    return true;
  };
}

// The checked PPD of one printer (without --listing), made when its file is
// written (the files are written on several cores, and no PPD is held past
// its file); *checked keeps what the check found, without the text. A block
// the file no longer holds writes no file.
std::function<bool(FILE*)> CheckedWriter(const PakInput& in, const PakInputPrinter& p, CheckedPpd* checked,
                                         bool latin1, std::string* lost) {
  return [&in, &p, checked, latin1, lost](FILE* f) {
    if (!LoadBlock(in, p).ok) {
      errno = EIO;
      return false;
    }
    *checked = gPpdCompiler->extractChecked(in, static_cast<size_t>(&p - in.printers.data()));
    if (latin1)
      WriteLatin1(f, checked->ppd, lost);
    else
      std::fwrite(checked->ppd.data(), 1, checked->ppd.size(), f);
    std::string().swap(checked->ppd);
    return true;
  };
}

// The PPD of one printer in ISO 8859-1, declared so, with *lost saying what
// ISO 8859-1 could not hold.
void WriteLatin1(FILE* f, const std::string& ppd, std::string* lost) {
    size_t n = 0;
    std::string data = Cp850ToLatin1(ppd, &n);
    const std::string from = "*LanguageEncoding:      OS2-850\n";
    const size_t at = data.find(from);
    if (at != std::string::npos) data.replace(at, from.size(), "*LanguageEncoding:      ISOLatin1\n");
    if (n != 0)
      *lost = std::to_string(n) + " character" + (n == 1 ? "" : "s") +
              " of code page 850 that ISO 8859-1 lacks, written as '?'";
    std::fwrite(data.data(), 1, data.size(), f);
}

// What a checked PPD does not carry, one line an item; a PPD that does not
// compile back at all is said with its reason.
void SayLeftOut(const std::string& shown, const CheckedPpd& c) {
  if (!c.compiled) {
    Message(shown, "warning: not checked: " + c.error);
    return;
  }
  for (const Difference& d : c.leftOut) Message(shown, "left out: " + DifferenceLine(d));
}

// Writes the files and says what came of each: one line a file written on
// standard output, the losses of each on standard error. kWriteFailed when
// nothing could be written, kExitOutput when some file could not be, else
// kExitOk.
constexpr int kWriteFailed = -1;
int WriteAndSay(const std::string& dir, bool force, bool listing, std::vector<FolderFile>* files,
                const std::vector<const PakInputPrinter*>& written, const std::vector<std::string>& lost,
                const std::vector<const CheckedPpd*>& checked) {
  std::string error;
  const bool done = WriteFilesAtomically(dir, files, force, &error);
  const std::string prefix = dir == "." ? std::string() : (dir.back() == '/' ? dir : dir + "/");
  int status = kExitOk;
  for (size_t i = 0; i < files->size(); ++i) {
    const FolderFile& f = (*files)[i];
    const std::string shown = prefix + f.name;
    if (!lost[i].empty()) Message(shown, lost[i]);
    if (!listing && f.error == 0 && done) SayLeftOut(shown, *checked[i]);  // written, so checked
    if (f.error != 0) {
      Message(shown, f.error == EEXIST ? std::string("exists; kept (--force replaces it)") : std::strerror(f.error));
      status = kExitOutput;
    } else if (done) {
      // One line a file, whatever the printer's name holds.
      std::fprintf(Output(), "%s\t%s\n", shown.c_str(), ListedName(written[i]->name).c_str());
    }
  }
  if (!done) {
    Message(dir, error);
    return kWriteFailed;
  }
  return status;
}

}  // namespace

int CmdExtract(int argc, char** argv) {
  std::string dir = ".";
  std::vector<std::string> wanted;
  bool force = false, latin1 = false, listing = false;
  std::optional<Layout> layout;
  int first = 0;
  const int rc = ParseOptions(
      argc, argv, "d:p:l:",
      {{"directory", required_argument, nullptr, 'd'},
       {"printer", required_argument, nullptr, 'p'},
       {"force", no_argument, nullptr, kOptForce},
       {"encoding", required_argument, nullptr, kOptEncoding},
       {"listing", no_argument, nullptr, kOptListing},
       {"layout", required_argument, nullptr, 'l'}},
      kHelp,
      [&](int c, const char* arg) {
        switch (c) {
          case 'd': dir = arg; break;
          case 'p': wanted.emplace_back(arg); break;
          case kOptForce: force = true; break;
          case kOptListing: listing = true; break;
          case kOptEncoding:
            if (std::strcmp(arg, "ISOLatin1") != 0)
              return UsageError("extract", std::string("unknown encoding '") + arg + "' (ISOLatin1)");
            latin1 = true;
            break;
          case 'l': return LayoutOption("extract", arg, &layout);
        }
        return 0;
      },
      &first);
  if (rc >= 0) return rc;
  if (dir == "-") return UsageError("extract", "'-d -' names no folder; the PPD files go into a folder, one a printer");
  if (first >= argc) return UsageError("extract", "no FILE given");
  if (first + 1 < argc) return UsageError("extract", std::string("one FILE only; '") + argv[first + 1] + "' is one too many");

  if (!listing && gPpdCompiler == nullptr) return RunInPpdProgram(argc, argv);

  PakInput in;
  const int open = OpenPakInput(argv[first], layout, &in);
  if (open != kExitOk) return open;
  if (!in.layout && !in.printers.empty()) {
    Message(in.path, "cannot tell whether its blocks are plover's or bittern's (" + in.layoutEvidence +
                         "); give --layout");
    return kExitFormat;
  }

  int status = kExitOk;
  const std::vector<const PakInputPrinter*> chosen = ChosenPrinters(in, wanted, &status);
  const std::vector<std::string> names = ExtractFileNames(in, chosen);
  // Only the chosen printers' blocks are checked, beside the header and the directory.
  std::vector<bool> read(in.printers.size());
  for (const PakInputPrinter* p : chosen) read[static_cast<size_t>(p - in.printers.data())] = true;
  const std::vector<Finding> findings = CheckPak(in, read);
  const BuildProfile& profile = *kAllProfiles[static_cast<int>(in.layout.value_or(Layout::Kestrel))];
  std::vector<FolderFile> files;
  std::vector<const PakInputPrinter*> written;
  std::vector<std::string> lost(chosen.size());
  std::vector<CheckedPpd> checked(chosen.size());
  std::vector<const CheckedPpd*> checkedWritten;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (!Sound(in, findings, *chosen[i], force, &status)) continue;
    std::string* lostHere = &lost[written.size()];
    files.push_back(FolderFile{names[i], listing ? ListingWriter(in, *chosen[i], profile, latin1, lostHere)
                                                 : CheckedWriter(in, *chosen[i], &checked[i], latin1, lostHere)});
    written.push_back(chosen[i]);
    checkedWritten.push_back(&checked[i]);
  }

  const int wrote = WriteAndSay(dir, force, listing, &files, written, lost, checkedWritten);
  if (wrote == kWriteFailed) return kExitOutput;
  status = std::max(status, wrote);
  if (in.ReadFailed()) status = std::max(status, static_cast<int>(kExitInput));
  return std::max(status, DirectoryVerdict(in, findings, read));
}
