// Writes a small PAK file with two printers, for trying the program out.
#include <cstdio>
#include <fstream>

#include "pak_builder.h"

using namespace testpak;

namespace {

// Builds the block of one sample printer. The two calls in main differ in nothing but model, which
// becomes ofsPrName, and dpi, which becomes iResDpi; the other values are the same for both.
Bytes Printer(const char* model, int16_t dpi) {
  BlockBuilder b(Layout::Kestrel);
  b.Set("iSizeBuffer", 1024).Set("iPpm", 12).Set("lFreeVM", 1048576).Set("iResDpi", dpi);
  b.Set("usLanguageLevel", 2).Set("fIsColorDevice", 0).Set("fIsFileSystem", 0).Set("fTTSupport", 1);
  b.SetPlain("ofsPrName", model).SetPlain("ofsPCFileName", "SAMPLE.PPD").Set("ofsPswrd", 0);
  b.SetEncoded("ofsExitserver", "serverdict begin 0 exitserver");
  b.SetEncoded("ofsInitString", "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = POSTSCRIPT\r\n");
  b.Set("ofsJCLToPS", -1);
  b.SetEncoded("ofsTermString", "\x1b%-12345X");
  b.Set("iScreenAngle", 4500).Set("lScrFreq", 6000);
  b.AddUiBlock({.name = "PageSize", .trans = "Page Size", .usOrderDep = 9, .usUILocation = 4, .usSelectType = 1,
                .usDefaultEntry = 0,
                .entries = {{"Letter", "US Letter", "<</PageSize [612 792]>>setpagedevice"},
                            {"A4", std::nullopt, "<</PageSize [595 842]>>setpagedevice"}}});
  b.AddUiBlock({.name = "Duplex", .trans = "Two-Sided", .usOrderDep = 19, .usUILocation = 4, .usSelectType = 1,
                .usDefaultEntry = 0,
                .entries = {{"None", "Off", "<</Duplex false>>setpagedevice"},
                            {"DuplexNoTumble", "Long Edge", "<</Duplex true /Tumble false>>setpagedevice"}}});
  // Masks count entries from bit 0, so 0x2 is entry 1 of each block: A4 in block 0 excludes
  // DuplexNoTumble in block 1.
  b.AddUic({.block1 = 0, .mask1 = 0x2, .block2 = 1, .mask2 = 0x2});
  // The offset names the first record and the second must follow it directly, so nothing may be
  // added to the segment between this line and the next; the count 2 covers Letter and A4.
  b.Set("iImgpgpairs", 2).Set("ofsImgblPgsz", b.AddImageableArea(0, 18, 18, 594, 774, "US Letter"));
  b.AddImageableArea(1, 18, 18, 577, 824, "");
  b.Set("iDmpgpairs", 2).Set("ofsDimxyPgsz", b.AddS16({0, 612, 792, 1, 595, 842}));
  // The fonts are a run of names from this offset, so the three AddPlain calls must stay together
  // and agree with iFonts.
  const uint16_t fonts = b.AddPlain("Courier");
  b.AddPlain("Helvetica");
  b.AddPlain("Times-Roman");
  b.Set("iFonts", 3).Set("ofsFontnames", fonts).SetPlain("ofsDeffont", "Courier");
  return b.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUT.pak\n");
    return 2;
  }
  PakSpec pak;
  pak.signature = "IBM DDPAK V1.2";
  pak.printers.push_back({.name = "Sample Laser 1200", .data = Printer("Sample Laser 1200", 1200)});
  pak.printers.push_back({.name = "Sample Laser 600", .data = Printer("Sample Laser 600", 600), .ulFlags = 1});
  const Bytes bytes = BuildPak(pak);
  std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return 0;
}
