// paktool merge: the printers of several PAK files of one generation in one
// new file, in the order of the files and of their directories.
#include <string>
#include <vector>

#include "paktool/common.h"
#include "paktool/options.h"
#include "paktool/pak_edit.h"

#include "commands.h"

namespace {

constexpr char kHelp[] =
    "Usage: paktool merge [OPTION]... -o OUT.pak IN.pak...\n"
    "Write the printers of every IN.pak, in order, into a new PAK file. The files\n"
    "must be of one generation and layout, and no two printers may share a name.\n"
    "\n"
    "  -o, --output FILE   the PAK file to write (written whole or not at all;\n"
    "                      - for standard output)\n"
    "  -n, --dry-run       say what would be written and write nothing\n"
    "      --force         merge files that 'paktool check' finds damaged\n"
    "  -l, --layout NAME   kestrel, plover or bittern, over what the files show\n"
    "      --profile NAME  the same as --layout\n"
    "      --wait SECONDS  wait at most SECONDS for another edit of FILE\n"
    "                      (default 10)\n"
    "      --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 bad arguments, 2 an input cannot be read, 3 an input\n"
    "is not a PAK file of a known generation, 4 refused (files of different\n"
    "generations or layouts, a name already taken, a damaged file), 5 the output\n"
    "cannot be written, or another edit held it all the while.\n";

}  // namespace

int CmdMerge(int argc, char** argv) {
  EditSettings s;
  int first = 0;
  if (const int rc = ParseEditOptions(argc, argv, kHelp, false, &s, &first); rc >= 0) return rc;
  if (s.output.empty()) return UsageError("merge", "no output file (-o OUT.pak)");
  if (first >= argc) return UsageError("merge", "no PAK file to merge");
  if (s.output == "-" && !s.dryRun)
    if (const int rc = StandardOutputTakesAPak("merge"); rc != kExitOk) return rc;
  LockedTarget lock;
  if (const int rc = LockForEdit(s.output, s, &lock); rc != kExitOk) return rc;
  std::vector<PakInput> inputs(static_cast<size_t>(argc - first));
  for (int i = first; i < argc; ++i)
    if (const int rc = OpenForEdit(argv[i], s, &inputs[static_cast<size_t>(i - first)]); rc != kExitOk) return rc;
  const PakInput& lead = inputs.front();
  std::vector<PakImagePrinter> printers;
  std::vector<std::string> changes;
  for (const PakInput& in : inputs) {
    if (in.signature != lead.signature || *in.layout != *lead.layout) {
      Message(in.path, "is an " + in.signature + " file of the " + LayoutName(*in.layout) + " layout, " + lead.path +
                           " one of the " + LayoutName(*lead.layout) + " layout (" + lead.signature +
                           "); a PAK file holds blocks of one layout only");
      return kExitRefused;
    }
    for (const PakImagePrinter& p : Untouched(in)) {
      if (const int rc = NameClash(in.path, p.name, printers, -1); rc != kExitOk) {
        Message(s.output, "not written (a name already taken: 'paktool rename' gives one of the printers another "
                          "name first, 'paktool replace' puts one in the place of the other)");
        return rc;
      }
      printers.push_back(p);
    }
    changes.push_back("take " + std::to_string(in.printers.size()) + " printer" +
                      (in.printers.size() == 1 ? "" : "s") + " from " + in.path);
  }
  return WriteEdited(s.output, lock, lead.signature, printers, s, changes);
}
