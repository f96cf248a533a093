// Two edits of one file never lose one of them: an edit locks the file from
// before it reads it to the rename of its result, a second one waits for the
// lock (--wait) or fails with status 5, the lock follows the file that the
// path names, and temporary files that an edit which did not finish left
// beside the target go with the next edit. A new file locks nothing that
// others share: edits of new files of one folder never wait for each other,
// and a file that appears under the name meanwhile is locked and replaced
// as an existing one is, with a note.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "testkit/child_process.h"
#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

namespace paktoolkit {
namespace {

// A file of `count` printers from the test builder: large enough that an
// edit takes a while to read and check, so that edits started together
// overlap.
std::string BaseFile(const TempDir& dir, int count) {
  testkit::PakSpec spec;
  const Bytes block = SoundBlock(Layout::Kestrel).Build();
  for (int i = 0; i < count; ++i) spec.printers.push_back({"Base " + std::to_string(i), block});
  const std::string file = dir / "shared.pak";
  WriteBytes(file, testkit::BuildPak(spec));
  return file;
}

std::vector<std::string> Names(const std::string& file) {
  std::vector<std::string> out;
  for (const Listed& l : Directory(ReadBytes(file))) out.push_back(l.name);
  return out;
}

// A running paktool whose standard error goes to a file.
struct Started {
  pid_t pid;
  std::string errFile;
};

Started Start(const TempDir& dir, const std::string& label, const std::vector<std::string>& args) {
  Started s{-1, dir / ("err-" + label)};
  const int err = open(s.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  testkit::ChildSpec spec;
  spec.program = PAKTOOL_BIN;
  spec.args = args;
  spec.fds[0] = null;
  spec.fds[1] = null;
  spec.fds[2] = err;
  s.pid = testkit::StartChild(spec);
  close(err);
  close(null);
  return s;
}

// The message of an edit that another one's lock kept out.
std::string Held(const std::string& file, const std::string& wait) {
  return "paktool: " + file + ": another edit holds the file (waited " + wait + " s; --wait SECONDS waits longer)\n";
}

// Whether the child has not ended yet (an ended one is left to WaitChild).
bool StillRunning(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

TEST(Lock, ConcurrentAddsOfDifferentPrintersKeepEveryOne) {
  TempDir dir;
  const std::string file = BaseFile(dir, 3000);
  constexpr int kEdits = 8, kRounds = 3;
  int done = 0, keptOut = 0;
  std::vector<std::string> ppds;
  for (int i = 0; i < kEdits; ++i) {
    ppds.push_back(dir / ("added-" + std::to_string(i) + ".ppd"));
    WriteText(ppds.back(), MinimalPpd("", "Added " + std::to_string(i)));
  }
  for (int round = 0; round < kRounds; ++round) {
    const std::vector<std::string> before = Names(file);
    std::vector<Started> runs;
    // Half of them with --wait 0, so that some lose the race and must say
    // so; the others wait long enough for all.
    for (int i = 0; i < kEdits; ++i) {
      std::vector<std::string> args = {"add", "-q", "--wait", i % 2 == 1 ? "0" : "120", file,
                                       ppds[static_cast<size_t>(i)]};
      runs.push_back(Start(dir, std::to_string(i), args));
    }
    std::vector<std::string> want = before;
    for (int i = 0; i < kEdits; ++i) {
      const testkit::ChildEnd end = testkit::WaitChild(runs[static_cast<size_t>(i)].pid);
      const std::string err = ReadText(runs[static_cast<size_t>(i)].errFile);
      std::remove(runs[static_cast<size_t>(i)].errFile.c_str());
      if (end.exitStatus == 0) {
        EXPECT_EQ(err, "") << "round " << round << ", edit " << i;
        want.push_back("Added " + std::to_string(i));
        ++done;
      } else {
        ++keptOut;
        EXPECT_EQ(end.exitStatus, 5) << "round " << round << ", edit " << i << ": " << err;
        EXPECT_EQ(err, Held(file, "0")) << "round " << round << ", edit " << i;
        EXPECT_EQ(i % 2, 1) << "an edit that waits got the lock in time";
      }
    }
    // Every edit that said it was done is in the file, each once, in the
    // order of their renames.
    std::vector<std::string> got = Names(file);
    ASSERT_EQ(got.size(), want.size()) << "round " << round;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), got.begin()));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "round " << round;
    // Then remove the added ones again, for the next round.
    std::vector<std::string> remove = {"remove", file};
    for (size_t i = before.size(); i < Names(file).size(); ++i) remove.push_back(Names(file)[i]);
    if (remove.size() > 2) {
      ASSERT_EQ(Paktool(remove).status, 0);
    }
  }
  std::printf("%d rounds of %d adds: %d done, %d kept out by the lock (--wait 0)\n", kRounds, kEdits, done, keptOut);
  EXPECT_EQ(Paktool({"check", file}).status, 0);
  // No lock file, no temporary file: the folder holds what the test put there.
  std::vector<std::string> names = {"shared.pak"};
  for (int i = 0; i < kEdits; ++i) names.push_back("added-" + std::to_string(i) + ".ppd");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.Names(), names);
}

