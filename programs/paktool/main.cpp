// paktool: one program for every generation of PAK file, one command a run.
#include <cstdio>
#include <cstring>
#include <string>

#include "paktool/commands.h"
#include "paktool/common.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;
};

constexpr Command kCommands[] = {
    {"info", CmdInfo, "list each file's signature, layout and printers"},
    {"check", CmdCheck, "report every damage of each file"},
    {"json", CmdJson, "write one file's contents as a JSON document"},
    {"extract", CmdExtract, "write printers as PPD files"},
    {"dump", CmdDump, "dump any part of a file"},
    {"compile", CmdCompile, "compile PPD files into a new PAK file"},
    {"roundtrip", CmdRoundtrip, "compile PPDs, list them back and compare"},
    {"add", CmdAdd, "add printers compiled from PPD files"},
    {"replace", CmdReplace, "replace a printer by one compiled from a PPD file"},
    {"remove", CmdRemove, "remove printers"},
    {"rename", CmdRename, "rename a printer"},
    {"merge", CmdMerge, "merge PAK files into a new one"},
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
               "'paktool COMMAND --help' describes a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return kExitUsage;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
    Usage(stdout);
    return kExitOk;
  }
  if (std::strcmp(name, "--version") == 0) {
    PrintVersion();
    return kExitOk;
  }
  for (const Command& c : kCommands)
    if (std::strcmp(name, c.name) == 0) return c.run(argc - 1, argv + 1);
  Message(std::string("unknown command '") + name + "'; try 'paktool --help'");
  return kExitUsage;
}
