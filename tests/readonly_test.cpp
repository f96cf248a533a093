// The PAK file is only ever read: every action of every deliverable leaves
// its bytes, its times and its directory as they were, opens it for reading
// only, works on a file that cannot be written, and reads a file that
// another process holds open for writing as it finds it.
//
// The tests run as root, where permission bits do not stop a write, so the
// open mode is checked by what inotify reports: a file opened for writing
// gives IN_CLOSE_WRITE when it is closed, one opened for reading only gives
// IN_CLOSE_NOWRITE. A file with the immutable attribute cannot be opened for
// writing even by root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/printers.h"
#include "testkit/test_support.h"

using namespace testkit;

namespace {

constexpr Layout kLayouts[] = {Layout::Kestrel, Layout::Plover, Layout::Bittern};

// Every action, without and with a printer name (the second printer, so
// that the search reads the directory), and the default action.
std::vector<std::vector<std::string>> Commands(const std::string& path) {
  std::vector<std::vector<std::string>> commands = {{path}};
  for (const char* action : {"L", "V", "R", "P", "B", "D", "X"}) {
    commands.push_back({path, action});
    commands.push_back({path, action, "second printer"});
  }
  return commands;
}

std::string Join(const std::vector<std::string>& args) {
  std::string s;
  for (size_t i = 1; i < args.size(); ++i) s += (i > 1 ? " " : "") + args[i];
  return s.empty() ? "(no action)" : s;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct FileState {
  std::string bytes;
  struct stat st {};
};

FileState StateOf(const std::string& path) {
  FileState s;
  EXPECT_EQ(stat(path.c_str(), &s.st), 0);
  s.bytes = ReadAll(path);
  return s;
}

void ExpectUnchanged(const FileState& before, const FileState& after) {
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.st.st_size, before.st.st_size);
  EXPECT_EQ(after.st.st_mode, before.st.st_mode);
  EXPECT_EQ(after.st.st_ino, before.st.st_ino);
  EXPECT_EQ(after.st.st_mtim.tv_sec, before.st.st_mtim.tv_sec);
  EXPECT_EQ(after.st.st_mtim.tv_nsec, before.st.st_mtim.tv_nsec);
  EXPECT_EQ(after.st.st_ctim.tv_sec, before.st.st_ctim.tv_sec);
  EXPECT_EQ(after.st.st_ctim.tv_nsec, before.st.st_ctim.tv_nsec);
}

// What inotify saw of one run: on the file itself, and on anything else in its directory.
struct Watch {
  int fd = -1;
  int fileWd = -1;
  int dirWd = -1;
  Watch(const std::string& file, const std::string& dir) {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    fileWd = inotify_add_watch(fd, file.c_str(), IN_ALL_EVENTS);
    dirWd = inotify_add_watch(fd, dir.c_str(),
                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE);
  }
  ~Watch() { close(fd); }

  struct Seen {
    int opens = 0, closesNoWrite = 0;
    uint32_t fileOther = 0;  // every other event on the file
    uint32_t dirEvents = 0;  // every event in the directory
  };
  Seen Drain() const {
    Seen s;
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        const inotify_event* e = reinterpret_cast<const inotify_event*>(p);
        if (e->wd == fileWd) {
          if (e->mask & IN_OPEN) ++s.opens;
          if (e->mask & IN_CLOSE_NOWRITE) ++s.closesNoWrite;
          s.fileOther |= e->mask & ~(IN_OPEN | IN_CLOSE_NOWRITE | IN_ACCESS);
        } else {
          s.dirEvents |= e->mask;
        }
        p += sizeof(inotify_event) + e->len;
      }
    }
    return s;
  }
};

TEST(ReadOnly, EveryActionLeavesTheFileAsItWasAndOpensItForReadingOnly) {
  for (Layout layout : kLayouts) {
    TempFile f(TwoPrinterPak(layout, 1));
    for (const auto& args : Commands(f.path())) {
      SCOPED_TRACE(ProgramName(layout) + " " + Join(args));
      const FileState before = StateOf(f.path());
      Watch watch(f.path(), f.dir());
      ASSERT_GE(watch.fileWd, 0) << std::strerror(errno);
      const RunResult r = RunProgram(ProgramFor(layout), args);
      const Watch::Seen seen = watch.Drain();
      EXPECT_EQ(r.status, 0);
      EXPECT_FALSE(r.out.empty());
      EXPECT_EQ(r.err, "");  // standard output only
      EXPECT_EQ(seen.opens, 1);
      EXPECT_EQ(seen.closesNoWrite, 1);
      EXPECT_EQ(seen.fileOther, 0u) << "events 0x" << std::hex << seen.fileOther;
      EXPECT_EQ(seen.dirEvents, 0u) << "events 0x" << std::hex << seen.dirEvents;
      ExpectUnchanged(before, StateOf(f.path()));
    }
  }
}