TEST(Lock, AnEditThatCannotGetTheLockFailsWithStatus5AndLeavesTheFile) {
  TempDir dir;
  const std::string file = BaseFile(dir, 2);
  const Bytes before = ReadBytes(file);
  const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const RunResult r = Paktool({"remove", "--wait", "0", file, "Base 0"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, Held(file, "0"));
  const RunResult later = Paktool({"rename", "--wait=0.2", file, "Base 0", "Other"});
  EXPECT_EQ(later.status, 5);
  EXPECT_EQ(later.err, Held(file, "0.2"));
  EXPECT_TRUE(ReadBytes(file) == before);
  // compile over the file waits for the lock as well.
  const RunResult compile = Paktool({"compile", "-q", "--wait", "0", "-o", file, Example("fieldfare-lx2100.ppd")});
  EXPECT_EQ(compile.status, 5);
  EXPECT_EQ(compile.err, Held(file, "0"));
  EXPECT_TRUE(ReadBytes(file) == before);
  // Readers take no lock.
  EXPECT_EQ(Paktool({"check", file}).status, 0);
  close(held);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"shared.pak"});
}

TEST(Lock, AnEditWaitsForTheLockAndThenReadsWhatThePathNamesNow) {
  TempDir dir;
  const std::string file = BaseFile(dir, 2);
  const std::string ppd = dir / "added.ppd";
  WriteText(ppd, MinimalPpd("", "Added"));
  // The test holds the lock of the file as it is.
  const int first = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(first, LOCK_EX), 0);
  const Started edit = Start(dir, "edit", {"add", "-q", file, ppd});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(StillRunning(edit.pid)) << "the edit did not wait for the lock";
  // As an edit does, the test renames a new file over the path, holding its
  // lock, and then lets go of the old one's: the waiting edit must not take
  // the old file's lock for the new file's.
  testkit::PakSpec spec;
  spec.printers.push_back({"Renamed In", SoundBlock(Layout::Kestrel).Build()});
  const std::string next = dir / "next.pak";
  WriteBytes(next, testkit::BuildPak(spec));
  const int second = open(next.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(second, LOCK_EX), 0);
  ASSERT_EQ(rename(next.c_str(), file.c_str()), 0);
  close(first);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(StillRunning(edit.pid)) << "the edit took the lock of a file the path no longer names";
  close(second);
  const testkit::ChildEnd end = testkit::WaitChild(edit.pid);
  EXPECT_EQ(end.exitStatus, 0) << ReadText(edit.errFile);
  EXPECT_EQ(Names(file), (std::vector<std::string>{"Renamed In", "Added"}));
}

TEST(Lock, TemporaryFilesThatAnUnfinishedEditLeftGoWithTheNextEdit) {
  TempDir dir;
  const std::string file = BaseFile(dir, 2);
  // What a killed edit leaves (mkstemp's six characters), and names that
  // only look alike: of another file, or not of mkstemp's making.
  for (const char* name : {".shared.pak.paktool-Ab3xZ9", ".shared.pak.paktool-000000", ".other.pak.paktool-Ab3xZ9",
                           ".shared.pak.paktool-Ab3xZ9.keep", "shared.pak.paktool-Ab3xZ9"})
    WriteText(dir / name, "left\n");
  const RunResult r = Paktool({"remove", file, "Base 1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "paktool: " + (dir / ".shared.pak.paktool-000000") +
                       ": note: removed, a temporary file that an unfinished edit left\n"
                       "paktool: " + (dir / ".shared.pak.paktool-Ab3xZ9") +
                       ": note: removed, a temporary file that an unfinished edit left\n")
      << "(sorted by name)";
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{".other.pak.paktool-Ab3xZ9", ".shared.pak.paktool-Ab3xZ9.keep",
                                                   "shared.pak", "shared.pak.paktool-Ab3xZ9"}));
  EXPECT_EQ(Names(file), std::vector<std::string>{"Base 0"});
  // A dry run writes nothing and takes no lock: it removes nothing either.
  WriteText(dir / ".shared.pak.paktool-Qq1234", "left\n");
  EXPECT_EQ(Paktool({"remove", "-n", file, "Base 0"}).status, 0);
  EXPECT_EQ(ReadText(dir / ".shared.pak.paktool-Qq1234"), "left\n");
}

TEST(Lock, ABadWaitIsAUsageError) {
  TempDir dir;
  const std::string file = BaseFile(dir, 1);
  for (const char* bad : {"-1", "soon", "", "nan", "inf"}) {
    const RunResult r = Paktool({"remove", "--wait", bad, file, "Base 0"});
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.err, std::string("paktool: remove: --wait takes a number of seconds, 0 or more, not '") + bad +
                         "'; try 'paktool remove --help'\n");
  }
}

