// The PPD compiler on PPDs written here: the custom choices it refuses or
// leaves out, the code page it stores translations in, and the *Pak keywords
// it takes (and the bad ones it notes and ignores).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/decode.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "testkit/pak_builder.h"
#include "ppd/ppd_compile.h"
#include "ppd/ppd_lines.h"
#include "ppd/ppd_model.h"
#include "testkit/test_support.h"

using namespace testkit;

namespace {

// The test kit's head of a PPD in that encoding, then body.
std::string Ppd(const std::string& encoding, const std::string& body) { return PpdHead("Test", encoding) + body; }

ppdtool::CompiledPrinter Compile(const std::string& ppd, bool lossy) {
  const TempFile file(Bytes(ppd.begin(), ppd.end()), "test.ppd");
  ppdtool::Model model;
  std::string error;
  EXPECT_TRUE(ppdtool::LoadPpd(file.path(), &model, &error)) << error;
  return ppdtool::CompilePrinter(model, Layout::Kestrel, lossy, "TEST");
}

std::vector<std::string> Kinds(const ppdtool::CompiledPrinter& p) {
  std::vector<std::string> kinds;
  for (const ppdtool::Loss& l : p.losses) kinds.push_back(l.kind);
  return kinds;
}

// The UI blocks of the compiled block, one line for each block and for each
// of its entries: "*keyword/translation" and "  option/translation: code",
// with "-" for a translation that is not stored.
std::string Blocks(const ppdtool::CompiledPrinter& p) {
  const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{p.block.data(), p.block.size()}, Layout::Kestrel);
  const ByteSpan info = ud.infoSegment;
  std::string out, code;
  for (const UiBlock& b : WalkUiBlocks(ud)) {
    out += "*" + std::string(UiName(info, b.ofsUIName)) + "/" + std::string(UiName(info, b.ofsUITransString)) + "\n";
    for (uint32_t k = 0; k < b.EntryCount(); ++k) {
      const UiEntry e = b.Entry(k);
      code.clear();
      if (e.ofsValue != 0) DecodeString(info.Sub(e.ofsValue), code);
      out += "  " + std::string(UiName(info, e.ofsOption)) + "/" +
             (e.ofsTransString != 0 ? std::string(PlainText(info, e.ofsTransString)) : std::string("-")) + ": " +
             code + "\n";
    }
  }
  return out;
}

// *Stamp has custom lines, so libcups gives it a "Custom" choice with the
// template as its code; the choice that the PPD itself names Custom comes
// from libcups as "_Custom", and so does the one of *Other, which has no
// custom lines.
const std::string kCustomStamp = Ppd("ISOLatin1",
                                     "*OpenUI *Stamp/Stamp: PickOne\n"
                                     "*OrderDependency: 10 AnySetup *Stamp\n"
                                     "*DefaultStamp: None\n"
                                     "*Stamp None/No stamp: \"0 stamp\"\n"
                                     "*Stamp Custom/Literal: \"1 stamp\"\n"
                                     "*Stamp Draft/Draft: \"2 stamp\"\n"
                                     "*CloseUI: *Stamp\n"
                                     "*CustomStamp True/Own text: \"stamptext\"\n"
                                     "*ParamCustomStamp Text/Text: 1 string 0 32\n"
                                     "*OpenUI *Other/Other: PickOne\n"
                                     "*OrderDependency: 11 AnySetup *Other\n"
                                     "*DefaultOther: Custom\n"
                                     "*Other Custom/Literal: \"3 other\"\n"
                                     "*CloseUI: *Other\n");

