// What the writing commands write to: a regular file or a link to one, never
// a device, a folder or the file behind an open descriptor; a link in a
// sticky, world-writable folder only when the caller or the folder's owner
// owns it; "-" for standard output, but not a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "testkit/child_process.h"
#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

namespace paktoolkit {
namespace {

// The user that owns nothing, for links that another user planted.
constexpr uid_t kNobody = 65534;

std::string Lx2100() { return Example("fieldfare-lx2100.ppd"); }

// What compile writes for lx2100, from a file of its own.
Bytes Compiled(const TempDir& dir) {
  // The reference goes through an ordinary -o FILE run, so a test compares its target with what
  // the same command writes to a plain path. The file is removed before returning, so tests that
  // list dir find no extra name.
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
  // The mode given to mkdir is cut down by the umask, so chmod sets the exact bits: write
  // permission for everyone plus the sticky bit.
  EXPECT_EQ(chmod(sticky.c_str(), 01777), 0);
  return sticky;
}

// One target that must be refused, with the rest of the error line that follows its path.
struct Refused {
  const char* label;
  const char* target;  // under the test's folder unless it starts with '/'
  std::string err;     // after "paktool: TARGET: "
};

// The relative names are those the test creates in its folder. A link to a folder resolves and is
// then refused for its type, while the last two links cannot be resolved at all, so their text
// ends in the system's reason.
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
  // A relative link target is looked up in the link's own folder, so this link names itself and
  // resolving it ends in the "too many levels" error.
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  const std::string pak = dir / "in.pak";
  // The edits get a valid PAK file as input, so the target alone can be the reason for their
  // failure.
  WriteBytes(pak, Compiled(dir));
  // "/dev/null" is used as it stands; "fifo" becomes the path of that name in the test's folder.
  const std::string target = c.target[0] == '/' ? std::string(c.target) : dir / c.target;
  // Taken once the links, the FIFO and in.pak exist, so the comparison at the end detects a
  // created target, a leftover temporary file or a removed entry.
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
  // Three spellings of descriptor 1. In the shell command "sh" fills $0, so the program is $1, the
  // target $2, the PPD $3 and the log $4; exec makes the exit status the program's own.
  for (const char* target : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    // Standard output appended to a file, as `>> log.txt` opens it.
    const RunResult r = testkit::RunProgram(
        "/bin/sh", {"-c", "exec \"$1\" compile -q -o \"$2\" \"$3\" >> \"$4\"", "sh", PAKTOOL_BIN, target, Lx2100(), log});
    EXPECT_EQ(r.status, 5) << target;
    EXPECT_EQ(r.err, std::string("paktool: ") + target +
                         ": a link of /proc to an open file, not a file to replace (-o - writes to standard output)\n");
    // Bytes appended through the descriptor would show after "kept", and a replaced file would
    // have lost it, so this one comparison covers both.
    EXPECT_EQ(ReadText(log), "kept\n") << target;
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"log.txt"});
}

TEST(Target, ALinkIsWrittenThroughAndStays) {
  TempDir dir;
  const std::string file = dir / "real.pak", link = dir / "link.pak";
  WriteText(file, "old\n");
  // The link's text is relative, so it has to be resolved against the link's folder and not the
  // working directory.
  ASSERT_EQ(symlink("real.pak", link.c_str()), 0);
  ASSERT_EQ(Paktool({"compile", "-q", "-o", link, Lx2100()}).status, 0);
  struct stat st {};
  // lstat describes the link itself; stat would follow it and could not tell whether the link is
  // still there.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(ReadBytes(file) == Compiled(dir));
}

