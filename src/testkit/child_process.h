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

// Where the program's standard output goes.
enum class Sink {
  kFullDevice,     // /dev/full: every write fails with ENOSPC
  kClosed,         // descriptor 1 closed at start
  kNoReader,       // a pipe whose read end is closed before the program starts
  kReaderLeaves,   // a pipe whose reader reads a little and then closes it
};

struct Outcome {
  int exitStatus = -1;  // the exit status, or -1 when a signal ended the run
  int signal = 0;       // the signal that ended it
  std::string err;      // standard error
  size_t read = 0;      // bytes the leaving reader read
};

// Runs the program with standard input on /dev/null, standard error to a
// pipe, standard output as sink says, and SIGPIPE ignored or at its default.
inline Outcome RunWithSink(const std::string& program, const std::vector<std::string>& args, Sink sink, bool ignorePipe) {
  int errPipe[2], outPipe[2] = {-1, -1};
  if (pipe(errPipe) != 0) throw std::runtime_error("pipe");
  ChildSpec spec{.program = program, .args = args, .ignoreSigpipe = ignorePipe};
  spec.fds[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
  spec.fds[2] = errPipe[1];
  switch (sink) {
    case Sink::kFullDevice: spec.fds[1] = open("/dev/full", O_WRONLY | O_CLOEXEC); break;
    case Sink::kClosed: break;
    case Sink::kNoReader:
    case Sink::kReaderLeaves:
      if (pipe(outPipe) != 0) throw std::runtime_error("pipe");
      spec.fds[1] = outPipe[1];
      if (sink == Sink::kNoReader) {
        close(outPipe[0]);  // no process ever holds the read end
        outPipe[0] = -1;
      }
      break;
  }
  const pid_t pid = StartChild(spec);
  for (int fd : spec.fds)
    if (fd >= 0) close(fd);
  Outcome o;
  if (sink == Sink::kReaderLeaves) {
    char buf[4096];
    for (ssize_t n; o.read < sizeof buf && (n = read(outPipe[0], buf, sizeof buf - o.read)) > 0;)
      o.read += static_cast<size_t>(n);
    close(outPipe[0]);
  }
  o.err = ReadToEnd(errPipe[0]);
  const ChildEnd end = WaitChild(pid);
  o.exitStatus = end.exitStatus;
  o.signal = end.signal;
  return o;
}

}  // namespace testkit
