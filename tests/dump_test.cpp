// The three byte dumps, row shape by row shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "inspector/dump.h"
#include "dump_rules.h"
#include "testkit/test_support.h"

namespace {

const std::string kHead =
    "     +------------------------------------------------+----------------+\n"
    "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
    "+----+------------------------------------------------+----------------+\n";
const std::string kFoot =
    "+----+------------------------------------------------+----------------+\n"
    "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
    "     +------------------------------------------------+----------------+\n";

std::string Blanks(size_t n) { return std::string(n, ' '); }

// n bytes 0x41, 0x42, ...
std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i);
  return s;
}

std::string Table(const std::string& bytes) {
  return testkit::Capture([&](FILE* f) {
    DumpTable(f, ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  });
}
std::string Hex(const std::string& bytes) {
  return testkit::Capture([&](FILE* f) {
    DumpBytes(f, ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, kDumpHex);
  });
}

struct TableCase {
  size_t length;
  std::string body;
};

TEST(DumpTable, RowShapes) {
  const TableCase cases[] = {
      {0, ""},
      {1, "|0000|41 " + Blanks(45) + "|A" + Blanks(15) + "|\n"},
      {15, "|0000|41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F    |ABCDEFGHIJKLMNO |\n"},
      {16, "|0000|41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 |ABCDEFGHIJKLMNOP|\n"},
      {17,
       "|0000|41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 |ABCDEFGHIJKLMNOP|\n"
       "|0010|51 " + Blanks(45) + "|Q" + Blanks(15) + "|\n"},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string out = Table(Letters(c.length));
    EXPECT_EQ(out, kHead + c.body + kFoot);
    // Every line is 72 characters wide.
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) EXPECT_EQ(nl - start, 72u);
  }
}

TEST(DumpTable, CharacterColumnShowsControlBytesAs7F) {
  const std::string bytes("\x00\x01\x1F\x20\x7F\x80\xFF" "a", 8);
  EXPECT_EQ(Table(bytes), kHead + "|0000|00 01 1F 20 7F 80 FF 61" + Blanks(25) + "| \x7F\x7F \x7F\x80\xFF" "a" +
                              Blanks(8) + "|\n" + kFoot);
}

TEST(DumpTable, LabelsWidenPastFourDigits) {
  const std::string bytes(0x10000 + 1, 'z');
  const std::string out = Table(bytes);
  EXPECT_NE(out.find("\n|FFF0|7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A 7A |zzzzzzzzzzzzzzzz|\n|10000|7A " +
                     Blanks(45) + "|z" + Blanks(15) + "|\n" + kFoot),
            std::string::npos);
  EXPECT_EQ(out.size(), kHead.size() + 4096 * 73 + 74 + kFoot.size());
}

TEST(DumpBytes, HexLinesHold26Pairs) {
  const std::string line26 =
      "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A\n";
  EXPECT_EQ(Hex(""), "");
  EXPECT_EQ(Hex("A"), "41 ");
  EXPECT_EQ(Hex(Letters(26)), line26);
  EXPECT_EQ(Hex(Letters(26) + "["), line26 + "5B ");
  EXPECT_EQ(Hex(std::string("\x00\xff\x0a", 3)), "00 FF 0A ");
  EXPECT_EQ(Hex(Letters(26) + Letters(26)), line26 + line26);
}

TEST(DumpBytes, RawWritesEveryByteAndNothingElse) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += bytes;
  const std::string out = testkit::Capture([&](FILE* f) {
    DumpBytes(f, ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, kDumpRaw);
  });
  EXPECT_EQ(out, bytes);
}

// ---- The table of a part of a file ------------------------------------------

std::string FileTable(const std::string& bytes, uint64_t first, size_t piece) {
  return testkit::Capture([&](FILE* f) {
    FileTableDump dump(f, first, bytes.size());
    for (size_t at = 0; at < bytes.size(); at += piece)
      dump.Put(ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()) + at, std::min(piece, bytes.size() - at)});
    dump.Finish();
  });
}

// Labels of nine digits once the last row's offset needs them, the frame as
// wide; rows that need not start at a multiple of 16.
TEST(FileTable, LabelsAndFrameGrowTogether) {
  const std::string frame = "+---------+------------------------------------------------+----------------+\n";
  const std::string margin(10, ' ');
  const std::string out = FileTable(Letters(16) + "B\x7F", 0xFFFFFFFF, 1);
  EXPECT_EQ(out, margin + "+------------------------------------------------+----------------+\n" + margin +
                     "|+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n" + frame +
                     "|0FFFFFFFF|41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 |ABCDEFGHIJKLMNOP|\n"
                     "|10000000F|42 7F" + std::string(43, ' ') + "|B." + std::string(14, ' ') + "|\n" + frame +
                     margin + "|+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n" + margin +
                     "+------------------------------------------------+----------------+\n");
}

// Pieces of any size give the table of the whole.
TEST(FileTable, PiecesOfAnySizeGiveTheWhole) {
  std::string bytes;
  for (int i = 0; i < 700; ++i) bytes += static_cast<char>(i * 37);
  const std::string whole = testkit::Capture(
      [&](FILE* f) { DumpFileTable(f, ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0x6C); });
  for (size_t piece : {1, 2, 15, 16, 17, 33, 699, 700}) EXPECT_EQ(FileTable(bytes, 0x6C, piece), whole) << piece;
  EXPECT_NE(whole.find("\n|0000006C|00 25 4A 6F 94 B9 DE 03 28 4D 72 97 BC E1 06 2B |.%Jo....(Mr....+|\n"), std::string::npos)
      << whole;
}

