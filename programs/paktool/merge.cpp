// paktool merge: the printers of several PAK files of one generation in one
// new file, in the order of the files and of their directories.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "format/ascii.h"

#include "paktool/common.h"
#include "paktool/options.h"
#include "paktool/pak_edit.h"

#include "commands.h"

namespace {

// Joins the printers of several PAK files into one list and has it written as a new file. CmdMerge
// locks the output, opens all the inputs, and holds each against the first one, whose signature
// the new file takes. Gather then flattens the inputs into one list, settling names that occur
// twice, and notes per file what was taken. Each refusal comes before WriteEdited is called.
constexpr char kHelp[] =
    "Usage: paktool merge [OPTION]... -o OUT.pak IN.pak...\n"
    "Write the printers of every IN.pak, in order, into a new PAK file. The files\n"
    "must be of one generation and layout, and no two printers may share a name.\n"
    "\n"
    "  -o, --output FILE   the PAK file to write (written whole or not at all;\n"
    "                      - for standard output)\n"
    "  -n, --dry-run       say what would be written and write nothing\n"
    "      --skip-taken    keep the first printer of a name and leave out the later\n"
    "                      ones, each with a note\n"
    "      --force         merge files that 'paktool check' finds damaged\n"
    "  -l, --layout NAME   kestrel, plover or bittern, over what the files show\n"
    "      --profile NAME  the same as --layout\n"
    "      --wait SECONDS  wait at most SECONDS for another edit of FILE\n"
    "                      (default 10)\n"
    "      --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Every name taken twice is said, not only the first; names are compared with\n"
    "the case of ASCII letters folded, as a search by name finds them.\n"
    "Exit status: 0 done, 1 bad arguments, 2 an input cannot be read, 3 an input\n"
    "is not a PAK file of a known generation, 4 refused (files of different\n"
    "generations or layouts, a name already taken, a damaged file), 5 the output\n"
    "cannot be written, or another edit held it all the while.\n";

// The printers of the inputs in order. A name taken already is said (the
// printer that took it and its file named) and counted in *taken; with
// --skip-taken its printer is left out with a note.
std::vector<PakImagePrinter> Gather(const std::vector<PakInput>& inputs, const EditSettings& s, size_t* taken,
                                    std::vector<std::string>* changes) {
  std::vector<PakImagePrinter> printers;
  // Spans all the inputs, so a name repeated within one file is caught as well. The pointers stay
  // good because the vector of inputs is not resized while Gather runs.
  std::unordered_map<std::string, std::pair<std::string, const PakInput*>> first;  // folded name: name, file
  for (const PakInput& in : inputs) {
    const std::vector<PakImagePrinter> untouched = Untouched(in);
    size_t took = 0, skipped = 0;
    for (const PakImagePrinter& p : untouched) {
      // try_emplace leaves an existing entry alone, so the first holder of a name stays on record.
      // "Laser" in one file and "LASER" in a later one fold to the same key, and the second is not
      // fresh.
      const auto [at, fresh] = first.try_emplace(AsciiFolded(p.name), p.name, &in);
      if (fresh) {
        printers.push_back(p);
        ++took;
        continue;
      }
      const std::string by = QuotedName(at->second.first) + " of " + at->second.second->path;
      if (s.skipTaken) {
        Message(in.path, "note: " + QuotedName(p.name) + " skipped, its name taken by " + by + " (--skip-taken)");
        ++skipped;
      } else {
        Message(in.path, "the printer name " + QuotedName(p.name) + " is already taken by " + by +
                             "; a search by name would find only the first");
      }
      // Counts printers, not distinct names: three printers of one name add 2. It also counts the
      // skipped ones, so the caller has to look at skipTaken as well.
      ++*taken;
    }
    // Each input gets a line, even one that gave nothing, as in "take 0 printers from b.pak (2
    // skipped, their names taken)".
    changes->push_back("take " + std::to_string(took) + " printer" + (took == 1 ? "" : "s") + " from " + in.path +
                       (skipped == 0 ? "" : " (" + std::to_string(skipped) + " skipped, their names taken)"));
  }
  return printers;
}

}  // namespace

int CmdMerge(int argc, char** argv) {
  EditSettings s;
  int first = 0;
  if (const int rc = ParseEditOptions(argc, argv, kHelp, false, &s, &first, true); rc >= 0) return rc;
  if (s.output.empty()) return UsageError("merge", "no output file (-o OUT.pak)");
  if (first >= argc) return UsageError("merge", "no PAK file to merge");
  // A dry run writes no PAK file, so standard output need not be fit for one.
  if (s.output == "-" && !s.dryRun)
    if (const int rc = StandardOutputTakesAPak("merge"); rc != kExitOk) return rc;
  // Lives until CmdMerge returns, so it spans both the reading of the inputs and WriteEdited.
  LockedTarget lock;
  // Taken before the inputs are opened, because the output may be one of them: another edit that
  // respects the lock cannot then come between the reading and the writing.
  if (const int rc = LockForEdit(s.output, s, &lock); rc != kExitOk) return rc;
  // Given its full size at once, so that lead and the pointers kept by Gather are not left
  // dangling by growth. With first at 3, argv[3] fills inputs[0].
  std::vector<PakInput> inputs(static_cast<size_t>(argc - first));
  for (int i = first; i < argc; ++i)
    if (const int rc = OpenForEdit(argv[i], s, &inputs[static_cast<size_t>(i - first)]); rc != kExitOk) return rc;
  // There is at least one input here, since an empty list was refused above.
  const PakInput& lead = inputs.front();
  // The signature alone does not settle the layout: roundtrip has to ask for --layout when it
  // cannot tell plover's blocks from bittern's. Hence both are compared.
  for (const PakInput& in : inputs)
    if (in.signature != lead.signature || *in.layout != *lead.layout) {
      Message(in.path, "is an " + in.signature + " file of the " + LayoutName(*in.layout) + " layout, " + lead.path +
                           " one of the " + LayoutName(*lead.layout) + " layout (" + lead.signature +
                           "); a PAK file holds blocks of one layout only");
      return kExitRefused;
    }
  size_t taken = 0;
  std::vector<std::string> changes;
  const std::vector<PakImagePrinter> printers = Gather(inputs, s, &taken, &changes);
  // Tested only after Gather has gone through all the files, so each clash has had its own message
  // before the refusal.
  if (taken != 0 && !s.skipTaken) {
    Message(s.output, "not written (" + (taken == 1 ? std::string("a name") : std::to_string(taken) + " names") +
                          " already taken: 'paktool rename' gives one of the printers another name first, "
                          "'paktool replace' puts one in the place of the other, --skip-taken keeps the first)");
    return kExitRefused;
  }
  return WriteEdited(s.output, lock, lead.signature, printers, s, changes);
}
