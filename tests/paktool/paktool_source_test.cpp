// Reading a file at positions: a block is the part of it that the file
// holds, and a file that shrinks after it was opened is an error with one
// message, never a read past its end, for the reading commands and for an
// edit that copies blocks from it alike. The file is cut between opening
// and reading, so these run on the library itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/pak_writer.h"
#include "paktool/atomic_file.h"
#include "paktool/common.h"
#include "paktool/findings.h"
#include "paktool/pak_edit.h"
#include "paktool/pak_input.h"
#include "paktool/part_dump.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;
using testkit::PakSpec;
using testkit::TempFile;

namespace {

constexpr uint64_t kHeader = 52, kEntry = 56;

// An edit's writing of the printers to `out`, locked as every edit locks
// its target.
int WriteTo(const std::string& out, const PakInput& in, const std::vector<PakImagePrinter>& printers) {
  EditSettings settings;
  settings.output = out;
  std::string target;
  LockedTarget lock;
  if (const int rc = EditTarget("test", in.path, settings, &target, &lock); rc != kExitOk) return rc;
  return WriteEdited(target, lock, in.signature, printers, settings, {});
}

// Two printers of the sound block; the file is cut after the first block
// and a few bytes of the second.
class ShrunkFile : public testing::Test {
 protected:
  void SetUp() override {
    block = SoundBlock(Layout::Kestrel).Build();
    file = std::make_unique<TempFile>(PakOf(Layout::Kestrel, {block, block}));
    ASSERT_EQ(OpenPakInput(file->path().c_str(), std::nullopt, &in), kExitOk);
    ASSERT_EQ(truncate(file->path().c_str(), static_cast<off_t>(cut)), 0);
  }
  std::string Said() const {
    return "paktool: " + file->path() + ": the file shrank while it was read: it had " + std::to_string(size) +
           " bytes, now " + std::to_string(cut) + "\n";
  }

  Bytes block;
  std::unique_ptr<TempFile> file;
  PakInput in;
  const uint64_t firstEnd = kHeader + 2 * kEntry + SoundBlock(Layout::Kestrel).Build().size();
  const uint64_t cut = firstEnd + 7;
  const uint64_t size = firstEnd + SoundBlock(Layout::Kestrel).Build().size();
};

TEST_F(ShrunkFile, ABlockBeforeTheNewEndIsReadAndOnePastItFails) {
  testing::internal::CaptureStderr();
  const PakBlock first = LoadBlock(in, in.printers[0]);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(Bytes(first.bytes.data, first.bytes.data + first.bytes.size), block);
  EXPECT_FALSE(in.ReadFailed());
  const PakBlock second = LoadBlock(in, in.printers[1]);
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.bytes.size, 0u);
  EXPECT_TRUE(in.ReadFailed());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Said());
}

TEST_F(ShrunkFile, CheckSaysItOnceAndFindsNothingInWhatItCouldNotRead) {
  testing::internal::CaptureStderr();
  const std::vector<Finding> findings = CheckPak(in);
  EXPECT_TRUE(in.ReadFailed());
  EXPECT_TRUE(findings.empty());
  // Every read after the failure fails too, without a second message.
  EXPECT_FALSE(LoadBlock(in, in.printers[0]).ok);
  EXPECT_FALSE(DumpPart(stdout, in, 0, kHeader, "raw"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Said());
}

TEST_F(ShrunkFile, ADumpOfAPartPastTheNewEndStopsWithTheMessage) {
  testing::internal::CaptureStderr();
  FILE* sink = std::fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  EXPECT_TRUE(DumpPart(sink, in, 0, firstEnd, "table"));
  EXPECT_FALSE(DumpPart(sink, in, firstEnd, size - firstEnd, "hex"));
  std::fclose(sink);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Said());
}

TEST_F(ShrunkFile, AnEditThatCopiesItsBlocksIsAReadErrorAndWritesNothing) {
  const std::string out = file->dir() + "/edited.pak";
  testing::internal::CaptureStderr();
  const int status = WriteTo(out, in, Untouched(in));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "paktool: " + out + ": not written: a file its blocks come from shrank while they were copied\n");
  EXPECT_EQ(status, kExitInput);
  EXPECT_NE(access(out.c_str(), F_OK), 0);
}

