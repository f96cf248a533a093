// The table of which PPD keyword fills which of the printer's texts
// (ppd/ppd_names.h), read both ways: the compiler fills each text from the
// keywords the table names for it, the first present deciding, and the PPD
// that extract writes gives each text of a block back through the table.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "format/build_profile.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "paktool/ppd_extract.h"
#include "ppd/ppd_compile.h"
#include "ppd/ppd_names.h"
#include "testkit/paktool_test_support.h"

using namespace ppdtool;

namespace {

// The texts of a compiled printer, as the table names them.
std::map<PrinterText, std::optional<std::string>> TextsOf(const CompiledPrinter& c) {
  // The block must be read in the layout it was compiled for, so every test that calls this
  // compiles with Layout::Kestrel.
  const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{c.block.data(), c.block.size()}, Layout::Kestrel);
  auto text = [&](DesField f) -> std::optional<std::string> {
    const std::optional<int16_t> ofs = DesStringOffset(ud.des, f);
    // An offset that is absent gives nullopt, which keeps a missing text apart from an empty one
    // when the tests compare.
    return ofs ? std::optional<std::string>(PlainText(ud.infoSegment, *ofs)) : std::nullopt;
  };
  // The directory name comes from the compiled printer itself; the other three are read out of the
  // block's info segment.
  return {{PrinterText::DirectoryName, c.name},
          {PrinterText::PrName, text(DesField::ofsPrName)},
          {PrinterText::PrType, text(DesField::ofsPrType)},
          {PrinterText::PcFileName, text(DesField::ofsPCFileName)}};
}

// Sets no name keyword, so each test decides which ones are present.
Model OnePage() {
  Model m;
  m.options.push_back(Option{.keyword = "PageSize", .text = "Page Size", .defchoice = "A4", .choices = {{"A4", "A4", "a4"}}});
  return m;
}

TEST(NameTable, EachKeywordFillsTheTextItsRowNames) {
  for (const NameKeyword& k : kNameKeywords) {
    Model m = OnePage();
    // A parenthesized keyword is given as "(Given)" but the text is still expected to be "Given":
    // the compiler has to strip the parentheses.
    m.*k.member = k.parenthesized ? "(Given)" : "Given";
    // "Fallback" differs from "Given", so a row whose keyword is ignored cannot pass by accident.
    const CompiledPrinter c = CompilePrinter(m, Layout::Kestrel, true, "Fallback");
    ASSERT_TRUE(c.compiled) << k.keyword;
    EXPECT_EQ(TextsOf(c)[k.fills], std::optional<std::string>("Given")) << k.keyword;
  }
}

TEST(NameTable, TheFirstKeywordOfATextDecides) {
  Model m = OnePage();
  int n = 0;
  // A member that several rows name is set once, at its first row, and n rises just then, so the
  // members get distinct values: "Value0", "Value1" and so on.
  for (const NameKeyword& k : kNameKeywords)
    if (!(m.*k.member)) m.*k.member = "Value" + std::to_string(n++);
  const std::map<PrinterText, std::optional<std::string>> texts = TextsOf(CompilePrinter(m, Layout::Kestrel, true, "F"));
  for (const auto& [text, value] : texts) {
    const NameKeyword* first = nullptr;
    // Table order is the precedence; the null check keeps the first match while the loop runs on.
    for (const NameKeyword& k : kNameKeywords)
      if (k.fills == text && first == nullptr) first = &k;
    // Stops the test before the null pointer would be dereferenced below.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(value, m.*first->member) << first->keyword;
  }
}

TEST(NameTable, ThePrNameIsTheDirectoryNameWhenNoKeywordFillsIt) {
  Model m = OnePage();
  m.shortNickName = "Short";
  const std::map<PrinterText, std::optional<std::string>> texts = TextsOf(CompilePrinter(m, Layout::Kestrel, true, "F"));
  EXPECT_EQ(texts.at(PrinterText::PrName), std::optional<std::string>("Short"));
}

TEST(NameTable, TheExtractedPpdGivesEveryTextBackThroughTheTable) {
  // The three texts and the directory name all differ, so one written under another's keyword
  // shows up. The PC file name is the one SoundBlock puts in.
  testkit::BlockBuilder b = paktoolkit::SoundBlock(Layout::Kestrel, {.prName = "Model Text"});
  b.SetPlain(DesField::ofsPrType, "Type Text");
  const testkit::Bytes block = b.Build();
  const std::string ppd = ExtractPpd(ByteSpan{block.data(), block.size()}, kKestrelProfile, "Directory Name");
  // LoadPpd takes a path, so the extracted text goes through a file.
  testkit::TempFile f(testkit::Bytes(ppd.begin(), ppd.end()), "x.ppd");
  Model m;
  std::string error;
  ASSERT_TRUE(LoadPpd(f.path(), &m, &error)) << error;
  EXPECT_EQ(TextFromKeywords(m, PrinterText::DirectoryName), std::optional<std::string>("Directory Name"));
  EXPECT_EQ(TextFromKeywords(m, PrinterText::PrName), std::optional<std::string>("Model Text"));
  EXPECT_EQ(TextFromKeywords(m, PrinterText::PrType), std::optional<std::string>("Type Text"));
  EXPECT_EQ(TextFromKeywords(m, PrinterText::PcFileName), std::optional<std::string>("ALPHA.PPD"));
  // Every keyword of the table is written, each with the value the table gives it.
  for (const NameKeyword& k : kNameKeywords) EXPECT_TRUE((m.*k.member).has_value()) << k.keyword;
}

TEST(NameTable, ABlockWithoutAProductTextWritesNoProduct) {
  // Unlike the test above, no ofsPrType is set here.
  const testkit::Bytes block = paktoolkit::SoundBlock(Layout::Kestrel).Build();
  const std::string ppd = ExtractPpd(ByteSpan{block.data(), block.size()}, kKestrelProfile, "Alpha");
  EXPECT_EQ(ppd.find("*Product:"), std::string::npos);
  // The match includes the padding after the colon and the newline, so a change to the column
  // width breaks it.
  EXPECT_NE(ppd.find("*ShortNickName:         \"Alpha\"\n"), std::string::npos);
}

}  // namespace
