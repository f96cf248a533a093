#include "inspector/command_line.h"

#include <cstring>
#include <string>

#include "format/ascii.h"
#include "format/layout.h"
#include "inspector/show.h"
#include "kestrel_version.h"

namespace {

// The release of this source; the usage text carries it as well.
constexpr const char* kVersion = KESTREL_VERSION;

void PrintUsage(FILE* out) {
  std::fprintf(out, "Fenwright version 0.2\n");
  std::fprintf(out, "Syntax: kestrel <pakfile> [<action>]\n\n");
  std::fprintf(out, "Supported actions:\n\n");
  std::fprintf(out, " L              List printers in driver PAK file <pakfile> (default)\n\n");
  std::fprintf(out, " P \"<printer>\"  Generate a PIN-compatible PPD listing for <printer>\n");
  std::fprintf(out, " R \"<printer>\"  View data for <printer> in a form optimized for readability\n");
  std::fprintf(out, " V \"<printer>\"  View data for <printer>, formatted by its internal structure\n\n");
  std::fprintf(out, " B \"<printer>\"  Dump binary data for <printer> in combined (raw/hex) format\n");
  std::fprintf(out, " D \"<printer>\"  Dump binary data for <printer> as raw bytes\n");
  std::fprintf(out, " X \"<printer>\"  Dump binary data for <printer> as hexadecimal bytes\n\n");
  std::fprintf(out, "All output is to STDOUT.\n");
}

// One line: the deliverable, its release, and what it reads.
void PrintVersion(const BuildProfile& profile, FILE* out) {
  std::fprintf(out, "%s %s (signature \"%s\", %u-byte DESPPD)\n", profile.name, kVersion, profile.szSignature,
               DesppdSize(profile.layout));
}

bool IsHelpOption(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "-?") == 0;
}

// The action letter of argument 2: ASCII upper case, one leading '/' or '-'
// stepped over, the rest ignored. 'L' for anything not in the table.
char ActionLetter(const char* arg) {
  const std::string folded = AsciiFolded(arg);
  size_t at = (!folded.empty() && (folded[0] == '/' || folded[0] == '-')) ? 1 : 0;
  const char c = at < folded.size() ? folded[at] : '\0';
  switch (c) {
    case 'V': case 'R': case 'P': case 'B': case 'D': case 'X':
      return c;
    default:
      return 'L';
  }
}

}  // namespace

ResultCode RunCommandLine(int argc, char** argv, const BuildProfile& profile, FILE* out) {
  if (argc <= 1) {
    PrintUsage(out);
    return NO_ERROR;
  }
  // The options stand alone; with anything after them, argument 1 is a path
  // like any other (and a file of that name can always be given as ./--help).
  if (argc == 2 && IsHelpOption(argv[1])) {
    PrintUsage(out);
    return NO_ERROR;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    PrintVersion(profile, out);
    return NO_ERROR;
  }
  const char* path = argv[1];
  const char action = argc > 2 ? ActionLetter(argv[2]) : 'L';
  const char* printer = argc > 3 ? argv[3] : nullptr;
  const ResultCode rc = action == 'L' ? ListPrinters(path, profile, out)
                                      : ShowPrinter(path, printer, static_cast<View>(action), profile, out);
  if (rc != NO_ERROR) std::fprintf(out, "Error reading file (error %u)\n", rc);
  return rc;
}

int ExitStatusFor(ResultCode result) { return result <= 255 ? static_cast<int>(result) : 255; }
