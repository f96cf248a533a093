// Starting a deliverable with its standard descriptors as a test sets them
// up: a file, a pipe, a device or closed, with SIGPIPE ignored or at its
// default, and with its address space limited.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace testkit {

struct ChildSpec {
  std::string program;
  std::vector<std::string> args;
  // What descriptors 0, 1 and 2 become: a descriptor of the test (-1 leaves
  // the slot closed).
  int fds[3] = {-1, -1, -1};
  bool ignoreSigpipe = false;
  rlim_t addressSpace = 0;  // RLIMIT_AS in bytes; 0 for none
};

// Starts the child; the test closes its own copies of what it handed over.
inline pid_t StartChild(const ChildSpec& spec) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid != 0) return pid;
  signal(SIGPIPE, spec.ignoreSigpipe ? SIG_IGN : SIG_DFL);
  if (spec.addressSpace != 0) {
    const rlimit lim{spec.addressSpace, spec.addressSpace};
    setrlimit(RLIMIT_AS, &lim);
  }
  // Out of the way first, so that dup2 cannot overwrite one still needed.
  int moved[3];
  for (int i = 0; i < 3; ++i) moved[i] = spec.fds[i] < 0 ? -1 : fcntl(spec.fds[i], F_DUPFD, 64);
  for (int i = 0; i < 3; ++i) {
    if (moved[i] < 0)
      close(i);
    else
      dup2(moved[i], i);
  }
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  std::vector<char*> argv{const_cast<char*>(spec.program.c_str())};
  for (const std::string& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(spec.program.c_str(), argv.data());
  _exit(127);
}

struct ChildEnd {
  int exitStatus = -1;  // -1 when a signal ended it
  int signal = 0;
};

inline ChildEnd WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  ChildEnd e;
  if (WIFEXITED(status)) e.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
  return e;
}

// Everything that can be read from fd until its end; the descriptor is closed.
inline std::string ReadToEnd(int fd) {
  std::string s;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
  close(fd);
  return s;
}

}  // namespace testkit
