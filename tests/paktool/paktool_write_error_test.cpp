// A failed write of standard output is never success. Every paktool command
// that writes standard output is run with it on a full device, closed, and
// a pipe whose reader is gone or leaves early (SIGPIPE ignored, and at its
// default): the run ends with "paktool: write error: REASON" and status 5,
// or by the signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "testkit/child_process.h"
#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;
using testkit::Outcome;
using testkit::RunWithSink;
using testkit::Sink;

namespace {

// A sound file of `printers` printers named "Printer 0", "Printer 1", ...
Bytes ManyPrinters(size_t printers) {
  std::vector<Bytes> blocks(printers, SoundBlock(Layout::Kestrel).Build());
  return PakOf(Layout::Kestrel, blocks);
}

// Every command line that writes standard output, on the file and the
// folders given: the reading commands, the dry runs of the edits, a round
// trip, and the help and version texts.
std::vector<std::vector<std::string>> Commands(const std::string& pak, const std::string& dir) {
  const std::string ppd = Example("fieldfare-lx2100.ppd");
  std::vector<std::vector<std::string>> c = {
      {"info", pak},
      {"check", pak},
      {"check", "-v", pak},
      {"json", pak},
      {"json", pak, "Printer 1"},
      {"dump", pak},
      {"dump", "-f", "hex", pak},
      {"dump", "-f", "raw", pak},
      {"dump", "-p", "Printer 1", pak},
      {"dump", "--annotate", "--color=always", pak},
      {"html", pak},
      {"html", "-o", "-", pak, "Printer 1"},
      {"extract", "--force", "-d", dir, pak},
      {"add", "-n", pak, ppd},
      {"replace", "-n", pak, "Printer 0", ppd},
      {"remove", "-n", pak, "Printer 0"},
      {"rename", "-n", pak, "Printer 0", "New Name"},
      {"merge", "-n", "-o", dir + "/merged.pak", pak},
      {"roundtrip", "--program", testkit::ProgramFor(Layout::Kestrel), ppd},
      {"--help"},
      {"--version"},
      {"help", "json"},
  };
  for (const char* command : {"info", "check", "json", "extract", "dump", "html", "compile", "roundtrip", "add",
                              "replace", "remove", "rename", "merge"}) {
    c.push_back({command, "--help"});
    c.push_back({command, "--version"});
  }
  return c;
}

std::string Describe(const std::vector<std::string>& args) {
  std::string s = "paktool";
  for (const std::string& a : args) s += " " + a;
  return s;
}

struct SinkCase {
  const char* name;
  Sink sink;
  bool ignorePipe;
  int exitStatus;      // -1: ended by SIGPIPE
  const char* reason;  // what follows "paktool: write error: "
};

class EveryCommand : public ::testing::TestWithParam<SinkCase> {};

TEST_P(EveryCommand, EndsWithTheWriteError) {
  const SinkCase& c = GetParam();
  TempDir dir;
  const std::string pak = dir / "test.pak";
  WriteBytes(pak, ManyPrinters(2));
  for (const std::vector<std::string>& args : Commands(pak, dir / "out")) {
    SCOPED_TRACE(Describe(args));
    const Outcome o = RunWithSink(PAKTOOL_BIN, args, c.sink, c.ignorePipe);
    if (c.exitStatus < 0) {
      EXPECT_EQ(o.signal, SIGPIPE);
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_EQ(o.exitStatus, c.exitStatus);
      EXPECT_EQ(o.err, std::string("paktool: write error: ") + c.reason + "\n");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    StandardOutput, EveryCommand,
    ::testing::Values(SinkCase{"FullDevice", Sink::kFullDevice, false, 5, "No space left on device"},
                      SinkCase{"FullDeviceSigpipeIgnored", Sink::kFullDevice, true, 5, "No space left on device"},
                      SinkCase{"ClosedStandardOutput", Sink::kClosed, false, 5, "Bad file descriptor"},
                      SinkCase{"NoReaderSigpipeIgnored", Sink::kNoReader, true, 5, "Broken pipe"},
                      SinkCase{"NoReaderSigpipeDefault", Sink::kNoReader, false, -1, ""}),
    [](const ::testing::TestParamInfo<SinkCase>& c) { return std::string(c.param.name); });

// A reader that takes the first 4 KiB of an output of hundreds of KiB and
// goes: the run fails at the next write, whichever way the command writes.
TEST(ReaderLeaves, EveryLongOutputEndsWithTheWriteError) {
  TempDir dir;
  const std::string pak = dir / "many.pak";
  WriteBytes(pak, ManyPrinters(3000));
  const std::vector<std::vector<std::string>> commands = {
      {"info", pak},       {"json", pak},       {"dump", pak}, {"dump", "-f", "hex", pak}, {"dump", "-f", "raw", pak},
      {"dump", "--annotate", pak}, {"html", pak}, {"extract", "--force", "-d", dir / "out", pak}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(Describe(args));
    Outcome o = RunWithSink(PAKTOOL_BIN, args, Sink::kReaderLeaves, true);
    EXPECT_EQ(o.read, 4096u);
    EXPECT_EQ(o.exitStatus, 5);
    EXPECT_EQ(o.err, "paktool: write error: Broken pipe\n");
    o = RunWithSink(PAKTOOL_BIN, args, Sink::kReaderLeaves, false);
    EXPECT_EQ(o.signal, SIGPIPE);
    EXPECT_EQ(o.err, "");
  }
}

// Closed standard input and error at start change nothing that is written:
// no file paktool opens takes their place.
TEST(StandardDescriptors, ClosedInputAndErrorChangeNothing) {
  TempDir dir;
  const std::string pak = dir / "test.pak";
  WriteBytes(pak, ManyPrinters(2));
  const testkit::RunResult normal = RunPaktool({"json", pak});
  ASSERT_EQ(normal.status, 0);
  int outPipe[2];
  ASSERT_EQ(pipe(outPipe), 0);
  testkit::ChildSpec spec{.program = PAKTOOL_BIN, .args = {"json", pak}};
  spec.fds[1] = outPipe[1];
  const pid_t pid = testkit::StartChild(spec);
  close(outPipe[1]);
  EXPECT_EQ(testkit::ReadToEnd(outPipe[0]), normal.out);
  EXPECT_EQ(testkit::WaitChild(pid).exitStatus, 0);
}

}  // namespace