TEST(Compile, TheCustomChoiceOfACustomOptionIsALoss) {
  const ppdtool::CompiledPrinter refused = Compile(kCustomStamp, false);
  EXPECT_FALSE(refused.compiled);
  EXPECT_TRUE(refused.block.empty());
  ASSERT_EQ(Kinds(refused), std::vector<std::string>{"custom option"});
  EXPECT_EQ(refused.losses[0].text,
            "*Stamp Custom is the choice of a custom option, whose parameters the block has no field for");
  EXPECT_EQ(ppdtool::LossText(refused.losses[0], true),
            "*Stamp Custom is the choice of a custom option, whose parameters the block has no field for; the "
            "choice is left out");
  for (const std::string& note : refused.notes) EXPECT_EQ(note.find("Custom"), std::string::npos) << note;

  const ppdtool::CompiledPrinter lossy = Compile(kCustomStamp, true);
  EXPECT_TRUE(lossy.compiled);
  EXPECT_EQ(Kinds(lossy), std::vector<std::string>{"custom option"});
  EXPECT_EQ(Blocks(lossy),
            "*Stamp/Stamp\n"
            "  None/No stamp: 0 stamp\n"
            "  _Custom/Literal: 1 stamp\n"
            "  Draft/-: 2 stamp\n"
            "*Other/Other\n"
            "  _Custom/Literal: 3 other\n");
}

TEST(Compile, WhatNamesTheLeftOutCustomChoiceIsALossToo) {
  const std::string ppd = Ppd("ISOLatin1",
                              "*OpenUI *Stamp/Stamp: PickOne\n"
                              "*OrderDependency: 10 AnySetup *Stamp\n"
                              "*DefaultStamp: Custom\n"
                              "*Stamp None/No stamp: \"0 stamp\"\n"
                              "*CloseUI: *Stamp\n"
                              "*OpenUI *Duplex/Duplex: PickOne\n"
                              "*OrderDependency: 20 AnySetup *Duplex\n"
                              "*DefaultDuplex: None\n"
                              "*Duplex None/Off: \"\"\n"
                              "*Duplex DuplexTumble/Short edge: \"\"\n"
                              "*CloseUI: *Duplex\n"
                              "*CustomStamp True/Own text: \"stamptext\"\n"
                              "*ParamCustomStamp Text/Text: 1 string 0 32\n"
                              "*UIConstraints: *Stamp Custom *Duplex DuplexTumble\n");
  const ppdtool::CompiledPrinter lossy = Compile(ppd, true);
  EXPECT_TRUE(lossy.compiled);
  EXPECT_EQ(Kinds(lossy), (std::vector<std::string>{"custom option", "default that names no entry",
                                                    "constraint on a choice the option lacks"}));
  EXPECT_EQ(Blocks(lossy),
            "*Stamp/Stamp\n"
            "  None/No stamp: 0 stamp\n"
            "*Duplex/Duplex\n"
            "  None/Off: \n"
            "  DuplexTumble/Short edge: \n");
}

// libcups converts translations from the PPD's encoding to UTF-8; the block
// holds them in code page 850 (é is 0x82 there, ü 0x81, ß 0xE1). Code is
// bytes for the printer and stays as the PPD has it.
TEST(Compile, TranslationsAreStoredInCodePage850) {
  const std::string ppd = Ppd("ISOLatin1",
                              "*OpenUI *Quality/Qualit\xE9: PickOne\n"
                              "*OrderDependency: 10 AnySetup *Quality\n"
                              "*DefaultQuality: Thin\n"
                              "*Quality Thin/D\xFCnn und gro\xDF: \"(\xE9) show\"\n"
                              "*CloseUI: *Quality\n");
  const ppdtool::CompiledPrinter p = Compile(ppd, false);
  EXPECT_TRUE(p.compiled);
  EXPECT_TRUE(p.losses.empty());
  EXPECT_EQ(Blocks(p),
            "*Quality/Qualit\x82\n"
            "  Thin/D\x81nn und gro\xE1: (\xE9) show\n");
}

