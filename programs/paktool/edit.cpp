// paktool add, replace, remove, rename: edits of one PAK file in place, in
// the manner of ar and zip. The file is written whole or not at all.
#include <set>
#include <string>
#include <vector>

#include "paktool/commands.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/options.h"
#include "paktool/pak_edit.h"

namespace {

#define KESTREL_EDIT_OPTIONS                                                                    \
  "  -o, --output=FILE   write the result to FILE (- for standard output) and leave the\n"    \
  "                      input as it is\n"                                                     \
  "  -n, --dry-run       say what would change and write nothing\n"                           \
  "      --force         edit a file that 'paktool check' finds damaged\n"                    \
  "  -l, --layout=NAME   kestrel, plover or bittern, over what the file shows\n"             \
  "      --profile=NAME  the same as --layout\n"                                              \
  "      --wait=SECONDS  wait at most SECONDS for another edit of the file (default 10)\n"
#define KESTREL_COMPILE_OPTIONS                                                                 \
  "      --lossy         leave out, and say so, what the format cannot hold\n"                \
  "  -q, --quiet         leave out the compiler's notes\n"
#define KESTREL_COMMON_OPTIONS                                                                  \
  "      --help          show this help and exit\n"                                           \
  "      --version       show the version and exit\n"                                         \
  "\n"                                                                                          \
  "Exit status: 0 done, 1 bad arguments, 2 an input cannot be read, 3 an input is not a PPD\n" \
  "or not a PAK file of a known generation, 4 refused (a name already taken, a damaged file,\n"  \
  "what the format cannot hold), 5 the output (or standard output) cannot be written, or\n"  \
  "another edit held the file all the while.\n"                                                \
  "Printer names are taken and shown in the locale's encoding.\n"                              \
  "\n"                                                                                          \
  "The file is locked from before it is read to the rename of the result over it, so that\n" \
  "two edits of one file never lose one of them; other hard links keep the old content.\n"

constexpr char kAddHelp[] =
    "Usage: paktool add [OPTION]... FILE.pak PPD...\n"
    "Compile each PPD and add its printer to the PAK file, after the printers it has.\n"
    "\n" KESTREL_EDIT_OPTIONS KESTREL_COMPILE_OPTIONS KESTREL_COMMON_OPTIONS;
constexpr char kReplaceHelp[] =
    "Usage: paktool replace [OPTION]... FILE.pak PRINTER PPD\n"
    "Replace the printer of that name by the one compiled from the PPD, in its place.\n"
    "\n" KESTREL_EDIT_OPTIONS KESTREL_COMPILE_OPTIONS KESTREL_COMMON_OPTIONS;
constexpr char kRemoveHelp[] =
    "Usage: paktool remove [OPTION]... FILE.pak PRINTER...\n"
    "Remove the printers of those names from the PAK file.\n"
    "\n" KESTREL_EDIT_OPTIONS KESTREL_COMMON_OPTIONS;
constexpr char kRenameHelp[] =
    "Usage: paktool rename [OPTION]... FILE.pak OLD NEW\n"
    "Give the printer named OLD the name NEW; its block stays as it is.\n"
    "\n" KESTREL_EDIT_OPTIONS KESTREL_COMMON_OPTIONS;

constexpr char kTakenHint[] =
    "a name already taken: 'paktool replace' puts a printer in the place of that one, 'paktool rename' "
    "gives one of them another name";

// The printer that a name typed finds (its index in the file's directory,
// and so in Untouched(in)), or a message and kExitUsage.
int Lookup(const PakInput& in, const std::string& typed, int* index) {
  const PakInputPrinter* p = LookupPrinter(in, typed);
  if (p == nullptr) return kExitUsage;
  *index = static_cast<int>(p - in.printers.data());
  return kExitOk;
}

}  // namespace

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
  for (size_t i = 0; i < printers.size(); ++i)
    if (static_cast<int>(i) != index) taken.push_back(printers[i].name);
  s.compile.layout = *in.layout;
  std::vector<CompiledPpd> compiled;
  CompileStop stop;
  if (const int rc = CompilePpds({argv[first + 2]}, s.compile, taken, &compiled, &stop); rc != kExitOk) {
    NotChanged(target, stop, "a name already taken: 'paktool rename' gives the other printer another name first");
    return rc;
  }
  const CompiledPpd& c = compiled.front();
  const ppdtool::CompiledPrinter& made = c.printer;
  PakImagePrinter& p = printers[static_cast<size_t>(index)];
  const std::string old = p.name;
  p.name = made.name;
  p.data = ByteSpan{made.block.data(), made.block.size()};  // the directory record keeps its flags
  return WriteEdited(target, lock, in.signature, printers, s,
                     {"replace " + QuotedName(old) + " by " + QuotedName(made.name) + " from " + c.path + " (" +
                      std::to_string(made.block.size()) + " bytes)"});
}

int CmdRemove(int argc, char** argv) {
  EditSettings s;
  int first = 0;
  if (const int rc = ParseEditOptions(argc, argv, kRemoveHelp, false, &s, &first); rc >= 0) return rc;
  if (argc - first < 2) return UsageError("remove", "give the PAK file and at least one printer");
  const std::string path = argv[first];
  std::string target;
  LockedTarget lock;
  if (const int rc = EditTarget("remove", path, s, &target, &lock); rc != kExitOk) return rc;
  PakInput in;
  if (const int rc = OpenForEdit(path, s, &in); rc != kExitOk) return rc;
  const std::vector<PakImagePrinter> printers = Untouched(in);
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
  if (!LocaleToCp850(argv[first + 2], &name)) {
    Message(path, std::string("the new name \"") + argv[first + 2] +
                      "\" is not in the locale's encoding or holds a character that code page 850 lacks");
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
  const std::string was = p.name;
  p.name = name;
  return WriteEdited(target, lock, in.signature, printers, s, {"rename " + QuotedName(was) + " to " + QuotedName(name)});
}