// Clears the attribute again whatever happens, so that the file can be removed.
class Immutable {
 public:
  explicit Immutable(const std::string& path) : path_(path) { set_ = SetFlag(true, &error_); }
  ~Immutable() {
    int ignored;
    if (set_) SetFlag(false, &ignored);
  }
  bool set() const { return set_; }
  int error() const { return error_; }

 private:
  bool SetFlag(bool on, int* error) {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return *error = errno, false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    *error = ok ? 0 : errno;
    close(fd);
    return ok;
  }
  std::string path_;
  bool set_ = false;
  int error_ = 0;
};

TEST(ReadOnly, AFileThatCannotBeWrittenGivesTheSameOutput) {
  for (Layout layout : kLayouts) {
    TempFile f(TwoPrinterPak(layout, 1));
    const auto commands = Commands(f.path());
    std::vector<RunResult> writable;
    for (const auto& args : commands) writable.push_back(RunProgram(ProgramFor(layout), args));

    // Without write permission (root could still write; the inotify test
    // above shows that the program does not ask to).
    ASSERT_EQ(chmod(f.path().c_str(), 0444), 0);
    for (size_t i = 0; i < commands.size(); ++i) {
      SCOPED_TRACE(ProgramName(layout) + " 0444 " + Join(commands[i]));
      const RunResult r = RunProgram(ProgramFor(layout), commands[i]);
      EXPECT_EQ(r.out, writable[i].out);
      EXPECT_EQ(r.status, writable[i].status);
    }

    // Immutable: no process, root included, may open it for writing.
    Immutable immutable(f.path());
    if (!immutable.set()) {
      GTEST_SKIP() << "the file system refuses the immutable attribute: " << std::strerror(immutable.error());
    }
    ASSERT_LT(open(f.path().c_str(), O_RDWR | O_CLOEXEC), 0);  // the attribute holds
    for (size_t i = 0; i < commands.size(); ++i) {
      SCOPED_TRACE(ProgramName(layout) + " immutable " + Join(commands[i]));
      const RunResult r = RunProgram(ProgramFor(layout), commands[i]);
      EXPECT_EQ(r.out, writable[i].out);
      EXPECT_EQ(r.status, writable[i].status);
    }
  }
}

TEST(ReadOnly, AFileHeldOpenForWritingIsReadAsFound) {
  PakSpec pak;
  pak.signature = SignatureOf(Layout::Plover);  // plover's and bittern's
  pak.printers.push_back({.name = "Alpha", .data = {'a', 'b', 'c'}});
  pak.printers.push_back({.name = "Beta", .data = {'x', 'y'}});
  TempFile f(BuildPak(pak));

  // Another writer: opens the file for writing, locks it every way it can,
  // and changes it without closing it.
  const int writer = open(f.path().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(writer, F_SETLK, &lock), 0);
  // The second record's name and the first printer's data, at their places
  // (directory at 52, records of 56 bytes, data after the two records).
  ASSERT_EQ(pwrite(writer, "Gamma", 5, 52 + 56), 5);
  ASSERT_EQ(pwrite(writer, "ABC", 3, 52 + 2 * 56), 3);

  for (Layout layout : {Layout::Plover, Layout::Bittern}) {
    SCOPED_TRACE(ProgramName(layout));
    RunResult r = RunProgram(ProgramFor(layout), {f.path()});
    EXPECT_EQ(r.out,
              SignatureOf(layout) +
                  "\n==============\n2 printers defined:\n"
                  " - Alpha (offset 0xA4, 3 bytes, flags=0x0)\n"
                  " - Gamma (offset 0xA7, 2 bytes, flags=0x0)\n");
    EXPECT_EQ(r.status, 0);
    r = RunProgram(ProgramFor(layout), {f.path(), "D"});
    EXPECT_EQ(r.out, "ABC");
    EXPECT_EQ(r.status, 0);
    r = RunProgram(ProgramFor(layout), {f.path(), "X", "gamma"});
    EXPECT_EQ(r.out, "78 79 ");
    EXPECT_EQ(r.status, 0);
  }
  close(writer);
}

}  // namespace
