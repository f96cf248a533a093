// The PPD commands (compile, roundtrip, add, replace) as paktool runs them:
// in a program of their own, paktool-ppd, which is paktool with the PPD
// library and so with libcups and the libraries under it. paktool itself
// does not link them, so that the commands that read PAK files start as
// fast as the inspectors; these four replace the process with paktool-ppd,
// which runs the same command on the same arguments.
//
// paktool-ppd is looked for beside paktool (the build tree), then where the
// installation puts it (KESTREL_PPD_PROGRAM_DIR, relative to paktool's folder).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "paktool/commands.h"
#include "paktool/common.h"

namespace {

constexpr char kPpdProgram[] = "paktool-ppd";

// The folder of the running program, from /proc/self/exe; empty if unknown.
std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1);
}

// The PPD program to run: the first of the two places that holds it, else
// the installed place (for the message).
std::string PpdProgramPath() {
  const std::string folder = ProgramFolder();
  const std::string beside = folder + kPpdProgram;
  if (access(beside.c_str(), X_OK) == 0) return beside;
  return folder + KESTREL_PPD_PROGRAM_DIR "/" + kPpdProgram;
}

// Runs the command (argv[0] is its name) in the PPD program; returns only
// when that cannot be started.
int RunInPpdProgram(int argc, char** argv) {
  std::string path = PpdProgramPath();
  std::vector<char*> args{path.data()};
  args.insert(args.end(), argv, argv + argc);
  args.push_back(nullptr);
  execv(path.c_str(), args.data());
  Message(path, std::string("cannot be run: ") + std::strerror(errno));
  return kExitInput;
}

}  // namespace

int CmdCompile(int argc, char** argv) { return RunInPpdProgram(argc, argv); }
int CmdRoundtrip(int argc, char** argv) { return RunInPpdProgram(argc, argv); }
int CmdAdd(int argc, char** argv) { return RunInPpdProgram(argc, argv); }
int CmdReplace(int argc, char** argv) { return RunInPpdProgram(argc, argv); }