// The test holds the lock of the folder, as anyone can lock /tmp: the new
// files of compile, merge and html in it are written all the same, at once.
TEST(Lock, EditsOfNewFilesInOneFolderLockNothingAndNeverWaitForEachOther) {
  TempDir dir;
  const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);
  constexpr int kCompiles = 8;
  std::vector<Started> runs;
  for (int i = 0; i < kCompiles; ++i)
    runs.push_back(Start(dir, std::to_string(i),
                         {"compile", "-q", "--wait", "0", "-o", dir / ("new-" + std::to_string(i) + ".pak"),
                          Example("fieldfare-lx2100.ppd"), Example("fieldfare-cx5600.ppd")}));
  for (int i = 0; i < kCompiles; ++i) {
    const testkit::ChildEnd end = testkit::WaitChild(runs[static_cast<size_t>(i)].pid);
    EXPECT_EQ(end.exitStatus, 0) << "compile " << i;
    EXPECT_EQ(ReadText(runs[static_cast<size_t>(i)].errFile),
              "paktool: " + (dir / ("new-" + std::to_string(i) + ".pak")) + ": 2 printers written\n")
        << "compile " << i;
    std::remove(runs[static_cast<size_t>(i)].errFile.c_str());
    EXPECT_EQ(Names(dir / ("new-" + std::to_string(i) + ".pak")),
              (std::vector<std::string>{"Fieldfare LX 2100", "Fieldfare CX 5600"}));
  }
  const RunResult merge = Paktool({"merge", "--wait", "0", "-o", dir / "merged.pak", dir / "new-0.pak"});
  EXPECT_EQ(merge.status, 0) << merge.err;
  EXPECT_EQ(merge.err, "");
  const RunResult html = Paktool({"html", "-o", dir / "page.html", dir / "new-0.pak"});
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.err, "");
  close(folder);
  // Nothing but the files asked for.
  std::vector<std::string> want = {"merged.pak", "page.html"};
  for (int i = 0; i < kCompiles; ++i) want.push_back("new-" + std::to_string(i) + ".pak");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(dir.Names(), want);
}

// merge reads its inputs after it has looked at its target: an input that
// is a pipe holds it there while the test makes the target appear and holds
// the new file's lock, as an edit of it would.
class AppearingTarget : public testing::Test {
 protected:
  void SetUp() override {
    fifo = dir / "input.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testkit::PakSpec spec;
    spec.printers.push_back({"Merged", SoundBlock(Layout::Kestrel).Build()});
    input = testkit::BuildPak(spec);
    spec.printers = {{"Appeared", SoundBlock(Layout::Kestrel).Build()}};
    appeared = testkit::BuildPak(spec);
  }

  // Starts merge -o target from the pipe, makes the target appear once
  // merge has looked at it, locks it and feeds the pipe. Returns the lock.
  int MergeWhileTheTargetAppears(const std::string& wait) {
    run = Start(dir, "merge", {"merge", "--wait", wait, "-o", target, fifo});
    const int pipe = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // returns once merge opens its input
    WriteBytes(target, appeared);
    const int held = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(write(pipe, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(pipe);
    return held;
  }

  TempDir dir;
  std::string fifo, target = dir / "out.pak";
  Bytes input, appeared;
  Started run{};
};

TEST_F(AppearingTarget, IsReplacedOnlyOnceItsLockIsFreeAndWithANote) {
  const int held = MergeWhileTheTargetAppears("120");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(StillRunning(run.pid)) << "merge did not wait for the lock of the file that appeared";
  EXPECT_TRUE(ReadBytes(target) == appeared);
  close(held);
  const testkit::ChildEnd end = testkit::WaitChild(run.pid);
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(ReadText(run.errFile), "paktool: " + target +
                                       ": note: another program made the file while this was written; it is "
                                       "replaced\n");
  EXPECT_EQ(Names(target), std::vector<std::string>{"Merged"});
}

TEST_F(AppearingTarget, IsLeftAsItIsWhenItsLockStaysHeld) {
  const int held = MergeWhileTheTargetAppears("0");
  const testkit::ChildEnd end = testkit::WaitChild(run.pid);
  close(held);
  EXPECT_EQ(end.exitStatus, 5);
  EXPECT_EQ(ReadText(run.errFile), Held(target, "0"));
  EXPECT_TRUE(ReadBytes(target) == appeared);
  std::remove(run.errFile.c_str());
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"input.fifo", "out.pak"})) << "no temporary file is left";
}

// A temporary file that a running edit of a new file holds is no leftover:
// an edit of the existing target beside it keeps it.
TEST(Lock, TheTemporaryFileOfARunningEditIsKept) {
  TempDir dir;
  const std::string file = BaseFile(dir, 2);
  const std::string running = dir / ".shared.pak.paktool-Run123";
  WriteText(running, "being written\n");
  const int held = open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const RunResult r = Paktool({"remove", file, "Base 1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadText(running), "being written\n");
  close(held);
}

}  // namespace
}  // namespace paktoolkit