// ---- Every formatting path, and blocks that arrive in pieces ----------------

ByteSpan Span(const std::string& bytes) { return ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}; }

// The dump of bytes by one path, handed over in pieces of `piece` bytes.
std::string PieceByPiece(DumpForm form, DumpPath path, const std::string& bytes, size_t piece) {
  return testkit::Capture([&](FILE* f) {
    PieceDump dump(f, form, path);
    for (size_t at = 0; at < bytes.size(); at += piece) dump.Put(Span(bytes.substr(at, piece)));
    dump.Finish();
  });
}

class EveryPath : public ::testing::TestWithParam<DumpPath> {
 protected:
  void SetUp() override {
    if (!DumpPathAvailable(GetParam())) GTEST_SKIP() << "this processor lacks " << DumpPathName(GetParam());
  }
  std::string Hex(const std::string& bytes, size_t piece = SIZE_MAX) const {
    return PieceByPiece(DumpForm::kHex, GetParam(), bytes, piece);
  }
  std::string Table(const std::string& bytes, size_t piece = SIZE_MAX) const {
    return PieceByPiece(DumpForm::kTable, GetParam(), bytes, piece);
  }
  // Both dumps of bytes, whole and in pieces, against the rules.
  void ExpectBothDumps(const std::string& bytes, size_t piece = SIZE_MAX) const {
    EXPECT_TRUE(dumprules::SameText(Hex(bytes, piece), dumprules::Hex(bytes))) << "X of " << bytes.size() << " bytes";
    EXPECT_TRUE(dumprules::SameText(Table(bytes, piece), dumprules::Table(bytes))) << "B of " << bytes.size() << " bytes";
  }
};

// Lengths at every edge of a line (26 bytes), a row (16), the two lines or
// rows the widest path makes at once, and the four-digit labels.
TEST_P(EveryPath, BoundaryTable) {
  for (size_t n : {0, 1, 2, 15, 16, 17, 25, 26, 27, 31, 32, 33, 47, 48, 49, 51, 52, 53, 64, 77, 78, 79, 255, 256, 257,
                   4095, 4096, 4097, 0xFFFF, 0x10000, 0x10001, 0x10011}) {
    SCOPED_TRACE(n);
    ExpectBothDumps(dumprules::Mixed(n));
  }
}

// The formatting buffer holds 512 KiB: lengths whose output fills it, and
// fills it twice, to the row or line and to the byte.
TEST_P(EveryPath, AroundTheOutputBuffer) {
  constexpr size_t kBuffer = size_t{512} << 10;
  const size_t hexLines = kBuffer / 78;            // whole lines in one buffer
  const size_t hexBytes = kBuffer / 3;             // output of 3 characters a byte
  const size_t rows = kBuffer / (68 + 17);         // whole rows with room for the widest label
  const size_t rowBytes = kBuffer / 73 * 16;       // output of 73 characters a row
  for (size_t base : {hexLines * 26, hexBytes, 2 * hexLines * 26, rows * 16, rowBytes, 2 * rows * 16}) {
    for (size_t n : {base - 16, base - 1, base, base + 1, base + 17}) {
      SCOPED_TRACE(n);
      ExpectBothDumps(dumprules::Mixed(n));
    }
  }
}

// Lines, rows and labels run on across the pieces, whatever their sizes.
TEST_P(EveryPath, PiecesOfEverySize) {
  const std::string bytes = dumprules::Mixed(16 * 26 + 7);
  for (size_t piece = 1; piece <= 70; ++piece) {
    SCOPED_TRACE(piece);
    ExpectBothDumps(bytes, piece);
  }
}

TEST_P(EveryPath, TwoPiecesSplitAnywhere) {
  const std::string bytes = dumprules::Mixed(70);
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string expectedHex = dumprules::Hex(bytes), expectedTable = dumprules::Table(bytes);
    for (DumpForm form : {DumpForm::kHex, DumpForm::kTable}) {
      const std::string out = testkit::Capture([&](FILE* f) {
        PieceDump dump(f, form, GetParam());
        dump.Put(Span(bytes.substr(0, cut)));
        dump.Put(Span(bytes.substr(cut)));
        dump.Finish();
      });
      EXPECT_EQ(out, form == DumpForm::kHex ? expectedHex : expectedTable);
    }
  }
}

// A block that ends early: the bytes that came, the table's last row
// closed, and no foot.
TEST_P(EveryPath, ACutDumpEndsWithTheBytesThatCame) {
  for (size_t n : {0, 1, 16, 20, 26, 27, 32, 33}) {
    SCOPED_TRACE(n);
    const std::string bytes = dumprules::Mixed(n);
    for (DumpForm form : {DumpForm::kHex, DumpForm::kTable}) {
      const std::string out = testkit::Capture([&](FILE* f) {
        PieceDump dump(f, form, GetParam());
        dump.Put(Span(bytes));
        dump.Cut();
      });
      EXPECT_EQ(out, form == DumpForm::kHex ? dumprules::Hex(bytes) : dumprules::kTableHead + dumprules::TableRows(bytes));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dump, EveryPath, ::testing::ValuesIn(kDumpPaths),
                         [](const ::testing::TestParamInfo<DumpPath>& path) { return DumpPathName(path.param); });

TEST(DumpPaths, TheFastestIsAvailableAndTheTableAlwaysIs) {
  EXPECT_TRUE(DumpPathAvailable(DumpPath::kTable));
  EXPECT_TRUE(DumpPathAvailable(FastestDumpPath()));
}

}  // namespace