// WindowsANSI has the euro sign (0x80) and the ligature oe (0x9C); code page
// 850 has neither.
TEST(Compile, ATranslationThatCodePage850CannotHoldIsALoss) {
  const std::string ppd = Ppd("WindowsANSI",
                              "*OpenUI *Price/Price in \x80: PickOne\n"
                              "*OrderDependency: 10 AnySetup *Price\n"
                              "*DefaultPrice: Low\n"
                              "*Price Low/Low \x9C: \"low\"\n"
                              "*Price High/High \xE9: \"high\"\n"
                              "*CloseUI: *Price\n");
  const ppdtool::CompiledPrinter refused = Compile(ppd, false);
  EXPECT_FALSE(refused.compiled);
  EXPECT_EQ(Kinds(refused), (std::vector<std::string>{"translation that code page 850 cannot hold",
                                                      "translation that code page 850 cannot hold"}));
  ASSERT_EQ(refused.losses.size(), 2u);
  EXPECT_EQ(refused.losses[0].text,
            "the translation \"Price in \xE2\x82\xAC\" of *Price holds a character that code page 850 lacks");
  EXPECT_EQ(ppdtool::LossText(refused.losses[1], true),
            "the translation \"Low \xC5\x93\" of *Price Low holds a character that code page 850 lacks; the "
            "translation is left out");

  const ppdtool::CompiledPrinter lossy = Compile(ppd, true);
  EXPECT_TRUE(lossy.compiled);
  EXPECT_EQ(Blocks(lossy),
            "*Price/Price\n"
            "  Low/-: low\n"
            "  High/High \x82: high\n");
}

}  // namespace

namespace {

// The printer's texts come from libcups as the PPD's bytes (*NickName
// aside); the block holds them in code page 850 (é is 0x82 there, ü 0x81).
struct NameCase {
  const char* label;
  const char* encoding;
  std::string name;      // *ShortNickName, *ModelName and *PCFileName, as the PPD's bytes
  std::string stored;    // the printer's name in the block
  std::string lossText;  // the loss of *ShortNickName, empty when none
};

const NameCase kNameCases[] = {
    {"IsoLatin1", "ISOLatin1", "Caf\xE9 T\xFCr", "Caf\x82 T\x81r", ""},
    {"WindowsAnsi", "WindowsANSI", "Caf\xE9 T\xFCr", "Caf\x82 T\x81r", ""},
    // The euro sign (0x80 in WindowsANSI) is no character of code page 850.
    {"WindowsAnsiEuro", "WindowsANSI", "Caf\xE9 \x80", "Caf\x82 ?",
     "*ShortNickName \"Caf\xC3\xA9 \xE2\x82\xAC\" holds a character that code page 850 lacks; it is stored as "
     "\"Caf\xC3\xA9 ?\""},
    // Shift-JIS: a half-width katakana (0xB1) has no place in code page 850.
    {"ShiftJis", "JIS83-RKSJ", "Kana \xB1", "Kana ?",
     "*ShortNickName \"Kana \xEF\xBD\xB1\" holds a character that code page 850 lacks; it is stored as \"Kana ?\""},
    // ISOLatin5 is ISO 8859-9, Turkish: 0xFD is the dotless i (0xD5 in code
    // page 850), not the Cyrillic letter of ISO 8859-5.
    {"IsoLatin5", "ISOLatin5", "Yaz\xFD" "c\xFD", "Yaz\xD5" "c\xD5", ""},
    // The capital S with cedilla (0xDE) has no place in code page 850.
    {"IsoLatin5Cedilla", "ISOLatin5", "\xDEik", "?ik",
     "*ShortNickName \"\xC5\x9Eik\" holds a character that code page 850 lacks; it is stored as \"?ik\""},
    {"Ascii", "None", "Plain", "Plain", ""},
};

std::string NamePpd(const NameCase& c) {
  return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*LanguageVersion: English\n*LanguageEncoding: " +
         std::string(c.encoding) + "\n*PCFileName: \"" + c.name + "\"\n*ModelName: \"" + c.name +
         "\"\n*ShortNickName: \"" + c.name + "\"\n*NickName: \"" + c.name + "\"\n*PSVersion: \"(3010) 0\"\n";
}

class CompileNames : public testing::TestWithParam<NameCase> {};

TEST_P(CompileNames, AreStoredInCodePage850) {
  const NameCase& c = GetParam();
  const ppdtool::CompiledPrinter p = Compile(NamePpd(c), true);
  EXPECT_EQ(p.name, c.stored);
  if (c.lossText.empty()) {
    EXPECT_TRUE(p.losses.empty()) << p.losses.front().text;
  } else {
    // *ModelName, *ShortNickName and *PCFileName lose the same character;
    // the block keeps no *NickName where the PPD has a *ShortNickName.
    ASSERT_EQ(p.losses.size(), 3u);
    EXPECT_EQ(ppdtool::LossText(p.losses[1], true), c.lossText);
    EXPECT_EQ(Kinds(p)[1], "text that code page 850 cannot hold");
    EXPECT_FALSE(Compile(NamePpd(c), false).compiled);
  }
}

std::string NameCaseName(const testing::TestParamInfo<NameCase>& p) { return p.param.label; }

INSTANTIATE_TEST_SUITE_P(Encodings, CompileNames, testing::ValuesIn(kNameCases), NameCaseName);

// The model holds every text in UTF-8: the printer's texts converted from
// the PPD's encoding, the translations as libcups gives them; code as it is.
TEST(CompileNames, TheModelHoldsTextsInUtf8AndCodeAsItIs) {
  std::string ppd = Ppd("ISOLatin1",
                        "*OpenUI *Quality/Qualit\xE9: PickOne\n"
                        "*OrderDependency: 10 AnySetup *Quality\n"
                        "*DefaultQuality: Thin\n"
                        "*Quality Thin/D\xFCnn: \"(\xE9) show\"\n"
                        "*CloseUI: *Quality\n");
  const std::string shortName = "*ShortNickName: \"Test\"";
  ppd.replace(ppd.find(shortName), shortName.size(), "*ShortNickName: \"T\xFCr\"");
  const TempFile file(Bytes(ppd.begin(), ppd.end()), "test.ppd");
  ppdtool::Model model;
  std::string error;
  ASSERT_TRUE(ppdtool::LoadPpd(file.path(), &model, &error)) << error;
  EXPECT_EQ(model.encoding, "ISOLatin1");
  EXPECT_EQ(model.shortNickName.value_or(""), "T\xC3\xBCr");
  EXPECT_EQ(model.options[0].text, "Qualit\xC3\xA9");
  EXPECT_EQ(model.options[0].choices[0].text, "D\xC3\xBCnn");
  EXPECT_EQ(model.options[0].choices[0].code, "(\xE9) show");
}

}  // namespace

