#include "ppd_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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

// paktool-ppd beside the running program when it is there, else where the
// installation puts it (KESTREL_PPD_PROGRAM_DIR, relative to paktool's
// folder).
std::string PpdProgramPath() {
  const std::string folder = ProgramFolder();
  const std::string beside = folder + kPpdProgram;
  if (access(beside.c_str(), X_OK) == 0) return beside;
  return folder + KESTREL_PPD_PROGRAM_DIR "/" + kPpdProgram;
}

}  // namespace

int RunInPpdProgram(int argc, char** argv) {
  std::string path = PpdProgramPath();
  std::vector<char*> args{path.data()};
  args.insert(args.end(), argv, argv + argc);
  args.push_back(nullptr);
  execv(path.c_str(), args.data());
  Message(path, std::string("cannot be run: ") + std::strerror(errno));
  return kExitInput;
}
