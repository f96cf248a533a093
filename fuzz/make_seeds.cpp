// Writes the seed corpus of every fuzz target with the test builder: one
// file per fixture shape, for each build profile, and a set of encoded
// strings for the decoder.
//
//   make_seeds OUTDIR   ->  OUTDIR/fuzz_pak_kestrel/*.pak, ..., OUTDIR/fuzz_decode/*.str
//
// fuzz_paktool reads every generation, and so gets the files of all three
// (OUTDIR/fuzz_paktool/kestrel/*.pak, ...), and where paktool is built
// files of many printers compiled from the project's PPDs.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/encode.h"
#include "format/layout.h"
#include "format/pak_records.h"
#include "testkit/pak_builder.h"
#ifdef KESTREL_EXAMPLES_DIR
#include "paktool/compile_ppds.h"
#endif

using namespace testkit;
namespace fs = std::filesystem;

namespace {

// Opens in binary mode so that every byte lands as given, and replaces a file already there. An
// ofstream creates the file but not its directory, which is why the seed writers for PAK files and
// for strings call create_directories before their first Write.
void Write(const fs::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Copies by the length of the view, so a NUL inside a std::string survives. A bare literal turned
// into a view ends at its first NUL, so callers with zero bytes in the text pass a std::string
// built with an explicit length.
Bytes FromString(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Sets a field only where the layout has it.
void SetIfPresent(BlockBuilder& b, Layout layout, DesField field, int64_t value) {
  // A field the layout lacks is skipped silently, which lets FullBlock describe one block for all
  // three layouts.
  if (HasDesField(layout, field)) b.Set(field, value);
}

// A block that uses every part of the format: every string field, every table,
// UI blocks with entries and constraints between them.
Bytes FullBlock(Layout layout, const char* model) {
  BlockBuilder b(layout);
  b.Set(DesField::iSizeBuffer, 1024).Set(DesField::iPpm, 12).Set(DesField::lFreeVM, 1048576);
  b.Set(DesField::iResDpi, 600);
  b.Set(DesField::usLanguageLevel, 2).Set(DesField::fIsColorDevice, 1).Set(DesField::fIsFileSystem, 1);
  SetIfPresent(b, layout, DesField::fTTSupport, 1);
  b.SetPlain(DesField::ofsPrName, model).SetPlain(DesField::ofsPCFileName, "SEED.PPD");
  b.SetPlain(DesField::ofsPswrd, "0");
  b.SetPlain(DesField::ofsPrType, "PostScript");
  b.SetEncoded(DesField::ofsReset, "serverdict begin 0 exitserver systemdict /quit get exec");
  b.SetEncoded(DesField::ofsExitserver, "serverdict begin 0 exitserver");
  b.SetEncoded(DesField::ofsTransferNor, "{ } settransfer");
  b.SetEncoded(DesField::ofsTransferInv, "{ 1 exch sub } settransfer");
  b.SetEncoded(DesField::ofsInitString, "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = POSTSCRIPT\r\n");
  b.SetEncoded(DesField::ofsJCLToPS, "@PJL ENTER LANGUAGE = POSTSCRIPT\r\n");
  b.SetEncoded(DesField::ofsTermString, "\x1b%-12345X");
  b.Set(DesField::iScreenAngle, 4500).Set(DesField::lScrFreq, 6000).Set(DesField::sDefaultDuplex, 1);
  b.Set(DesField::ofsDuplexFalse, 3).Set(DesField::ofsDuplexNoTumble, 4).Set(DesField::ofsDuplexTumble, 5);
  // The count of the list is set by hand and must agree with the values given here: three values,
  // so ResList_uNumOfRes is 3. AddS16 returns the offset that the descriptor needs, so the list is
  // added before the fields that point to it.
  const uint16_t res = b.AddS16({300, 600, 1200});
  b.Set(DesField::ResList_uNumOfRes, 3).Set(DesField::ResList_uResOffset, res);
  b.Set(DesField::ResList_bIsJCLResolution, 1);
  b.Set(DesField::fIsVariablePaper, 1);
  b.SetEncoded(DesField::ofsCustomPageSize, "pop pop pop <</PageSize [5 -2 roll] /ImagingBBox null>>setpagedevice");
  b.Set(DesField::iCustomPageSizeMinWidth, 72).Set(DesField::iCustomPageSizeMaxWidth, 612);
  b.Set(DesField::iCustomPageSizeMinHeight, 72).Set(DesField::iCustomPageSizeMaxHeight, 1008);
  SetIfPresent(b, layout, DesField::ofsDfpgsz, 1);
  SetIfPresent(b, layout, DesField::iCmpgpairs, 2);
  SetIfPresent(b, layout, DesField::sReserved1, 7);
  b.Set(DesField::iManualfeed, 1);
  b.SetEncoded(DesField::ofsManualtrue, "statusdict begin /manualfeed true store end");
  b.SetEncoded(DesField::ofsManualfalse, "statusdict begin /manualfeed false store end");
  b.SetPlain(DesField::ofsDefinputslot, "Upper");
  b.Set(DesField::iInpbinpairs, 2).Set(DesField::iNumOfPageSizes, 2);
  b.Set(DesField::fIsDefoutorder, 1);
  b.SetEncoded(DesField::ofsOrdernormal, "<</OutputFaceUp false>>setpagedevice");
  b.SetEncoded(DesField::ofsOrderreverse, "<</OutputFaceUp true>>setpagedevice");
  b.SetPlain(DesField::ofsDefoutputbin, "Upper");
  b.Set(DesField::iOutbinpairs, 1);
  // The order of the AddUiBlock calls matters, because the constraints below name blocks by
  // position: PageSize is 0, Duplex 1, Resolution 2. The entries also cover strings left out: A4
  // has no second string and Legal no third one.
  b.AddUiBlock({.name = "PageSize", .trans = "Page Size", .usOrderDep = 9, .usUILocation = 4, .usSelectType = 1,
                .usDefaultEntry = 0,
                .entries = {{"Letter", "US Letter", "<</PageSize [612 792]>>setpagedevice"},
                            {"A4", std::nullopt, "<</PageSize [595 842]>>setpagedevice"},
                            {"Legal", "US Legal", std::nullopt}}});
  b.AddUiBlock({.name = "Duplex", .trans = "Two-Sided", .usOrderDep = 19, .usUILocation = 4, .usSelectType = 1,
                .ucGroupType = 1, .ucPanelID = 1, .usDefaultEntry = 0,
                .entries = {{"None", "Off", "<</Duplex false>>setpagedevice"},
                            {"DuplexNoTumble", "Long Edge", "<</Duplex true /Tumble false>>setpagedevice"},
                            {"DuplexTumble", "Short Edge", "<</Duplex true /Tumble true>>setpagedevice"}}});
  // The block itself has a name but no translation here, the reverse of the nameless block after
  // it. The default, entry 1, is 600dpi.
  b.AddUiBlock({.name = "Resolution", .trans = std::nullopt, .usOrderDep = 0, .usUILocation = 1, .usSelectType = 2,
                .ucPanelID = 2, .usDefaultEntry = 1,
                .entries = {{"300dpi", "300 dpi", "@PJL SET RESOLUTION = 300\r\n"},
                            {"600dpi", "600 dpi", "@PJL SET RESOLUTION = 600\r\n"}}});
  // This block has no entries at all, so its default entry 5 names nothing. It comes last, at
  // position 3, so that the positions used by the constraints stay as they are.
  b.AddUiBlock({.name = std::nullopt, .trans = "Nameless", .usSelectType = 4, .usDefaultEntry = 5});
  // Each mask is a set of bits over the entries of its block. This record joins bit 1 of PageSize
  // (0x2) with bits 1 and 2 of Duplex (0x6).
  b.AddUic({.block1 = 0, .mask1 = 0x2, .block2 = 1, .mask2 = 0x6});
  // 0x80000001 sets bits 0 and 31, although Resolution has only two entries, so a reader meets a
  // bit with no entry behind it.
  b.AddUic({.block1 = 1, .mask1 = 0x1, .block2 = 2, .mask2 = 0x80000001});
  // Only the offset of the first area goes into the descriptor. The other two must be added
  // directly after it, since the count of 3 is read as one unbroken run; the second carries an
  // empty string as an edge case.
  b.Set(DesField::iImgpgpairs, 3).Set(DesField::ofsImgblPgsz, b.AddImageableArea(0, 18, 18, 594, 774, "US Letter"));
  b.AddImageableArea(1, 18, 18, 577, 824, "");
  b.AddImageableArea(2, 18, 18, 594, 990, "US Legal");
  // Nine values make three records of index, width and height. The index is the position of the
  // entry in PageSize: 1, 595, 842 is A4, the same size as in that entry's PageSize invocation.
  // Reordering the entries means renumbering these records and the areas above.
  b.Set(DesField::iDmpgpairs, 3).Set(DesField::ofsDimxyPgsz, b.AddS16({0, 612, 792, 1, 595, 842, 2, 612, 1008}));
  // The descriptor keeps the offset of the first name alone, so the names have to be added back to
  // back with nothing between them. The last one is empty on purpose of coverage: a name of no
  // characters inside the list.
  const uint16_t fonts = b.AddPlain("Courier");
  b.AddPlain("Helvetica");
  b.AddPlain("Times-Roman");
  b.AddPlain("");
  b.Set(DesField::iFonts, 5).Set(DesField::ofsFontnames, fonts).SetPlain(DesField::ofsDeffont, "Courier");
  const uint16_t form1 = b.AddEncoded("Letter");
  // The text holds <1B> as ordinary characters, which is also how the encoding writes a
  // hexadecimal run, so the encoded name must keep the two apart.
  const uint16_t form2 = b.AddEncoded("A4 <1B> form");
  b.Set(DesField::usFormCount, 2);
  // Each form takes two 16-bit values, the offset of its string and a 0, so four values go with a
  // form count of 2. The strings are added first because their offsets are needed here; the casts
  // are required, as a braced list does not accept a narrowing from uint16_t.
  b.Set(DesField::ofsFormIndex, b.AddS16({static_cast<int16_t>(form1), 0, static_cast<int16_t>(form2), 0}));
  b.Set(DesField::ofsFormTable, 1);
  return b.Build();
}

// The fewest bytes that make a block: the descriptor and nothing else.
Bytes BareBlock(Layout layout) { return BlockBuilder(layout, false).Build(); }

// A UI block of 40 entries, constrained by bit 31.
Bytes ManyEntries(Layout layout) {
  BlockBuilder b(layout);
  b.Set(DesField::iSizeBuffer, 16).SetPlain(DesField::ofsPrName, "Many");
  // The default is the last of the 40 entries, numbered 0 to 39, so it lies beyond the number of
  // bits in a 32-bit constraint mask.
  UiBlockSpec ui{.name = "InputSlot", .trans = "Paper Source", .usSelectType = 1, .usDefaultEntry = 39};
  for (int i = 0; i < 40; ++i)
    ui.entries.push_back({"Tray" + std::to_string(i), std::nullopt, "<</MediaPosition " + std::to_string(i) + ">>setpagedevice"});
  b.AddUiBlock(ui);
  b.AddUiBlock({.name = "ManualFeed", .trans = "Manual", .usSelectType = 4,
                .entries = {{"True", std::nullopt, "true"}, {"False", std::nullopt, "false"}}});
  b.AddUic({.block1 = 0, .mask1 = 0x80000000, .block2 = 1, .mask2 = 0x1});
  // All 32 bits are set, still fewer than the 40 entries of block 0.
  b.AddUic({.block1 = 1, .mask1 = 0x2, .block2 = 0, .mask2 = 0xFFFFFFFF});
  return b.Build();
}

// Strings in every encoded form the decoder knows.
Bytes EncodedForms(Layout layout) {
  BlockBuilder b(layout);
  b.Set(DesField::iSizeBuffer, 4).SetPlain(DesField::ofsPrName, "Encodings");
  // AddRaw takes bytes that are already encoded. The lengths in these calls count the closing NUL,
  // here ten bytes and the NUL for 11; without a length, the std::string would stop before it.
  // Change a literal and its length together.
  b.Set(DesField::ofsReset, b.AddRaw(std::string("\x2F\xC1\x20\x5B\x96\x20\x9C\x5D\x20\xF7\0", 11)));
  b.Set(DesField::ofsExitserver, b.AddRaw(std::string("\x3C\x3C\x2F\xAC\x20\xFE\x3E\x3E\xF7\0", 10)));
  b.Set(DesField::ofsTransferNor, b.AddRaw(std::string("\xFF\xE9 \xFF\xFF\xFF\x02\0", 8)));
  // Mixes a run of two digits, one with an odd number of digits, and '<' characters that open no
  // run before the final <41>.
  b.Set(DesField::ofsTransferInv, b.AddRaw(std::string("<1B><ABC>< <<<41>\0", 18)));
  b.Set(DesField::ofsInitString, b.AddRaw(std::string("<00>\0", 5)));
  b.Set(DesField::ofsJCLToPS, b.AddRaw(std::string("<>\0", 3)));
  b.Set(DesField::ofsTermString, b.AddRaw(std::string("<1F7F80>\r\n\0", 11)));
  // The run is never closed and has an odd number of digits, so the NUL arrives while the decoder
  // is still inside it.
  b.Set(DesField::ofsManualtrue, b.AddRaw(std::string("<414\0", 5)));
  b.Set(DesField::ofsManualfalse, b.AddRaw(std::string("\xFF\xFF\0", 3)));
  b.Set(DesField::ofsOrdernormal, b.AddRaw(std::string("\xFF\xFF\xFF\x7F\0", 5)));
  b.Set(DesField::ofsOrderreverse, b.AddRaw(std::string("\0", 1)));
  // Must stay the last text added: whatever was added later would follow these bytes and could
  // supply the NUL that this case leaves out.
  b.Set(DesField::ofsCustomPageSize, b.AddRaw("no NUL at the end of the segment"));
  return b.Build();
}

// A descriptor that names more bytes than the block holds.
Bytes OverlongDescriptor(Layout layout) {
  BlockBuilder b(layout);
  b.SetPlain(DesField::ofsPrName, "Overlong");
  b.AddUiBlock({.name = "PageSize", .entries = {{"Letter", "Letter", "letter"}}});
  // These values contradict what was added: one UI block with a single entry, and no constraint
  // records.
  b.Set(DesField::usBlockListSize, 4000).Set(DesField::usNumOfUICs, 3);
  return b.Build();
}

// UI blocks whose entries run past the list, constraints past the blocks.
Bytes BrokenLists(Layout layout) {
  BlockBuilder b(layout);
  b.Set(DesField::iSizeBuffer, -5).SetPlain(DesField::ofsPrName, "Broken lists");
  b.AddUiBlock({.name = "PageSize", .entries = {{"Letter", "Letter", "letter"}, {"A4", "A4", "a4"}}});
  // Claims 300 entries where one is given, and a default entry of 9.
  b.AddUiBlock({.name = "Duplex", .usDefaultEntry = 9, .entries = {{"None", "Off", "false"}}, .usNumOfEntries = 300});
  // Two blocks were added but five are claimed, so the constraint on block 7 below is out of range
  // by either count.
  b.Set(DesField::usNumOfBlocks, 5);
  b.AddUic({.block1 = 7, .mask1 = 1, .block2 = 0, .mask2 = 1});
  b.AddUic({.block1 = 0, .mask1 = 0x4, .block2 = 1, .mask2 = 0xFFFF});
  // A negative count together with a name that has no NUL. No text is added after it, so nothing
  // later in this function ends the name.
  b.Set(DesField::iFonts, -3).Set(DesField::ofsFontnames, b.AddRaw("NoNul"));
  // At three 16-bit values for each record, 32,767 records would take 196,602 bytes from offset 1,
  // far more than the block has.
  b.Set(DesField::iDmpgpairs, 32767).Set(DesField::ofsDimxyPgsz, 1);
  b.Set(DesField::iImgpgpairs, 1000).Set(DesField::ofsImgblPgsz, 1);
  b.Set(DesField::usFormCount, 65535).Set(DesField::ofsFormIndex, -1);
  // 30,000 values of two bytes, starting at 32,767, would end at byte 92,767.
  b.Set(DesField::ResList_uNumOfRes, 30000).Set(DesField::ResList_uResOffset, 32767);
  return b.Build();
}

// Left empty, count leaves the header's number to BuildPak. A value given is passed on whatever
// the length of the list, which is how the seeds get a count of -1 or 300 over a single printer.
std::vector<uint8_t> Pak(Layout layout, std::vector<PrinterSpec> printers, std::optional<int16_t> count = std::nullopt) {
  PakSpec spec;
  spec.signature = SignatureOf(layout);
  spec.sNumOfPrinters = count;
  spec.printers = std::move(printers);
  return BuildPak(spec);
}

void WritePakSeeds(const fs::path& dir, Layout layout) {
  fs::create_directories(dir);
  const Bytes full = FullBlock(layout, "Seed Laser 600");
  Write(dir / "two-printers.pak", Pak(layout, {{.name = "Seed Laser 600", .data = full},
                                               {.name = "Seed Laser 1200", .data = FullBlock(layout, "Seed Laser 1200"),
                                                .ulFlags = 0x80000001}}));
  Write(dir / "no-printers.pak", Pak(layout, {}));
  Write(dir / "negative-count.pak", Pak(layout, {{.name = "Hidden", .data = full}}, -1));
  Write(dir / "count-beyond-directory.pak", Pak(layout, {{.name = "Only", .data = full}}, 300));
  Write(dir / "bare-block.pak", Pak(layout, {{.name = "Bare", .data = BareBlock(layout)}}));
  Write(dir / "many-entries.pak", Pak(layout, {{.name = "Many", .data = ManyEntries(layout)}}));
  Write(dir / "encoded-forms.pak", Pak(layout, {{.name = "Encodings", .data = EncodedForms(layout)}}));
  Write(dir / "overlong-descriptor.pak", Pak(layout, {{.name = "Overlong", .data = OverlongDescriptor(layout)}}));
  Write(dir / "broken-lists.pak", Pak(layout, {{.name = "Broken lists", .data = BrokenLists(layout)}}));
  Write(dir / "zero-size.pak", Pak(layout, {{.name = "Empty", .data = full, .ulDataSize = 0}}));
  Write(dir / "block-past-end.pak", Pak(layout, {{.name = "Long", .data = full, .ulDataSize = 100000}}));
  // 0x80000000 is 2,147,483,648, one more than a signed 32-bit integer can hold, so an offset
  // handled as signed would turn negative.
  Write(dir / "offset-2gib.pak", Pak(layout, {{.name = "Far", .data = full, .ulDataOffset = 0x80000000u}}));
  // The names differ only in case and the blocks differ in content, so the output tells which of
  // the two printers was taken.
  Write(dir / "duplicate-names.pak", Pak(layout, {{.name = "Twin", .data = BareBlock(layout)},
                                                  {.name = "TWIN", .data = full}}));
  Write(dir / "name-without-nul.pak",
        Pak(layout, {{.name = std::string(40, 'N'), .data = full}, {.name = "Second", .data = full}}));
  Bytes cut = Pak(layout, {{.name = "A", .data = full}, {.name = "B", .data = full}});
  // The header still counts two printers and the first record is whole, but the blocks that the
  // records point to are cut away.
  cut.resize(kPakHeaderSize + kPrinterEntrySize + 20);  // inside the second record
  Write(dir / "directory-cut.pak", cut);
  // Built from a PakSpec directly, because Pak always writes the signature that belongs to the
  // layout.
  Write(dir / "other-version.pak", [&] {
    PakSpec spec;
    spec.signature = layout == Layout::Kestrel ? "IBM DDPAK V1.0" : "IBM DDPAK V1.2";
    spec.printers = {{.name = "Other", .data = full}};
    return BuildPak(spec);
  }());
  if (layout == Layout::Bittern)  // same signature, other layout
    Write(dir / "plover-block.pak", Pak(layout, {{.name = "Plover", .data = FullBlock(Layout::Plover, "Plover")}}));
  Write(dir / "short-header.pak", FromString(SignatureOf(layout)));
  Write(dir / "empty.pak", Bytes{});
}

void WriteDecodeSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  // Two bytes of offset (2: the string right after them), then the string.
  auto seed = [&](const char* name, std::string_view encoded) {
    // The decoder's fuzz target reads the first two bytes as a signed offset, low byte first: 02
    // 00 is 2, the position right after them. The explicit length keeps the zero byte.
    std::string s("\x02\x00", 2);
    s.append(encoded);
    s.push_back('\0');
    Write(dir / name, FromString(s));
  };
  seed("pagesize.str", "\x2F\xC1\x20\x5B\x96\x20\x9C\x5D\x20\xF7");
  seed("duplex.str", "\x3C\x3C\x2F\xAC\x20\xFE\x3E\x3E\xF7");
  seed("long-tokens.str", "\xFF\xE9\x20\xFF\xFF\xFF\x02\x20\xFF\x01");
  seed("runs.str", "<31B><ABC><><00>< <<<41><1F7F80>");
  seed("line-breaks.str", "\x1b%-12345X@PJL JOB\r\n\t<0D0A>");
  seed("open-run.str", "<41424");
  seed("trailing-ff.str", "abc\xFF\xFF");
  seed("beyond-dictionary.str", "\xFF\xFF\xFF\x7F");
  // Written without the helper, which would put offset 2 in front and a NUL behind. Here FF FF
  // reads as the offset -1.
  Write(dir / "negative-offset.str", FromString(std::string("\xFF\xFF<41>", 6)));
  // Offset 0 is a case of its own in the fuzz target: its check of escaped text accepts it, its
  // check of quoted text needs an offset above 0.
  Write(dir / "zero-offset.str", FromString(std::string("\x00\x00\x80", 3)));
  Write(dir / "no-nul.str", FromString(std::string("\x02\x00<41", 5)));
  // No offset stands in front, so the fuzz target takes the first two bytes of the encoded text
  // itself as one.
  Write(dir / "plain.str", FromString(EncodeString("statusdict begin /manualfeed true store end")));
}

}  // namespace

#ifdef KESTREL_EXAMPLES_DIR
// Files of real printers, the project's PPDs compiled: the three, about
// thirty, and about 512 KiB of them (the largest input fuzz/run.sh lets the
// fuzzer make), each printer under a name of its own.
void WriteCompiledSeeds(const fs::path& dir, Layout layout) {
  std::vector<std::string> ppds;
  for (const fs::directory_entry& e : fs::directory_iterator(KESTREL_EXAMPLES_DIR))
    if (e.path().extension() == ".ppd") ppds.push_back(e.path().string());
  // The order of a directory_iterator is unspecified; sorting makes the order of the printers, and
  // so the seed files, repeatable.
  std::sort(ppds.begin(), ppds.end());
  CompileSettings settings;
  settings.layout = layout;
  settings.quiet = true;
  std::vector<CompiledPpd> compiled;
  CompileStop stop;
  // A failure here only leaves these seeds out, and main goes on to the rest. The test for an
  // empty result also protects the modulo and the division below, which both need at least one
  // printer.
  if (CompilePpds(ppds, settings, {}, &compiled, &stop) != 0 || compiled.empty()) {
    std::fprintf(stderr, "make_seeds: the examples do not compile; their seeds are left out\n");
    return;
  }
  // The size of one round of all compiled printers, each block with its directory record; the file
  // header is not included.
  size_t bytes = 0;
  for (const CompiledPpd& c : compiled) bytes += c.printer.block.size() + kPrinterEntrySize;
  const auto file = [&](size_t count) {
    PakSpec spec;
    spec.signature = SignatureOf(layout);
    for (size_t i = 0; i < count; ++i) {
      const ppdtool::CompiledPrinter& p = compiled[i % compiled.size()].printer;
      // The first round keeps the real names. Later rounds cut the name to 30 characters and
      // append the index: with three printers, index 3 is the first printer again, its name
      // followed by " 3".
      const std::string name = i < compiled.size() ? p.name : p.name.substr(0, 30) + " " + std::to_string(i);
      spec.printers.push_back({.name = name, .data = p.block});
    }
    return BuildPak(spec);
  };
  Write(dir / "examples.pak", file(compiled.size()));
  Write(dir / "examples-30.pak", file(30));
  // The size limit divided by the average size of a printer, multiplying first so that little is
  // lost to rounding. Three printers of 30,000 bytes together give 1,572,864 / 30,000 = 52, less 1
  // is 51, or about 510,000 bytes; the one taken off leaves room for the header. The average must
  // not exceed 512 KiB, so that the quotient is at least 1 before the subtraction.
  Write(dir / "examples-512k.pak", file((size_t{512} << 10) * compiled.size() / bytes - 1));
}
#endif

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  WritePakSeeds(out / "fuzz_pak_kestrel", Layout::Kestrel);
  WritePakSeeds(out / "fuzz_pak_plover", Layout::Plover);
  WritePakSeeds(out / "fuzz_pak_bittern", Layout::Bittern);
  for (const BuildProfile* p : kAllProfiles) {
    // Has to come before WriteCompiledSeeds, which writes into the same directory without creating
    // it.
    WritePakSeeds(out / "fuzz_paktool" / p->name, p->layout);
#ifdef KESTREL_EXAMPLES_DIR
    WriteCompiledSeeds(out / "fuzz_paktool" / p->name, p->layout);
#endif
  }
  WriteDecodeSeeds(out / "fuzz_decode");
  return 0;
}