namespace {

DESPPD DescriptorOf(const ppdtool::CompiledPrinter& p) {
  return UnpackDescriptor(ByteSpan{p.block.data(), p.block.size()}, Layout::Kestrel).des;
}
std::string DesText(const ppdtool::CompiledPrinter& p, DesField field) {
  const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{p.block.data(), p.block.size()}, Layout::Kestrel);
  const std::optional<int16_t> ofs = DesStringOffset(ud.des, field);
  return ofs ? std::string(PlainText(ud.infoSegment, *ofs)) : std::string("(absent)");
}

// Translations that libcups converted as ISO 8859-5 are read as the PPD
// declares them, ISO 8859-9: the dotless i (0xFD) is 0xD5 in code page 850;
// the capital S with cedilla (0xDE) has no place there.
TEST(Compile, IsoLatin5TranslationsAreTurkish) {
  const std::string ppd = Ppd("ISOLatin5",
                              "*OpenUI *Tone/Yaz\xFD" "c\xFD: PickOne\n"
                              "*OrderDependency: 10 AnySetup *Tone\n"
                              "*DefaultTone: A\n"
                              "*Tone A/\xDEu: \"a\"\n"
                              "*CloseUI: *Tone\n");
  const ppdtool::CompiledPrinter p = Compile(ppd, true);
  ASSERT_EQ(p.losses.size(), 1u);
  EXPECT_EQ(p.losses[0].text, "the translation \"\xC5\x9Eu\" of *Tone A holds a character that code page 850 lacks");
  EXPECT_EQ(Blocks(p),
            "*Tone/Yaz\xD5" "c\xD5\n"
            "  A/-: a\n");
}

