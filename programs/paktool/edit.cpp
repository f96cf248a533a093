// paktool remove, rename: edits of one PAK file in place, in the manner of ar
// and zip. The file is written whole or not at all. (add and replace, which
// compile PPDs, are in edit_ppd.cpp.)
#include <set>
#include <string>
#include <vector>

#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/options.h"
#include "paktool/pak_edit.h"

#include "commands.h"
#include "edit_common.h"

namespace {

// Takes printers out of a PAK file, or gives one a new name, by changing a list of its printers
// and writing the file anew from that list. Both commands go the same way: options, EditTarget,
// OpenForEdit, Untouched for the list, Lookup for an index into it, then WriteEdited. The lock is
// filled in before the file is read and handed on to the write, so that another edit cannot fall
// between the two.
constexpr char kRemoveHelp[] =
    "Usage: paktool remove [OPTION]... FILE.pak PRINTER...\n"
    "Remove the printers of those names from the PAK file.\n"
    "\n" KESTREL_EDIT_OPTIONS KESTREL_HELP_OPTIONS KESTREL_EDIT_NOTES
    "\n"
    "Exit status: 0 done, 1 bad arguments or a PRINTER the file lacks, 2 the file\n"
    "cannot be read, 3 it is not a PAK file of a known generation, 4 refused (the\n"
    "file is damaged and --force is not given), 5 the output (or standard output)\n"
    "cannot be written, or another edit held the file all the while.\n";
constexpr char kRenameHelp[] =
    "Usage: paktool rename [OPTION]... FILE.pak OLD NEW\n"
    "Give the printer named OLD the name NEW; its block stays as it is.\n"
    "\n" KESTREL_EDIT_OPTIONS KESTREL_HELP_OPTIONS KESTREL_EDIT_NOTES
    "\n"
    "Exit status: 0 done, 1 bad arguments or an OLD the file lacks, 2 the file\n"
    "cannot be read, 3 it is not a PAK file of a known generation, 4 refused (NEW\n"
    "is taken or does not fit a name, the file is damaged), 5 the output (or\n"
    "standard output) cannot be written, or another edit held the file all the\n"
    "while.\n";

}  // namespace

// Gathers the indexes to drop first and goes on after a miss, so that each operand is looked up;
// one unknown PRINTER then ends the command before anything is written.
int CmdRemove(int argc, char** argv) {
  EditSettings s;
  int first = 0;
  // A result of 0 or more is an exit status and ends the command; a negative one means go on, with
  // first at the first operand.
  if (const int rc = ParseEditOptions(argc, argv, kRemoveHelp, false, &s, &first); rc >= 0) return rc;
  if (argc - first < 2) return UsageError("remove", "give the PAK file and at least one printer");
  const std::string path = argv[first];
  std::string target;
  LockedTarget lock;
  if (const int rc = EditTarget("remove", path, s, &target, &lock); rc != kExitOk) return rc;
  PakInput in;
  if (const int rc = OpenForEdit(path, s, &in); rc != kExitOk) return rc;
  const std::vector<PakImagePrinter> printers = Untouched(in);
  // Indexes in a set, so a printer given twice, or once by name and once as #N, is dropped once.
  // With printers A, B, C the operands B and #1 give gone = {1}, kept = A, C and a single change
  // line.
  std::set<int> gone;
  int status = kExitOk;
  for (int i = first + 1; i < argc; ++i) {
    int index = -1;
    if (const int rc = Lookup(in, argv[i], &index); rc != kExitOk) {
      status = rc;
      continue;
    }
    gone.insert(index);
  }
  if (status != kExitOk) return status;
  std::vector<PakImagePrinter> kept;
  std::vector<std::string> changes;
  for (size_t i = 0; i < printers.size(); ++i) {
    if (gone.count(static_cast<int>(i)))
      changes.push_back("remove " + QuotedName(printers[i].name));
    else
      kept.push_back(printers[i]);
  }
  return WriteEdited(target, lock, in.signature, kept, s, changes);
}

int CmdRename(int argc, char** argv) {
  EditSettings s;
  int first = 0;
  if (const int rc = ParseEditOptions(argc, argv, kRenameHelp, false, &s, &first); rc >= 0) return rc;
  if (argc - first != 3) return UsageError("rename", "give the PAK file, the printer's name and its new name");
  const std::string path = argv[first], old = argv[first + 1];
  std::string name;
  // NEW is converted before the target is locked or the file read, so a name that code page 850
  // cannot hold ends the command early. OLD stays as typed, which is the form Lookup takes.
  if (!LocaleToCp850(argv[first + 2], &name)) {
    Message(path, "the new name " + QuotedLocaleText(argv[first + 2]) +
                      " is not in the locale's encoding or holds a character that code page 850 lacks");
    return kExitRefused;
  }
  std::string target;
  LockedTarget lock;
  if (const int rc = EditTarget("rename", path, s, &target, &lock); rc != kExitOk) return rc;
  PakInput in;
  if (const int rc = OpenForEdit(path, s, &in); rc != kExitOk) return rc;
  std::vector<PakImagePrinter> printers = Untouched(in);
  int index = -1;
  if (const int rc = Lookup(in, old, &index); rc != kExitOk) return rc;
  if (const int rc = CheckNewName(path, name, printers, index); rc != kExitOk) return rc;
  PakImagePrinter& p = printers[static_cast<size_t>(index)];
  // A copy, because p refers into printers and the next line overwrites the name that the change
  // line still needs.
  const std::string was = p.name;
  p.name = name;
  return WriteEdited(target, lock, in.signature, printers, s, {"rename " + QuotedName(was) + " to " + QuotedName(name)});
}
