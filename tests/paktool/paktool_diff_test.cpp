// diff: each single change, made through the builder or by compiling a
// changed PPD, gives exactly its line(s); a PAK file against the PPDs it was
// compiled from gives none, in every generation; the status is that of
// diff(1); --json names every item by its JSON Pointer in json's document.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "kestrel_version.h"
#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

namespace paktoolkit {
namespace {

using nlohmann::json;
using testkit::UiEntrySpec;
using testkit::UicSpec;

// A printer of the builder: SoundBlock's description, with the knobs the
// cases turn.
struct Printer {
  std::string name = "Printer 0";
  uint32_t flags = 0;
  std::string prName = "Alpha Printer";
  uint16_t duplexDefault = 0;
  std::vector<UiEntrySpec> duplex = {{"None", "Off", "<</Duplex false>>setpagedevice"},
                                     {"DuplexNoTumble", "On", "<</Duplex true>>setpagedevice"}};
  std::vector<UicSpec> uics = {{.block1 = 0, .mask1 = 0x2, .block2 = 1, .mask2 = 0x2}};
  std::string a4Area;  // the text of A4's imageable area, the block's last bytes
};

Bytes Block(Layout layout, const Printer& p) {
  return SoundBlock(layout, {.prName = p.prName,
                             .duplexDefault = p.duplexDefault,
                             .duplex = p.duplex,
                             .uics = p.uics,
                             .a4Area = p.a4Area})
      .Build();
}

Bytes Pak(Layout layout, const std::vector<Printer>& printers) {
  testkit::PakSpec spec{.signature = testkit::SignatureOf(layout)};
  for (const Printer& p : printers) spec.printers.push_back({p.name, Block(layout, p), p.flags});
  return testkit::BuildPak(spec);
}

// Three printers of the builder, "Printer 0" to "Printer 2".
std::vector<Printer> Three() {
  std::vector<Printer> p(3);
  for (int i = 0; i < 3; ++i) p[i].name = "Printer " + std::to_string(i);
  return p;
}

std::string Size(const Printer& p) { return std::to_string(Block(Layout::Kestrel, p).size()); }

// A PPD of the tests: MinimalPpd with an InputSlot option of two trays and
// the lines of extra.
std::string SlotPpd(const std::string& defaultSlot, const std::string& extraSlots) {
  return MinimalPpd("*OpenUI *InputSlot/Paper Source: PickOne\n"
                    "*OrderDependency: 20 AnySetup *InputSlot\n"
                    "*DefaultInputSlot: " + defaultSlot + "\n"
                    "*InputSlot Upper/Upper Tray: \"<</MediaPosition 0>>setpagedevice\"\n"
                    "*InputSlot Lower/Lower Tray: \"<</MediaPosition 1>>setpagedevice\"\n" +
                    extraSlots + "*CloseUI: *InputSlot\n");
}

// PPD text compiled by paktool compile for a layout into dir/name.
std::string Compiled(const TempDir& dir, const std::string& name, const std::string& ppd, Layout layout) {
  WriteText(dir / (name + ".ppd"), ppd);
  const testkit::RunResult r =
      RunPaktool({"compile", "-q", "--profile", ProfileName(layout), "-o", dir / name, dir / (name + ".ppd")});
  EXPECT_EQ(r.status, 0) << r.err;
  return dir / name;
}

struct Change {
  std::string name;
  // Writes A and B into the folder and gives their paths.
  std::function<std::pair<std::string, std::string>(const TempDir&)> files;
  std::string expected;
};
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

// A and B from the builder: B is A with one change.
std::function<std::pair<std::string, std::string>(const TempDir&)> Built(std::vector<Printer> a,
                                                                         std::vector<Printer> b,
                                                                         Layout layout = Layout::Kestrel) {
  return [=](const TempDir& dir) {
    WriteBytes(dir / "a.pak", Pak(layout, a));
    WriteBytes(dir / "b.pak", Pak(layout, b));
    return std::pair{dir / "a.pak", dir / "b.pak"};
  };
}

// A compiled from one PPD, B the changed PPD itself.
std::function<std::pair<std::string, std::string>(const TempDir&)> AgainstPpd(std::string a, std::string b) {
  return [=](const TempDir& dir) {
    WriteText(dir / "b.ppd", b);
    return std::pair{Compiled(dir, "a.pak", a, Layout::Kestrel), dir / "b.ppd"};
  };
}

// The same PPD compiled for two layouts.
std::function<std::pair<std::string, std::string>(const TempDir&)> TwoGenerations(Layout la, Layout lb) {
  return [=](const TempDir& dir) {
    const std::string ppd = ReadText(Example("fieldfare-lx4200.ppd"));
    return std::pair{Compiled(dir, "a.pak", ppd, la), Compiled(dir, "b.pak", ppd, lb)};
  };
}

std::vector<Change> Changes() {
  std::vector<Change> c;
  auto one = [](auto edit) {
    Printer p;
    edit(p);
    return std::vector<Printer>{p};
  };
  c.push_back({"ADefault", Built({Printer{}}, one([](Printer& p) { p.duplexDefault = 1; })),
               "\"Printer 0\": UI Duplex: default: \"None\" -> \"DuplexNoTumble\"\n"});
  c.push_back({"ANewEntry",
               Built({Printer{}}, one([](Printer& p) {
                       p.duplex.push_back({"DuplexTumble", "Short edge", "<</Duplex true /Tumble true>>setpagedevice"});
                     })),
               "\"Printer 0\": UI Duplex: + DuplexTumble\n"});
  c.push_back({"AnEntrysCode",
               Built({Printer{}}, one([](Printer& p) { p.duplex[1].value = "<</Duplex true /Tumble false>>setpagedevice"; })),
               "\"Printer 0\": UI Duplex: DuplexNoTumble: code: \"<</Duplex true>>setpagedevice\" -> "
               "\"<</Duplex true /Tumble false>>setpagedevice\"\n"});
  c.push_back({"ATranslation", Built({Printer{}}, one([](Printer& p) { p.duplex[1].trans = "Long edge"; })),
               "\"Printer 0\": UI Duplex: DuplexNoTumble: translation: \"On\" -> \"Long edge\"\n"});
  c.push_back({"ANewConstraint",
               Built({Printer{}}, one([](Printer& p) { p.uics.push_back({.block1 = 1, .mask1 = 0x2, .block2 = 0, .mask2 = 0x1}); })),
               "\"Printer 0\": constraints: + Duplex DuplexNoTumble PageSize Letter\n"});
  c.push_back({"ARemovedConstraint", Built({Printer{}}, one([](Printer& p) { p.uics.clear(); })),
               "\"Printer 0\": constraints: - PageSize A4 Duplex DuplexNoTumble\n"});
  c.push_back({"ATextThatGrowsInTheFirstPrinter",
               Built(Three(), [] { auto p = Three(); p[0].prName = "Alpha Printer Mark II"; return p; }()),
               "\"Printer 0\": ofsPrName: \"Alpha Printer\" -> \"Alpha Printer Mark II\"\n"});
  c.push_back({"APrinterAdded", Built({Three()[0], Three()[1]}, Three()),
               "+ \"Printer 2\" (" + Size(Three()[2]) + " bytes)\n"});
  c.push_back({"APrinterRemoved", Built(Three(), {Three()[0], Three()[2]}),
               "- \"Printer 1\" (" + Size(Three()[1]) + " bytes)\n"});
  c.push_back({"APrinterRenamed", Built(Three(), [] { auto p = Three(); p[1].name = "Printer One"; return p; }()),
               "- \"Printer 1\" (" + Size(Three()[1]) + " bytes)\n+ \"Printer One\" (" + Size(Three()[1]) + " bytes)\n"});
  c.push_back({"ANamesCase", Built(Three(), [] { auto p = Three(); p[2].name = "PRINTER 2"; return p; }()),
               "\"Printer 2\": name: \"Printer 2\" -> \"PRINTER 2\"\n"});
  c.push_back({"DirectoryFlags", Built({Printer{}}, one([](Printer& p) { p.flags = 1; })),
               "\"Printer 0\": flags: 0 -> 1\n"});
  c.push_back({"APpdsDefault", AgainstPpd(SlotPpd("Upper", ""), SlotPpd("Lower", "")),
               "\"Test Printer\": ofsDefinputslot: \"Upper\" -> \"Lower\"\n"
               "\"Test Printer\": UI InputSlot: default: \"Upper\" -> \"Lower\"\n"});
  c.push_back({"APpdsNewEntry",
               AgainstPpd(SlotPpd("Upper", ""), SlotPpd("Upper", "*InputSlot Manual/Manual Feed: \"<</ManualFeed true>>setpagedevice\"\n")),
               "\"Test Printer\": iInpbinpairs: 2 -> 3\n"
               "\"Test Printer\": UI InputSlot: + Manual\n"});
  c.push_back({"APpdsTranslation", AgainstPpd(SlotPpd("Upper", ""), [] {
                 std::string s = SlotPpd("Upper", "");
                 s.replace(s.find("Lower Tray"), 10, "Bottom Tray");
                 return s;
               }()),
               "\"Test Printer\": UI InputSlot: Lower: translation: \"Lower Tray\" -> \"Bottom Tray\"\n"});
  c.push_back({"APpdsNewConstraint",
               AgainstPpd(SlotPpd("Upper", ""), SlotPpd("Upper", "") + "*UIConstraints: *InputSlot Lower *PageSize Letter\n"),
               "\"Test Printer\": constraints: + InputSlot Lower PageSize Letter\n"});
  c.push_back({"ThePpdCompiledForKestrelAndPlover", TwoGenerations(Layout::Kestrel, Layout::Plover),
               "layout: \"kestrel\" -> \"plover\"\n"
               "layout: - fTTSupport\n"});
  c.push_back({"ThePpdCompiledForPloverAndBittern", TwoGenerations(Layout::Plover, Layout::Bittern),
               "layout: \"plover\" -> \"bittern\"\n"
               "layout: - ofsDfpgsz\n"
               "layout: - ofsDefimagearea\n"
               "layout: - ofsDefpaperdim\n"
               "layout: - iCmpgpairs\n"
               "layout: - ofsLspgCmnds\n"
               "layout: + sReserved1\n"
               "layout: + sReserved2\n"});
  return c;
}

class DiffOfOneChange : public testing::TestWithParam<Change> {};

TEST_P(DiffOfOneChange, GivesExactlyItsLines) {
  TempDir dir;
  const auto [a, b] = GetParam().files(dir);
  const testkit::RunResult r = RunPaktool({"diff", a, b});
  EXPECT_EQ(r.out, GetParam().expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

// Every item of --json is found at its pointer, in A's document for what A
// holds and in B's for what only B holds.
TEST_P(DiffOfOneChange, NamesEachItemByItsPointerInJsonsDocument) {
  TempDir dir;
  const auto [a, b] = GetParam().files(dir);
  const testkit::RunResult r = RunPaktool({"diff", "--json", a, b});
  ASSERT_EQ(r.status, 1) << r.err;
  const json diff = json::parse(r.out);
  ASSERT_EQ(diff.size(), static_cast<size_t>(std::count(GetParam().expected.begin(), GetParam().expected.end(), '\n')));
  const json docA = json::parse(RunPaktool({"json", a}).out);
  const bool bIsPak = b.ends_with(".pak");
  const json docB = bIsPak ? json::parse(RunPaktool({"json", b}).out) : json();
  for (const json& d : diff) {
    const json::json_pointer at(d["path"].get<std::string>());
    const bool onlyB = d["old"].is_null() && !d["new"].is_null();
    if (onlyB && !bIsPak) continue;  // B compiled in memory has no document
    const json& doc = onlyB ? docB : docA;
    EXPECT_TRUE(doc.contains(at)) << d.dump();
    if (d["path"] == "/layout") continue;
    EXPECT_EQ(d["printer"], doc[json::json_pointer(at.to_string().substr(0, at.to_string().find('/', 10)))]["name"])
        << d.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DiffOfOneChange, testing::ValuesIn(Changes()),
                         [](const testing::TestParamInfo<Change>& i) { return i.param.name; });

class DiffAgainstItsPpds : public testing::TestWithParam<Layout> {};

TEST_P(DiffAgainstItsPpds, FindsNoDifference) {
  TempDir dir;
  WriteBytes(dir / "examples.pak", CompiledExamples(GetParam()));
  for (const char* ppd : {"fieldfare-lx4200.ppd", "fieldfare-cx5600.ppd", "fieldfare-lx2100.ppd"}) {
    const testkit::RunResult r = RunPaktool({"diff", dir / "examples.pak", Example(ppd)});
    EXPECT_EQ(r.out, "") << ppd;
    EXPECT_EQ(r.status, 0) << ppd << ": " << r.err;
  }
  const testkit::RunResult self = RunPaktool({"diff", "--bytes", dir / "examples.pak", dir / "examples.pak"});
  EXPECT_EQ(self.out, "");
  EXPECT_EQ(self.status, 0) << self.err;
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, DiffAgainstItsPpds,
                         testing::Values(Layout::Kestrel, Layout::Plover, Layout::Bittern),
                         [](const testing::TestParamInfo<Layout>& i) { return testkit::ProgramName(i.param); });

struct StatusCase {
  std::string name;
  std::vector<std::string> args;  // {A}, {B}, {DAMAGED}, {TEXT} stand for files of the folder
  int status;
  std::string err;  // a part of standard error
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class DiffStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(DiffStatus, IsThatOfDiff) {
  TempDir dir;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, Three()));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, [] { auto p = Three(); p[1].duplexDefault = 1; return p; }()));
  testkit::BlockBuilder damaged = SoundBlock(Layout::Kestrel);
  damaged.Set(DesField::ofsPrType, 0x7000);
  WriteBytes(dir / "damaged.pak", PakOf(Layout::Kestrel, {damaged.Build()}));
  WriteText(dir / "text.txt", "not a PAK file\n");
  std::vector<std::string> args = {"diff"};
  for (const std::string& a : GetParam().args)
    args.push_back(a == "{A}" ? dir / "a.pak" : a == "{B}" ? dir / "b.pak" : a == "{DAMAGED}" ? dir / "damaged.pak"
                   : a == "{TEXT}" ? dir / "text.txt" : a == "{MISSING}" ? dir / "missing.pak" : a);
  const testkit::RunResult r = RunPaktool(args);
  EXPECT_EQ(r.status, GetParam().status) << r.out << r.err;
  EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
}

std::vector<StatusCase> StatusCases() {
  return {
      {"NoDifferences", {"{A}", "{A}"}, 0, ""},
      {"Differences", {"{A}", "{B}"}, 1, ""},
      {"QuietWithDifferences", {"-q", "{A}", "{B}"}, 1, ""},
      {"OnlyTheNamedPrinterDiffers", {"{A}", "{B}", "printer 1"}, 1, ""},
      {"OnlyTheNamedPrinterIsTheSame", {"{A}", "{B}", "Printer 0", "Printer 2"}, 0, ""},
      {"APrinterOfNeitherFile", {"{A}", "{B}", "Printer 9"}, 2, "paktool: Printer 9: is a printer of neither file"},
      {"AMissingFile", {"{A}", "{MISSING}"}, 2, "missing.pak: No such file or directory"},
      {"NotAPakFile", {"{TEXT}", "{A}"}, 2, "not a PAK file of a known generation"},
      {"ADamagedFile", {"{A}", "{DAMAGED}"}, 2, "is damaged (1 error)"},
      {"ADamagedFileWithForce", {"--force", "{DAMAGED}", "{DAMAGED}"}, 0, ""},
      {"OneFileOnly", {"{A}"}, 2, "give the two files A and B"},
      {"AnUnknownOption", {"--frobnicate", "{A}", "{B}"}, 2, "unrecognized option '--frobnicate'"},
      {"AnUnknownLayout", {"--layout", "heron", "{A}", "{B}"}, 2, "unknown layout 'heron'"},
      {"StandardInputTwice", {"-", "-"}, 2, "only one of A and B can be standard input"},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffStatus, testing::ValuesIn(StatusCases()),
                         [](const testing::TestParamInfo<StatusCase>& i) { return i.param.name; });

// As every command: --help on standard output, --version the program's line.
TEST(DiffOutput, HelpAndVersion) {
  const testkit::RunResult help = RunPaktool({"diff", "--help"});
  EXPECT_TRUE(help.out.starts_with("Usage: paktool diff [OPTION]... A B [PRINTER]...\n")) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  const testkit::RunResult version = RunPaktool({"diff", "--version"});
  EXPECT_EQ(version.out, std::string("paktool ") + KESTREL_VERSION + "\n");
  EXPECT_EQ(version.status, 0);
}

TEST(DiffOutput, QuietPrintsNothing) {
  TempDir dir;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, {Printer{}}));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, [] { Printer p; p.flags = 2; return std::vector<Printer>{p}; }()));
  const testkit::RunResult r = RunPaktool({"diff", "-q", "--json", dir / "a.pak", dir / "b.pak"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
}

// The whole --json text of one change: its offsets are where json's
// document of each file puts the text.
TEST(DiffOutput, JsonGivesBothOffsetsOfAText) {
  TempDir dir;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, Three()));
  auto grown = Three();
  grown[1].prName = "Beta Printer";
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, grown));
  const json docA = json::parse(RunPaktool({"json", dir / "a.pak"}).out);
  const json docB = json::parse(RunPaktool({"json", dir / "b.pak"}).out);
  const std::string offsetA = docA["printers"][1]["strings"]["ofsPrName"]["offset"].dump();
  const std::string offsetB = docB["printers"][1]["strings"]["ofsPrName"]["offset"].dump();
  const testkit::RunResult r = RunPaktool({"diff", "--json", dir / "a.pak", dir / "b.pak"});
  EXPECT_EQ(r.out, "[\n{\"printer\":\"Printer 1\",\"path\":\"/printers/1/strings/ofsPrName/text\",\"old\":\"Alpha "
                   "Printer\",\"new\":\"Beta Printer\",\"offsetA\":" + offsetA + ",\"offsetB\":" + offsetB + "}\n]\n");
  EXPECT_EQ(r.status, 1);
  const testkit::RunResult same = RunPaktool({"diff", "--json", dir / "a.pak", dir / "a.pak"});
  EXPECT_EQ(same.out, "[]\n");
  EXPECT_EQ(same.status, 0);
}