// The block keeps the *NickName only as the printer's name, where the PPD
// has neither *ShortNickName nor *ModelName: only then is its character a loss.
TEST(Compile, ANickNameIsALossOnlyWhereTheBlockKeepsIt) {
  const std::string head = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*LanguageEncoding: WindowsANSI\n";
  const ppdtool::CompiledPrinter named = Compile(head + "*ModelName: \"Euro\"\n*NickName: \"Euro \x80\"\n", false);
  EXPECT_TRUE(named.compiled);
  EXPECT_TRUE(named.losses.empty());
  const ppdtool::CompiledPrinter alone = Compile(head + "*NickName: \"Euro \x80\"\n", true);
  ASSERT_EQ(alone.losses.size(), 1u);
  EXPECT_EQ(ppdtool::LossText(alone.losses[0], true),
            "*NickName \"Euro \xE2\x82\xAC\" holds a character that code page 850 lacks; it is stored as \"Euro ?\"");
  EXPECT_EQ(alone.name, "Euro ?");
}

// A default that names no entry is stored as the first entry, as the loss
// says; a Resolution default of the form "600dpi" is iResDpi, and its
// block keeps no default entry.
TEST(Compile, ADefaultThatNamesNoEntryIsStoredAsTheFirstEntry) {
  const std::string ppd = MinimalPpd(
      "*OpenUI *InputSlot/Tray: PickOne\n*OrderDependency: 20 AnySetup *InputSlot\n*DefaultInputSlot: Unknown\n"
      "*InputSlot Upper/Upper: \"1\"\n*InputSlot Lower/Lower: \"2\"\n*CloseUI: *InputSlot\n"
      "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 30 AnySetup *Resolution\n"
      "*DefaultResolution: 600dpi\n*Resolution 300dpi/300 dpi: \"3\"\n*CloseUI: *Resolution\n");
  const ppdtool::CompiledPrinter refused = Compile(ppd, false);
  ASSERT_EQ(refused.losses.size(), 1u);
  EXPECT_EQ(ppdtool::LossText(refused.losses[0], false),
            "*DefaultInputSlot: \"Unknown\" names no entry of its UI block");
  const ppdtool::CompiledPrinter p = Compile(ppd, true);
  ASSERT_EQ(p.losses.size(), 1u);
  EXPECT_EQ(ppdtool::LossText(p.losses[0], true),
            "*DefaultInputSlot: \"Unknown\" names no entry of its UI block; its first entry, Upper, is stored as the "
            "default");
  const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{p.block.data(), p.block.size()}, Layout::Kestrel);
  const std::vector<UiBlock> blocks = WalkUiBlocks(ud);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[1].usDefaultEntry, 0);
  EXPECT_EQ(blocks[2].usDefaultEntry, 1);  // no entry: the default is iResDpi
  EXPECT_EQ(ud.des.desItems.iResDpi, 600);
}

// What the descriptor has a place for is kept where the PPD gives it
// outside a UI block: the default trays, and the resolutions of *Resolution
// and *SetResolution lines.
TEST(Compile, TraysAndResolutionsOutsideAUiBlockKeepTheirFields) {
  const ppdtool::CompiledPrinter p =
      Compile(MinimalPpd("*DefaultOutputBin: Upper\n*DefaultInputSlot: Cassette\n*DefaultResolution: 600dpi\n"
                         "*Resolution 600dpi: \"600 res\"\n*SetResolution 1200x600dpi: \"1200 res\"\n"),
              false);
  EXPECT_TRUE(p.losses.empty());
  EXPECT_EQ(DesText(p, DesField::ofsDefoutputbin), "Upper");
  EXPECT_EQ(DesText(p, DesField::ofsDefinputslot), "Cassette");
  const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{p.block.data(), p.block.size()}, Layout::Kestrel);
  ASSERT_EQ(ud.des.desItems.ResList.uNumOfRes, 2);
  int16_t first = 0, second = 0;
  ASSERT_TRUE(ResolutionAt(ud.infoSegment, ud.des.desItems.ResList.uResOffset, 0, &first));
  ASSERT_TRUE(ResolutionAt(ud.infoSegment, ud.des.desItems.ResList.uResOffset, 1, &second));
  EXPECT_EQ(first, 600);
  EXPECT_EQ(second, 1200);
  EXPECT_EQ(ud.des.desItems.iResDpi, 600);
  EXPECT_EQ(DescriptorOf(p).desItems.ResList.bIsJCLResolution, 0);
}

}  // namespace

