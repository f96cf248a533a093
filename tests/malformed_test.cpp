// Damaged blocks: every case in which the counts and offsets of a block do
// not fit what the block holds, each with the output that the README's
// "Damaged files" rules give. One table; each row is a damaged block, the
// view that shows it and the lines that the damage decides.
//
// The block is handed to the renderer in an allocation of exactly its size,
// so that a read past it is caught by AddressSanitizer in the sanitizer build.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inspector/show.h"
#include "testkit/test_support.h"
#include "inspector/views.h"

using namespace testkit;

namespace {

// Picks the call that Render makes: V is ShowStructure, R is ShowReadable and P is
// WritePpdListing.
enum class Out { V, R, P };

// The lines of an output from the first line that begins with `from` up to
// (not including) the first line after it that begins with `to`; to the end
// when `to` is empty.
struct Excerpt {
  // Compared with the start of each line from the top of the output, so the earliest match wins:
  // "* " finds the first UI item even where more follow.
  std::string from;
  // Looked for from the line after the one that `from` found, so the two may share a prefix. "\n"
  // is the start of an empty line and ends an excerpt at the next one.
  std::string to;
  // The whole expected excerpt with its line ends. A surplus line between the two prefixes fails
  // the case just as a missing one does.
  std::string text;
};

// One row of the table and one test. The builder chooses the layout that the block is written in,
// which need not be the one named here: PloverBlock writes plover's and is read as bittern's.
struct DamagedBlock {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores, as GoogleTest demands.
  std::string name;
  Layout layout;  // of the build that reads the block
  // A function and not the bytes, so that a block is built when its test runs and not while Cases
  // fills the table.
  std::function<Bytes()> block;
  Out out;
  std::vector<Excerpt> excerpts;
};

// Runs one view over a block in memory, without a file or a program, and returns what it wrote.
// The entry gets a name and a data size; its other fields stay zero.
std::string Render(Out out, Layout layout, const Bytes& block) {
  // Exactly the block's bytes, as ShowPrinter loads them.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[block.size()]);
  std::memcpy(copy.get(), block.data(), block.size());
  const ByteSpan span{copy.get(), block.size()};
  PrinterEntry entry{};
  // Seven bytes without a NUL: the zeroed entry supplies the one that ends the name.
  std::memcpy(entry.szPrinterName, "Damaged", 7);
  entry.ulDataSize = static_cast<uint32_t>(block.size());
  // The enumerator's number is the index, so kAllProfiles must keep the order of Layout; otherwise
  // a case would be read with the profile of another build.
  const BuildProfile& profile = *kAllProfiles[static_cast<int>(layout)];
  return Capture([&](FILE* f) {
    switch (out) {
      case Out::V: ShowStructure(f, entry, span, profile); break;
      case Out::R: ShowReadable(f, entry, span, profile); break;
      // The listing gets no entry. The names it prints come from the block, which is why a block
      // whose texts are out of reach gives "((none))" as the product and not "Damaged".
      case Out::P: WritePpdListing(f, span, profile); break;
    }
  });
}

// The excerpt of `text` described by `from` and `to`; a note when `from` is missing.
std::string Cut(const std::string& text, const std::string& from, const std::string& to) {
  // Returns the start of the first line at or after pos that begins with prefix, or npos. pos must
  // itself be the start of a line, because the first comparison is made there. It may equal the
  // text's length: compare then sees an empty rest and find gives npos.
  auto lineStart = [&](size_t pos, const std::string& prefix) {
    for (;;) {
      if (text.compare(pos, prefix.size(), prefix) == 0) return pos;
      const size_t nl = text.find('\n', pos);
      // The newline that closes the text starts no further line, so the search ends here and not
      // at an empty line behind it.
      if (nl == std::string::npos || nl + 1 >= text.size()) return std::string::npos;
      pos = nl + 1;
    }
  };
  const size_t begin = lineStart(0, from);
  // The note takes the place of the excerpt, so the comparison fails and its message names the
  // prefix that was not found.
  if (begin == std::string::npos) return "(no line begins with \"" + from + "\")";
  // Has to come before the search for `to`: an empty prefix matches at any line, and the excerpt
  // would shrink to its first line.
  if (to.empty()) return text.substr(begin);
  const size_t nl = text.find('\n', begin);
  // Starting behind the first newline keeps at least the line that `from` found in the excerpt.
  // Without a newline there is no later line to search.
  const size_t end = nl == std::string::npos ? std::string::npos : lineStart(nl + 1, to);
  // A `to` that is not found takes the rest of the output, so a missing end line shows up as
  // surplus text in the failure.
  return end == std::string::npos ? text.substr(begin) : text.substr(begin, end - begin);
}

// Overwrites a 16-bit field of a finished block, low byte first: 0x8000 is stored as 00 80.
// OffsetsOutside needs it for the offsets inside a UI block, once Build has laid out the list.
void PatchU16(Bytes& b, size_t pos, uint16_t v) {
  b.at(pos) = static_cast<uint8_t>(v);
  b.at(pos + 1) = static_cast<uint8_t>(v >> 8);
}

// ---- The damaged blocks -------------------------------------------------------

// Three bytes where kestrel's descriptor has 152: iSizeBuffer is whole,
// ofsPswrd has one of its two bytes, everything else lies beyond the block.
Bytes DescriptorCutByTheBlock() { return Bytes{0x10, 0x00, 0x05}; }

// A UI list of one block (24 bytes) under a descriptor that claims 4000
// bytes of UI list and 3 constraint records: 224 bytes in all, a descriptor
// segment of 152 + 4000 + 36 = 4188 bytes, no information segment.
Bytes OverlongDescriptor() {
  // The name goes in first and takes bytes 1 to 9 of the segment, eight letters and a NUL. That
  // puts "PageSize" at 10 and "Page Size" at 19, the 0xa and 0x13 that the structure view must
  // show.
  BlockBuilder b(Layout::Kestrel);
  b.SetPlain(DesField::ofsPrName, "Overlong");
  b.AddUiBlock({.name = "PageSize", .trans = "Page Size", .entries = {{"Letter", "US Letter", "letter"}}});
  // With 4188 bytes counted as descriptor, the information segment would start beyond the block's
  // 224 bytes. No offset then reaches a text, so the report and the listing give (none) for names
  // that the block does contain, while the UI block itself, at byte 152, is still read. The
  // constraint records would begin at 4152, so their count is shown and no record.
  b.Set(DesField::usBlockListSize, 4000).Set(DesField::usNumOfUICs, 3);
  return b.Build();
}

// Block 1 claims 300 entries and has one; the descriptor claims 5 blocks.
Bytes EntriesPastTheList() {
  BlockBuilder b(Layout::Plover);
  b.SetPlain(DesField::ofsPrName, "Lists");
  // A UI block takes 18 bytes and 6 more for each entry: 18 + 12 = 30 for this one and 18 + 6 = 24
  // for Duplex, together the 54 that the report gives as the size of the list.
  b.AddUiBlock({.name = "PageSize", .trans = "Page Size",
                .entries = {{"Letter", "US Letter", "letter"}, {"A4", std::nullopt, "a4"}}});
  // The list ends after the first entry, so the report and the structure view print the claimed
  // 300 and then one entry. There is no entry 9 either: the report shows the 9, while the listing
  // gives None, the name of entry 0, as the default.
  b.AddUiBlock({.name = "Duplex", .usDefaultEntry = 9, .entries = {{"None", "Off", "false"}}, .usNumOfEntries = 300});
  // Two blocks fill the 54 bytes, so the report gives the count as 5 and then shows items 0 and 1.
  b.Set(DesField::usNumOfBlocks, 5);
  // Block 7 lies beyond even the claimed 5. The report writes ((none) ==) for it, and the listing
  // leaves the constraint out.
  b.AddUic({.block1 = 7, .mask1 = 0x1, .block2 = 0, .mask2 = 0x1});
  // Bit 2 of mask1 asks for a third PageSize entry where there are two, so that side stays empty,
  // (PageSize ==). Of the 16 bits of mask2 just bit 0 meets an entry, None. With one side empty
  // the listing has no pair to write.
  b.AddUic({.block1 = 0, .mask1 = 0x4, .block2 = 1, .mask2 = 0xFFFF});
  // Both sides exist here. Bits 0 and 1 of mask2 are Letter and A4: the report puts them on one
  // line, the listing writes a line for each pair.
  b.AddUic({.block1 = 1, .mask1 = 0x1, .block2 = 0, .mask2 = 0x3});
  return b.Build();
}

// Two blocks in the list, but usNumOfBlocks says one; the constraints name block 1.
Bytes ConstraintBeyondTheCount() {
  BlockBuilder b(Layout::Bittern);
  b.SetPlain(DesField::ofsPrName, "Count");
  b.AddUiBlock({.name = "PageSize", .entries = {{"Letter", std::nullopt, std::nullopt}, {"A4", std::nullopt, std::nullopt}}});
  b.AddUiBlock({.name = "Duplex", .entries = {{"None", std::nullopt, std::nullopt}, {"DuplexTumble", std::nullopt, std::nullopt}}});
  // Duplex keeps its bytes in the list, but its index 1 is outside this count. The report and the
  // listing must therefore not show its name, although it could be read.
  b.Set(DesField::usNumOfBlocks, 1);
  b.AddUic({.block1 = 0, .mask1 = 0x1, .block2 = 1, .mask2 = 0x1});
  // The first constraint has the uncounted block on its second side, this one on its first, so
  // both sides of a record are covered. Bit 1 of mask2 is A4, which gives ((none) ==) with
  // (PageSize == A4).
  b.AddUic({.block1 = 1, .mask1 = 0x1, .block2 = 0, .mask2 = 0x2});
  return b.Build();
}

// Offsets before, at and far past the end of the information segment.
// Segment: [0] NUL, "Page Size" at 1, "Letter" at 11, "US Letter" at 18; 28 bytes.
Bytes OffsetsOutside() {
  BlockBuilder b(Layout::Kestrel);
  b.AddUiBlock({.name = std::nullopt, .trans = "Page Size", .entries = {{"Letter", "US Letter", std::nullopt}}});
  // Must be read after the last text is added, since each text moves the end. Here it is 1 + 10 +
  // 7 + 10 = 28, or 0x1c, the first offset with no byte of the segment behind it.
  const int16_t end = static_cast<int16_t>(b.InfoSize());
  // Covers the far end (32767), a place before the segment (-5) and the first one past it (28).
  // The report must give (none) for each; the 28 is the case that a bound wrong by one would let
  // through.
  b.Set(DesField::ofsPswrd, 32767).Set(DesField::ofsPrName, -5).Set(DesField::ofsPrType, end);
  b.Set(DesField::ofsPCFileName, 30000).Set(DesField::ofsExitserver, 32767).Set(DesField::ofsTransferNor, end);
  b.Set(DesField::ofsTransferInv, -32768).Set(DesField::ofsInitString, 32767);
  Bytes block = b.Build();
  // The UI list begins right after the fixed descriptor, at byte 152, and holds one block, so the
  // numbers added below are positions within that block.
  const size_t list = DesppdSize(Layout::Kestrel);
  // The structure view prints this offset as 65535, while the 0x8000 patched below comes out in
  // hexadecimal.
  PatchU16(block, list + 0, 0xFFFF);                           // ofsUIName
  // Overwrites the 11 that led to "Letter". The text stays in the segment and in its dump, but the
  // entry has lost its name. The translation at position 20 is left alone, so "US Letter" must
  // still appear: each offset is judged by itself.
  PatchU16(block, list + 18, static_cast<uint16_t>(end));      // ofsOption, just past the end
  PatchU16(block, list + 22, 0x8000);                          // ofsValue
  return block;
}

// The tables of the segment run into its end: a resolution list, paper
// dimensions and a form index that all read the last eight bytes.
// Segment: [0] NUL, "Letter" encoded at 1, then 612 792 1 595, the last eight bytes.
Bytes TablesPastTheEnd() {
  BlockBuilder b(Layout::Plover);
  // Lands at offset 1, behind the leading NUL. The form index below counts on that: one of its
  // numbers is 1 and so names this text.
  b.AddEncoded("Letter");
  // Must be the last thing added, so that these eight bytes end the segment. p is the position of
  // 612, and p + 4 that of 1.
  const int16_t p = static_cast<int16_t>(b.AddS16({612, 792, 1, 595}));
  // Ten resolutions are claimed and two are there: from p + 4 the list reads 1 and 595 and then
  // meets the end.
  b.Set(DesField::ResList_uNumOfRes, 10).Set(DesField::ResList_uResOffset, p + 4);
  // A paper dimension takes three numbers, six bytes. The first record is 612 792 1; the second
  // would start at 595 with two bytes left, so it is not shown.
  b.Set(DesField::iDmpgpairs, 5).Set(DesField::ofsDimxyPgsz, p);
  // A form record takes four bytes, and its first number is the offset of a text. The two records
  // are 612 792 and 1 595: 612 lies outside the segment and gives (none), 1 gives "Letter".
  b.Set(DesField::usFormCount, 100).Set(DesField::ofsFormIndex, p);
  return b.Build();
}

// An imageable-area record and a font name whose texts meet the end of the
// segment before their NUL; the record names an entry the block lacks.
Bytes TextsPastTheEnd() {
  BlockBuilder b(Layout::Plover);
  b.AddUiBlock({.name = "PageSize", .entries = {{"Letter", std::nullopt, std::nullopt}, {"A4", std::nullopt, std::nullopt}}});
  // A record is five numbers and a text up to its NUL, and the next record starts where that text
  // ends. The numbers and the tail below therefore have to follow directly and in this order.
  b.Set(DesField::iImgpgpairs, 5).Set(DesField::ofsImgblPgsz, b.AddImageableArea(0, 18, 18, 594, 774, "US Letter"));
  // The second record: entry 7 and its four coordinates. PageSize has entries 0 and 1, so the
  // listing writes (none) for the name but keeps the numbers and the text.
  b.AddS16({7, 10, 20, 30, 40});
  // Added without a NUL, so the end of the segment is what stops it. It serves twice, as the text
  // of the record above and as a font name.
  const int16_t tail = static_cast<int16_t>(b.AddRaw("Tail"));
  // Four fonts are claimed, and after Tail no byte is left for a second. The default font reads
  // the same bytes.
  b.Set(DesField::iFonts, 4).Set(DesField::ofsFontnames, tail).Set(DesField::ofsDeffont, tail);
  return b.Build();
}

// One text without its NUL at the end of the segment, read as plain, encoded and escaped.
Bytes StringWithoutNul() {
  BlockBuilder b(Layout::Plover);
  b.SetPlain(DesField::ofsPrName, "NoNul");
  // Must stay the last text: anything added later would run on from it up to the next NUL.
  const int16_t at = static_cast<int16_t>(b.AddRaw("<41"));
  // One text, three readings. The default input tray is plain and shows <41. The manual feed
  // command is decoded, a hexadecimal run of the one byte 0x41, and shows "A" in quotes. The init
  // string is decoded and then escaped, which leaves the A as it is.
  b.Set(DesField::ofsDefinputslot, at).Set(DesField::ofsManualtrue, at).Set(DesField::ofsInitString, at);
  b.Set(DesField::ofsPCFileName, at);
  return b.Build();
}

// Encoded strings that end inside a hexadecimal run, inside a long token or
// after a word number beyond the dictionary.
Bytes MalformedEncodings() {
  BlockBuilder b(Layout::Kestrel);
  // Stores the bytes as given and ends them with a NUL, where SetEncoded would encode them first.
  auto raw = [&b](std::string_view bytes) { return static_cast<int16_t>(b.AddPlain(bytes)); };
  // The run has no closing bracket, but both pairs are whole: 41 and 42 come out as AB.
  b.Set(DesField::ofsExitserver, raw("<4142"));
  // One pair and a single digit: the digit becomes a byte of its own, so the text is A and the
  // byte 04. ofsTermString holds the same bytes and is shown escaped, as A<04>.
  b.Set(DesField::ofsTransferNor, raw("<414"));
  // What was decoded before the malformed token is kept: abc here, and ab on the next line.
  b.Set(DesField::ofsTransferInv, raw("abc\xFF\xFF"));
  b.Set(DesField::ofsInitString, raw("ab\xFF\xFF\xFF\x7F"));
  b.Set(DesField::ofsJCLToPS, raw("x<"));
  b.Set(DesField::ofsTermString, raw("<414"));
  // Nothing stands before the token, so the decoded text is empty. The report then shows the
  // stored bytes without quotes, and the listing drops its custom page size lines.
  b.Set(DesField::ofsCustomPageSize, raw("\xFF\xFF\xFF\x7F"));
  b.Set(DesField::ofsManualtrue, raw("\xFF"));
  return b.Build();
}

// Texts longer than the scratch buffer that iSizeBuffer describes.
Bytes ScratchBuffer(int16_t iSizeBuffer) {
  BlockBuilder b(Layout::Kestrel);
  // iResDpi is there for the Resolution block below: that block has no entry to take a default
  // from, and the listing must write 1200dpi.
  b.Set(DesField::iSizeBuffer, iSizeBuffer).Set(DesField::iResDpi, 1200);
  // 29 characters, against the 3 of the largest size that Cases passes in.
  b.SetEncoded(DesField::ofsExitserver, "serverdict begin 0 exitserver");
  b.SetEncoded(DesField::ofsInitString, "\x1b%-12345X@PJL JOB\r\n");
  b.AddUiBlock({.name = "Resolution"});
  return b.Build();
}

// Negative counts over tables that are there.
Bytes NegativeCounts() {
  BlockBuilder b(Layout::Bittern);
  b.AddUiBlock({.name = "PageSize", .entries = {{"Letter", std::nullopt, std::nullopt}}});
  // Each table behind a negative count holds a whole record, so a count taken as unsigned, 65534
  // in place of -2, would bring its numbers into the output. The report must print the count as it
  // stands and no record.
  b.Set(DesField::ResList_uNumOfRes, -2).Set(DesField::ResList_uResOffset, b.AddS16({300, 600}));
  b.Set(DesField::iDmpgpairs, -1).Set(DesField::ofsDimxyPgsz, b.AddS16({0, 612, 792}));
  b.Set(DesField::iImgpgpairs, -32768)
      .Set(DesField::ofsImgblPgsz, b.AddImageableArea(0, 18, 18, 594, 774, "US Letter"));
  b.Set(DesField::iFonts, -3).Set(DesField::ofsFontnames, b.AddPlain("Courier"));
  return b.Build();
}

// The largest counts over tables that hold one or two records; the segment
// ends with 0 612 792 0 595, which every table reads.
Bytes HugeCounts() {
  BlockBuilder b(Layout::Kestrel);
  b.AddUiBlock({.name = "PageSize", .entries = {{"Letter", std::nullopt, std::nullopt}}});
  // Claims 65535 blocks over a list of 24 bytes. The report prints the number and then one item,
  // because no byte of the list is left for a second.
  b.Set(DesField::usNumOfBlocks, 65535);
  const int16_t fonts = static_cast<int16_t>(b.AddPlain("Courier"));
  // Follows Courier directly, which makes it the second font. Behind it stand the zero bytes of
  // the first number below, an empty name, and the expected list has nothing after Times.
  b.AddPlain("Times");
  b.Set(DesField::iFonts, 32767).Set(DesField::ofsFontnames, fonts);
  // These ten bytes must stay the last in the segment. Anything added later would give the tables
  // more to read and change the expected lines.
  const int16_t p = static_cast<int16_t>(b.AddS16({0, 612, 792, 0, 595}));
  // The first record is 0 612 792. A second would have 0 and 595 but no third number, so it is
  // left out.
  b.Set(DesField::iDmpgpairs, 32767).Set(DesField::ofsDimxyPgsz, p);
  // The ten bytes make one record, entry 0 with 612 792 0 595. Its text would begin exactly at the
  // end: the report shows it empty, as (), and the listing puts the entry's name in its place,
  // Letter/Letter.
  b.Set(DesField::iImgpgpairs, 32767).Set(DesField::ofsImgblPgsz, p);
  // p + 6 is the fourth number, so the list holds 0 and 595.
  b.Set(DesField::ResList_uNumOfRes, 32767).Set(DesField::ResList_uResOffset, p + 6);
  // From the second number on there are two form records, 612 792 and 0 595. 612 is outside the
  // segment and offset 0 stands for no text, so both give (none).
  b.Set(DesField::usFormCount, 65535).Set(DesField::ofsFormIndex, p + 2);
  return b.Build();
}

// A block written by plover's layout: 150 bytes of descriptor and an
// 8-byte segment ([0] NUL, "Plover" at 1).
Bytes PloverBlock() {
  BlockBuilder b(Layout::Plover);
  // The offset is 1, but bittern's segment starts at byte 144 and not at 150. Its offset 1 is byte
  // 145, a NUL in plover's descriptor, so the report shows an empty printer name and not (none).
  b.SetPlain(DesField::ofsPrName, "Plover");
  // Each field gets a value of its own, so the output tells whose bytes were read. Bittern shows
  // 14 as iImgpgpairs, which plover stored as ofsDefpaperdim, and 16, plover's ofsLspgCmnds, as
  // ofsCustomPageSize.
  const std::pair<DesField, int> page[] = {
      {DesField::ofsDfpgsz, 11},      {DesField::fIsVariablePaper, 1},           {DesField::ofsDefimagearea, 13},
      {DesField::ofsDefpaperdim, 14}, {DesField::iCmpgpairs, 15},                {DesField::ofsLspgCmnds, 16},
      {DesField::iDmpgpairs, 17},     {DesField::ofsDimxyPgsz, 18},              {DesField::iImgpgpairs, 19},
      {DesField::ofsImgblPgsz, 20},   {DesField::ofsCustomPageSize, 21},         {DesField::iCustomPageSizeMinWidth, 72},
      {DesField::iCustomPageSizeMaxWidth, 612}, {DesField::iCustomPageSizeMinHeight, 100},
      {DesField::iCustomPageSizeMaxHeight, 1008}};
  for (const auto& [field, value] : page) b.Set(field, value);
  return b.Build();
}

// ---- Expected texts ---------------------------------------------------------

const char kScratchR[] =
    "ExitServer command:                  \"serverdict begin 0 exitserver\"\n"
    "Transfer Normalized command:         (none)\n"
    "Transfer Normalized.Inverse command: (none)\n"
    "JCLBegin/InitPostScriptMode command: <1B>%-12345X@PJL JOB<0D><0A>\n";
// The listing has JCLBegin right after ExitServer, where the report puts the two transfer
// functions in between.
const char kScratchP[] =
    "*ExitServer:            \"serverdict begin 0 exitserver\"\n"
    "*JCLBegin:              \"<1B>%-12345X@PJL JOB<0D><0A>\"\n";
// The block has no entry, so no option line stands between the default and *CloseUI, and the
// default is made from iResDpi.
const char kScratchPResolution[] =
    "*OpenUI *Resolution/(none): PickOne\n"
    "*OrderDependency: 1 AnySetup *Resolution\n"
    "*DefaultResolution: 1200dpi\n"
    "*CloseUI: *Resolution\n";

// The table behind the Damaged tests. A builder can appear several times, once for each view that
// its damage shows in, and the end of the name, such as Report or Listing, tells the view. Counts
// are expected as the block claims them, records as far as its bytes go.
std::vector<DamagedBlock> Cases() {
  // The first cases read the block of three bytes. 10 00 makes iSizeBuffer 16; the lone 05 of
  // ofsPswrd is not taken as 5, since half a field counts as missing and shows 0. The segment
  // sizes are plain subtraction and may fall below zero: 3 - 152 = -149. For the plover block read
  // by bittern the same sum gives 158 - 144 = 14.
  std::vector<DamagedBlock> cases = {
      // ---- A descriptor longer than the block ----
      {"DescriptorCutByTheBlock", Layout::Kestrel, DescriptorCutByTheBlock, Out::V,
       {{"|     3 bytes", "\\====",
         "|     3 bytes total                                                           |\n"
         "|  -   152 bytes in descriptor segment                                        |\n"
         "|  -  -149 bytes in information segment                                       |\n"},
        {"| iSizeBuffer", "| iPpm",
         "| iSizeBuffer              =        16 | ofsExitserver            =         0 |\n"
         "| ofsPswrd                 =         0 | iScreenAngle             =         0 |\n"},
        {"| usNumOfBlocks", "| stUICList",
         "| usNumOfBlocks       =         0                                             |\n"
         "| usBlockListSize     =         0                                             |\n"
         "+-----------------------------------------------------------------------------+\n"
         "\n"
         "+----------------------+\n"}}},
      {"DescriptorCutByTheBlockReport", Layout::Kestrel, DescriptorCutByTheBlock, Out::R,
       {{"Password:", "PPM:", "Password:                            (none)\n"},
        {"Printer name:", "ColorDevice:", "Printer name:                        (none)\n"},
        {"Number of mutually", "", "Number of mutually exlusive item sets: 0\n"}}},
      {"OverlongDescriptorSizes", Layout::Kestrel, OverlongDescriptor, Out::V,
       {{"| PRINTER PAK ENTRY", "\\====",
         "| PRINTER PAK ENTRY                                                           |\n"
         "| Damaged                                                                     |\n"
         "+-----------------------------------------------------------------------------+\n"
         "|   224 bytes total                                                           |\n"
         "|  -  4188 bytes in descriptor segment                                        |\n"
         "|  - -3964 bytes in information segment                                       |\n"},
        {"| stUIList", "| stUICList",
         "| stUIList (UI_LIST) |\n"
         "+--------------------+--------------------------------------------------------+\n"
         "| usNumOfBlocks       =         1                                             |\n"
         "| usBlockListSize     =      4000                                             |\n"
         "+-----------------------------------------------------------------------------+\n"
         "| pBlockList[  0 ]:                                                           |\n"
         "|    ofsUIName        =       0xa                                             |\n"
         "|    ofsUITransString =      0x13                                             |\n"
         "|    usOrderDep       =         0                                             |\n"
         "|    usDisplayOrder   =         0                                             |\n"
         "|    usUILocation     =         0                                             |\n"
         "|    usSelectType     =         1                                             |\n"
         "|    ucGroupType      =         0                                             |\n"
         "|    ucPanelID        =         0                                             |\n"
         "|    usDefaultEntry   =         0                                             |\n"
         "|    usNumOfEntries   =         1                                             |\n"
         "|    uiEntry[]................................................................|\n"
         "|    :  0:  ofsOption =   0x1d   ofsTransString =   0x24   ofsValue =   0x2e :|\n"
         "|    .........................................................................|\n"
         "+-----------------------------------------------------------------------------+\n"
         "\n"
         "+----------------------+\n"},
        {"| usNumOfUICs", "",
         "| usNumOfUICs             =         3                                         |\n"
         "+-----------------------------------------------------------------------------+\n"
         "\n"
         "\n"
         "-------------------------------------------------------------------------------\n"
         "                            INFORMATION SEGMENT                                \n"
         "-------------------------------------------------------------------------------\n"
         "     +------------------------------------------------+----------------+\n"
         "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
         "+----+------------------------------------------------+----------------+\n"
         "+----+------------------------------------------------+----------------+\n"
         "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
         "     +------------------------------------------------+----------------+\n"
         "\n"}}},
      {"OverlongDescriptorReport", Layout::Kestrel, OverlongDescriptor, Out::R,
       {{"Printer type:", "ColorDevice:",
         "Printer type:                        (none)\n"
         "Printer name:                        (none)\n"},
        {"User Interface Items", "",
         "User Interface Items\n"
         "--------------------\n"
         "Total size of UI list:               4000\n"
         "Number of UI items:                  1\n"
         "\n"
         "* \"(none)\"  (0)\n"
         "   Translation string:               \"(none)\"\n"
         "   Order index value:                0\n"
         "   Display order:                    0\n"
         "   Location:                         Any\n"
         "   UI selection type:                PickOne\n"
         "   Scope:                            Job property\n"
         "   Panel ID:                         IBM\n"
         "   Default value:                    0\n"
         "   Number of values:                 1\n"
         "   - Name:                           \"(none)\"  (0)\n"
         "     Translation:                    \"(none)\"\n"
         "     Value:                          (none)\n"
         "\n"
         "\n"
         "User Interface Constraints\n"
         "--------------------------\n"
         "Number of mutually exlusive item sets: 3\n"}}},
      {"OverlongDescriptorListing", Layout::Kestrel, OverlongDescriptor, Out::P,
       {{"*Product:", "*PCFileName:",
         "*Product:               \"((none))\"\n"
         "*ModelName:             \"(none)\"\n"
         "*ShortNickName:         \"(none)\"\n"
         "*NickName:              \"(none)\"\n"},
        {"*DefaultImageableArea:", "",
         "*DefaultImageableArea: Letter\n"
         "\n"
         "*DefaultPaperDimension: Letter\n"
         "\n"
         "\n"
         "*OpenUI *(none)/(none): PickOne\n"
         "*OrderDependency: 1 AnySetup *(none)\n"
         "*Default(none): (none)\n"
         "*(none) (none)/(none): \"\"\n"
         "*CloseUI: *(none)\n"
         "\n"
         "\n"}}},

      // ---- UI blocks running past usBlockListSize ----
      {"EntriesPastTheListReport", Layout::Plover, EntriesPastTheList, Out::R,
       {{"User Interface Items", "",
         "User Interface Items\n"
         "--------------------\n"
         "Total size of UI list:               54\n"
         "Number of UI items:                  5\n"
         "\n"
         "* \"PageSize\"  (0)\n"
         "   Translation string:               \"Page Size\"\n"
         "   Order index value:                0\n"
         "   Display order:                    0\n"
         "   Location:                         Any\n"
         "   UI selection type:                PickOne\n"
         "   Scope:                            Job property\n"
         "   Panel ID:                         IBM\n"
         "   Default value:                    0\n"
         "   Number of values:                 2\n"
         "   - Name:                           \"Letter\"  (0)\n"
         "     Translation:                    \"US Letter\"\n"
         "     Value:                          \"letter\"\n"
         "   - Name:                           \"A4\"  (1)\n"
         "     Translation:                    \"(none)\"\n"
         "     Value:                          \"a4\"\n"
         "\n"
         "* \"Duplex\"  (1)\n"
         "   Translation string:               \"(none)\"\n"
         "   Order index value:                0\n"
         "   Display order:                    0\n"
         "   Location:                         Any\n"
         "   UI selection type:                PickOne\n"
         "   Scope:                            Job property\n"
         "   Panel ID:                         IBM\n"
         "   Default value:                    9\n"
         "   Number of values:                 300\n"
         "   - Name:                           \"None\"  (0)\n"
         "     Translation:                    \"Off\"\n"
         "     Value:                          \"false\"\n"
         "\n"
         "\n"
         "User Interface Constraints\n"
         "--------------------------\n"
         "Number of mutually exlusive item sets: 3\n"
         " - ((none) ==) with (PageSize == Letter)\n"
         " - (PageSize ==) with (Duplex == None)\n"
         " - (Duplex == None) with (PageSize == Letter A4)\n"}}},
      {"EntriesPastTheListListing", Layout::Plover, EntriesPastTheList, Out::P,
       {{"*UIConstraints:", "",
         "*UIConstraints: *Duplex None *PageSize Letter\n"
         "*UIConstraints: *Duplex None *PageSize A4\n"
         "\n"
         "*OpenUI *PageSize/Page Size: PickOne\n"
         "*OrderDependency: 1 AnySetup *PageSize\n"
         "*DefaultPageSize: Letter\n"
         "*PageSize Letter/US Letter: \"letter\"\n"
         "*PageSize A4/A4: \"a4\"\n"
         "*CloseUI: *PageSize\n"
         "\n"
         "*OpenUI *Duplex/(none): PickOne\n"
         "*OrderDependency: 1 AnySetup *Duplex\n"
         "*DefaultDuplex: None\n"
         "*Duplex None/Off: \"false\"\n"
         "*CloseUI: *Duplex\n"
         "\n"
         "\n"}}},
      {"EntriesPastTheListStructure", Layout::Plover, EntriesPastTheList, Out::V,
       {{"| pBlockList[  1 ]", "| stUICList",
         "| pBlockList[  1 ]:                                                           |\n"
         "|    ofsUIName        =      0x32                                             |\n"
         "|    ofsUITransString =         0                                             |\n"
         "|    usOrderDep       =         0                                             |\n"
         "|    usDisplayOrder   =         0                                             |\n"
         "|    usUILocation     =         0                                             |\n"
         "|    usSelectType     =         1                                             |\n"
         "|    ucGroupType      =         0                                             |\n"
         "|    ucPanelID        =         0                                             |\n"
         "|    usDefaultEntry   =         9                                             |\n"
         "|    usNumOfEntries   =       300                                             |\n"
         "|    uiEntry[]................................................................|\n"
         "|    :  0:  ofsOption =   0x39   ofsTransString =   0x3e   ofsValue =   0x42 :|\n"
         "|    .........................................................................|\n"
         "+-----------------------------------------------------------------------------+\n"
         "\n"
         "+----------------------+\n"}}},

      // ---- A constraint naming a block at or beyond usNumOfBlocks ----
      {"ConstraintBeyondTheCountReport", Layout::Bittern, ConstraintBeyondTheCount, Out::R,
       {{"Number of UI items:", "* ", "Number of UI items:                  1\n\n"},
        {"Number of mutually", "",
         "Number of mutually exlusive item sets: 2\n"
         " - (PageSize == Letter) with ((none) ==)\n"
         " - ((none) ==) with (PageSize == A4)\n"}}},
      {"ConstraintBeyondTheCountListing", Layout::Bittern, ConstraintBeyondTheCount, Out::P,
       {{"*DefaultPaperDimension:", "",
         "*DefaultPaperDimension: Letter\n"
         "\n"
         "\n"
         "*OpenUI *PageSize/(none): PickOne\n"
         "*OrderDependency: 1 AnySetup *PageSize\n"
         "*DefaultPageSize: Letter\n"
         "*PageSize Letter/Letter: \"\"\n"
         "*PageSize A4/A4: \"\"\n"
         "*CloseUI: *PageSize\n"
         "\n"
         "\n"}}},

      // ---- Offsets and tables outside the information segment ----
      {"OffsetsOutsideReport", Layout::Kestrel, OffsetsOutside, Out::R,
       {{"Password:", "ScreenAngle:",
         "Password:                            (none)\n"
         "PPM:                                 0\n"
         "FreeVM:                              0\n"
         "Printer type:                        (none)\n"
         "Printer name:                        (none)\n"
         "ColorDevice:                         0\n"
         "FileSystem:                          0\n"
         "PC Filename:                         (none)\n"
         "Default DPI:                         0\n"
         "TrueType font support:               0\n"},
        {"ExitServer command:", "JCLToPSInterpreter",
         "ExitServer command:                  (none)\n"
         "Transfer Normalized command:         (none)\n"
         "Transfer Normalized.Inverse command: (none)\n"
         "JCLBegin/InitPostScriptMode command: (none)\n"},
        {"* ", "\n",
         "* \"(none)\"  (0)\n"
         "   Translation string:               \"Page Size\"\n"
         "   Order index value:                0\n"
         "   Display order:                    0\n"
         "   Location:                         Any\n"
         "   UI selection type:                PickOne\n"
         "   Scope:                            Job property\n"
         "   Panel ID:                         IBM\n"
         "   Default value:                    0\n"
         "   Number of values:                 1\n"
         "   - Name:                           \"(none)\"  (0)\n"
         "     Translation:                    \"US Letter\"\n"
         "     Value:                          (none)\n"}}},
      {"OffsetsOutsideListing", Layout::Kestrel, OffsetsOutside, Out::P,
       {{"*Product:", "*VariablePaperSize:",
         "*Product:               \"((none))\"\n"
         "*ModelName:             \"(none)\"\n"
         "*ShortNickName:         \"(none)\"\n"
         "*NickName:              \"(none)\"\n"
         "*PCFileName:            \"(none)\"\n"
         "*PSVersion:             \"(10) 001\"\n"
         "*LanguageLevel:         \"0\"\n"
         "*ColorDevice:           False\n"
         "*FileSystem:            False\n"
         "*Password:              \"(none)\"\n"
         "*JCLBegin:              \"\"\n"
         "*JCLToPSInterpreter:    \"\"\n"
         "*JCLEnd:                \"\"\n"
         "\n"},
        {"*OpenUI", "",
         "*OpenUI *(none)/Page Size: PickOne\n"
         "*OrderDependency: 1 AnySetup *(none)\n"
         "*Default(none): (none)\n"
         "*(none) (none)/US Letter: \"\"\n"
         "*CloseUI: *(none)\n"
         "\n"
         "\n"}}},
      {"OffsetsOutsideStructure", Layout::Kestrel, OffsetsOutside, Out::V,
       {{"|    ofsUIName", "|    usOrderDep",
         "|    ofsUIName        =     65535                                             |\n"
         "|    ofsUITransString =       0x1                                             |\n"},
        {"|    :  0:", "",
         "|    :  0:  ofsOption =   0x1c   ofsTransString =   0x12   ofsValue = 0x8000 :|\n"
         "|    .........................................................................|\n"
         "+-----------------------------------------------------------------------------+\n"
         "\n"
         "+----------------------+\n"
         "| stUICList (UIC_LIST) |\n"
         "+----------------------+------------------------------------------------------+\n"
         "| usNumOfUICs             =         0                                         |\n"
         "+-----------------------------------------------------------------------------+\n"
         "\n"
         "\n"
         "-------------------------------------------------------------------------------\n"
         "                            INFORMATION SEGMENT                                \n"
         "-------------------------------------------------------------------------------\n"
         "     +------------------------------------------------+----------------+\n"
         "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
         "+----+------------------------------------------------+----------------+\n"
         "|0000|00 50 61 67 65 20 53 69 7A 65 00 4C 65 74 74 65 | Page Size Lette|\n"
         "|0010|72 00 55 53 20 4C 65 74 74 65 72 00             |r US Letter     |\n"
         "+----+------------------------------------------------+----------------+\n"
         "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
         "     +------------------------------------------------+----------------+\n"
         "\n"}}},
      {"TablesPastTheEndReport", Layout::Plover, TablesPastTheEnd, Out::R,
       {{"Defined", "ScreenAngle:", "Defined resolutions (10)\n - 1\n - 595\n"},
        {"Paper dimension pairs:", "Imageable", "Paper dimension pairs:               5\n  612 -  792    1\n"},
        {"Number of forms:", "User Interface Items",
         "Number of forms:                     100\n"
         "  - (none)\n"
         "  - \"Letter\"\n"
         "\n"
         "\n"}}},
      {"TextsPastTheEndReport", Layout::Plover, TextsPastTheEnd, Out::R,
       {{"Imageable", "Custom Page Size command:",
         "Imageable coordinate pairs: 5\n"
         "   0 -   18   18  594  774  (US Letter)\n"
         "   7 -   10   20   30   40  (Tail)\n"},
        {"Default font:", "Forms",
         "Default font:                        Tail\n"
         "Supported hardware fonts:            4\n"
         "  - Tail\n"
         "\n"}}},
      {"TextsPastTheEndListing", Layout::Plover, TextsPastTheEnd, Out::P,
       {{"*DefaultImageableArea:", "*DefaultPaperDimension:",
         "*DefaultImageableArea: Letter\n"
         "*ImageableArea Letter/US Letter: \"18 18 594 774\"\n"
         "*ImageableArea (none)/Tail: \"10 20 30 40\"\n"
         "\n"},
        {"*DefaultFont:", "",
         "*DefaultFont: Tail\n"
         "*Font Tail: Standard \"(001.006S)\" Standard ROM\n"
         "\n"}}},

      // ---- Strings without a NUL ----
      {"StringWithoutNulReport", Layout::Plover, StringWithoutNul, Out::R,
       {{"PC Filename:", "Default DPI:", "PC Filename:                         <41\n"},
        {"JCLBegin", "JCLToPS", "JCLBegin/InitPostScriptMode command: A\n"},
        {"Manual Feed set command:", "Input tray pairs:",
         "Manual Feed set command:             \"A\"\n"
         "Manual Feed unset disable:           (none)\n"
         "Default input tray:                  <41\n"}}},
      {"StringWithoutNulListing", Layout::Plover, StringWithoutNul, Out::P,
       {{"*PCFileName:", "*PSVersion:", "*PCFileName:            \"<41\"\n"},
        {"*JCLBegin:", "*JCLToPS", "*JCLBegin:              \"A\"\n"}}},

      // ---- The malformed encodings ----
      {"MalformedEncodingsReport", Layout::Kestrel, MalformedEncodings, Out::R,
       {{"ExitServer command:", "\n",
         "ExitServer command:                  \"AB\"\n"
         "Transfer Normalized command:         \"A\x04\"\n"
         "Transfer Normalized.Inverse command: \"abc\"\n"
         "JCLBegin/InitPostScriptMode command: ab\n"
         "JCLToPSInterpreter command:          x\n"
         "JCLEnd/TermPostScriptMode command:   A<04>\n"},
        // Nothing decoded: the encoded bytes are shown as they stand.
        {"Custom Page Size command:", "Custom Page min", "Custom Page Size command:            \xFF\xFF\xFF\x7F\n"},
        {"Manual Feed set command:", "Manual Feed unset", "Manual Feed set command:             \xFF\n"}}},
      {"MalformedEncodingsListing", Layout::Kestrel, MalformedEncodings, Out::P,
       {{"*ExitServer:", "*VariablePaperSize:",
         "*ExitServer:            \"AB\"\n"
         "*JCLBegin:              \"ab\"\n"
         "*JCLToPSInterpreter:    \"x\"\n"
         "*JCLEnd:                \"A<04>\"\n"
         "*Transfer Normalized:   \"A\x04\"\n"
         "*Transfer Normalized.Inverse: \"abc\"\n"
         "\n"},
        // No custom page size lines: its string decodes to nothing.
        {"*DefaultPaperDimension:", "", "*DefaultPaperDimension: Letter\n\n\n\n"}}},

      // ---- Negative and huge counts ----
      {"NegativeCountsReport", Layout::Bittern, NegativeCounts, Out::R,
       {{"Default DPI:", "ScreenFreq:",
         "Default DPI:                         0\n"
         "Defined resolutions (-2)\n"
         "ScreenAngle:                         0\n"},
        {"Paper dimension pairs:", "Custom Page Size command:",
         "Paper dimension pairs:               -1\n"
         "Imageable coordinate pairs: -32768\n"},
        {"Supported hardware fonts:", "Forms", "Supported hardware fonts:            -3\n\n"}}},
      {"NegativeCountsListing", Layout::Bittern, NegativeCounts, Out::P,
       {{"*DefaultImageableArea:", "*OpenUI",
         "*DefaultImageableArea: Letter\n"
         "\n"
         "*DefaultPaperDimension: Letter\n"
         "\n"
         "\n"},
        {"*CloseUI:", "", "*CloseUI: *PageSize\n\n\n"}}},
      {"HugeCountsReport", Layout::Kestrel, HugeCounts, Out::R,
       {{"Defined", "ScreenAngle:", "Defined resolutions (32767)\n - 0\n - 595\n"},
        {"Paper dimension pairs:", "Custom Page Size command:",
         "Paper dimension pairs:               32767\n"
         "   0 -  612  792\n"
         "Imageable coordinate pairs: 32767\n"
         "   0 -  612  792    0  595  ()\n"},
        {"Supported hardware fonts:", "Number of forms:",
         "Supported hardware fonts:            32767\n"
         "  - Courier\n"
         "  - Times\n"
         "\n"
         "Forms\n"
         "-----\n"},
        {"Number of forms:", "User Interface Items",
         "Number of forms:                     65535\n"
         "  - (none)\n"
         "  - (none)\n"
         "\n"
         "\n"},
        {"Number of UI items:", "User Interface Constraints",
         "Number of UI items:                  65535\n"
         "\n"
         "* \"PageSize\"  (0)\n"
         "   Translation string:               \"(none)\"\n"
         "   Order index value:                0\n"
         "   Display order:                    0\n"
         "   Location:                         Any\n"
         "   UI selection type:                PickOne\n"
         "   Scope:                            Job property\n"
         "   Panel ID:                         IBM\n"
         "   Default value:                    0\n"
         "   Number of values:                 1\n"
         "   - Name:                           \"Letter\"  (0)\n"
         "     Translation:                    \"(none)\"\n"
         "     Value:                          (none)\n"
         "\n"
         "\n"}}},
      {"HugeCountsListing", Layout::Kestrel, HugeCounts, Out::P,
       {{"*DefaultImageableArea:", "*OpenUI",
         "*DefaultImageableArea: Letter\n"
         "*ImageableArea Letter/Letter: \"612 792 0 595\"\n"
         "\n"
         "*DefaultPaperDimension: Letter\n"
         "*PaperDimension Letter/Letter: \"612 792\"\n"
         "\n"
         "\n"},
        {"*CloseUI:", "",
         "*CloseUI: *PageSize\n"
         "\n"
         "*Font Courier: Standard \"(001.006S)\" Standard ROM\n"
         "*Font Times: Standard \"(001.006S)\" Standard ROM\n"
         "\n"}}},

      // ---- A plover block read by bittern: from desPage on every field
      // comes from other bytes; the descriptor ends 6 bytes early ----
      {"PloverBlockReadByBittern", Layout::Bittern, PloverBlock, Out::V,
       {{"|   158 bytes", "\\====",
         "|   158 bytes total                                                           |\n"
         "|  -   144 bytes in descriptor segment                                        |\n"
         "|  -    14 bytes in information segment                                       |\n"},
        {"| desPage", "+-------------------+",
         "| desPage (PPD2) |\n"
         "+----------------+---------------------+--------------------------------------+\n"
         "|                                      | iImgpgpairs              =        14 |\n"
         "| fIsVariablePaper         =        11 | ofsImgblPgsz             =       0xf |\n"
         "|                                      | ofsCustomPageSize        =      0x10 |\n"
         "|                                      | iCustomPageSizeMinWidth  =        17 |\n"
         "|                                      | iCustomPageSizeMaxWidth  =        18 |\n"
         "|                                      | iCustomPageSizeMinHeight =        19 |\n"
         "| iDmpgpairs               =         1 | iCustomPageSizeMaxHeight =        20 |\n"
         "| ofsDimxyPgsz             =       0xd | sReserved1               =        21 |\n"
         "|                                      | sReserved2               =        72 |\n"
         "+--------------------------------------+--------------------------------------+\n"
         "\n"},
        {"| iManualfeed", "| ofsManualtrue",
         "| iManualfeed              =       612 | iInpbinpairs             =         0 |\n"}}},
      {"PloverBlockReadByBitternReport", Layout::Bittern, PloverBlock, Out::R,
       // ofsPrName 1 now names a NUL of plover's last descriptor bytes.
       {{"Printer name:", "ColorDevice:", "Printer name:                        \n"}}},
  };

  // ---- iSizeBuffer 0, negative and too small: every text comes out whole ----
  for (int16_t size : {0, -1, -32768, 3}) {
    // The size becomes a word because GoogleTest allows no minus sign in a name. Min is what is
    // left for -32768; a further size in the loop needs a word of its own, or two cases would
    // share a name.
    const std::string n = size == 0 ? "Zero" : size == 3 ? "Three" : size == -1 ? "MinusOne" : "Min";
    // Captured by value: the function runs in the test, after this loop and its variable are gone.
    auto block = [size] { return ScratchBuffer(size); };
    // The expected text is the same for the four sizes: iSizeBuffer must not shorten these lines.
    cases.push_back({"ScratchBuffer" + n + "Report", Layout::Kestrel, block, Out::R,
                     {{"ExitServer command:", "JCLToPSInterpreter", kScratchR}}});
    cases.push_back({"ScratchBuffer" + n + "Listing", Layout::Kestrel, block, Out::P,
                     {{"*ExitServer:", "*JCLToPS", kScratchP}, {"*OpenUI", "\n", kScratchPResolution}}});
  }
  return cases;
}

class Damaged : public ::testing::TestWithParam<DamagedBlock> {};

// Renders the block once and cuts each excerpt from that one output. EXPECT_EQ lets the loop go
// on, so a failing case reports each excerpt that differs and not just the first.
TEST_P(Damaged, ShowsWhatTheRulesGive) {
  const DamagedBlock& c = GetParam();
  const std::string out = Render(c.out, c.layout, c.block());
  for (const Excerpt& e : c.excerpts) {
    SCOPED_TRACE(e.from);
    EXPECT_EQ(Cut(out, e.from, e.to), e.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Damaged, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DamagedBlock>& p) { return p.param.name; });

// ---- Damaged files: through the built programs -------------------------------

// A directory record that gives a block of 4 GiB in a file of a few bytes.
Bytes HugeBlockFile() {
  PakSpec pak;
  pak.signature = SignatureOf(Layout::Kestrel);
  // ulDataSize takes the place of the true size, 3, in the directory record. 0xFFFFFFFF is the
  // largest 32-bit value, 4 GiB less one byte.
  pak.printers.push_back({.name = "Huge", .data = {1, 2, 3}, .ulDataSize = 0xFFFFFFFFu});
  return BuildPak(pak);
}
// The whole output of such a run and not an excerpt: no line of a view may come before it. The 38
// in the text is also the exit status.
const char kBlockPastTheEnd[] = "Error reading device data.\nError reading file (error 38)\n";

TEST(DamagedFile, ABlockSizeTheFileCannotHoldIsAShortRead) {
  TempFile f(HugeBlockFile());
  for (const char* action : {"V", "R", "P", "B", "D", "X"}) {
    SCOPED_TRACE(action);
    // "huge" in lower case has to find the printer "Huge"; otherwise the run would not get as far
    // as the block and its read error.
    const RunResult r = RunProgram(ProgramFor(Layout::Kestrel), {f.path(), action, "huge"});
    EXPECT_EQ(r.out, kBlockPastTheEnd);
    EXPECT_EQ(r.status, 38);
  }
}

TEST(DamagedFile, ABlockSizeTheFileCannotHoldReservesNoMemory) {
  // With 256 MiB of address space a program that reserved 4 GiB for the
  // block would report the failed allocation instead.
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
  TempFile f(HugeBlockFile());
  // uint64_t{256} << 20 is 268435456 bytes, a sixteenth of the claimed size. The run must still
  // end in the short read, so the claimed size cannot have been reserved beforehand. No printer is
  // named, and the one in the file is enough to bring up the error.
  const RunResult r = RunProgram(ProgramFor(Layout::Kestrel), {f.path(), "X"}, {.addressSpace = uint64_t{256} << 20});
  EXPECT_EQ(r.out, kBlockPastTheEnd);
  EXPECT_EQ(r.status, 38);
}

TEST(DamagedFile, ASignatureWithoutItsNulEndsAtItsField) {
  const std::string expected = SignatureOf(Layout::Kestrel);
  // Fills the field to its last byte, so that no NUL is left in it. What follows in the file must
  // not appear behind the Z's of the found signature.
  const std::string signature = expected + std::string(46 - expected.size(), 'Z');  // all 46 bytes
  PakSpec pak;
  pak.signature = signature;
  // The block is not reached: the signature does not match, and the run ends with status 13.
  pak.printers.push_back({.name = "Any", .data = {1}});
  TempFile f(BuildPak(pak));
  const RunResult r = RunProgram(ProgramFor(Layout::Kestrel), {f.path()});
  EXPECT_EQ(r.out,
            "Invalid PAK file signature!\n"
            " - Expected signature: " + expected + "\n" +
                " - Found signature:    " + signature + "\n" +
                "This PAK file seems to have been created for a different printer driver.\n"
                "Error reading file (error 13)\n");
  EXPECT_EQ(r.status, 13);
}

// The dumps print the bytes without needing a descriptor, so a block too short for one is no error
// here and the status is 0.
TEST(DamagedFile, TheDumpsShowADamagedBlockAsItIs) {
  // Three bytes where a descriptor of 152 should be.
  PakSpec pak;
  pak.signature = SignatureOf(Layout::Kestrel);
  pak.printers.push_back({.name = "Short", .data = {0xFF, 0x7F, 0x00}});
  TempFile f(BuildPak(pak));
  RunResult r = RunProgram(ProgramFor(Layout::Kestrel), {f.path(), "X"});
  // A blank follows each pair, the last one too. There is no line end, because a line breaks after
  // 26 pairs and here are three.
  EXPECT_EQ(r.out, "FF 7F 00 ");
  EXPECT_EQ(r.status, 0);
  r = RunProgram(ProgramFor(Layout::Kestrel), {f.path(), "B"});
  // A pair takes three characters, so the 13 absent bytes become 39 blanks behind "FF 7F 00 ". In
  // the character column FF and 7F stand as themselves, 00 is a blank, and 13 more blanks fill the
  // row.
  EXPECT_EQ(r.out,
            "     +------------------------------------------------+----------------+\n"
            "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
            "+----+------------------------------------------------+----------------+\n"
            "|0000|FF 7F 00                                        |\xFF\x7F              |\n"
            "+----+------------------------------------------------+----------------+\n"
            "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
            "     +------------------------------------------------+----------------+\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
