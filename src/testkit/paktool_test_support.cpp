/*
 * Prepares the PAK data that the paktool tests work on and runs the program itself. SoundBlock
 * gives a fixed block and returns its builder, so a test can still change it, while
 * RandomSoundBlock returns finished bytes drawn from the caller's generator. PakOf wraps blocks
 * into a file image, and CompiledExamples gets such an image from paktool compile instead. Tables
 * in a block follow one pattern: add the data, take the offset that the builder returns, and store
 * the first offset in the descriptor beside a count.
 */
#include "testkit/paktool_test_support.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace paktoolkit {

testkit::RunResult RunPaktool(const std::vector<std::string>& args) { return testkit::RunProgram(PAKTOOL_BIN, args); }

testkit::BlockBuilder SoundBlock(Layout layout, const SoundBlockKnobs& knobs) {
  testkit::BlockBuilder b(layout);
  b.Set(DesField::iSizeBuffer, 512);
  b.SetPlain(DesField::ofsPrName, knobs.prName);
  b.SetPlain(DesField::ofsPCFileName, "ALPHA.PPD");
  b.SetEncoded(DesField::ofsExitserver, "serverdict begin 0 exitserver");
  b.AddUiBlock({.name = "PageSize",
                .trans = "Page Size",
                .entries = {{"Letter", "US Letter", "<</PageSize [612 792]>>setpagedevice"},
                            {"A4", "A4", "<</PageSize [595 842]>>setpagedevice"}}});
  // Duplex must stay the second UI block: the default constraint in the knobs names it as block 1,
  // and its mask 0x2 picks entry 1, DuplexNoTumble, against A4 of block 0.
  b.AddUiBlock(
      {.name = "Duplex", .trans = "Two-sided", .usDefaultEntry = knobs.duplexDefault, .entries = knobs.duplex});
  for (const testkit::UicSpec& u : knobs.uics) b.AddUic(u);
  // Counts the triples added next, each a PageSize entry number, a width and a height: 0 is Letter
  // at 612 by 792, 1 is A4 at 595 by 842.
  b.Set(DesField::iDmpgpairs, 2);
  b.Set(DesField::ofsDimxyPgsz, b.AddS16({0, 612, 792, 1, 595, 842}));
  b.Set(DesField::iImgpgpairs, 2);
  b.Set(DesField::ofsImgblPgsz, b.AddImageableArea(0, 18, 18, 594, 774, "US Letter"));
  // The offset is dropped because the descriptor points at the first area only. This must stay the
  // last addition, so that knobs.a4Area ends the block.
  b.AddImageableArea(1, 18, 18, 577, 824, knobs.a4Area);
  return b;
}

namespace {

std::string Word(std::mt19937& rng, size_t minLen, size_t maxLen) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Both ends of a distribution are included. The array holds 62 characters and a NUL, so sizeof
  // is 63 and the last index drawn is 61, which keeps the NUL out.
  std::uniform_int_distribution<size_t> len(minLen, maxLen), pick(0, sizeof kChars - 2);
  std::string s;
  for (size_t n = len(rng); n > 0; --n) s += kChars[pick(rng)];
  return s;
}

std::string Text(std::mt19937& rng) {
  std::string s = Word(rng, 1, 10);
  // Up to four more words follow the first, so a text is never empty and has at most 5 * 10 + 4 =
  // 54 characters.
  for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0; --n) s += " " + Word(rng, 1, 10);
  return s;
}

}  // namespace

