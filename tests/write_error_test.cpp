// A write that fails is never success. Every deliverable, for every action,
// is run with its standard output on a full device, closed, and a pipe
// whose reader is gone (with SIGPIPE ignored, and at its default): the run
// ends with the write error on standard error and its code as the exit
// status, or by the signal, and the PAK file is as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/child_process.h"
#include "testkit/printers.h"
#include "testkit/test_support.h"

using namespace testkit;

namespace {

constexpr Layout kLayouts[] = {Layout::Kestrel, Layout::Plover, Layout::Bittern};

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// No arguments (the usage text) and every action, on the second printer.
std::vector<std::vector<std::string>> Commands(const std::string& path) {
  std::vector<std::vector<std::string>> commands = {{}};
  for (const char* action : {"L", "V", "R", "P", "B", "D", "X"}) commands.push_back({path, action, "second printer"});
  return commands;
}

std::string Describe(const std::vector<std::string>& args) {
  return args.size() < 2 ? "(no arguments)" : "action " + args[1];
}

struct SinkCase {
  const char* name;
  Sink sink;
  bool ignorePipe;
  int exitStatus;      // -1: ended by SIGPIPE
  const char* reason;  // what follows "<program>: write error: "
};

class EveryAction : public ::testing::TestWithParam<SinkCase> {};

TEST_P(EveryAction, EndsWithTheWriteError) {
  const SinkCase& c = GetParam();
  for (Layout layout : kLayouts) {
    TempFile f(TwoPrinterPak(layout));
    const std::string before = ReadAll(f.path());
    for (const std::vector<std::string>& args : Commands(f.path())) {
      SCOPED_TRACE(ProgramName(layout) + " " + Describe(args));
      const Outcome o = RunWithSink(ProgramFor(layout), args, c.sink, c.ignorePipe);
      if (c.exitStatus < 0) {
        EXPECT_EQ(o.signal, SIGPIPE);
        EXPECT_EQ(o.err, "");
      } else {
        EXPECT_EQ(o.exitStatus, c.exitStatus);
        EXPECT_EQ(o.err, ProgramName(layout) + ": write error: " + c.reason + "\n");
      }
    }
    EXPECT_EQ(ReadAll(f.path()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Output, EveryAction,
    ::testing::Values(SinkCase{"FullDevice", Sink::kFullDevice, false, 112, "No space left on device"},
                      SinkCase{"FullDeviceSigpipeIgnored", Sink::kFullDevice, true, 112, "No space left on device"},
                      SinkCase{"ClosedStandardOutput", Sink::kClosed, false, 29, "Bad file descriptor"},
                      SinkCase{"NoReaderSigpipeIgnored", Sink::kNoReader, true, 109, "Broken pipe"},
                      SinkCase{"NoReaderSigpipeDefault", Sink::kNoReader, false, -1, ""}),
    [](const ::testing::TestParamInfo<SinkCase>& c) { return std::string(c.param.name); });

// A reader that takes the first 4 KiB of a dump of megabytes and goes: the
// dump stops at the next write, whatever way it writes (D through the
// kernel's copy).
TEST(ReaderLeaves, TheDumpEndsAtTheNextWrite) {
  Bytes block(size_t{1} << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  for (Layout layout : kLayouts) {
    PakSpec pak;
    pak.signature = SignatureOf(layout);
    pak.printers.push_back({.name = "Big", .data = block});
    TempFile f(BuildPak(pak));
    for (const char* action : {"D", "X", "B"}) {
      SCOPED_TRACE(ProgramName(layout) + " " + action);
      Outcome o = RunWithSink(ProgramFor(layout), {f.path(), action}, Sink::kReaderLeaves, true);
      EXPECT_EQ(o.read, 4096u);
      EXPECT_EQ(o.exitStatus, 109);
      EXPECT_EQ(o.err, ProgramName(layout) + ": write error: Broken pipe\n");
      o = RunWithSink(ProgramFor(layout), {f.path(), action}, Sink::kReaderLeaves, false);
      EXPECT_EQ(o.signal, SIGPIPE);
      EXPECT_EQ(o.err, "");
    }
  }
}

// Descriptors 0 and 2 closed at start change nothing that is written.
TEST(StandardDescriptors, ClosedInputAndErrorChangeNothing) {
  TempFile f(TwoPrinterPak(Layout::Kestrel));
  const RunResult normal = RunProgram(ProgramFor(Layout::Kestrel), {f.path(), "X"});
  ASSERT_EQ(normal.status, 0);
  int outPipe[2];
  ASSERT_EQ(pipe(outPipe), 0);
  ChildSpec spec{.program = ProgramFor(Layout::Kestrel), .args = {f.path(), "X"}};
  spec.fds[1] = outPipe[1];
  const pid_t pid = StartChild(spec);
  close(outPipe[1]);
  EXPECT_EQ(ReadToEnd(outPipe[0]), normal.out);
  EXPECT_EQ(WaitChild(pid).exitStatus, 0);
}

}  // namespace