// The directory gives the last block more bytes than the file has: the
// block is what the file holds, read without a failure.
TEST(BlockPastTheEnd, IsThePartTheFileHolds) {
  const Bytes block = SoundBlock(Layout::Kestrel).Build();
  PakSpec pak;
  pak.printers.push_back({.name = "Cut", .data = block, .ulDataSize = static_cast<uint32_t>(block.size() + 100)});
  const TempFile file(testkit::BuildPak(pak));
  PakInput in;
  ASSERT_EQ(OpenPakInput(file.path().c_str(), std::nullopt, &in), kExitOk);
  ASSERT_EQ(in.printers.size(), 1u);
  EXPECT_EQ(in.printers[0].heldSize, block.size());
  const PakBlock held = LoadBlock(in, in.printers[0]);
  ASSERT_TRUE(held.ok);
  EXPECT_EQ(Bytes(held.bytes.data, held.bytes.data + held.bytes.size), block);
  EXPECT_FALSE(in.ReadFailed());
}

// Blocks copied by an edit come out byte for byte, whether the file is read
// at positions or was read whole (standard input that is not a file).
TEST(EditCopy, TheBlocksOfAFileAndOfBytesInMemoryComeOutAlike) {
  const Bytes pakBytes = CompiledExamples(Layout::Kestrel);
  const TempFile file(pakBytes);
  PakInput fromFile, fromMemory;
  ASSERT_EQ(OpenPakInput(file.path().c_str(), std::nullopt, &fromFile), kExitOk);
  FileBytes bytes;
  ASSERT_TRUE(bytes.Assign(pakBytes.data(), pakBytes.size()));
  ASSERT_EQ(PakInputFromBytes("memory", std::move(bytes), std::nullopt, &fromMemory), kExitOk);
  for (PakInput* in : {&fromFile, &fromMemory}) {
    const std::string out = file.dir() + "/copy.pak";
    ASSERT_EQ(WriteTo(out, *in, Untouched(*in)), kExitOk);
    EXPECT_TRUE(ReadFile(out) == std::string(pakBytes.begin(), pakBytes.end())) << in->path;
    unlink(out.c_str());
  }
}

// A file open for appending is one the kernel will not copy into: the
// blocks then go through reads and writes of pieces, with the same result.
TEST(EditCopy, BlocksThatTheKernelWillNotCopyAreCopiedInPieces) {
  const Bytes pakBytes = CompiledExamples(Layout::Kestrel);
  const TempFile file(pakBytes);
  PakInput in;
  ASSERT_EQ(OpenPakInput(file.path().c_str(), std::nullopt, &in), kExitOk);
  PakImage image;
  image.signature = in.signature;
  image.printers = Untouched(in);
  image.printers.erase(image.printers.begin() + 1);  // blocks that do not follow each other, too
  const std::string out = file.dir() + "/appended.pak";
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  PakWriteFailure failure;
  EXPECT_TRUE(WritePakToFile(fd, image, &failure)) << failure.error;
  close(fd);
  for (PakImagePrinter& p : image.printers) {
    p.data.data = pakBytes.data() + (p.sourceOffset - in.source->base());
    p.sourceFd = -1;
  }
  const std::vector<uint8_t> want = WritePak(image);
  EXPECT_TRUE(ReadFile(out) == std::string(want.begin(), want.end()));
}

// Standard input that is a regular file is read at positions from where it
// stands (here past 7 bytes another program read), a pipe is read whole:
// both give what the file itself gives.
TEST(StandardInput, AFileFromWhereItStandsAndAPipeReadAlike) {
  const Bytes pakBytes = CompiledExamples(Layout::Kestrel);
  // Made whole at once: growing a 7-byte vector by the file trips GCC 12's
  // -Warray-bounds, which the werror build turns into an error.
  const std::string prefix = "prefix\n";
  Bytes prefixed(prefix.size() + pakBytes.size());
  std::copy(prefix.begin(), prefix.end(), prefixed.begin());
  std::copy(pakBytes.begin(), pakBytes.end(), prefixed.begin() + static_cast<std::ptrdiff_t>(prefix.size()));
  const TempFile plain(pakBytes), moved(prefixed, "prefixed.pak");
  const std::string paktool = PAKTOOL_BIN;
  const testkit::RunResult fromFile = testkit::RunProgram(
      "/bin/sh", {"-c", "{ dd bs=7 count=1 of=/dev/null status=none; '" + paktool + "' info -; } < '" + moved.path() + "'"});
  const testkit::RunResult fromPipe =
      testkit::RunProgram("/bin/sh", {"-c", "cat '" + plain.path() + "' | '" + paktool + "' info -"});
  const testkit::RunResult direct = RunPaktool({"info", plain.path()});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const std::string want = "-" + direct.out.substr(direct.out.find('\n'));
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, want);
  EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
  EXPECT_EQ(fromPipe.out, want);
}

}  // namespace
