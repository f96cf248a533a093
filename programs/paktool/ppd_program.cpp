#include "ppd_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <vector>

#include "paktool/common.h"

const PpdCompiler* gPpdCompiler = nullptr;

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

// PAKTOOL_PPD_PROGRAM when it is set and not empty (a developer's or a
// test's paktool-ppd); else paktool-ppd beside the running program when it
// is there, else where the installation puts it (KESTREL_PPD_PROGRAM_DIR,
// relative to paktool's folder).
std::string PpdProgramPath() {
  if (const char* named = std::getenv("PAKTOOL_PPD_PROGRAM"); named != nullptr && *named != '\0') return named;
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

bool PutBackStandardInput(const FileBytes& bytes) {
  const int fd = memfd_create("paktool-stdin", MFD_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && lseek(fd, 0, SEEK_SET) == 0 &&
            dup2(fd, STDIN_FILENO) == STDIN_FILENO;
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}
