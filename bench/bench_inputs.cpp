/*
 * Builds benchmark inputs in memory from fixed formulas and a seeded generator, with no clock or
 * outside data, so two runs give equal bytes. The PAK functions fill a PakSpec and hand it to
 * BuildPak; LargeFilePak repeats one result of LargestBlock. LargestBlock is the involved part: it
 * places descriptor strings and tables first, while offsets are small, then works out the UI list,
 * fills the rest of the information segment with a pool of shared strings, adds the blocks with
 * blank entries and the constraints, and after Build writes the pool's offsets over those entries.
 * The builder holds the growing segment, so the order of the calls decides the offsets.
 */
#include "bench_inputs.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "format/encode.h"
#include "format/block_records.h"

namespace benchpak {

using testkit::BlockBuilder;
using testkit::BuildPak;
using testkit::PakSpec;
using testkit::SignatureOf;
using testkit::UiBlockSpec;
using testkit::UiEntrySpec;
using testkit::UicSpec;

namespace {

// Takes long arguments so that they match %ld whatever integer the caller passes. A format with
// one conversion ignores b, and one with none ignores both. Text past 255 characters is cut.
std::string Format(const char* fmt, long a, long b = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// Places strings in the information segment and knows its size, which
// stays below 65,536 bytes here, where the builder's 16-bit offsets are exact.
class Segment {
 public:
  // Keeps a reference, so the builder must outlive this object. Size asks the builder each time
  // and keeps no count of its own.
  explicit Segment(BlockBuilder& b) : b_(b) {}
  uint16_t Plain(const std::string& s) { return b_.AddPlain(s); }
  uint16_t Encoded(const std::string& s) { return b_.AddEncoded(s); }
  size_t Size() const { return b_.InfoSize(); }

 private:
  BlockBuilder& b_;
};

// Picks one of four shapes of text by k % 4, so neighbouring pool entries differ in kind. For k =
// 4 the result holds /PageSize [204 304]. The texts pass through printf, hence %% for a single
// percent sign: k = 3 ends in "% 3".
std::string PoolValue(int k) {
  switch (k % 4) {
    case 0:
      return Format("<</PageSize [%ld %ld] /ImagingBBox null>> setpagedevice", 200 + k % 700, 300 + k % 900);
    case 1:
      return Format("\x1b%%-12345X@PJL SET RESOLUTION = %ld\r\n@PJL SET DENSITY = %ld\r\n", 300 * (1 + k % 4), k % 5);
    case 2:
      return Format("userdict /setpagedevice known { <</MediaType (Plain%ld)>> setpagedevice } if", k);
    default:
      return Format("currentpagedevice /Duplex known { <</Duplex true /Tumble false>> setpagedevice } if %% %ld", k);
  }
}

}  // namespace

// Each 64-bit word yields eight bytes, lowest first, taken by shifts so that the machine's byte
// order does not matter. The last word may be used in part: n = 10 takes eight bytes of the first
// word and two of the second.
Bytes RandomBytes(size_t n, uint64_t seed) {
  Bytes out(n);
  uint64_t x = seed;
  size_t i = 0;
  while (i < n) {
    // splitmix64
    x += 0x9e3779b97f4a7c15ull;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    for (int k = 0; k < 8 && i < n; ++k, ++i) out[i] = static_cast<uint8_t>(z >> (8 * k));
  }
  return out;
}

Bytes OnePrinterPak(Layout layout, const std::string& name, const Bytes& block) {
  PakSpec pak;
  pak.signature = SignatureOf(layout);
  pak.printers.push_back({.name = name, .data = block});
  return BuildPak(pak);
}

// The count must not be negative, since reserve would see it as a huge size.
Bytes ManyPrintersPak(Layout layout, int count) {
  PakSpec pak;
  pak.signature = SignatureOf(layout);
  pak.printers.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The search benchmark in bench/micro.cpp spells this name out again in lower case, so both
    // formats must change together. For the last of 32,767 printers, i is 32766 and the name is
    // "Bench Printer 32766 Model 77".
    const std::string name = Format("Bench Printer %05ld Model %ld", i, i % 97);
    BlockBuilder b(layout);
    b.Set(DesField::iSizeBuffer, 1024).Set(DesField::iResDpi, 600).Set(DesField::usLanguageLevel, 3);
    b.SetPlain(DesField::ofsPrName, name);
    b.SetEncoded(DesField::ofsExitserver, "serverdict begin 0 exitserver");
    pak.printers.push_back({.name = name, .data = b.Build(), .ulFlags = static_cast<uint32_t>(i % 4)});
  }
  return BuildPak(pak);
}

Bytes LargeFilePak(Layout layout, size_t bytes) {
  PakSpec pak;
  pak.signature = SignatureOf(layout);
  // Built once and repeated below, as making it means tens of thousands of builder calls.
  const Bytes largest = LargestBlock(layout);
  // Adds a block while one more still fits, so the large blocks together stay within the target;
  // header, directory and small printer come on top. With blocks of 3 bytes and a target of 10,
  // three would be added. A target below one block leaves the small printer alone.
  for (size_t total = 0; total + largest.size() <= bytes; total += largest.size())
    pak.printers.push_back({.name = Format("Bench Large Printer %05ld", static_cast<long>(pak.printers.size())),
                            .data = largest});
  BlockBuilder small(layout);
  small.Set(DesField::iSizeBuffer, 1024).Set(DesField::iResDpi, 600).Set(DesField::usLanguageLevel, 3);
  small.SetPlain(DesField::ofsPrName, "Bench Small Printer");
  pak.printers.push_back({.name = "Bench Small Printer", .data = small.Build()});
  return BuildPak(pak);
}

Bytes LargestBlock(Layout layout) {
  BlockBuilder b(layout);
  Segment seg(b);
  // Guards the field, not the argument: a seg.Plain or seg.Encoded call inside setIf runs first,
  // so its string is placed even for a layout that lacks the field.
  auto setIf = [&](DesField field, int64_t v) {
    if (HasDesField(layout, field)) b.Set(field, v);
  };

  // The descriptor: every field set, every string and table present. All of
  // these lie well inside the 32,767 bytes that a descriptor offset reaches.
  b.Set(DesField::iSizeBuffer, 4096).Set(DesField::iPpm, 40).Set(DesField::lFreeVM, 8 << 20);
  b.Set(DesField::iResDpi, 600);
  b.Set(DesField::lScrFreq, 8500).Set(DesField::fIsColorDevice, 1).Set(DesField::fIsFileSystem, 1);
  b.Set(DesField::iScreenAngle, 4500);
  // The three ofsDuplex fields get the plain numbers 1, 2 and 3 here, not offsets returned by the
  // segment.
  b.Set(DesField::usLanguageLevel, 3).Set(DesField::sDefaultDuplex, 1).Set(DesField::ofsDuplexFalse, 1);
  b.Set(DesField::ofsDuplexNoTumble, 2);
  b.Set(DesField::ofsDuplexTumble, 3);
  setIf(DesField::fTTSupport, 1);
  b.Set(DesField::ofsPswrd, seg.Plain("0"));
  b.Set(DesField::ofsPrType, seg.Plain("PostScript"));
  b.Set(DesField::ofsPrName, seg.Plain("Bench Printer 9000 PS3"));
  b.Set(DesField::ofsPCFileName, seg.Plain("BENCH9K.PPD"));
  b.Set(DesField::ofsReset, seg.Encoded("systemdict /resetprinter known { resetprinter } if"));
  b.Set(DesField::ofsExitserver, seg.Encoded("count 0 eq { false } { true 0 startjob } ifelse not {\r\n"
                                     "(WARNING: Cannot modify initial VM.) = flush } if"));
  b.Set(DesField::ofsTransferNor, seg.Encoded("{ } settransfer"));
  b.Set(DesField::ofsTransferInv, seg.Encoded("{ 1 exch sub } settransfer"));
  b.Set(DesField::ofsInitString, seg.Encoded("\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = POSTSCRIPT\r\n"));
  b.Set(DesField::ofsJCLToPS, seg.Encoded("@PJL ENTER LANGUAGE = POSTSCRIPT\r\n"));
  b.Set(DesField::ofsTermString, seg.Encoded("\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X"));
  // The count must agree with the number of values in the AddS16 list below.
  b.Set(DesField::ResList_uNumOfRes, 4).Set(DesField::ResList_bIsJCLResolution, 1);
  b.Set(DesField::ResList_uResOffset, b.AddS16({300, 600, 1200, 2400}));

  const int kPages = 32;
  b.Set(DesField::fIsVariablePaper, 1).Set(DesField::iDmpgpairs, kPages).Set(DesField::iImgpgpairs, kPages);
  // One row of three values per page: index, width, height, from 0, 200, 300 up to 31, 727, 1013.
  // The field keeps the offset of the first row alone, so nothing else may be added to the segment
  // between rows.
  uint16_t dims = 0;
  for (int i = 0; i < kPages; ++i) {
    const uint16_t at = b.AddS16({static_cast<int16_t>(i), static_cast<int16_t>(200 + 17 * i),
                                  static_cast<int16_t>(300 + 23 * i)});
    if (i == 0) dims = at;
  }
  b.Set(DesField::ofsDimxyPgsz, dims);
  uint16_t areas = 0;
  for (int i = 0; i < kPages; ++i) {
    // The rectangle leaves 12 units on each side of the page with the same index. Page 2 is 234 by
    // 346, and its area ends at 222 and 334. A change to the size formula above needs the same
    // change here.
    const uint16_t at = b.AddImageableArea(static_cast<int16_t>(i), 12, 12, static_cast<int16_t>(188 + 17 * i),
                                           static_cast<int16_t>(288 + 23 * i), Format("Page size %ld", i));
    if (i == 0) areas = at;
  }
  b.Set(DesField::ofsImgblPgsz, areas);
  b.Set(DesField::ofsCustomPageSize, seg.Encoded("pop pop pop <</DeferredMediaSelection true /PageSize [ 7 -2 roll ]"
                                         " /ImagingBBox null >> setpagedevice"));
  b.Set(DesField::iCustomPageSizeMinWidth, 216).Set(DesField::iCustomPageSizeMaxWidth, 1296);
  b.Set(DesField::iCustomPageSizeMinHeight, 360).Set(DesField::iCustomPageSizeMaxHeight, 1728);
  setIf(DesField::iCmpgpairs, kPages);
  setIf(DesField::ofsDfpgsz, seg.Plain("Letter"));
  // These two point at the first rows of the tables above and place nothing new.
  setIf(DesField::ofsDefimagearea, areas);
  setIf(DesField::ofsDefpaperdim, dims);
  setIf(DesField::ofsLspgCmnds, seg.Encoded("<</PageSize [612 792]>> setpagedevice"));
  setIf(DesField::sReserved1, 7);
  setIf(DesField::sReserved2, 8);

  b.Set(DesField::iManualfeed, 1).Set(DesField::iInpbinpairs, 5).Set(DesField::iNumOfPageSizes, kPages);
  b.Set(DesField::ofsManualtrue, seg.Encoded("<</ManualFeed true>> setpagedevice"));
  b.Set(DesField::ofsManualfalse, seg.Encoded("<</ManualFeed false>> setpagedevice"));
  b.Set(DesField::ofsDefinputslot, seg.Plain("Tray1"));
  b.Set(DesField::ofsCmInpbins, seg.Encoded("<</MediaPosition 1>> setpagedevice"));
  b.Set(DesField::ofsPageSizes, dims);
  b.Set(DesField::fIsDefoutorder, 0).Set(DesField::iOutbinpairs, 2);
  b.Set(DesField::ofsOrdernormal, seg.Encoded("<</OutputFaceUp false>> setpagedevice"));
  b.Set(DesField::ofsOrderreverse, seg.Encoded("<</OutputFaceUp true>> setpagedevice"));
  b.Set(DesField::ofsDefoutputbin, seg.Plain("Upper"));
  b.Set(DesField::ofsCmOutbins, seg.Encoded("<</OutputType (Upper)>> setpagedevice"));

  static const char* const kFamilies[] = {"Courier", "Helvetica", "Times", "Palatino", "Bookman", "AvantGarde",
                                          "NewCenturySchlbk", "Optima", "Garamond", "Univers", "Frutiger",
                                          "Futura", "GillSans", "Melior", "Baskerville", "Caslon", "Bodoni"};
  static const char* const kStyles[] = {"Roman", "Bold", "Italic", "BoldItalic", "Light", "LightItalic",
                                        "Medium", "Narrow"};
  // Gives 17 families times 8 styles, 136 names. They are placed one after another and found
  // through the first offset and the count, so no other string may come between them.
  int fonts = 0;
  uint16_t fontList = 0;
  for (const char* family : kFamilies)
    for (const char* style : kStyles) {
      const uint16_t at = seg.Plain(std::string(family) + "-" + style);
      if (fonts++ == 0) fontList = at;
    }
  b.Set(DesField::iFonts, fonts).Set(DesField::ofsFontnames, fontList);
  // Must spell one of the names in the list; this is the first, family 0 with style 0.
  b.Set(DesField::ofsDeffont, seg.Plain("Courier-Roman"));

  const int kForms = 32;
  std::vector<uint16_t> formNames;
  // Places the strings before the index loop starts. Adding each string beside its index record
  // would break up the run of records that ofsFormIndex points to.
  for (int i = 0; i < kForms; ++i) formNames.push_back(seg.Encoded(Format("Form %ld ImagingBBox setpagedevice", i)));
  uint16_t formIndex = 0;
  for (int i = 0; i < kForms; ++i) {
    const uint16_t at = b.AddS16({static_cast<int16_t>(formNames[static_cast<size_t>(i)]), 0});
    if (i == 0) formIndex = at;
  }
  b.Set(DesField::usFormCount, kForms).Set(DesField::ofsFormIndex, formIndex).Set(DesField::ofsFormTable, formIndex);

  // The UI blocks: a list as long as usBlockListSize allows. Blocks of 32
  // entries; the last takes what room is left.
  constexpr size_t kMaxList = 65535;
  constexpr int kEntries = 32;
  const size_t blockBytes = kUiBlockHeadSize + kUiEntrySize * kEntries;
  // One block fewer than would fit, so the last block has between one and two blocks' worth of
  // room and at least 32 entries. Were a block 200 bytes, 327 would fit, 326 would be full, and
  // the last would get the other 335 bytes, its head included.
  const int fullBlocks = static_cast<int>(kMaxList / blockBytes) - 1;
  const size_t lastEntries = (kMaxList - fullBlocks * blockBytes - kUiBlockHeadSize) / kUiEntrySize;
  const int nBlocks = fullBlocks + 1;

  static const char* const kNamed[][2] = {{"PageSize", "Page Size"},     {"Resolution", "Resolution"},
                                          {"InputSlot", "Paper Source"}, {"Duplex", "Two-Sided Printing"},
                                          {"MediaType", "Media Type"},   {"OutputBin", "Output Tray"},
                                          {"Collate", "Collate Copies"}, {"ColorModel", "Color Model"}};
  // Chosen before the pool is filled, because the pool must leave room for them: AddUiBlock places
  // them later.
  std::vector<std::pair<std::string, std::string>> names;
  size_t namesBytes = 0;
  for (int i = 0; i < nBlocks; ++i) {
    // The limit must equal the number of rows in kNamed.
    if (i < 8)
      names.emplace_back(kNamed[i][0], kNamed[i][1]);
    else
      names.emplace_back(Format("Option%ld", i), Format("Installable Option %ld", i));
    // The 2 stands for one NUL after each string: "PageSize" and "Page Size" take 8 + 9 + 2 = 19
    // bytes.
    namesBytes += names.back().first.size() + names.back().second.size() + 2;
  }

  // Entry strings, shared among the blocks, fill the segment up to the
  // 65,535 bytes that a UI offset reaches, less the room for the block names.
  std::vector<UiEntry> pool;
  for (int k = 0;; ++k) {
    const std::string option = Format("Choice%ld", k);
    const std::string trans = Format("Choice number %ld", k);
    const std::string value = PoolValue(k);
    // Tests before placing, so the segment does not pass the limit. The value counts with its
    // encoded length, which can differ from its plain one, and the 3 covers the NULs of the three
    // strings.
    if (seg.Size() + option.size() + trans.size() + EncodeString(value).size() + 3 + namesBytes > kMaxList) break;
    UiEntry e;
    e.ofsOption = seg.Plain(option);
    e.ofsTransString = seg.Plain(trans);
    e.ofsValue = seg.Encoded(value);
    pool.push_back(e);
  }

  for (int i = 0; i < nBlocks; ++i) {
    UiBlockSpec spec;
    spec.name = names[static_cast<size_t>(i)].first;
    spec.trans = names[static_cast<size_t>(i)].second;
    spec.usOrderDep = static_cast<uint16_t>(i);
    spec.usDisplayOrder = static_cast<uint16_t>(i);
    static const uint16_t kLocations[] = {0, 1, 2, 4, 8, 16};
    static const uint16_t kSelect[] = {1, 2, 4};
    // These fields cycle through their values, and the combination repeats after six blocks. Block
    // 4 gets location 8, select type 2, group 0 and panel 1.
    spec.usUILocation = kLocations[i % 6];
    spec.usSelectType = kSelect[i % 3];
    spec.ucGroupType = static_cast<uint8_t>(i % 2);
    spec.ucPanelID = static_cast<uint8_t>(i % 3);
    const size_t n = i < fullBlocks ? kEntries : lastEntries;
    // The remainder keeps the default inside the block: block 40 with 32 entries would default to
    // entry 8.
    spec.usDefaultEntry = static_cast<uint16_t>(i % n);
    spec.entries.assign(n, UiEntrySpec{});  // their offsets are filled in below
    b.AddUiBlock(spec);
  }

  const int kUics = 65535;
  for (int r = 0; r < kUics; ++r) {
    const int a = r % nBlocks;
    // The partner moves one block further after each full round. With 300 blocks, record 0 would
    // join blocks 0 and 1, record 300 blocks 0 and 2, and record 601 blocks 1 and 4. The masks
    // have one bit each: record 33 sets bit 1 in the first and bit 8 in the second.
    const int c = (a + 1 + r / nBlocks) % nBlocks;
    b.AddUic({.block1 = static_cast<uint16_t>(a),
              .mask1 = 1u << (r % 32),
              .block2 = static_cast<uint16_t>(c),
              .mask2 = 1u << ((r / 32 + 7) % 32)});
  }

  Bytes block = b.Build();
  const size_t listBytes = fullBlocks * blockBytes + kUiBlockHeadSize + kUiEntrySize * lastEntries;
  // What remains after descriptor, UI list and constraint records is the information segment. The
  // sum is unsigned, so a block shorter than those parts wraps round to a huge value and throws as
  // well.
  if (block.size() - DesppdSize(layout) - listBytes - kUicRecordSize * size_t{kUics} > kMaxList)
    throw std::logic_error("information segment past the reach of a UI offset");
  // Each entry names a pool entry: option, translation, invocation.
  if (DesppdSize(layout) + listBytes > block.size()) throw std::logic_error("UI block list past the block");
  // The list starts right after the descriptor. The walk steps over each head and overwrites the
  // entries, so its entry counts must be the ones used when the blocks were added.
  size_t at = DesppdSize(layout);
  // Runs on across blocks, so the pool is used in turn and starts over at its end: with 1,000 pool
  // entries, the entry numbered 1000 would get pool[0] again.
  size_t k = 0;
  for (int i = 0; i < nBlocks; ++i) {
    const size_t n = i < fullBlocks ? kEntries : lastEntries;
    at += kUiBlockHeadSize;
    for (size_t j = 0; j < n; ++j, ++k, at += kUiEntrySize) WriteRecord(pool[k % pool.size()], block.data() + at);
  }
  return block;
}

std::string TokenRun(size_t n) {
  std::string s;
  s.reserve(n + 4);
  // Each round adds five bytes, so the text can pass n by up to four before its NUL: n = 65,536
  // gives 65,540 bytes and the NUL. The ranges keep both forms apart: the one-byte form stops at
  // 0xFE, below the 0xFF prefix, and the byte after the prefix runs from 1 to 254, so no early NUL
  // ends the string.
  for (uint32_t k = 0; s.size() < n; ++k) {
    s += static_cast<char>(0x80 + k % 127);  // words 0 to 126
    s += ' ';
    s += '\xFF';  // words 127 to 380
    s += static_cast<char>(1 + k % 254);
    s += ' ';
  }
  s += '\0';
  return s;
}

std::string HexRun(size_t n) {
  static const char kHex[] = "0123456789abcdefABCDEF";
  // Uses the default seed, so equal n gives equal text. The 22 characters mix both letter cases,
  // and the result has n + 3 bytes: brackets, digits and NUL.
  const Bytes r = RandomBytes(n);
  std::string s = "<";
  for (size_t i = 0; i < n; ++i) s += kHex[r[i] % 22];
  s += ">";
  s += '\0';
  return s;
}

}  // namespace benchpak
