// What a dump reads: a large block costs nothing in the dump of another
// part, and the work on a block reads only the bytes it looks at (the rest
// of the block is read only when the work goes past what was read). The
// bounds are on memory the program may take, not on time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paktool/block_reach.h"
#include "paktool/common.h"
#include "paktool/pak_input.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;
using testkit::PakSpec;
using testkit::RunResult;
using testkit::TempFile;

namespace {

constexpr uint64_t kHeader = 52, kEntry = 56;
constexpr uint64_t kMiB = uint64_t{1} << 20;

// A file of printer "Small" with the sound block and printer "Large" whose
// block of `large` bytes follows it: a hole in the file, read as zeros.
std::unique_ptr<TempFile> FileWithALargeBlock(uint64_t large) {
  const Bytes small = SoundBlock(Layout::Kestrel).Build();
  const uint64_t at = kHeader + 2 * kEntry + small.size();
  PakSpec spec;
  spec.printers.push_back({.name = "Small", .data = small});
  spec.printers.push_back(
      {.name = "Large", .data = {}, .ulDataOffset = static_cast<uint32_t>(at), .ulDataSize = static_cast<uint32_t>(large)});
  auto f = std::make_unique<TempFile>(testkit::BuildPak(spec));
  if (truncate(f->path().c_str(), static_cast<off_t>(at + large)) != 0) return nullptr;
  return f;
}

RunResult RunLimited(const std::vector<std::string>& args, uint64_t addressSpace) {
  return testkit::RunProgram(PAKTOOL_BIN, args, {.addressSpace = addressSpace});
}

// Under 256 MiB of address space a program that reads the 1 GiB block
// fails; the dumps of the other parts must not read it at all.
TEST(DumpBounds, TheDumpsOfOtherPartsReadNoneOfALargeBlock) {
  if (testkit::kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow needs more address space than the limit";
  const auto f = FileWithALargeBlock(uint64_t{1} << 30);
  ASSERT_NE(f, nullptr);
  const std::vector<std::vector<std::string>> cases = {
      {"dump", "--annotate", "--printer", "Small", f->path()},
      {"dump", "--color=always", "--printer", "Small", f->path()},
      {"dump", "--annotate", "--color=always", "--directory", f->path()},
      {"dump", "--annotate", "--header", f->path()},
      {"dump", "-f", "hex", "--printer", "Small", f->path()},
      {"dump", "-f", "raw", "--directory", f->path()},
  };
  for (const std::vector<std::string>& args : cases) {
    const RunResult r = RunLimited(args, 256 * kMiB);
    EXPECT_EQ(r.status, 0) << args[1] << " " << args[args.size() - 2] << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[1] << " " << args[args.size() - 2];
  }
}

// A PakInput of the file at path.
std::optional<PakInput> Open(const std::string& path) {
  PakInput in;
  if (OpenPakInput(path.c_str(), std::nullopt, &in) != kExitOk) return std::nullopt;
  return in;
}

// A block of 8 MiB whose bytes are their offsets' low bytes, except one
// byte of 0xAB far into it.
constexpr size_t kBlock = 8 * kMiB, kFar = 5 * kMiB + 3;
Bytes BlockWithAFarByte() {
  Bytes block(kBlock);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  block[kFar] = 0xAB;
  return block;
}

TEST(BlockReach, WorkThatLooksAtTheStartRunsOnceOnTheFilesBytes) {
  TempFile f(PakOf(Layout::Kestrel, {BlockWithAFarByte()}));
  std::optional<PakInput> in = Open(f.path());
  ASSERT_TRUE(in);
  int runs = 0;
  std::vector<uint8_t> seen;
  EXPECT_TRUE(WithBlockReach(*in, in->printers[0], [&](ByteSpan bytes) {
    ++runs;
    EXPECT_EQ(bytes.size, kBlock);
    seen.assign(bytes.data, bytes.data + 4096);
  }, 2 * kMiB));
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(seen.size(), 4096u);
  for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<uint8_t>(i)) << i;
}

TEST(BlockReach, WorkThatLooksPastWhatWasReadRunsAgainUntilItSeesTheFilesBytes) {
  TempFile f(PakOf(Layout::Kestrel, {BlockWithAFarByte()}));
  std::optional<PakInput> in = Open(f.path());
  ASSERT_TRUE(in);
  std::vector<uint8_t> seen;
  EXPECT_TRUE(WithBlockReach(*in, in->printers[0], [&](ByteSpan bytes) { seen.push_back(bytes.data[kFar]); },
                             2 * kMiB));
  // 2 MiB read, then 4 MiB, then the whole block: the last run is the one that counts.
  EXPECT_EQ(seen, (std::vector<uint8_t>{0, 0, 0xAB}));
}

TEST(BlockReach, ABlockInMemoryOrWithinTheWindowIsGivenWhole) {
  const Bytes block = BlockWithAFarByte();
  TempFile f(PakOf(Layout::Kestrel, {block}));
  std::optional<PakInput> in = Open(f.path());
  ASSERT_TRUE(in);
  int runs = 0;
  EXPECT_TRUE(WithBlockReach(*in, in->printers[0], [&](ByteSpan bytes) {
    ++runs;
    EXPECT_EQ(bytes.data[kFar], 0xAB);
  }, kBlock));
  EXPECT_EQ(runs, 1);
}

}  // namespace
