// The PPD listing (action P) as libcups's PPD reader takes it: in strict
// conformance, and with the values that the block stores.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "format/layout.h"
#include "testkit/pak_builder.h"
#include "testkit/test_support.h"
#include "inspector/views.h"

using namespace testkit;

namespace {

constexpr Layout kLayouts[] = {Layout::Kestrel, Layout::Plover, Layout::Bittern};

// These texts are shared by the block builder and the expectations, so the bytes put into the
// block are the very bytes that must come back. In a PPD's JCL code and translations, <...>
// encloses hex digits, so the literal <x> and <B> survive only if the listing encodes them.
const std::string kJobName = "\x1B%-12345X@PJL SET JOBNAME=\"<x>\"\r\n";
const std::string kJclBegin = "\x1B%-12345X@PJL JOB NAME=\"A<B>\"\r\n";
const std::string kNamedText = "Name: \"x\"\nQualit\x82";

// A printer with what PPD syntax gives a meaning: quotes, '<' and control
// bytes in JCL code, a colon, a line feed and a high byte in translations.
Bytes Printer(Layout layout) {
  BlockBuilder b(layout);
  b.SetPlain(DesField::ofsPrName, "Reader Test");
  b.SetPlain(DesField::ofsPCFileName, "READER.PPD");
  b.Set(DesField::usLanguageLevel, 3);
  b.SetEncoded(DesField::ofsInitString, kJclBegin);
  b.SetEncoded(DesField::ofsJCLToPS, "@PJL ENTER LANGUAGE = POSTSCRIPT\r\n");
  b.SetEncoded(DesField::ofsTermString, "\x1B%-12345X");
  // The area leaves a margin of 18 within the 612 by 792 page: 612 - 18 = 594 and 792 - 18 = 774,
  // the right and top edges that libcups must report.
  b.Set(DesField::ofsImgblPgsz, b.AddImageableArea(0, 18, 18, 594, 774, "Letter: US"));
  b.Set(DesField::iImgpgpairs, 1);
  b.Set(DesField::ofsDimxyPgsz, b.AddS16({0, 612, 792}));
  b.Set(DesField::iDmpgpairs, 1);
  b.AddUiBlock({.name = "PageSize",
                .trans = "Media: Size",
                .entries = {{"Letter", "US: Letter", "<</PageSize [612 792]>>setpagedevice"}}});
  // No default entry is set here, and the reader must then find the first one, Named. Plain has no
  // translation, so its text must come back as the option's own name.
  b.AddUiBlock({.name = "JCLJobName",
                .trans = "Job: Name\t1",
                .usOrderDep = 9,
                .usUILocation = 1,
                .entries = {{"Named", kNamedText, kJobName}, {"Plain", std::nullopt, "@PJL SET COPIES=1\r\n"}}});
  // The default entry counts from 0, so 1 selects Corner.
  b.AddUiBlock({.name = "Stapling",
                .trans = "Staple <1>",
                .usOrderDep = 19,
                .usUILocation = 4,
                .usDefaultEntry = 1,
                .entries = {{"None", "Off", "<</Staple 0>>setpagedevice"},
                            {"Corner", "Corner:1", "<</Staple 3 /Hex <1B>>>setpagedevice"}}});
  return b.Build();
}

// Lets unique_ptr release the PPD through ppdClose, also when an assertion leaves the test early.
// unique_ptr doesn't call it for null.
struct PpdClose {
  void operator()(ppd_file_t* p) const { ppdClose(p); }
};
using PpdFile = std::unique_ptr<ppd_file_t, PpdClose>;

// Returns null on failure and only then sets error. Conformance is state inside libcups, not an
// argument of the open: it must be set first, and it stays strict afterwards.
PpdFile OpenStrict(const std::string& path, std::string* error) {
  ppdSetConformance(PPD_CONFORM_STRICT);
  PpdFile ppd(ppdOpenFile(path.c_str()));
  if (!ppd) {
    int line = 0;
    // Status and line describe the latest open, so they are fetched before any other PPD is read.
    const ppd_status_t status = ppdLastError(&line);
    *error = std::string(ppdErrorString(status)) + " on line " + std::to_string(line);
  }
  return ppd;
}

class ListingReader : public ::testing::TestWithParam<Layout> {};

TEST_P(ListingReader, SeesTheStoredValues) {
  const Layout layout = GetParam();
  const Bytes block = Printer(layout);
  // The profile is picked by the layout's numeric value, so kAllProfiles must keep the order of
  // the Layout enumerators. The span only views block, which has to outlive the call.
  const std::string listing = Capture([&](FILE* f) {
    WritePpdListing(f, ByteSpan{block.data(), block.size()}, *kAllProfiles[static_cast<int>(layout)]);
  });
  const TempFile file(Bytes(listing.begin(), listing.end()), "listing.ppd");
  std::string error;
  const PpdFile ppd = OpenStrict(file.path(), &error);
  // The listing is printed with the error so that the reported line number can be looked up in it.
  ASSERT_TRUE(ppd) << error << "\n" << listing;

  EXPECT_EQ(ppd->language_level, 3);
  // Each pointer is checked before a std::string is built from it, since building one from null is
  // undefined.
  ASSERT_NE(ppd->jcl_begin, nullptr);
  EXPECT_EQ(std::string(ppd->jcl_begin), kJclBegin);
  ASSERT_NE(ppd->jcl_ps, nullptr);
  EXPECT_EQ(std::string(ppd->jcl_ps), "@PJL ENTER LANGUAGE = POSTSCRIPT\r\n");
  ASSERT_NE(ppd->jcl_end, nullptr);
  EXPECT_EQ(std::string(ppd->jcl_end), "\x1B%-12345X");

  // The JCL option: its section, translations and code as stored.
  const ppd_option_t* jcl = ppdFindOption(ppd.get(), "JCLJobName");
  ASSERT_NE(jcl, nullptr);
  EXPECT_EQ(jcl->section, PPD_ORDER_JCL);
  // The block stores 9 and the listing gives 10: the order dependency is written one higher than
  // stored.
  EXPECT_EQ(jcl->order, 10);
  // A bare colon would end the translation in PPD syntax, so this also shows that the listing
  // encodes it.
  EXPECT_STREQ(jcl->text, "Job: Name\t1");
  EXPECT_STREQ(jcl->defchoice, "Named");
  ASSERT_EQ(jcl->num_choices, 2);
  EXPECT_STREQ(jcl->choices[0].choice, "Named");
  EXPECT_EQ(std::string(jcl->choices[0].text), kNamedText);
  EXPECT_EQ(std::string(jcl->choices[0].code), kJobName);
  EXPECT_STREQ(jcl->choices[1].choice, "Plain");
  EXPECT_STREQ(jcl->choices[1].text, "Plain");
  EXPECT_EQ(std::string(jcl->choices[1].code), "@PJL SET COPIES=1\r\n");

  // PostScript code comes back as stored, its own <...> strings included.
  const ppd_option_t* staple = ppdFindOption(ppd.get(), "Stapling");
  ASSERT_NE(staple, nullptr);
  EXPECT_EQ(staple->section, PPD_ORDER_DOCUMENT);
  EXPECT_STREQ(staple->text, "Staple <1>");
  EXPECT_STREQ(staple->defchoice, "Corner");
  ASSERT_EQ(staple->num_choices, 2);
  EXPECT_STREQ(staple->choices[0].text, "Off");
  EXPECT_STREQ(staple->choices[1].text, "Corner:1");
  // Were this code decoded as JCL code is, <1B> would shrink to a single escape byte.
  EXPECT_STREQ(staple->choices[1].code, "<</Staple 3 /Hex <1B>>>setpagedevice");

  const ppd_option_t* pageSize = ppdFindOption(ppd.get(), "PageSize");
  ASSERT_NE(pageSize, nullptr);
  EXPECT_STREQ(pageSize->text, "Media: Size");
  ASSERT_EQ(pageSize->num_choices, 1);
  EXPECT_STREQ(pageSize->choices[0].text, "US: Letter");
  // libcups joins the page's dimensions and its imageable area under the choice name Letter, so
  // this lookup tests that both tables are listed under that name.
  const ppd_size_t* letter = ppdPageSize(ppd.get(), "Letter");
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(letter->width, 612);
  EXPECT_EQ(letter->length, 792);
  EXPECT_EQ(letter->right, 594);
  EXPECT_EQ(letter->top, 774);
}

// The program name becomes part of the test name, so it must be unique for each layout and hold
// only characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Profiles, ListingReader, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& p) { return ProgramName(p.param); });

}  // namespace