// --bytes adds the stored values that differ and the offsets of each item:
// a text that grows by 2 bytes at the end of the first block grows it and
// moves the blocks after it; the directory record of printer i lies at
// 52 + 56 * i, its ulDataOffset, ulDataSize and ulFlags at 40, 44 and 48.
TEST(DiffOutput, BytesAddsTheStoredValuesAndOffsets) {
  TempDir dir;
  auto b = Three();
  b[0].a4Area = "A4";
  b[2].flags = 1;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, Three()));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, b));
  const json docA = json::parse(RunPaktool({"json", dir / "a.pak"}).out);
  auto hex = [](uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%llX", static_cast<unsigned long long>(v));
    return std::string(s);
  };
  const uint64_t size0 = docA["printers"][0]["size"], offset2 = docA["printers"][2]["offset"];
  const std::string area = hex(docA["printers"][0]["imageableAreas"][1]["offset"]);
  const testkit::RunResult r = RunPaktool({"diff", "--bytes", dir / "a.pak", dir / "b.pak", "Printer 0", "Printer 2"});
  EXPECT_EQ(r.out, "\"Printer 0\": stored size: " + std::to_string(size0) + " -> " + std::to_string(size0 + 2) +
                       " (at 0x60, 0x60)\n"
                       "\"Printer 0\": imageableAreas A4: [18, 18, 577, 824, \"\"] -> [18, 18, 577, 824, \"A4\"] (at " +
                       area + ", " + area + ")\n"
                       "\"Printer 2\": flags: 0 -> 1 (at 0xD4, 0xD4)\n"
                       "\"Printer 2\": stored offset: " + std::to_string(offset2) + " -> " +
                       std::to_string(offset2 + 2) + " (at 0xCC, 0xCC)\n");
  EXPECT_EQ(r.status, 1);
}

