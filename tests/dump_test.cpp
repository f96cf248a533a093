// The three byte dumps, row shape by row shape.
#include <gtest/gtest.h>

#include "dump/dump.h"
#include "test_support.h"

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
  return testpak::Capture([&](FILE* f) {
    DumpTable(f, ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  });
}
std::string Hex(const std::string& bytes) {
  return testpak::Capture([&](FILE* f) {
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
  const std::string out = testpak::Capture([&](FILE* f) {
    DumpBytes(f, ByteSpan{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, kDumpRaw);
  });
  EXPECT_EQ(out, bytes);
}

}  // namespace
