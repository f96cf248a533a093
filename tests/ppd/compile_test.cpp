// The PPD compiler on PPDs written here: the custom choices it refuses or
// leaves out, and the code page it stores translations in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/decode.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "testkit/pak_builder.h"
#include "ppd/ppd_compile.h"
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
            "the translation \"Price in \xE2\x82\xAC\" of *Price holds a character that code page 850 lacks; the "
            "translation is left out");
  EXPECT_EQ(refused.losses[1].text,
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