TEST(Target, ALinkInAStickyFolderThatTheCallerOwnsIsFollowed) {
  TempDir dir;
  const std::string sticky = StickyFolder(dir);
  const std::string file = dir / "mine.pak", link = sticky + "/link.pak";
  WriteText(file, "old\n");
  // The test makes both the folder and the link, so the caller owns them. The target is absolute
  // because the file lies one level above the link.
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  const RunResult r = Paktool({"compile", "-q", "-o", link, Lx2100()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadBytes(file) == Compiled(dir));
  // An edit through the link as well.
  EXPECT_EQ(Paktool({"rename", link, "Fieldfare LX 2100", "Renamed"}).status, 0);
  // Reading the real file, not the link, shows that the edit reached the file behind it.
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
  // lchown changes the owner of the link itself, where chown would follow it and give away the
  // file. The caller is root, whom mode 0600 does not stop, so only the rule about links can keep
  // the file from being overwritten.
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
  // Checked after both refusals, and before the folder changes hands and the same compile is
  // expected to overwrite the file.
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
  // Both names now share one inode. Writing in place would change the content under both; putting
  // a new file under the given name leaves the other on the old inode.
  ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
  ASSERT_EQ(Paktool({"rename", file, "Fieldfare LX 2100", "Renamed"}).status, 0);
  EXPECT_EQ(Directory(ReadBytes(file)).front().name, "Renamed");
  EXPECT_TRUE(ReadBytes(other) == before);
}

// "-o -": the PAK file on standard output, the bytes that -o FILE writes.
TEST(StandardOutput, CompileMergeAndTheEditsWriteThePakThere) {
  TempDir dir;
  const std::string pak = dir / "in.pak";
  ASSERT_EQ(Paktool({"compile", "-q", "-o", pak, Example("fieldfare-lx4200.ppd"), Lx2100()}).status, 0);
  // Kept to show after each command that an edit given -o leaves its input alone.
  const Bytes input = ReadBytes(pak);
  // The command lines, with OUT for the output.
  const std::vector<std::vector<std::string>> cases = {
      {"compile", "-q", "-o", "OUT", Lx2100()},
      {"merge", "-o", "OUT", pak, pak + "-copy"},
      {"add", "-q", "-o", "OUT", pak, Example("fieldfare-cx5600.ppd")},
      {"replace", "-q", "-o", "OUT", pak, "Fieldfare LX 2100", Example("fieldfare-cx5600.ppd")},
      {"remove", "-o", "OUT", pak, "Fieldfare LX 4200"},
      {"rename", "-o", "OUT", pak, "Fieldfare LX 4200", "Renamed"},
  };
  // merge takes a second file whose printers have other names.
  ASSERT_EQ(Paktool({"compile", "-q", "-o", pak + "-copy", Example("fieldfare-cx5600.ppd")}).status, 0);
  for (const std::vector<std::string>& c : cases) {
    std::vector<std::string> toFile = c, toStdout = c;
    // Each row becomes two command lines: in the merge row, element 2 turns into the path of
    // out.pak for one run and into "-" for the other.
    for (size_t i = 0; i < c.size(); ++i)
      if (c[i] == "OUT") {
        toFile[i] = dir / "out.pak";
        toStdout[i] = "-";
      }
    ASSERT_EQ(Paktool(toFile).status, 0) << c[0];
    const RunResult r = Paktool(toStdout);
    EXPECT_EQ(r.status, 0) << c[0] << ": " << r.err;
    // Nothing may be said on standard error either, and the PAK bytes must be all that standard
    // output carries, as the next comparison requires.
    EXPECT_EQ(r.err, "") << c[0];
    EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == ReadBytes(dir / "out.pak")) << c[0];
    EXPECT_TRUE(ReadBytes(pak) == input) << c[0];
    // Each command thus starts without an existing target, and the last listing holds just the two
    // inputs.
    std::remove((dir / "out.pak").c_str());
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.pak", "in.pak-copy"}));
}

TEST(StandardOutput, AFailedWriteIsStatus5) {
  // Opening /dev/full succeeds but every write to it fails with "no space left", so the error
  // appears only when the PAK bytes are written out.
  const RunResult r = testkit::RunProgram(
      "/bin/sh", {"-c", "exec \"$1\" compile -q -o - \"$2\" > /dev/full", "sh", PAKTOOL_BIN, Lx2100()});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "paktool: write error: No space left on device\n");
}

TEST(StandardOutput, ATerminalIsRefused) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. The master
  // stays open until the end because the terminal side depends on it.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal here";
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  TempDir dir;
  const std::string pak = dir / "in.pak";
  ASSERT_EQ(Paktool({"compile", "-q", "-o", pak, Lx2100()}).status, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compile", "-q", "-o", "-", Lx2100()}, std::vector<std::string>{"merge", "-o", "-", pak},
        std::vector<std::string>{"remove", "-o", "-", pak, "Fieldfare LX 2100"}}) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    testkit::ChildSpec spec;
    spec.program = PAKTOOL_BIN;
    spec.args = args;
    spec.fds[0] = terminal;
    spec.fds[1] = terminal;
    // Standard input and output are the terminal, while standard error goes to a pipe so that the
    // message can be compared exactly.
    spec.fds[2] = err[1];
    const pid_t pid = testkit::StartChild(spec);
    // The pipe reaches its end only when every write end is closed, so the parent gives up its
    // copy before reading.
    close(err[1]);
    const std::string text = testkit::ReadToEnd(err[0]);
    // Refusing a terminal gives status 1, unlike the refused targets and failed writes above,
    // which give 5.
    EXPECT_EQ(testkit::WaitChild(pid).exitStatus, 1) << args[0];
    EXPECT_EQ(text, "paktool: " + args[0] +
                        ": standard output is a terminal; a PAK file is not written to it (redirect it, or give -o "
                        "FILE)\n");
  }
  close(terminal);
  close(master);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.pak"});
}

TEST(StandardOutput, ExtractIntoDashIsRefused) {
  TempDir dir;
  const std::string pak = dir / "in.pak";
  ASSERT_EQ(Paktool({"compile", "-q", "-o", pak, Lx2100()}).status, 0);
  // The command runs inside the test's folder, so a folder wrongly made under the name "-" would
  // appear in the listing checked last.
  const RunResult r = testkit::RunProgram(
      "/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" extract -d - in.pak", "sh", dir.path(), PAKTOOL_BIN});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "paktool: extract: '-d -' names no folder; the PPD files go into a folder, one a printer; try "
                   "'paktool extract --help'\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"in.pak"});
}

}  // namespace
}  // namespace paktoolkit
