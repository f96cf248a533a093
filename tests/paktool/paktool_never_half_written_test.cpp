// A PAK file is a driver's data: an edit that fails or is killed part-way
// must leave it as it was. These tests run the real program on a large file
// and kill it at random moments, and make it fail on a full file system and
// in a read-only folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "testkit/paktool_run.h"

extern char** environ;

namespace paktoolkit {
namespace {

// A file of `count` printers, each a copy of lx4200's compiled block under
// its own name.
Bytes ManyPrinters(const TempDir& dir, int count) {
  const std::string one = dir / "one.pak";
  const RunResult r = Paktool({"compile", "-q", "-o", one, Example("fieldfare-lx4200.ppd")});
  EXPECT_EQ(r.status, 0) << r.err;
  const Bytes pak = ReadBytes(one);
  std::remove(one.c_str());
  const Listed entry = Directory(pak).front();
  const Bytes block(pak.end() - entry.size, pak.end());
  testkit::PakSpec spec;
  for (int i = 0; i < count; ++i) spec.printers.push_back({"Printer " + std::to_string(i), block});
  return testkit::BuildPak(spec);
}

pid_t Spawn(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(PAKTOOL_BIN)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, PAKTOOL_BIN, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

TEST(NeverHalfWritten, AnEditKilledAtRandomMomentsLeavesTheOldFileOrTheWholeNewOne) {
  TempDir dir;
  const Bytes old = ManyPrinters(dir, 6000);
  const std::string file = dir / "big.pak";
  const std::vector<std::string> edit = {"add", "-q", file, Example("fieldfare-lx2100.ppd")};

  // The new file, and how long the edit takes when it is left alone.
  WriteBytes(file, old);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Paktool(edit).status, 0);
  const auto full = std::chrono::steady_clock::now() - started;
  const Bytes fresh = ReadBytes(file);
  ASSERT_GT(fresh.size(), old.size());

  std::random_device seed;
  const unsigned s = seed();
  std::mt19937 rng(s);
  std::uniform_int_distribution<long> delay(0, std::chrono::duration_cast<std::chrono::microseconds>(full).count() * 6 / 5);
  constexpr int kKills = 60;
  int leftOld = 0, leftNew = 0, finished = 0, temporaries = 0;
  for (int i = 0; i < kKills; ++i) {
    WriteBytes(file, old);
    const pid_t pid = Spawn(edit);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) ++finished;
    const Bytes now = ReadBytes(file);
    if (now == old)
      ++leftOld;
    else if (now == fresh)
      ++leftNew;
    else
      ADD_FAILURE() << "kill " << i << " (seed " << s << ") left a file of " << now.size() << " bytes, neither";
    // A killed run cannot remove its temporary file; it is one beside the
    // target, by its name, never the target itself.
    for (const std::string& name : dir.Names()) {
      if (name == "big.pak") continue;
      EXPECT_EQ(name.rfind(".big.pak.paktool-", 0), 0u) << name;
      std::remove((dir / name).c_str());
      ++temporaries;
    }
  }
  std::printf("%d kills (seed %u, edit %.0f ms): %d left the old file, %d the new one (%d runs had ended); "
              "%d temporary files left by killed runs\n",
              kKills, s, std::chrono::duration<double, std::milli>(full).count(), leftOld, leftNew, finished,
              temporaries);
  EXPECT_EQ(leftOld + leftNew, kKills);
}

// A small tmpfs of its own, unmounted with the object. Mounting needs root;
// without it the tests that need one are skipped.
class SmallFileSystem {
 public:
  SmallFileSystem(const TempDir& dir, const char* size) : path_(dir / "fs") {
    mkdir(path_.c_str(), 0755);
    const std::string options = std::string("size=") + size;
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool MakeReadOnly() { return mount("tmpfs", path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  const std::string& path() const { return path_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(NeverHalfWritten, AFullFileSystemLeavesTheOriginalAndNoTemporaryFile) {
  TempDir dir;
  // Two pages of 4 KiB for the file as it is; the edited one needs two more.
  SmallFileSystem fs(dir, "12k");
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (it needs root)";
  const std::string file = fs.path() + "/file.pak";
  ASSERT_EQ(Paktool({"compile", "-q", "-o", file, Example("fieldfare-lx4200.ppd"), Example("fieldfare-cx5600.ppd")}).status, 0);
  const Bytes before = ReadBytes(file);

  const RunResult add = Paktool({"add", "-q", file, Example("fieldfare-lx2100.ppd")});
  EXPECT_EQ(add.status, 5);
  EXPECT_EQ(add.err, "paktool: " + file + ": cannot write: No space left on device\n");
  EXPECT_TRUE(ReadBytes(file) == before);
  EXPECT_EQ(fs.Names(), std::vector<std::string>{"file.pak"});

  const std::string out = fs.path() + "/new.pak";
  const RunResult compile = Paktool({"compile", "-q", "-o", out, Example("fieldfare-lx4200.ppd"),
                                     Example("fieldfare-cx5600.ppd"), Example("fieldfare-lx2100.ppd")});
  EXPECT_EQ(compile.status, 5);
  EXPECT_EQ(compile.err, "paktool: " + out + ": cannot write: No space left on device\n");
  EXPECT_EQ(fs.Names(), std::vector<std::string>{"file.pak"});
}

TEST(NeverHalfWritten, AReadOnlyFolderLeavesTheOriginal) {
  TempDir dir;
  // Root passes over permission bits, so the folder is a file system
  // mounted read-only; without root, a folder without write permission.
  SmallFileSystem fs(dir, "1m");
  std::string folder = dir / "ro";
  if (fs.mounted()) folder = fs.path();
  else if (geteuid() == 0) GTEST_SKIP() << "root, and no tmpfs can be mounted to make a read-only folder";
  else mkdir(folder.c_str(), 0755);
  const std::string file = folder + "/file.pak";
  ASSERT_EQ(Paktool({"compile", "-q", "-o", file, Example("fieldfare-lx4200.ppd")}).status, 0);
  const Bytes before = ReadBytes(file);
  std::string reason = "Permission denied";
  if (fs.mounted()) {
    ASSERT_TRUE(fs.MakeReadOnly());
    reason = "Read-only file system";
  } else {
    chmod(folder.c_str(), 0555);
  }
  const RunResult r = Paktool({"remove", file, "Fieldfare LX 4200"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "paktool: " + file + ": cannot make a temporary file in " + folder + ": " + reason + "\n");
  EXPECT_TRUE(ReadBytes(file) == before);
  chmod(folder.c_str(), 0755);
}

}  // namespace
}  // namespace paktoolkit