namespace {

// Each item's line, by what the line starts with; a line inside a quoted
// value that runs over lines starts nothing, and a repeated line is found
// by its place's nth.
TEST(PpdLines, FindTheLineOfEachPlace) {
  const std::string ppd =
      "*PPD-Adobe: \"4.3\"\r\n"                        // 1
      "*OpenUI *Tone/Tone: PickOne\r\n"                  // 2
      "*OrderDependency: 10 AnySetup *Tone\n"            // 3
      "*DefaultTone: Warm\n"                             // 4
      "*Tone Warm/Warm: \"1 settone\n"                   // 5
      "*Fake Line: inside the code\"\n"                   // 6
      "*CloseUI: *Tone\n"                                // 7
      "*UIConstraints: *Tone  Warm *Stapler\n"           // 8
      "*NonUIConstraints: *Tone Warm *Stapler\n";        // 9
  const TempFile file(Bytes(ppd.begin(), ppd.end()), "lines.ppd");
  const ppdtool::PpdLines lines = ppdtool::ReadPpdLines(file.path());
  EXPECT_EQ(lines.LineOf({"OpenUI", "*Tone"}), 2);
  EXPECT_EQ(lines.LineOf({"OrderDependency", "*Tone"}), 3);
  EXPECT_EQ(lines.LineOf({"DefaultTone", ""}), 4);
  EXPECT_EQ(lines.LineOf({"Tone", "Warm"}), 5);
  EXPECT_EQ(lines.LineOf({"Fake", "Line"}), 0);
  EXPECT_EQ(lines.LineOf({"UIConstraints", "*Tone Warm *Stapler"}), 8);
  EXPECT_EQ(lines.LineOf({"UIConstraints", "*Tone Warm *Stapler", 1}), 9);
  EXPECT_EQ(lines.LineOf({"UIConstraints", "*Tone Warm *Stapler", 2}), 0);
  EXPECT_EQ(lines.LineOf({}), 0);
  EXPECT_EQ(ppdtool::ReadPpdLines("-").LineOf({"OpenUI", "*Tone"}), 0);
}

}  // namespace

// ---- The *Pak keywords (ppd/ppd_names.h) --------------------------------------

namespace {

// Two options after the minimal PPD's PageSize.
const char kTwoOptions[] =
    "*OpenUI *OptA/A: PickOne\n*OrderDependency: 10 AnySetup *OptA\n*DefaultOptA: X\n*OptA X/X: \"x\"\n"
    "*OptA Y/Y: \"y\"\n*CloseUI: *OptA\n"
    "*OpenUI *OptB/B: PickOne\n*OrderDependency: 10 AnySetup *OptB\n*DefaultOptB: X\n*OptB X/X: \"x\"\n"
    "*CloseUI: *OptB\n";

struct PakCase {
  const char* name;
  std::string lines;  // beside kTwoOptions
  // "NAME group panel display default" of each block in list order (the
  // minimal PPD's PageSize among them), and the notes.
  std::string blocks;
  std::vector<std::string> notes;
};

std::string BlockHeads(const ppdtool::CompiledPrinter& p) {
  const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{p.block.data(), p.block.size()}, Layout::Kestrel);
  std::string out;
  for (const UiBlock& b : WalkUiBlocks(ud))
    out += std::string(UiName(ud.infoSegment, b.ofsUIName)) + " " + std::to_string(b.ucGroupType) + " " +
           std::to_string(b.ucPanelID) + " " + std::to_string(b.usDisplayOrder) + " " +
           std::to_string(b.usDefaultEntry) + "\n";
  return out;
}

