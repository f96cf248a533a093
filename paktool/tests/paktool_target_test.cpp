// What the writing commands write to: a regular file or a link to one, never
// a device, a folder or the file behind an open descriptor; a link in a
// sticky, world-writable folder only when the caller or the folder's owner
// owns it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "child_process.h"
#include "paktool_run.h"
#include "paktool_test_support.h"

namespace paktest {
namespace {

// The user that owns nothing, for links that another user planted.
constexpr uid_t kNobody = 65534;

std::string Lx2100() { return Example("fieldfare-lx2100.ppd"); }

// What compile writes for lx2100, from a file of its own.
Bytes Compiled(const TempDir& dir) {
  const std::string out = dir / "reference.pak";
  EXPECT_EQ(Paktool({"compile", "-q", "-o", out, Lx2100()}).status, 0);
  const Bytes b = ReadBytes(out);
  std::remove(out.c_str());
  return b;
}

// A sticky, world-writable folder in dir, as /tmp is.
std::string StickyFolder(const TempDir& dir) {
  const std::string sticky = dir / "sticky";
  EXPECT_EQ(mkdir(sticky.c_str(), 0777), 0);
  EXPECT_EQ(chmod(sticky.c_str(), 01777), 0);
  return sticky;
}

struct Refused {
  const char* label;
  const char* target;  // under the test's folder unless it starts with '/'
  std::string err;     // after "paktool: TARGET: "
};

const Refused kNotRegular[] = {
    {"ADevice", "/dev/null", "not a regular file\n"},
    {"AFolder", "folder", "not a regular file\n"},
    {"AFifo", "fifo", "not a regular file\n"},
    {"ALinkToAFolder", "link-to-folder", "not a regular file\n"},
    {"ALinkToNothing", "dangling", "cannot follow the link: No such file or directory\n"},
    {"ALinkToItself", "loop", "cannot follow the link: Too many levels of symbolic links\n"},
};

class NotRegular : public testing::TestWithParam<Refused> {};

TEST_P(NotRegular, IsRefusedWithStatus5ByCompileAndTheEdits) {
  const Refused& c = GetParam();
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("folder", (dir / "link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink("nothing-here", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  const std::string pak = dir / "in.pak";
  WriteBytes(pak, Compiled(dir));
  const std::string target = c.target[0] == '/' ? std::string(c.target) : dir / c.target;
  const std::vector<std::string> before = dir.Names();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compile", "-q", "-o", target, Lx2100()},
        std::vector<std::string>{"remove", "-o", target, pak, "Fieldfare LX 2100"},
        std::vector<std::string>{"merge", "-o", target, pak}}) {
    const RunResult r = Paktool(args);
    EXPECT_EQ(r.status, 5) << args[0];
    EXPECT_EQ(r.err, "paktool: " + target + ": " + c.err) << args[0];
  }
  EXPECT_EQ(dir.Names(), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, NotRegular, testing::ValuesIn(kNotRegular),
                         [](const testing::TestParamInfo<Refused>& i) { return i.param.label; });

TEST(Target, TheFileBehindStandardOutputIsNotReplaced) {
  TempDir dir;
  const std::string log = dir / "log.txt";
  WriteText(log, "kept\n");
  for (const char* target : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    // Standard output appended to a file, as `>> log.txt` opens it.
    const RunResult r = testpak::RunProgram(
        "/bin/sh", {"-c", "exec \"$1\" compile -q -o \"$2\" \"$3\" >> \"$4\"", "sh", PAKTOOL_BIN, target, Lx2100(), log});
    EXPECT_EQ(r.status, 5) << target;
    EXPECT_EQ(r.err, std::string("paktool: ") + target +
                         ": a link of /proc to an open file, not a file to replace\n");
    EXPECT_EQ(ReadText(log), "kept\n") << target;
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"log.txt"});
}

TEST(Target, ALinkIsWrittenThroughAndStays) {
  TempDir dir;
  const std::string file = dir / "real.pak", link = dir / "link.pak";
  WriteText(file, "old\n");
  ASSERT_EQ(symlink("real.pak", link.c_str()), 0);
  ASSERT_EQ(Paktool({"compile", "-q", "-o", link, Lx2100()}).status, 0);
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(ReadBytes(file) == Compiled(dir));
}

TEST(Target, ALinkInAStickyFolderThatTheCallerOwnsIsFollowed) {
  TempDir dir;
  const std::string sticky = StickyFolder(dir);
  const std::string file = dir / "mine.pak", link = sticky + "/link.pak";
  WriteText(file, "old\n");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  const RunResult r = Paktool({"compile", "-q", "-o", link, Lx2100()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadBytes(file) == Compiled(dir));
  // An edit through the link as well.
  EXPECT_EQ(Paktool({"rename", link, "Fieldfare LX 2100", "Renamed"}).status, 0);
  EXPECT_EQ(Directory(ReadBytes(file)).front().name, "Renamed");
}

// A link that another user planted in a sticky, world-writable folder. Only
// root can give a link to another user; elsewhere the case is skipped.
TEST(Target, ALinkThatAnotherUserPlantedInAStickyFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  TempDir dir;
  const std::string sticky = StickyFolder(dir);
  const std::string file = dir / "root-only.pak", link = sticky + "/planted.pak";
  WriteText(file, "secret\n");
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
  const std::string err = "paktool: " + link + ": a symbolic link in the sticky, world-writable folder " + sticky +
                          " that neither you nor the folder's owner owns; it is not followed\n";
  const RunResult compile = Paktool({"compile", "-q", "-o", link, Lx2100()});
  EXPECT_EQ(compile.status, 5);
  EXPECT_EQ(compile.err, err);
  const std::string pak = dir / "in.pak";
  WriteBytes(pak, Compiled(dir));
  const RunResult merge = Paktool({"merge", "-o", link, pak});
  EXPECT_EQ(merge.status, 5);
  EXPECT_EQ(merge.err, err);
  EXPECT_EQ(ReadText(file), "secret\n");
  // When the folder is that user's, its links are followed.
  ASSERT_EQ(chown(sticky.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(Paktool({"compile", "-q", "-o", link, Lx2100()}).status, 0);
  EXPECT_TRUE(ReadBytes(file) == Compiled(dir));
}

TEST(Target, AnEditReplacesTheNameItIsGivenAndOtherHardLinksKeepTheOldFile) {
  TempDir dir;
  const std::string file = dir / "file.pak", other = dir / "other-name.pak";
  WriteBytes(file, Compiled(dir));
  const Bytes before = ReadBytes(file);
  ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
  ASSERT_EQ(Paktool({"rename", file, "Fieldfare LX 2100", "Renamed"}).status, 0);
  EXPECT_EQ(Directory(ReadBytes(file)).front().name, "Renamed");
  EXPECT_TRUE(ReadBytes(other) == before);
}

}  // namespace
}  // namespace paktest