// A text that grows early in a block moves every string after it: --bytes
// says so of each offset as stored, descriptor fields and UI records alike,
// and without it nothing but the text differs.
TEST(DiffOutput, BytesNamesEveryStoredOffsetThatMoved) {
  TempDir dir;
  Printer grown;
  grown.prName = "Alpha Printer II";
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, {Printer{}}));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, {grown}));
  const testkit::RunResult r = RunPaktool({"diff", "--bytes", dir / "a.pak", dir / "b.pak"});
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> paths;
  for (size_t at = 0; at < r.out.size();) {
    const size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    // "Printer 0": PATH: OLD -> NEW (at ...), where no value holds ": ".
    const size_t from = line.find(": ") + 2;
    paths.push_back(line.substr(from, line.rfind(": ") - from));
    at = end + 1;
  }
  const std::vector<std::string> expected = {
      "stored size", "ofsPrName", "stored ofsExitserver", "stored ofsPCFileName", "stored ofsDimxyPgsz",
      "stored ofsImgblPgsz", "UI PageSize: stored ofsUIName", "UI PageSize: stored ofsUITransString",
      "UI PageSize: Letter: stored ofsOption", "UI PageSize: Letter: stored ofsTransString",
      "UI PageSize: Letter: stored ofsValue", "UI PageSize: A4: stored ofsOption",
      "UI PageSize: A4: stored ofsTransString", "UI PageSize: A4: stored ofsValue", "UI Duplex: stored ofsUIName",
      "UI Duplex: stored ofsUITransString", "UI Duplex: None: stored ofsOption",
      "UI Duplex: None: stored ofsTransString", "UI Duplex: None: stored ofsValue",
      "UI Duplex: DuplexNoTumble: stored ofsOption", "UI Duplex: DuplexNoTumble: stored ofsTransString",
      "UI Duplex: DuplexNoTumble: stored ofsValue"};
  EXPECT_EQ(paths, expected) << r.out;
  EXPECT_EQ(RunPaktool({"diff", dir / "a.pak", dir / "b.pak"}).out,
            "\"Printer 0\": ofsPrName: \"Alpha Printer\" -> \"Alpha Printer II\"\n");
}

