// paktool add, replace: the edits that compile PPDs, in the manner of ar and
// zip. The file is written whole or not at all. They run in paktool-ppd, the
// program that links the PPD library (ppd_program.h).
#include <string>
#include <vector>

#include "paktool/common.h"
#include "paktool/compile_ppds.h"
#include "paktool/options.h"
#include "paktool/pak_edit.h"

#include "commands.h"
#include "edit_common.h"

namespace {

// Compiles PPDs into printer blocks and puts them into a PAK file, after its printers or in the
// place of one. Both commands lock and open the file before they compile, because CompilePpds is
// given the file's layout and the names already in it. The compiled blocks belong to a local
// vector of CompiledPpd, and the list handed to WriteEdited only points at them, so that vector
// must live until the write returns.
constexpr char kAddHelp[] =
    "Usage: paktool add [OPTION]... FILE.pak PPD...\n"
    "Compile each PPD and add its printer to the PAK file, after the printers it\n"
    "has.\n"
    "\n" KESTREL_EDIT_OPTIONS KESTREL_COMPILE_OPTIONS KESTREL_HELP_OPTIONS KESTREL_EDIT_NOTES
    "\n"
    "Exit status: 0 done, 1 bad arguments, 2 an input cannot be read, 3 an input\n"
    "is not a PPD or not a PAK file of a known generation, 4 refused (a name\n"
    "already taken, a damaged file, what the format cannot hold), 5 the output\n"
    "(or standard output) cannot be written, or another edit held the file all\n"
    "the while.\n";
constexpr char kReplaceHelp[] =
    "Usage: paktool replace [OPTION]... FILE.pak PRINTER PPD\n"
    "Replace the printer of that name by the one compiled from the PPD, in its\n"
    "place.\n"
    "\n" KESTREL_EDIT_OPTIONS KESTREL_COMPILE_OPTIONS KESTREL_HELP_OPTIONS KESTREL_EDIT_NOTES
    "\n"
    "Exit status: 0 done, 1 bad arguments or a PRINTER the file lacks, 2 an input\n"
    "cannot be read, 3 an input is not a PPD or not a PAK file of a known\n"
    "generation, 4 refused (a name already taken, a damaged file, what the format\n"
    "cannot hold), 5 the output (or standard output) cannot be written, or\n"
    "another edit held the file all the while.\n";
// For CmdAdd; CmdReplace passes a text of its own, as its user has already chosen the printer to
// replace.
constexpr char kTakenHint[] =
    "a name already taken: 'paktool replace' puts a printer in the place of that one, 'paktool rename' "
    "gives one of them another name";

}  // namespace

// The list grows only after CompilePpds has succeeded for the whole set of PPDs, so if one fails,
// none is added.
int CmdAdd(int argc, char** argv) {
  EditSettings s;
  int first = 0;
  if (const int rc = ParseEditOptions(argc, argv, kAddHelp, true, &s, &first); rc >= 0) return rc;
  if (argc - first < 2) return UsageError("add", "give the PAK file and at least one PPD");
  const std::string path = argv[first];
  std::string target;
  LockedTarget lock;
  if (const int rc = EditTarget("add", path, s, &target, &lock); rc != kExitOk) return rc;
  PakInput in;
  if (const int rc = OpenForEdit(path, s, &in); rc != kExitOk) return rc;
  std::vector<PakImagePrinter> printers = Untouched(in);
  std::vector<std::string> taken;
  for (const PakImagePrinter& p : printers) taken.push_back(p.name);
  // New blocks have to be in the same layout as those the file holds, so its layout is set over
  // whatever s.compile had. in.layout must hold a value here, which is why this comes after
  // OpenForEdit.
  s.compile.layout = *in.layout;
  std::vector<CompiledPpd> added;
  CompileStop stop;
  const std::vector<std::string> ppds(argv + first + 1, argv + argc);
  if (const int rc = CompilePpds(ppds, s.compile, taken, &added, &stop); rc != kExitOk) {
    NotChanged(target, stop, kTakenHint);
    return rc;
  }
  std::vector<std::string> changes;
  for (const CompiledPpd& c : added) {
    const ppdtool::CompiledPrinter& made = c.printer;
    PakImagePrinter p;
    p.name = made.name;
    // A pointer and a size, not a copy: added must not be changed or destroyed before WriteEdited
    // is done.
    p.data = ByteSpan{made.block.data(), made.block.size()};
    printers.push_back(p);
    changes.push_back("add " + QuotedName(made.name) + " from " + c.path + " (" +
                      std::to_string(made.block.size()) + " bytes)");
  }
  return WriteEdited(target, lock, in.signature, printers, s, changes);
}

int CmdReplace(int argc, char** argv) {
  EditSettings s;
  int first = 0;
  if (const int rc = ParseEditOptions(argc, argv, kReplaceHelp, true, &s, &first); rc >= 0) return rc;
  if (argc - first != 3) return UsageError("replace", "give the PAK file, the printer and one PPD");
  const std::string path = argv[first], name = argv[first + 1];
  std::string target;
  LockedTarget lock;
  if (const int rc = EditTarget("replace", path, s, &target, &lock); rc != kExitOk) return rc;
  PakInput in;
  if (const int rc = OpenForEdit(path, s, &in); rc != kExitOk) return rc;
  std::vector<PakImagePrinter> printers = Untouched(in);
  int index = -1;
  if (const int rc = Lookup(in, name, &index); rc != kExitOk) return rc;
  std::vector<std::string> taken;
  // The name of the printer being replaced is left out, so that the PPD may compile to that same
  // name. With printers A, B, C and index 1, taken is A, C: a PPD that names its printer B does
  // not clash, one that names it A does.
  for (size_t i = 0; i < printers.size(); ++i)
    if (static_cast<int>(i) != index) taken.push_back(printers[i].name);
  s.compile.layout = *in.layout;
  std::vector<CompiledPpd> compiled;
  CompileStop stop;
  if (const int rc = CompilePpds({argv[first + 2]}, s.compile, taken, &compiled, &stop); rc != kExitOk) {
    NotChanged(target, stop, "a name already taken: 'paktool rename' gives the other printer another name first");
    return rc;
  }
  // One path went in, so the first result is the one wanted; front() needs a filled vector, so the
  // error return has to stand above it.
  const CompiledPpd& c = compiled.front();
  const ppdtool::CompiledPrinter& made = c.printer;
  // Changed through a reference, so the printer keeps its index and its other fields; its name is
  // copied to old before it is overwritten, for the change line.
  PakImagePrinter& p = printers[static_cast<size_t>(index)];
  const std::string old = p.name;
  p.name = made.name;
  p.data = ByteSpan{made.block.data(), made.block.size()};  // the directory record keeps its flags
  return WriteEdited(target, lock, in.signature, printers, s,
                     {"replace " + QuotedName(old) + " by " + QuotedName(made.name) + " from " + c.path + " (" +
                      std::to_string(made.block.size()) + " bytes)"});
}
