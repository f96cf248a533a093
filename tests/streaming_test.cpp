// D, X and B read and write a block in pieces and never hold it whole: the
// output is that of the dump rules across every piece boundary, whatever
// standard output is (a pipe, a regular file, with the block placed alike
// within a page or not); a file that shrinks during the read ends the dump
// with the bytes that came; and a block larger than the address space dumps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testkit/child_process.h"
#include "dump_rules.h"
#include "inspector/stream_dump.h"
#include "testkit/test_support.h"

using namespace testkit;

namespace {

constexpr size_t kPiece = kDumpPieceSize;

// The texts that follow a dump of a file that ended inside its block.
const std::string kShrank = "Error reading device data.\nError reading file (error 38)\n";

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// What the dump of action writes for the bytes, from the rules.
std::string Expected(const std::string& action, const std::string& bytes) {
  if (action == "X") return dumprules::Hex(bytes);
  if (action == "B") return dumprules::Table(bytes);
  return bytes;
}

// A PAK file with one printer whose block is `block`; with `aligned` the
// block starts at 4096, where a page starts, else right after the directory.
Bytes OnePrinter(const Bytes& block, bool aligned = false) {
  PakSpec pak;
  pak.signature = SignatureOf(Layout::Kestrel);
  if (aligned) pak.printers.push_back({.name = "Pad", .data = Bytes(4096 - 52 - 2 * 56, 0)});
  pak.printers.push_back({.name = "Streamed", .data = block});
  return BuildPak(pak);
}

// Runs kestrel with standard output to a pipe or to a regular file and
// returns what it wrote.
RunResult RunTo(bool toFile, const std::vector<std::string>& args, const std::string& dir) {
  if (!toFile) return RunProgram(ProgramFor(Layout::Kestrel), args);
  const std::string outPath = dir + "/out";
  int errPipe[2];
  if (pipe(errPipe) != 0) throw std::runtime_error("pipe");
  ChildSpec spec{.program = ProgramFor(Layout::Kestrel), .args = args};
  spec.fds[1] = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  spec.fds[2] = errPipe[1];
  const pid_t pid = StartChild(spec);
  close(spec.fds[1]);
  close(errPipe[1]);
  RunResult r;
  r.err = ReadToEnd(errPipe[0]);
  r.status = WaitChild(pid).exitStatus;
  r.out = ReadToEnd(open(outPath.c_str(), O_RDONLY | O_CLOEXEC));
  unlink(outPath.c_str());
  return r;
}

struct Destination {
  const char* name;
  bool toFile;
  bool aligned;  // the block starts where a page starts
};

class PieceBoundaries : public ::testing::TestWithParam<Destination> {};

// Block sizes around the piece and its multiples, and a few small ones.
TEST_P(PieceBoundaries, EveryDumpIsThatOfTheRules) {
  const Destination& d = GetParam();
  const std::string all = dumprules::Mixed(3 * kPiece + 64);
  for (size_t n : {size_t{1}, size_t{17}, kPiece - 1, kPiece, kPiece + 1, 2 * kPiece - 1, 2 * kPiece, 2 * kPiece + 1,
                   3 * kPiece + 7}) {
    const std::string bytes = all.substr(0, n);
    TempFile f(OnePrinter(AsBytes(bytes), d.aligned));
    for (const std::string action : {"D", "X", "B"}) {
      SCOPED_TRACE(action + " of " + std::to_string(n) + " bytes");
      const RunResult r = RunTo(d.toFile, {f.path(), action, "streamed"}, f.dir());
      EXPECT_TRUE(dumprules::SameText(r.out, Expected(action, bytes)));
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stream, PieceBoundaries,
                         ::testing::Values(Destination{"ToAPipe", false, false},
                                           Destination{"ToAFile", true, false},
                                           Destination{"ToAFileBlockOnAPage", true, true}),
                         [](const ::testing::TestParamInfo<Destination>& p) { return std::string(p.param.name); });

TEST(Stream, AnEmptyBlockIsRefusedAsBefore) {
  TempFile f(OnePrinter({}));
  for (const char* action : {"D", "X", "B"}) {
    SCOPED_TRACE(action);
    const RunResult r = RunProgram(ProgramFor(Layout::Kestrel), {f.path(), action});
    EXPECT_EQ(r.out, "malloc() failed - out of memory?\nError reading file (error 8)\n");
    EXPECT_EQ(r.status, 8);
  }
}

// The file is cut short while the program is writing its dump: the program
// is held at a full pipe, the file is truncated inside the block, and the
// dump goes on with the bytes that are left, then ends with the message
// and 38. Until the pipe is drained the program has read no more than one
// piece and one formatting buffer's worth, far less than the cut.
TEST(Stream, AFileThatShrinksEndsTheDumpAfterTheBytesThatCame) {
  const std::string bytes = dumprules::Mixed(4 << 20);
  const size_t kept = 1 << 20;
  for (const std::string action : {"D", "X", "B"}) {
    SCOPED_TRACE(action);
    const Bytes pak = OnePrinter(AsBytes(bytes));
    TempFile f(pak);
    const off_t blockAt = static_cast<off_t>(pak.size() - bytes.size());
    int outPipe[2];
    ASSERT_EQ(pipe(outPipe), 0);
    ChildSpec spec{.program = ProgramFor(Layout::Kestrel), .args = {f.path(), action}};
    spec.fds[1] = outPipe[1];
    const pid_t pid = StartChild(spec);
    close(outPipe[1]);
    // Held once the pipe is full (to a page: a copy in the kernel fills it
    // with pages that need not be whole).
    const int full = fcntl(outPipe[0], F_GETPIPE_SZ) - 4096;
    int queued = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         queued < full && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ioctl(outPipe[0], FIONREAD, &queued);
    }
    ASSERT_GE(queued, full);
    ASSERT_EQ(truncate(f.path().c_str(), blockAt + static_cast<off_t>(kept)), 0);
    const std::string out = ReadToEnd(outPipe[0]);
    const ChildEnd end = WaitChild(pid);
    const std::string cameFirst = bytes.substr(0, kept);
    const std::string dump = action == "X"   ? dumprules::Hex(cameFirst)
                             : action == "B" ? dumprules::kTableHead + dumprules::TableRows(cameFirst)
                                             : cameFirst;
    EXPECT_TRUE(dumprules::SameText(out, dump + kShrank));
    EXPECT_EQ(end.exitStatus, 38);
  }
}

// The header and directory of a PAK file whose one block of `size` bytes
// follows them; the test makes the block a hole, which takes no disk.
Bytes SparseHead(uint32_t size) {
  PakSpec pak;
  pak.signature = SignatureOf(Layout::Kestrel);
  pak.printers.push_back({.name = "Sparse", .data = {}, .ulDataSize = size});
  return BuildPak(pak);
}

void MakeSparse(const TempFile& f, const Bytes& head, uint32_t size) {
  ASSERT_EQ(truncate(f.path().c_str(), static_cast<off_t>(head.size()) + size), 0);
}

// A block of 3 GiB dumps with an address space of 1 GiB: its bytes all
// arrive (a hole reads as zeros).
TEST(Stream, ABlockLargerThanTheAddressSpaceDumps) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
  const uint32_t size = 3u << 30;
  const Bytes head = SparseHead(size);
  TempFile f(head);
  MakeSparse(f, head, size);
  int outPipe[2];
  ASSERT_EQ(pipe(outPipe), 0);
  ChildSpec spec{.program = ProgramFor(Layout::Kestrel), .args = {f.path(), "D"}, .addressSpace = rlim_t{1} << 30};
  spec.fds[1] = outPipe[1];
  const pid_t pid = StartChild(spec);
  close(outPipe[1]);
  uint64_t count = 0, nonZero = 0;
  std::vector<char> buf(size_t{1} << 20);
  const std::vector<char> zeros(buf.size(), 0);
  for (ssize_t n; (n = read(outPipe[0], buf.data(), buf.size())) > 0; count += static_cast<uint64_t>(n))
    nonZero += std::memcmp(buf.data(), zeros.data(), static_cast<size_t>(n)) != 0;
  close(outPipe[0]);
  EXPECT_EQ(WaitChild(pid).exitStatus, 0);
  EXPECT_EQ(count, uint64_t{size});
  EXPECT_EQ(nonZero, 0u) << "reads that brought other bytes than zeros";
}

// X and B of a block larger than the address space, to /dev/null.
TEST(Stream, TheFormattedDumpsOfABlockLargerThanTheAddressSpace) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
  const uint32_t size = 320u << 20;
  const Bytes head = SparseHead(size);
  TempFile f(head);
  MakeSparse(f, head, size);
  for (const char* action : {"X", "B"}) {
    SCOPED_TRACE(action);
    ChildSpec spec{.program = ProgramFor(Layout::Kestrel), .args = {f.path(), action}, .addressSpace = rlim_t{256} << 20};
    spec.fds[1] = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = StartChild(spec);
    close(spec.fds[1]);
    EXPECT_EQ(WaitChild(pid).exitStatus, 0);
  }
}

}  // namespace
