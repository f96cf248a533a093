// The token dictionary, the decoder and its two presentation forms, and the
// encoder that the tools and the test builder share.
#include <gtest/gtest.h>

#include <sstream>

#include "format/decode.h"
#include "format/dictionary.h"
#include "format/encode.h"
#include "testkit/test_support.h"

namespace {

// The span borrows the string's buffer, so the string must outlive it. Taking the length from
// size() keeps NUL bytes inside the test strings in view.
ByteSpan Span(const std::string& s) { return ByteSpan{reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Each call also checks that the count DecodeString returns equals the length of the text it
// wrote, so tests that pass no count pointer still cover it.
std::string Decode(const std::string& encoded, size_t* count = nullptr) {
  std::string out;
  const size_t n = DecodeString(Span(encoded), out);
  if (count) *count = n;
  EXPECT_EQ(n, out.size());
  return out;
}

TEST(Dictionary, HoldsTheDriversWordsInOrder) {
  std::istringstream words(testkit::ReadTestData("dictionary.txt"));
  std::string word;
  int32_t n = 0;
  // Line n of the file must be word n, counted from 0. A word inserted or moved shifts the numbers
  // after it and fails here.
  while (std::getline(words, word)) {
    EXPECT_EQ(TokenWord(n), word) << "word " << n;
    ++n;
  }
  EXPECT_EQ(n, 637);
  EXPECT_EQ(TokenDictionary.wordCount, 637u);
  EXPECT_EQ(TokenDictionary.poolSize, 6021u);
  EXPECT_EQ(TokenDictionary.offsets[0], 0);
  EXPECT_EQ(TokenDictionary.offsets[1], 3);  // after "0A" and its NUL
  EXPECT_STREQ(TokenDictionary.pool + TokenDictionary.offsets[636], "Photographic600");
  // The last word is 636. One number past it and one below 0 both give empty text.
  EXPECT_EQ(TokenWord(637), "");
  EXPECT_EQ(TokenWord(-1), "");
}

// Cases that hold a NUL build their strings with an explicit length, because a std::string made
// from a bare literal ends at the first NUL.
struct DecodeCase {
  const char* what;
  std::string encoded;
  std::string decoded;
};

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

// Between < and > two hex digits make a byte, and a digit left over stands alone: <ABC> gives AB
// 0C. A non-digit is no error; the results match a digit value of 0xFF, so <G1> gives F1 and <1G>
// gives FF. A < before a blank, tab or line feed is plain text, and << is a literal pair, so
// <<<41> gives <<A.
TEST_P(DecodeCases, GiveTheirText) {
  size_t count = 0;
  EXPECT_EQ(Decode(GetParam().encoded, &count), GetParam().decoded);
  EXPECT_EQ(count, GetParam().decoded.size());
}

// A byte b from 0x80 to 0xFE is word b - 0x80, so 0xFE is word 126. Longer forms count on from
// there, with 254 words for each further 0xFF: FF 01 is word 127, FF FE is 380, FF FF 01 is 381
// and FF FF FF 02 is 126 + 254 + 254 + 2 = 636, the last word. FF FF FF 10 would be 650, so it
// adds nothing and decoding goes on with the z.
INSTANTIATE_TEST_SUITE_P(
    Decoder, DecodeCases,
    ::testing::Values(
        DecodeCase{"tokens", "\x2F\xC1\x20\x5B\x96\x20\x9C\x5D\x20\xF7", "/PageSize [612 792] setpagedevice"},
        DecodeCase{"double angle", "\x3C\x3C\x2F\xAC\x20\xFE\x3E\x3E\xF7", "<</Duplex true>>setpagedevice"},
        DecodeCase{"long token", "\xFF\xE9", "setcollate"},
        DecodeCase{"longest token", "\xFF\xFF\xFF\x02", "Photographic600"},
        DecodeCase{"first long token", "\xFF\x01", "10.32"},
        DecodeCase{"last long token of one 0xFF", "\xFF\xFE", "where"},
        DecodeCase{"first token of two 0xFF", "\xFF\xFF\x01", "1.0000"},
        DecodeCase{"last short token", "\xFE", "true"},
        DecodeCase{"hex pair", "<1B>", "\x1B"},
        DecodeCase{"odd hex run", "<ABC>", "\xAB\x0C"},
        DecodeCase{"lower-case digits", "<ab>", "\xAB"},
        DecodeCase{"empty run", "<>", ""},
        DecodeCase{"run of a NUL", std::string("<00>x"), std::string("\0x", 2)},
        DecodeCase{"non-digit low", "<1G>", "\xFF"},
        DecodeCase{"non-digit high", "<G1>", "\xF1"},
        DecodeCase{"blank inside a run", "<1 >", "\xFF"},
        DecodeCase{"single non-digit", "<Z>", "\xFF"},
        DecodeCase{"angle and blank", "a < b", "a < b"},
        DecodeCase{"angle and line feed", "<\n", "<\n"},
        DecodeCase{"angle and tab", "<\tx", "<\tx"},
        DecodeCase{"angles then a run", "\x3C\x3C\x3C\x34\x31\x3E", "<<A"},
        DecodeCase{"greater-than outside a run", "a>b", "a>b"},
        DecodeCase{"ends at the NUL", std::string("ab\0cd", 5), "ab"},
        // Malformed strings stop at their end.
        DecodeCase{"open run", "x<414", "xA\x04"},
        DecodeCase{"angle last", "x<", "x"},
        DecodeCase{"0xFF last", "x\xFF", "x"},
        DecodeCase{"0xFF then NUL", std::string("x\xFF\0y", 4), "x"},
        DecodeCase{"word beyond the dictionary", "a\xFF\xFF\xFF\x10z", "az"}),
    [](const ::testing::TestParamInfo<DecodeCase>& p) { return testkit::CaseName(p.param.what); });

TEST(Decoder, StopsAtTheEndOfTheSegmentWithoutANul) {
  const std::string bytes = "ab\xC1";  // no NUL: the span ends the string
  EXPECT_EQ(Decode(bytes), "abPageSize");
  EXPECT_EQ(Decode(""), "");
}

TEST(Decoder, CountsLongTextsInFull) {
  // 65,536 decoded bytes: a 16-bit count would call this empty.
  const std::string encoded(8192, '\xF2');  // word 114, "setdoret", is 8 bytes
  size_t count = 0;
  Decode(encoded, &count);
  EXPECT_EQ(count, 8192u * 8);
}

// The two forms treat offset 0 differently: the quoted form takes it as no string, while the
// escaped form reads the text stored there.
struct PresentCase {
  const char* what;
  std::string segment;  // the information segment
  int16_t ofs;
  std::string quoted;
  std::string escaped;
};

class PresentCases : public ::testing::TestWithParam<PresentCase> {};

// Both calls get the same scratch string, so each result is compared before the next call can
// overwrite it.
TEST_P(PresentCases, QuoteAndEscape) {
  const PresentCase& c = GetParam();
  std::string scratch;
  EXPECT_EQ(GetQuotedString(c.ofs, Span(c.segment), scratch), c.quoted);
  EXPECT_EQ(GetEscapedString(c.ofs, Span(c.segment), scratch), c.escaped);
}

// The quoted form drops CR and LF but keeps other control bytes; the escaped form writes them as
// <XX>. A NUL that comes out of a run ends the text in both, so ab<00>cd shows ab. A string that
// decodes to nothing, such as <>, is given as stored, but <00> does decode to a byte and becomes
// an empty text.
INSTANTIATE_TEST_SUITE_P(
    Presentation, PresentCases,
    ::testing::Values(
        PresentCase{"offset 0", std::string("a\0", 2), 0, "(none)", "a"},
        PresentCase{"negative offset", std::string("\0a\0", 3), -1, "(none)", ""},
        PresentCase{"empty string", std::string("\0\0", 2), 1, "(none)", ""},
        PresentCase{"empty run", std::string("\0<>\0", 4), 1, "<>", "<>"},
        PresentCase{"run of a NUL", std::string("\0<00>\0", 6), 1, "\"\"", ""},
        PresentCase{"line breaks", std::string("\0a\r\nb\nc\r\0", 9), 1, "\"abc\"", "a<0D><0A>b<0A>c<0D>"},
        PresentCase{"tab kept in quotes", std::string("\0a\tb\0", 5), 1, "\"a\tb\"", "a<09>b"},
        PresentCase{"escape bounds", std::string("\0<1F7F80>~\0", 11), 1, "\"\x1F\x7F\x80~\"", "<1F>\x7F<80>~"},
        PresentCase{"escape of an escape byte", std::string("\0<1B>%-12345X\0", 14), 1, "\"\x1B%-12345X\"",
                    "<1B>%-12345X"},
        PresentCase{"text after a NUL", std::string("\0ab<00>cd\0", 10), 1, "\"ab\"", "ab"},
        PresentCase{"offset past the segment", std::string("\0ab\0", 4), 9, "(none)", ""},
        PresentCase{"tokens", std::string("\0\xC1\0", 3), 1, "\"PageSize\"", "PageSize"}),
    [](const ::testing::TestParamInfo<PresentCase>& p) { return testkit::CaseName(p.param.what); });

// The four byte sets at their edges: the readable form of a JCL text, the
// quoted PPD value whose readers decode <XX>, the PPD translation, and the
// text of a message (ShownText, which also puts it in double quotes).
TEST(Presentation, EachEscapeSetWritesItsOwnBytes) {
  struct Case {
    EscapeSet set;
    const char* name;
    std::string escaped;
  };
  const std::string text = std::string("\x00\x1F \"09:;<>~\x7F\x80\xFF", 14);
  // Bytes below 0x20 are escaped in all four sets and > in none. The sets differ in the double
  // quote, the colon, <, 0x7F and the bytes from 0x80 up, so the sample text holds each of these.
  const Case cases[] = {
      {EscapeSet::Control, "Control", "<00><1F> \"09:;<>~\x7F<80><FF>"},
      {EscapeSet::PpdQuoted, "PpdQuoted", "<00><1F> <22>09:;<3C>>~\x7F<80><FF>"},
      {EscapeSet::PpdTranslation, "PpdTranslation", "<00><1F> \"09<3A>;<3C>>~<7F>\x80\xFF"},
      {EscapeSet::Message, "Message", "<00><1F> <22>09:;<3C>>~<7F><80><FF>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EscapeBytes changes its argument in place, so each set starts from a fresh copy.
    std::string s = text;
    EscapeBytes(s, c.set);
    EXPECT_EQ(s, c.escaped);
  }
  EXPECT_EQ(ShownText(text), "\"<00><1F> <22>09:;<3C>>~<7F><80><FF>\"");
  EXPECT_EQ(HexBytes(text), "001F202230393A3B3C3E7E7F80FF");
  // The C form puts a backslash before a quote or a backslash, hence the extra backslash appended
  // to the sample.
  EXPECT_EQ(CQuoted(text + "\\"), "\"\\x00\\x1F \\\"09:;<>~\\x7F\\x80\\xFF\\\\\"");
  EXPECT_FALSE(PrintableAscii(text));
  EXPECT_TRUE(PrintableAscii(" 09:;<>~\""));
  // GetEscapedString takes the set too; a string that decodes to nothing is
  // still given as stored.
  const std::string segment = std::string("\0<22>\"<3C>\0<>\0", 14);
  std::string scratch;
  EXPECT_EQ(GetEscapedString(1, Span(segment), scratch), "\"\"<");
  EXPECT_EQ(GetEscapedString(1, Span(segment), scratch, EscapeSet::PpdQuoted), "<22><22><3C>");
  // Offset 11 is the <> after the second NUL. Its < stays as it is although PpdQuoted would write
  // <3C>, because the stored form bypasses the escape set.
  EXPECT_EQ(GetEscapedString(11, Span(segment), scratch, EscapeSet::PpdQuoted), "<>");
}

TEST(Presentation, AbsentSegmentGivesTheConstantTexts) {
  std::string scratch;
  EXPECT_EQ(GetQuotedString(5, ByteSpan{}, scratch), "(none)");
  EXPECT_EQ(GetEscapedString(0, ByteSpan{}, scratch), "");
}

// ---- Encoder -----------------------------------------------------------------

TEST(Encoder, RoundTripsEveryKindOfText) {
  // The texts with < matter most: a plain <1B2C> would decode as a run if it were stored
  // unchanged, and a < at the very end would be lost.
  const std::string texts[] = {
      "",
      "<</PageSize [612 792] /ImagingBBox null>> setpagedevice",
      "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = POSTSCRIPT\r\n",
      "<1B2C> a hex string in PostScript",
      "<",
      "x<",
      "<<<",
      "a <b <\n< <\t<<x",
      std::string("nul\0inside", 10),
      "\x80\xFF\xFE high bytes \x7F",
      "Photographic600 setcollate 10.32 where 1.0000 true",
  };
  for (const std::string& plain : texts) {
    const std::string encoded = EncodeString(plain);
    // A raw NUL ends a string for the decoder, so the one inside a text has to be stored as a hex
    // run.
    EXPECT_EQ(encoded.find('\0'), std::string::npos);
    EXPECT_EQ(Decode(encoded), plain) << plain;
  }
}

TEST(Encoder, UsesTokensAndHexRuns) {
  EXPECT_EQ(EncodeString("PageSize"), "\xC1");
  EXPECT_EQ(EncodeString("setcollate"), "\xFF\xE9");
  EXPECT_EQ(EncodeString("Photographic600"), "\xFF\xFF\xFF\x02");
  // Neighbouring control bytes share one run instead of getting a pair of angle brackets each.
  EXPECT_EQ(EncodeString("\x1B\x01z"), "<1B01>z");
  // Stored raw, this < would open a run at the x. The << below needs no escape since the decoder
  // reads it as a literal pair.
  EXPECT_EQ(EncodeString("<x"), "<3C>x");
  EXPECT_EQ(EncodeString("<< x"), "<< x");
}

}  // namespace

namespace {

TEST(Presentation, OffsetsBeyond32KAreReachedByUnsignedCallers) {
  std::string segment(40000, '\0');
  segment += "\xC1";
  segment += '\0';
  std::string scratch;
  EXPECT_EQ(GetQuotedString(40000, Span(segment), scratch), "\"PageSize\"");
  EXPECT_EQ(GetEscapedString(40000, Span(segment), scratch), "PageSize");
  // As an int16_t, 40000 wraps to 40000 - 65536 = -25536, which counts as no string. Callers with
  // unsigned offsets must therefore pass the value unnarrowed, as the two calls above do.
  EXPECT_EQ(GetQuotedString(static_cast<int16_t>(40000), Span(segment), scratch), "(none)");
}

}  // namespace