// "-" reads one of the two from standard input, a PAK file or a PPD.
TEST(DiffInput, StandardInputIsAOrB) {
  TempDir dir;
  const std::string pak = Compiled(dir, "a.pak", SlotPpd("Upper", ""), Layout::Plover);
  WriteText(dir / "b.ppd", SlotPpd("Lower", ""));
  const std::string bin = PAKTOOL_BIN;
  const testkit::RunResult fromPak = testkit::RunProgram("/bin/sh", {"-c", bin + " diff - '" + dir / "b.ppd" + "' < '" + pak + "'"});
  EXPECT_EQ(fromPak.out, "\"Test Printer\": ofsDefinputslot: \"Upper\" -> \"Lower\"\n"
                         "\"Test Printer\": UI InputSlot: default: \"Upper\" -> \"Lower\"\n");
  EXPECT_EQ(fromPak.status, 1) << fromPak.err;
  const testkit::RunResult fromPpd = testkit::RunProgram("/bin/sh", {"-c", bin + " diff '" + pak + "' - < '" + dir / "b.ppd" + "'"});
  EXPECT_EQ(fromPpd.out, fromPak.out);
  EXPECT_EQ(fromPpd.status, 1) << fromPpd.err;
}

// A printer of a PPD that A lacks is one line of its own; A's other
// printers are not compared.
TEST(DiffInput, APpdsPrinterThatALacks) {
  TempDir dir;
  WriteBytes(dir / "a.pak", CompiledExamples(Layout::Kestrel));
  WriteText(dir / "other.ppd", MinimalPpd("", "Other Printer"));
  const testkit::RunResult r = RunPaktool({"diff", dir / "a.pak", dir / "other.ppd"});
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(r.out.starts_with("+ \"Other Printer\" (")) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

}  // namespace
}  // namespace paktoolkit