TEST(CompilePak, TheBlockKeywordsAreTakenAndBadOnesNoted) {
  const std::vector<PakCase> cases = {
      {"none", "", "PageSize 0 2 0 0\nOptA 0 1 1 0\nOptB 0 1 2 0\n", {}},
      {"block order", "*PakBlockOrder OptA: \"1\"\n*PakBlockOrder OptB: \"0\"\n", "OptB 0 1 0 0\nOptA 0 1 1 0\nPageSize 0 2 2 0\n", {}},
      {"display order", "*PakDisplayOrder OptB: \"7\"\n", "PageSize 0 2 0 0\nOptA 0 1 1 0\nOptB 0 1 7 0\n", {}},
      {"group and panel", "*PakGroupType OptA: \"3\"\n*PakPanel OptB: \"2\"\n", "PageSize 0 2 0 0\nOptA 3 1 1 0\nOptB 0 2 2 0\n", {}},
      {"default past the last entry", "*PakDefaultEntry OptA: \"2\"\n", "PageSize 0 2 0 0\nOptA 0 1 1 2\nOptB 0 1 2 0\n", {}},
      {"default that names an entry", "*PakDefaultEntry OptA: \"1\"\n", "PageSize 0 2 0 0\nOptA 0 1 1 0\nOptB 0 1 2 0\n",
       {"*PakDefaultEntry OptA names an entry; *DefaultOptA decides, and it is ignored"}},
      {"no number", "*PakPanel OptA: \"two\"\n", "PageSize 0 2 0 0\nOptA 0 1 1 0\nOptB 0 1 2 0\n",
       {"*PakPanel OptA: \"two\" is no number from 0 to 255; it is ignored"}},
      {"out of range", "*PakDisplayOrder OptA: \"70000\"\n", "PageSize 0 2 0 0\nOptA 0 1 1 0\nOptB 0 1 2 0\n",
       {"*PakDisplayOrder OptA: \"70000\" is no number from 0 to 65535; it is ignored"}},
  };
  for (const PakCase& c : cases) {
    const ppdtool::CompiledPrinter p = Compile(MinimalPpd(kTwoOptions + c.lines), false);
    ASSERT_TRUE(p.compiled) << c.name;
    EXPECT_EQ(BlockHeads(p), c.blocks) << c.name;
    EXPECT_EQ(p.notes, c.notes) << c.name;
  }
}

TEST(CompilePak, FieldsAndTextsAreTakenWhereTheyMayBe) {
  const ppdtool::CompiledPrinter p = Compile(
      MinimalPpd(std::string(kTwoOptions) +
                 "*PakField iPpm: \"-3\"\n*PakField iSizeBuffer: \"1\"\n*PakField usNumOfBlocks: \"9\"\n"
                 "*PakField ofsPrType: \"5\"\n*PakText ofsDefoutputbin: \"Upper\"\n*PakResolutions: \"300 1200\"\n"),
      false);
  ASSERT_TRUE(p.compiled);
  const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{p.block.data(), p.block.size()}, Layout::Kestrel);
  EXPECT_EQ(ud.des.desItems.iPpm, -3);
  // No smaller than the texts need: what the PPD without the line gives.
  const ppdtool::CompiledPrinter plain = Compile(MinimalPpd(kTwoOptions), false);
  EXPECT_EQ(ud.des.desItems.iSizeBuffer,
            UnpackDescriptor(ByteSpan{plain.block.data(), plain.block.size()}, Layout::Kestrel).des.desItems.iSizeBuffer);
  EXPECT_GT(ud.des.desItems.iSizeBuffer, 1);
  EXPECT_EQ(ud.des.stUIList.usNumOfBlocks, 3);
  EXPECT_EQ(PlainText(ud.infoSegment, ud.des.desOutbins.ofsDefoutputbin), "Upper");
  EXPECT_EQ(ud.des.desItems.ResList.uNumOfRes, 2);
  EXPECT_EQ(p.notes, (std::vector<std::string>{
                         "*PakField usNumOfBlocks names no field of this profile's descriptor that it may give; it is "
                         "ignored",
                         "*PakField ofsPrType gives a text's offset; only one that marks it absent is taken, and it is "
                         "ignored"}));
}

}  // namespace
