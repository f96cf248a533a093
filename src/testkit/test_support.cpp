/*
 * Runs the built programs as child processes and makes the files and texts that tests feed them. A
 * Layout leads to a program path through ProgramFor and to a name through ProfileOf; RunProgram
 * then forks, executes the path and gathers both output streams and the status. TempFile owns a
 * folder for the length of a scope, Capture collects what a function writes to a FILE, and the PPD
 * helpers put source text together from parts.
 */
#include "testkit/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testkit {

const char* ProgramFor(Layout layout) {
  switch (layout) {
    case Layout::Kestrel: return KESTREL_BIN_kestrel;
    case Layout::Plover: return KESTREL_BIN_plover;
    case Layout::Bittern: return KESTREL_BIN_bittern;
  }
  return nullptr;
}

// The enum value is the index, so kAllProfiles must keep the order of Layout.
const BuildProfile& ProfileOf(Layout layout) { return *kAllProfiles[static_cast<int>(layout)]; }

std::string ProgramName(Layout layout) { return ProfileOf(layout).name; }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, RunLimits limits) {
  // The child reports a failed exec through a pipe that a successful exec
  // closes, so that a missing program is an error of the test, not a status.
  int outPipe[2], errPipe[2], execPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe2(execPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0) _exit(127);
    if (limits.addressSpace != 0) {
      // The soft and the hard limit are equal, so an unprivileged program cannot raise it again.
      // Being set in the child, it leaves the test process alone.
      const rlimit lim{limits.addressSpace, limits.addressSpace};
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(127);
    }
    execv(program.c_str(), argv.data());
    // Saved at once, because the write may change errno.
    const int error = errno;
    (void)!write(execPipe[1], &error, sizeof error);
    _exit(127);
  }
  // The parent must drop its write ends, or the reads below would never see an end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  close(execPipe[1]);
  int execError = 0;
  // A failed exec delivers a whole int; after a successful one the pipe is closed and read returns
  // 0.
  const bool execFailed = read(execPipe[0], &execError, sizeof execError) == sizeof execError;
  close(execPipe[0]);
  if (execFailed) {
    close(outPipe[0]);
    close(errPipe[0]);
    waitpid(pid, nullptr, 0);
    throw std::runtime_error("exec " + program + ": " + std::strerror(execError));
  }
  RunResult result;
  // Both pipes are drained together: a child blocked on a full error pipe would never finish its
  // standard output.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe with nothing left may report POLLHUP without POLLIN, and read must still see
      // that end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal becomes 128 plus its number, as in a shell: signal 11 gives 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TempFile::TempFile(const Bytes& contents, const std::string& name) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array.
  char tmpl[] = "/tmp/kestrel-test-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = tmpl;
  path_ = dir_ + "/" + name;
  std::ofstream f(path_, std::ios::binary);
  f.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
}

TempFile::~TempFile() {
  std::error_code ec;
  // Owner rights come back first, so that a folder a test made read-only can still be emptied; the
  // error code keeps the destructor from throwing.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(dir_, ec);
}

std::string Capture(const std::function<void(FILE*)>& fn) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  fn(f);
  std::fclose(f);
  // The pointer and size are final only after fclose. Building from the size keeps any NULs in the
  // output.
  std::string out(data, size);
  std::free(data);
  return out;
}

std::string ReadTestData(const std::string& name) {
  std::ifstream f(std::string(KESTREL_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string CaseName(std::string_view phrase) {
  std::string name;
  bool wordStart = true;
  for (char c : phrase) {
    // Plain ASCII ranges keep the result independent of the locale. Phrases that differ only in
    // punctuation meet in one name: "a-b" and "a b" both give "AB".
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      wordStart = true;
      continue;
    }
    name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    wordStart = false;
  }
  return name;
}

std::string PpdHead(const std::string& name, const std::string& encoding) {
  return "*PPD-Adobe: \"4.3\"\n"
         "*FormatVersion: \"4.3\"\n"
         "*LanguageVersion: English\n"
         "*LanguageEncoding: " + encoding + "\n"
         "*ModelName: \"" + name + "\"\n"
         "*ShortNickName: \"" + name + "\"\n"
         "*NickName: \"" + name + "\"\n"
         "*PCFileName: \"TEST.PPD\"\n";
}

std::string MinimalPpd(const std::string& extra, const std::string& name) {
  // extra is appended unchanged after the PageSize group is closed, so it must bring its own line
  // ends.
  return PpdHead(name) +
         "*LanguageLevel: \"2\"\n"
         "*OpenUI *PageSize/Page Size: PickOne\n"
         "*OrderDependency: 10 AnySetup *PageSize\n"
         "*DefaultPageSize: Letter\n"
         "*PageSize Letter/Letter: \"<</PageSize [612 792]>>setpagedevice\"\n"
         "*CloseUI: *PageSize\n" +
         extra;
}

}  // namespace testkit