Bytes RandomSoundBlock(Layout layout, std::mt19937& rng) {
  // Draws 0 to 99, so chance(40) holds for 40 values of 100. A draw advances rng whatever its
  // result, so adding or moving one changes the later contents for the same seed.
  auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
  auto num = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  testkit::BlockBuilder b(layout);
  b.Set(DesField::iSizeBuffer, num(0, 4096));
  b.Set(DesField::iPpm, num(0, 60));
  b.Set(DesField::lFreeVM, num(0, 1 << 24));
  b.Set(DesField::iResDpi, num(0, 2400));
  b.Set(DesField::usLanguageLevel, num(1, 3));
  b.Set(DesField::fIsColorDevice, num(0, 1));
  b.SetPlain(DesField::ofsPrName, Text(rng));
  if (chance(70)) b.SetPlain(DesField::ofsPCFileName, Word(rng, 1, 8) + ".PPD");
  for (DesField f : {DesField::ofsPswrd, DesField::ofsPrType, DesField::ofsDefinputslot, DesField::ofsDefoutputbin,
                     DesField::ofsDeffont})
    if (chance(50)) b.SetPlain(f, Word(rng, 1, 12));
  for (DesField f : {DesField::ofsExitserver, DesField::ofsReset, DesField::ofsTransferNor, DesField::ofsManualtrue,
                     DesField::ofsManualfalse, DesField::ofsOrdernormal, DesField::ofsOrderreverse,
                     DesField::ofsCustomPageSize})
    if (chance(40)) b.SetEncoded(f, Text(rng) + " setpagedevice");
  const int nBlocks = num(0, 12);
  // The entry count of each UI block, kept so that the constraint masks below name only entries
  // that exist: a block of 3 entries gives 1, 2 or 4.
  std::vector<int> entries;
  int pageEntries = 0;
  for (int k = 0; k < nBlocks; ++k) {
    testkit::UiBlockSpec s;
    s.name = k == 0 && chance(60) ? std::string("PageSize") : Word(rng, 3, 16);
    if (chance(80)) s.trans = Text(rng);
    s.usOrderDep = static_cast<uint16_t>(num(0, 100));
    s.usUILocation = static_cast<uint16_t>(std::vector<int>{0, 1, 2, 4, 8, 16}[num(0, 5)]);
    s.usSelectType = static_cast<uint16_t>(std::vector<int>{1, 2, 4}[num(0, 2)]);
    const int n = num(1, 10);
    s.usDefaultEntry = static_cast<uint16_t>(num(0, n - 1));
    for (int e = 0; e < n; ++e)
      s.entries.push_back({Word(rng, 1, 12), chance(70) ? std::optional<std::string>(Text(rng)) : std::nullopt,
                           chance(90) ? std::optional<std::string>(Text(rng)) : std::nullopt});
    if (s.name == std::string("PageSize")) pageEntries = n;
    entries.push_back(n);
    b.AddUiBlock(s);
  }
  if (nBlocks >= 2)
    for (int c = num(0, 6); c > 0; --c) {
      const int b1 = num(0, nBlocks - 1), b2 = num(0, nBlocks - 1);
      b.AddUic({.block1 = static_cast<uint16_t>(b1), .mask1 = 1u << num(0, entries[b1] - 1),
                .block2 = static_cast<uint16_t>(b2), .mask2 = 1u << num(0, entries[b2] - 1)});
    }
  if (pageEntries > 0) {
    // No more sizes than PageSize has entries, so that each i below is a valid entry number.
    const int n = num(1, pageEntries);
    b.Set(DesField::iDmpgpairs, n);
    uint16_t at = 0;
    for (int i = 0; i < n; ++i) {
      const uint16_t here = b.AddS16({static_cast<int16_t>(i), static_cast<int16_t>(num(100, 3000)),
                                      static_cast<int16_t>(num(100, 3000))});
      if (i == 0) at = here;
    }
    b.Set(DesField::ofsDimxyPgsz, at);
    b.Set(DesField::iImgpgpairs, n);
    for (int i = 0; i < n; ++i) {
      const uint16_t here = b.AddImageableArea(static_cast<int16_t>(i), 10, 10, 500, 700, chance(50) ? Text(rng) : "");
      if (i == 0) b.Set(DesField::ofsImgblPgsz, here);
    }
  }
  if (chance(50)) {
    const int n = num(1, 8);
    b.Set(DesField::iFonts, n);
    for (int i = 0; i < n; ++i) {
      const uint16_t here = b.AddPlain(Word(rng, 3, 20));
      if (i == 0) b.Set(DesField::ofsFontnames, here);
    }
  }
  if (chance(50)) {
    const int n = num(1, 4);
    b.Set(DesField::ResList_uNumOfRes, n);
    std::vector<int16_t> dpi;
    uint16_t at = 0;
    for (int i = 0; i < n; ++i) {
      const uint16_t here = b.AddS16({static_cast<int16_t>(num(75, 2400))});
      if (i == 0) at = here;
    }
    b.Set(DesField::ResList_uResOffset, at);
  }
  return b.Build();
}

Bytes PakOf(Layout layout, const std::vector<Bytes>& blocks) {
  testkit::PakSpec spec;
  spec.signature = testkit::SignatureOf(layout);
  for (size_t i = 0; i < blocks.size(); ++i) spec.printers.push_back({"Printer " + std::to_string(i), blocks[i]});
  return testkit::BuildPak(spec);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

Bytes CompiledExamples(Layout layout) {
  const std::string ex = KESTREL_EXAMPLES_DIR;
  // Made empty only to have a path for the output; the folder goes with this object, so the result
  // is read before returning.
  testkit::TempFile out(Bytes{}, "examples.pak");
  const testkit::RunResult r = testkit::RunProgram(
      PAKTOOL_BIN, {"compile", "--profile", testkit::ProgramName(layout), "-q", "-o", out.path(),
                    ex + "/fieldfare-lx4200.ppd", ex + "/fieldfare-cx5600.ppd", ex + "/fieldfare-lx2100.ppd"});
  if (r.status != 0) throw std::runtime_error("paktool compile failed: " + r.err);
  const std::string s = ReadFile(out.path());
  return Bytes(s.begin(), s.end());
}

}  // namespace paktoolkit
