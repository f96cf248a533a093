// paktool and paktool-ppd: one program for every generation of PAK file, one
// command a run, and the one table of the commands.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "inspector/host_output.h"
#include "paktool/common.h"

#include "commands.h"
#include "ppd_program.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);  // null where needsPpd
  const char* summary;
  // A command that compiles PPDs: its function is the PPD compiler's, and
  // without one (in paktool) it runs in paktool-ppd.
  int (*PpdCompiler::*needsPpd)(int argc, char** argv) = nullptr;
  bool writesFiles = false;  // ends with kExitOutput, not kExitInput, when memory runs out
};

constexpr Command kCommands[] = {
    {"info", CmdInfo, "list each file's signature, layout and printers"},
    {"check", CmdCheck, "report every damage of each file"},
    {"json", CmdJson, "write one file's contents as a JSON document"},
    {"diff", CmdDiff, "say what changed between two files, field by field"},
    {"extract", CmdExtract, "write printers as PPD files", nullptr, true},
    {"dump", CmdDump, "dump any part of a file"},
    {"html", CmdHtml, "write one file as an HTML page of its map, records and bytes", nullptr, true},
    {"compile", nullptr, "compile PPD files into a new PAK file", &PpdCompiler::compile, true},
    {"roundtrip", nullptr, "compile PPDs, list them back and compare", &PpdCompiler::roundtrip},
    {"add", nullptr, "add printers compiled from PPD files", &PpdCompiler::add, true},
    {"replace", nullptr, "replace a printer by one compiled from a PPD file", &PpdCompiler::replace, true},
    {"remove", CmdRemove, "remove printers", nullptr, true},
    {"rename", CmdRename, "rename a printer", nullptr, true},
    {"merge", CmdMerge, "merge PAK files into a new one", nullptr, true},
};

void Usage(FILE* out) {
  std::fprintf(out,
               "Usage: paktool COMMAND [OPTION]... [ARGUMENT]...\n"
               "Check, inspect, extract, compile and edit PAK files of every generation.\n"
               "\n"
               "Commands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(out,
               "\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n"
               "\n"
               "'paktool COMMAND --help' or 'paktool help COMMAND' describes a command.\n"
               "Printer names are taken and shown in the locale's encoding; a PRINTER of\n"
               "#N is the printer at index N of the directory (from 0, as info's # column).\n"
               "Exit status: 0 done, 1 bad arguments or an unknown command, 2 an input\n"
               "could not be opened or read, 3 an input is not a PAK file of a known\n"
               "generation (or not a PPD), 4 damage found or an edit refused, 5 the output\n"
               "(standard output too) could not be written; each command's help says what\n"
               "its statuses mean.\n"
               "compile, roundtrip, add and replace, and diff when its B is a PPD, run in\n"
               "paktool-ppd: PAKTOOL_PPD_PROGRAM names it, else it is the one beside paktool\n"
               "or, that failing, the one installed with it.\n");
}

const Command* CommandNamed(const char* name) {
  for (const Command& c : kCommands)
    if (std::strcmp(name, c.name) == 0) return &c;
  return nullptr;
}

int UnknownCommand(const char* name) {
  std::vector<std::string> names;
  for (const Command& c : kCommands) names.emplace_back(c.name);
  const std::vector<std::string> near = NearestCommands(name, names);
  std::string hint = "try 'paktool --help'";
  if (!near.empty()) {
    hint = "did you mean ";
    for (size_t i = 0; i < near.size(); ++i)
      hint += (i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + ("'" + near[i] + "'");
    hint += "?";
  }
  Message(std::string("unknown command '") + name + "'; " + hint);
  return kExitUsage;
}

// The one place where paktool and paktool-ppd part.
int RunCommand(const Command& c, int argc, char** argv) {
  if (!c.needsPpd) return c.run(argc, argv);
  if (gPpdCompiler == nullptr) return RunInPpdProgram(argc, argv);
  return (gPpdCompiler->*c.needsPpd)(argc, argv);
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return kExitUsage;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
    Usage(Output());
    return kExitOk;
  }
  if (std::strcmp(name, "--version") == 0) {
    PrintVersion();
    return kExitOk;
  }
  if (std::strcmp(name, "help") == 0) {
    // "paktool help COMMAND" is "paktool COMMAND --help".
    if (argc == 2) {
      Usage(Output());
      return kExitOk;
    }
    if (argc > 3) {
      Message(std::string("help: one COMMAND only; '") + argv[3] + "' is one too many");
      return kExitUsage;
    }
    const Command* c = CommandNamed(argv[2]);
    if (c == nullptr) return UnknownCommand(argv[2]);
    char help[] = "--help";
    char* args[] = {argv[2], help, nullptr};
    return RunCommand(*c, 2, args);
  }
  if (const Command* c = CommandNamed(name)) return RunCommand(*c, argc - 1, argv + 1);
  return UnknownCommand(name);
}

// Run, and what ends it early: memory that could not be had (or any other
// exception of the libraries) is one line on standard error and status 2,
// or 5 for a command that writes files, never an abort.
int RunCaught(int argc, char** argv) {
  const Command* c = argc >= 2 ? CommandNamed(argv[1]) : nullptr;
  const int status = c != nullptr && c->writesFiles ? kExitOutput : kExitInput;
  // Said with fprintf alone: there may be no memory for a message.
  const char* name = c != nullptr ? c->name : "paktool";
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "paktool: %s: out of memory; stopped\n", name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paktool: %s: stopped: %s\n", name, e.what());
  }
  return status;
}

}  // namespace

int PaktoolMain(int argc, char** argv) {
  OpenStandardDescriptors();  // before anything else opens a file
  // Memory of a mebibyte or more (a large block, a printer's JSON text)
  // goes back to the system when it is let go; the heap would otherwise
  // raise its threshold with every such piece freed and keep them all.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Printer names on the command line and in what is shown are in the
  // locale's encoding; numbers are written and read as C writes them.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  if (FILE* out = OpenCheckedOutput(STDOUT_FILENO)) SetOutput(out);
  int status = RunCaught(argc, argv);
  FILE* out = Output();
  SetOutput(nullptr);
  if (const int err = CloseOutput(out); err != 0) {
    std::fprintf(stderr, "paktool: write error: %s\n", std::strerror(err));
    status = kExitOutput;
  }
  return status;
}
