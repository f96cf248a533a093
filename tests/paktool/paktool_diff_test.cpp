// diff: each single change, made through the builder or by compiling a
// changed PPD, gives exactly its line(s), or with --ppd exactly its unified
// diff; a PAK file against the PPDs it was compiled from gives none, in
// every generation; the status is that of diff(1); --json names every item
// by its JSON Pointers in json's documents of both files, with json's
// values there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kestrel_version.h"
#include "paktool/pak_diff.h"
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
  // Name and flags go into the printer's directory record, while the other members shape its
  // block. A change of name or flags therefore leaves the block's bytes and size alone.
  std::string name = "Printer 0";
  uint32_t flags = 0;
  std::string prName = "Alpha Printer";
  // An index into duplex: 0 is None, 1 is DuplexNoTumble.
  uint16_t duplexDefault = 0;
  std::vector<UiEntrySpec> duplex = {{"None", "Off", "<</Duplex false>>setpagedevice"},
                                     {"DuplexNoTumble", "On", "<</Duplex true>>setpagedevice"}};
  // Blocks are counted from 0 in the order PageSize, Duplex, and bit n of a mask stands for entry
  // n. Mask 0x2 is bit 1, so this constraint reads PageSize A4 against Duplex DuplexNoTumble.
  std::vector<UicSpec> uics = {{.block1 = 0, .mask1 = 0x2, .block2 = 1, .mask2 = 0x2}};
  std::string a4Area;  // the text of A4's imageable area, the block's last bytes
};

// Turns the knobs into a SoundBlock of the layout. p.name and p.flags are left out here because
// Pak hands them to the directory record.
Bytes Block(Layout layout, const Printer& p) {
  return SoundBlock(layout, {.prName = p.prName,
                             .duplexDefault = p.duplexDefault,
                             .duplex = p.duplex,
                             .uics = p.uics,
                             .a4Area = p.a4Area})
      .Build();
}

// A whole PAK file with the signature that belongs to the layout. The order of printers becomes
// the order of the directory, so printers[i] is what the tests reach as /printers/i.
Bytes Pak(Layout layout, const std::vector<Printer>& printers) {
  testkit::PakSpec spec{.signature = testkit::SignatureOf(layout)};
  for (const Printer& p : printers) spec.printers.push_back({p.name, Block(layout, p), p.flags});
  return testkit::BuildPak(spec);
}

// Three printers of the builder, "Printer 0" to "Printer 2".
std::vector<Printer> Three() {
  std::vector<Printer> p(3);
  // The names must differ, since diff pairs the printers of A and B by name.
  for (int i = 0; i < 3; ++i) p[i].name = "Printer " + std::to_string(i);
  return p;
}

// The block's size as the "+" and "-" lines print it. It is computed for Kestrel, which fits the
// rows that leave Built's layout at its default; calculating it keeps the expected text right when
// the builder's block changes size.
std::string Size(const Printer& p) { return std::to_string(Block(Layout::Kestrel, p).size()); }

// A PPD of the tests: MinimalPpd with an InputSlot option of two trays and
// the lines of extra.
std::string SlotPpd(const std::string& defaultSlot, const std::string& extraSlots) {
  // The text of extraSlots is set directly before *CloseUI, so it must be empty or whole lines
  // that end in a newline. defaultSlot has to name one of the slots, as the expected lines print
  // it as a keyword.
  return MinimalPpd("*OpenUI *InputSlot/Paper Source: PickOne\n"
                    "*OrderDependency: 20 AnySetup *InputSlot\n"
                    "*DefaultInputSlot: " + defaultSlot + "\n"
                    "*InputSlot Upper/Upper Tray: \"<</MediaPosition 0>>setpagedevice\"\n"
                    "*InputSlot Lower/Lower Tray: \"<</MediaPosition 1>>setpagedevice\"\n" +
                    extraSlots + "*CloseUI: *InputSlot\n");
}

// PPD text compiled by paktool compile for a layout into dir/name.
std::string Compiled(const TempDir& dir, const std::string& name, const std::string& ppd, Layout layout) {
  // The source is kept as name.ppd beside the result, so "a.pak" comes from "a.pak.ppd". That
  // leaves "b.ppd" free for AgainstPpd and lets TwoGenerations compile twice in one folder.
  WriteText(dir / (name + ".ppd"), ppd);
  const testkit::RunResult r =
      RunPaktool({"compile", "-q", "--profile", ProfileName(layout), "-o", dir / name, dir / (name + ".ppd")});
  // EXPECT rather than ASSERT, because a fatal assertion can be used only in a function that
  // returns void. On a failed compile the path is still returned and the test goes on to fail at
  // diff.
  EXPECT_EQ(r.status, 0) << r.err;
  return dir / name;
}

struct Change {
  std::string name;
  // Writes A and B into the folder and gives their paths.
  std::function<std::pair<std::string, std::string>(const TempDir&)> files;
  std::string expected;  // "{A}" and "{B}" stand for the two paths
  std::vector<std::string> options = {};
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

// A and B from the builder: B is A with one change.
std::function<std::pair<std::string, std::string>(const TempDir&)> Built(std::vector<Printer> a,
                                                                         std::vector<Printer> b,
                                                                         Layout layout = Layout::Kestrel) {
  // Captured by value, since the function runs in the test, long after the arguments of Built are
  // gone.
  return [=](const TempDir& dir) {
    WriteBytes(dir / "a.pak", Pak(layout, a));
    WriteBytes(dir / "b.pak", Pak(layout, b));
    return std::pair{dir / "a.pak", dir / "b.pak"};
  };
}

// A compiled from one PPD, B the changed PPD itself.
std::function<std::pair<std::string, std::string>(const TempDir&)> AgainstPpd(std::string a, std::string b) {
  // B's path ends in .ppd, which is how the --json test knows that there is no document of B to
  // look into.
  return [=](const TempDir& dir) {
    WriteText(dir / "b.ppd", b);
    return std::pair{Compiled(dir, "a.pak", a, Layout::Kestrel), dir / "b.ppd"};
  };
}

// The same PPD compiled for two layouts.
std::function<std::pair<std::string, std::string>(const TempDir&)> TwoGenerations(Layout la, Layout lb) {
  return [=](const TempDir& dir) {
    // One source for both files, so that whatever diff reports can come only from the layouts.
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
               "\"Printer 0\": UI Duplex: + DuplexTumble: translation \"Short edge\", code "
               "\"<</Duplex true /Tumble true>>setpagedevice\"\n"});
  // A keyword that holds a control byte is a JSON string, so that the line
  // stays one line.
  c.push_back({"ANewEntryWithAControlByte",
               Built({Printer{}}, one([](Printer& p) { p.duplex.push_back({"Duplex\nTumble", "Short", "<<>>"}); })),
               "\"Printer 0\": UI Duplex: + \"Duplex\\nTumble\": translation \"Short\", code \"<<>>\"\n"});
  c.push_back({"ARemovedEntry", Built({Printer{}}, one([](Printer& p) { p.duplex.pop_back(); })),
               "\"Printer 0\": UI Duplex: - DuplexNoTumble: translation \"On\", code \"<</Duplex true>>setpagedevice\"\n"
               "\"Printer 0\": constraints: - PageSize A4 Duplex DuplexNoTumble\n"});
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
               "\"Printer 1\" -> \"Printer One\": rename\n"});
  c.push_back({"APrinterRenamedAndChanged", Built(Three(), [] {
                 auto p = Three();
                 p[1].name = "Printer One";
                 p[1].prName = "Beta Printer";
                 return p;
               }()),
               "\"Printer 1\" -> \"Printer One\": rename\n"
               "\"Printer 1\": ofsPrName: \"Alpha Printer\" -> \"Beta Printer\"\n"});
  // Too far apart to be one printer renamed: a removal and an addition.
  c.push_back({"APrinterReplaced", Built({Three()[0], Three()[1]}, [] {
                 auto p = Three();
                 p[2].prName = "Beta Printer";
                 p[2].duplexDefault = 1;
                 p[2].duplex[0].trans = "Simplex";
                 p[2].uics.clear();
                 return std::vector<Printer>{p[0], p[2]};
               }()),
               "- \"Printer 1\" (" + Size(Three()[1]) + " bytes)\n+ \"Printer 2\" (" + Size([] {
                 Printer p;
                 p.prName = "Beta Printer";
                 p.duplexDefault = 1;
                 p.duplex[0].trans = "Simplex";
                 p.uics.clear();
                 return p;
               }()) + " bytes)\n"});
  c.push_back({"TwoPrintersSwapped", Built(Three(), [] { auto p = Three(); std::swap(p[1], p[2]); return p; }()),
               "order: [\"Printer 0\", \"Printer 1\", \"Printer 2\"] -> [\"Printer 0\", \"Printer 2\", \"Printer 1\"]\n"});
  c.push_back({"ANamesCase", Built(Three(), [] { auto p = Three(); p[2].name = "PRINTER 2"; return p; }()),
               "\"Printer 2\": name: \"Printer 2\" -> \"PRINTER 2\"\n"});
  // A name is quoted as messages quote it: what the quotes hold can be typed.
  c.push_back({"ANameWithAQuote", Built({[] { Printer p; p.name = "Say \"Hi\""; return p; }()}, one([](Printer& p) {
                 p.name = "Say \"Hi\"";
                 p.flags = 1;
               })),
               "\"Say \\\"Hi\\\"\": flags: 0 -> 1\n"});
  c.push_back({"DirectoryFlags", Built({Printer{}}, one([](Printer& p) { p.flags = 1; })),
               "\"Printer 0\": flags: 0 -> 1\n"});
  c.push_back({"APpdsDefault", AgainstPpd(SlotPpd("Upper", ""), SlotPpd("Lower", "")),
               "\"Test Printer\": ofsDefinputslot: \"Upper\" -> \"Lower\"\n"
               "\"Test Printer\": UI InputSlot: default: \"Upper\" -> \"Lower\"\n"});
  c.push_back({"APpdsNewEntry",
               AgainstPpd(SlotPpd("Upper", ""), SlotPpd("Upper", "*InputSlot Manual/Manual Feed: \"<</ManualFeed true>>setpagedevice\"\n")),
               "\"Test Printer\": iInpbinpairs: 2 -> 3\n"
               "\"Test Printer\": UI InputSlot: + Manual: translation \"Manual Feed\", code "
               "\"<</ManualFeed true>>setpagedevice\"\n"});
  c.push_back({"APpdsTranslation", AgainstPpd(SlotPpd("Upper", ""), [] {
                 std::string s = SlotPpd("Upper", "");
                 s.replace(s.find("Lower Tray"), 10, "Bottom Tray");
                 return s;
               }()),
               "\"Test Printer\": UI InputSlot: Lower: translation: \"Lower Tray\" -> \"Bottom Tray\"\n"});
  // json holds the type's code; the line shows its word.
  c.push_back({"APpdsType", AgainstPpd(SlotPpd("Upper", ""), [] {
                 std::string s = SlotPpd("Upper", "");
                 s.replace(s.find("Source: PickOne"), 15, "Source: PickMany");
                 return s;
               }()),
               "\"Test Printer\": UI InputSlot: type: \"PickOne\" -> \"PickMany\"\n"});
  c.push_back({"APpdsNewConstraint",
               AgainstPpd(SlotPpd("Upper", ""), SlotPpd("Upper", "") + "*UIConstraints: *InputSlot Lower *PageSize Letter\n"),
               "\"Test Printer\": constraints: + InputSlot Lower PageSize Letter\n"});
  c.push_back({"APpdsNewBlock",
               AgainstPpd(SlotPpd("Upper", ""), SlotPpd("Upper", "") + "*OpenUI *Duplex/Two-Sided: PickOne\n"
                                                "*OrderDependency: 30 AnySetup *Duplex\n"
                                                "*DefaultDuplex: None\n"
                                                "*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
                                                "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true>>setpagedevice\"\n"
                                                "*CloseUI: *Duplex\n"),
               "\"Test Printer\": ofsDuplexFalse: (none) -> \"<</Duplex false>>setpagedevice\"\n"
               "\"Test Printer\": ofsDuplexNoTumble: (none) -> \"<</Duplex true>>setpagedevice\"\n"
               "\"Test Printer\": UI: + Duplex: translation \"Two-Sided\", type \"PickOne\", default \"None\"\n"
               "\"Test Printer\": UI Duplex: + None: translation \"Off\", code \"<</Duplex false>>setpagedevice\"\n"
               "\"Test Printer\": UI Duplex: + DuplexNoTumble: translation \"Long Edge\", code "
               "\"<</Duplex true>>setpagedevice\"\n"});
  // The PPD that extract writes: the builder's B keeps sDefaultDuplex 0
  // under a default of DuplexNoTumble, which a *PakField line after
  // iSizeBuffer's (its 20th line, after the printer's *PakDirectoryIndex)
  // gives back; the Duplex option stands after the PageSize option from its
  // 52nd line on.
  c.push_back({"ADefaultsPpds", Built({Printer{}}, one([](Printer& p) { p.duplexDefault = 1; })),
               "--- {A} \"Printer 0\"\n"
               "+++ {B} \"Printer 0\"\n"
               "@@ -18,6 +18,7 @@\n"
               " *JCLEnd:                \"\"\n"
               " *PakDirectoryIndex: \"0\"\n"
               " *PakField iSizeBuffer: \"512\"\n"
               "+*PakField sDefaultDuplex: \"0\"\n"
               " *PakField ofsDuplexFalse: \"0\"\n"
               " *PakField ofsDuplexNoTumble: \"0\"\n"
               " *PakField ofsDfpgsz: \"0\"\n"
               "@@ -52,7 +53,7 @@\n"
               " *PakPanel Duplex: \"0\"\n"
               " *OpenUI *Duplex/Two-sided: PickOne\n"
               " *OrderDependency: 1 AnySetup *Duplex\n"
               "-*DefaultDuplex: None\n"
               "+*DefaultDuplex: DuplexNoTumble\n"
               " *Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
               " *Duplex DuplexNoTumble/On: \"<</Duplex true>>setpagedevice\"\n"
               " *CloseUI: *Duplex\n",
               {"--ppd"}});
  // A file of kestrel's blocks under the signature of the two older
  // generations, read as kestrel's.
  c.push_back({"ASignatureOfTheSameLayout",
               [](const TempDir& dir) {
                 WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, {Printer{}}));
                 testkit::PakSpec spec{.signature = testkit::SignatureOf(Layout::Plover)};
                 spec.printers.push_back({"Printer 0", Block(Layout::Kestrel, Printer{}), 0});
                 WriteBytes(dir / "b.pak", testkit::BuildPak(spec));
                 return std::pair{dir / "a.pak", dir / "b.pak"};
               },
               "signature: \"IBM DDPAK V1.2\" -> \"IBM DDPAK V1.0\"\n",
               {"--layout", "kestrel", "--layout", "kestrel"}});
  c.push_back({"ThePpdCompiledForKestrelAndPlover", TwoGenerations(Layout::Kestrel, Layout::Plover),
               "layout: \"kestrel\" -> \"plover\" (signature \"IBM DDPAK V1.2\" -> \"IBM DDPAK V1.0\")\n"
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

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

TEST_P(DiffOfOneChange, GivesExactlyItsLines) {
  TempDir dir;
  const auto [a, b] = GetParam().files(dir);
  std::vector<std::string> args = {"diff"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.insert(args.end(), {a, b});
  const testkit::RunResult r = RunPaktool(args);
  EXPECT_EQ(r.out, Replaced(Replaced(GetParam().expected, "{A}", a), "{B}", b));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

// Whether every key of part is a key of whole with the same value, all the
// way down; for anything but an object, whether the two are equal.
bool Within(const json& part, const json& whole) {
  if (!part.is_object()) return part == whole;
  if (!whole.is_object()) return false;
  for (const auto& [key, value] : part.items())
    if (!whole.contains(key) || !Within(value, whole[key])) return false;
  return true;
}

// Every item of --json is found at its pointers, pathA in A's document and
// pathB in B's (a PPD's: that of the PPD compiled alone), and holds there
// json's value: the same number or text, or an object whose keys json's
// object holds with the same values. Lists (an order) and the lines about
// the layouts' fields name the list or the layout.
TEST_P(DiffOfOneChange, NamesEachItemByItsPointersInJsonsDocuments) {
  if (!GetParam().options.empty()) GTEST_SKIP() << "lines of the options given";
  TempDir dir;
  const auto [a, b] = GetParam().files(dir);
  const testkit::RunResult r = RunPaktool({"diff", "--json", a, b});
  ASSERT_EQ(r.status, 1) << r.err;
  const json diff = json::parse(r.out);
  ASSERT_EQ(diff.size(), static_cast<size_t>(std::count(GetParam().expected.begin(), GetParam().expected.end(), '\n')));
  const json docA = json::parse(RunPaktool({"json", a}).out);
  std::string bPak = b;
  if (!b.ends_with(".pak")) {
    WriteText(dir / "b-alone.ppd", ReadText(b));
    const std::string layout = docA["layout"];
    ASSERT_EQ(RunPaktool({"compile", "-q", "--profile", layout, "-o", dir / "b-alone.pak", dir / "b-alone.ppd"}).status, 0);
    bPak = dir / "b-alone.pak";
  }
  const json docB = json::parse(RunPaktool({"json", bPak}).out);
  for (const json& d : diff) {
    for (const bool inA : {true, false}) {
      const json& path = d[inA ? "pathA" : "pathB"];
      if (path.is_null()) continue;
      const json& doc = inA ? docA : docB;
      const json::json_pointer at(path.get<std::string>());
      ASSERT_TRUE(doc.contains(at)) << d.dump();
      const json& held = doc[at];
      const json& value = d[inA ? "old" : "new"];
      if (held.is_array() || (at.to_string() == "/layout" && (d["old"].is_null() || d["new"].is_null()))) continue;
      EXPECT_TRUE(Within(value, held)) << d.dump() << "\nholds " << held.dump();
      if (d["printer"].is_null()) continue;
      const std::string printer = at.to_string().substr(0, at.to_string().find('/', std::string("/printers/").size()));
      if (inA || d["pathA"].is_null()) {
        EXPECT_EQ(d["printer"], doc[json::json_pointer(printer)]["name"]) << d.dump();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DiffOfOneChange, testing::ValuesIn(Changes()),
                         [](const testing::TestParamInfo<Change>& i) { return i.param.name; });

class DiffAgainstItsPpds : public testing::TestWithParam<Layout> {};

// Runs against one PPD at a time, so the empty output also shows that printers of the PAK file
// missing from that PPD are not reported as removed.
TEST_P(DiffAgainstItsPpds, FindsNoDifference) {
  TempDir dir;
  WriteBytes(dir / "examples.pak", CompiledExamples(GetParam()));
  for (const char* ppd : {"fieldfare-lx4200.ppd", "fieldfare-cx5600.ppd", "fieldfare-lx2100.ppd"}) {
    const testkit::RunResult r = RunPaktool({"diff", dir / "examples.pak", Example(ppd)});
    EXPECT_EQ(r.out, "") << ppd;
    EXPECT_EQ(r.status, 0) << ppd << ": " << r.err;
  }
  // With --bytes the stored offsets and sizes are compared too, so a file against itself must be
  // silent even there.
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
  // 0 for no differences, 1 for differences, 2 for trouble, including wrong usage; 1 cannot serve
  // for usage errors here as it does in dump.
  int status;
  // Looked for with find, so it can leave out the temporary path and the rest of the message.
  std::string err;  // a part of standard error
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class DiffStatus : public testing::TestWithParam<StatusCase> {};

// Makes the same four files for every row. A and B differ in Printer 1 alone, which the rows that
// name printers depend on.
TEST_P(DiffStatus, IsThatOfDiff) {
  TempDir dir;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, Three()));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, [] { auto p = Three(); p[1].duplexDefault = 1; return p; }()));
  testkit::BlockBuilder damaged = SoundBlock(Layout::Kestrel);
  // The one field changed in an otherwise sound block, so that the message counts exactly 1 error.
  damaged.Set(DesField::ofsPrType, 0x7000);
  WriteBytes(dir / "damaged.pak", PakOf(Layout::Kestrel, {damaged.Build()}));
  WriteText(dir / "text.txt", "not a PAK file\n");
  // {MISSING} becomes a path that is not written, so that opening it fails. Words that are no
  // placeholder, such as options and printer names, go through unchanged.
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
      {"JsonAndPpd", {"--json", "--ppd", "{A}", "{B}"}, 2, "give --json or --ppd, not both"},
      {"AnUnknownColour", {"--color=sometimes", "{A}", "{B}"}, 2, "unknown --color 'sometimes'"},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffStatus, testing::ValuesIn(StatusCases()),
                         [](const testing::TestParamInfo<StatusCase>& i) { return i.param.name; });

// As every command: --help on standard output, --version the program's line.
TEST(DiffOutput, HelpAndVersion) {
  // Both options end with 0 without any files, where a plain run with too few files gives 2.
  const testkit::RunResult help = RunPaktool({"diff", "--help"});
  EXPECT_TRUE(help.out.starts_with("Usage: paktool diff [OPTION]... A B [PRINTER]...\n")) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  const testkit::RunResult version = RunPaktool({"diff", "--version"});
  EXPECT_EQ(version.out, std::string("paktool ") + KESTREL_VERSION + "\n");
  EXPECT_EQ(version.status, 0);
}

// -q wins over --json: not even the brackets of the array are printed, and the status alone tells
// that the files differ.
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
  EXPECT_EQ(r.out, "[\n{\"printer\":\"Printer 1\",\"pathA\":\"/printers/1/strings/ofsPrName/text\","
                   "\"pathB\":\"/printers/1/strings/ofsPrName/text\",\"old\":\"Alpha Printer\",\"new\":\"Beta Printer\","
                   "\"offsetA\":" + offsetA + ",\"offsetB\":" + offsetB + "}\n]\n");
  EXPECT_EQ(r.status, 1);
  const testkit::RunResult same = RunPaktool({"diff", "--json", dir / "a.pak", dir / "a.pak"});
  EXPECT_EQ(same.out, "[]\n");
  EXPECT_EQ(same.status, 0);
}

// A default is the entry's number that json holds, with the keyword beside
// it; Duplex is the second UI block of the builder's printer.
TEST(DiffOutput, JsonGivesADefaultAsJsonsNumberAndItsKeyword) {
  TempDir dir;
  Printer b;
  b.duplexDefault = 1;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, {Printer{}}));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, {b}));
  const json docA = json::parse(RunPaktool({"json", dir / "a.pak"}).out);
  const std::string offset = docA["printers"][0]["uiBlocks"][1]["offset"].dump();
  const testkit::RunResult r = RunPaktool({"diff", "--json", dir / "a.pak", dir / "b.pak"});
  EXPECT_EQ(r.out, "[\n{\"printer\":\"Printer 0\",\"pathA\":\"/printers/0/uiBlocks/1/usDefaultEntry\","
                   "\"pathB\":\"/printers/0/uiBlocks/1/usDefaultEntry\",\"old\":0,\"new\":1,"
                   "\"oldKeyword\":\"None\",\"newKeyword\":\"DuplexNoTumble\",\"offsetA\":" + offset +
                       ",\"offsetB\":" + offset + "}\n]\n");
  EXPECT_EQ(r.status, 1);
}

// A printer that stands at another place in B is named by its place in
// each file; one that only B holds has no path in A. The directory record
// of printer i lies at 52 + 56 * i, its ulFlags at 48 in it; the first
// block after a directory of three records, at 52 + 3 * 56.
TEST(DiffOutput, JsonGivesThePathsInBothFiles) {
  TempDir dir;
  Printer added;
  added.name = "Printer New";
  auto b = std::vector<Printer>{added, Three()[0], Three()[1]};
  b[2].flags = 1;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, {Three()[0], Three()[1]}));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, b));
  const testkit::RunResult r = RunPaktool({"diff", "--json", dir / "a.pak", dir / "b.pak"});
  EXPECT_EQ(r.out, "[\n{\"printer\":\"Printer 1\",\"pathA\":\"/printers/1/flags\",\"pathB\":\"/printers/2/flags\","
                   "\"old\":0,\"new\":1,\"offsetA\":156,\"offsetB\":212},\n"
                   "{\"printer\":\"Printer New\",\"pathA\":null,\"pathB\":\"/printers/0\",\"old\":null,"
                   "\"new\":{\"name\":\"Printer New\",\"size\":" + Size(added) + "},\"offsetA\":null,\"offsetB\":220}\n]\n");
  EXPECT_EQ(r.status, 1);
  // A rename: the old name in A and the new one in B, each at its record.
  auto renamed = Three();
  renamed[1].name = "Printer One";
  WriteBytes(dir / "c.pak", Pak(Layout::Kestrel, renamed));
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, Three()));
  EXPECT_EQ(RunPaktool({"diff", "--json", dir / "a.pak", dir / "c.pak"}).out,
            "[\n{\"printer\":\"Printer 1\",\"pathA\":\"/printers/1/name\",\"pathB\":\"/printers/1/name\","
            "\"old\":\"Printer 1\",\"new\":\"Printer One\",\"offsetA\":108,\"offsetB\":108}\n]\n");
}

// Across generations the lines about the layouts have no offsets: --bytes
// places none of them.
TEST(DiffOutput, BytesLeavesOutWhatHasNoOffset) {
  TempDir dir;
  const std::string ppd = ReadText(Example("fieldfare-lx4200.ppd"));
  const std::string a = Compiled(dir, "a.pak", ppd, Layout::Kestrel), b = Compiled(dir, "b.pak", ppd, Layout::Plover);
  const testkit::RunResult r = RunPaktool({"diff", "--bytes", a, b});
  EXPECT_TRUE(r.out.starts_with("layout: \"kestrel\" -> \"plover\" (signature \"IBM DDPAK V1.2\" -> \"IBM DDPAK V1.0\")\n"
                                "layout: - fTTSupport\n\"Fieldfare LX 4200\": "))
      << r.out;
  EXPECT_EQ(r.out.find(" (at -, -)"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);
}

// --bytes adds the stored values that differ and the offsets of each item:
// a text that grows by 2 bytes at the end of the first block grows it and
// moves the blocks after it; the directory record of printer i lies at
// 52 + 56 * i, its ulDataOffset, ulDataSize and ulFlags at 40, 44 and 48.
TEST(DiffOutput, BytesAddsTheStoredValuesAndOffsets) {
  TempDir dir;
  auto b = Three();
  // Two bytes at the very end of the block: its size changes, but no other string in it moves.
  b[0].a4Area = "A4";
  b[2].flags = 1;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, Three()));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, b));
  const json docA = json::parse(RunPaktool({"json", dir / "a.pak"}).out);
  // Writes an offset as diff does, in capital hex digits without padding. The longest result, "0x"
  // with 16 digits and a NUL, is 19 bytes and fits; the cast matches %llX where uint64_t is
  // unsigned long.
  auto hex = [](uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%llX", static_cast<unsigned long long>(v));
    return std::string(s);
  };
  const uint64_t size0 = docA["printers"][0]["size"], offset2 = docA["printers"][2]["offset"];
  // Entry 1 is A4, after Letter. One value serves for both files, because the first block starts
  // at the same place and the added bytes come after this offset.
  const std::string area = hex(docA["printers"][0]["imageableAreas"][1]["offset"]);
  // Printer 1's block moves by 2 as well; naming the other two printers keeps its line out of the
  // output.
  const testkit::RunResult r = RunPaktool({"diff", "--bytes", dir / "a.pak", dir / "b.pak", "Printer 0", "Printer 2"});
  // By the formula above, Printer 0's size lies at 52 + 44 = 96 = 0x60. Printer 2's record starts
  // at 52 + 112 = 164, so its flags are at 212 = 0xD4 and its offset at 204 = 0xCC. Both addresses
  // in a pair agree, since each directory has three records.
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
  // Three bytes longer than "Alpha Printer", so the strings stored behind it move by 3.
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
    // Keeps what lies between the first and the last ": ". The path can hold ": " itself, so the
    // end is searched from the right: a line with "UI PageSize: A4: stored ofsValue: OLD -> NEW"
    // gives "UI PageSize: A4: stored ofsValue".
    paths.push_back(line.substr(from, line.rfind(": ") - from));
    at = end + 1;
  }
  // The order is part of the check: block size, descriptor fields, then each UI block with its own
  // offsets before those of its entries. ofsPrName is listed for its text and not as a stored
  // offset, because the grown text still starts where it did.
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

// A printer that only one file holds is the whole of its PPD, against
// /dev/null as diff -N writes it.
TEST(DiffPpd, APrinterAddedIsItsWholePpd) {
  TempDir dir;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, {Three()[0]}));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, {Three()[0], Three()[1]}));
  const testkit::RunResult r = RunPaktool({"diff", "--ppd", dir / "a.pak", dir / "b.pak"});
  const std::string ppd = RunPaktool({"extract", "-d", dir / "out", "-p", "Printer 1", dir / "b.pak"}).status == 0
                              ? ReadText(dir / "out/ALPHA.PPD")
                              : std::string();
  ASSERT_FALSE(ppd.empty());
  std::string added;
  size_t lines = 0;
  for (size_t at = 0; at < ppd.size(); at = ppd.find('\n', at) + 1, ++lines)
    added += "+" + ppd.substr(at, ppd.find('\n', at) + 1 - at);
  EXPECT_EQ(r.out, "--- /dev/null\n+++ " + dir / "b.pak" + " \"Printer 1\"\n@@ -0,0 +1," + std::to_string(lines) +
                       " @@\n" + added);
  EXPECT_EQ(r.status, 1);
}

// On a terminal, or with --color: what A holds red, what B holds green; in
// the unified diff the heads bold and the hunk lines cyan too.
TEST(DiffColour, ColoursRemovalsRedAndAdditionsGreen) {
  TempDir dir;
  auto b = Three();
  b[0].duplexDefault = 1;
  b.erase(b.begin() + 2);
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, Three()));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, b));
  const testkit::RunResult r = RunPaktool({"diff", "--color", dir / "a.pak", dir / "b.pak"});
  EXPECT_EQ(r.out, "\"Printer 0\": UI Duplex: default: \033[31m\"None\"\033[m -> \033[32m\"DuplexNoTumble\"\033[m\n"
                   "\033[31m- \"Printer 2\" (" + Size(Three()[2]) + " bytes)\033[m\n");
  EXPECT_EQ(RunPaktool({"diff", "--color=never", dir / "a.pak", dir / "b.pak"}).out,
            "\"Printer 0\": UI Duplex: default: \"None\" -> \"DuplexNoTumble\"\n"
            "- \"Printer 2\" (" + Size(Three()[2]) + " bytes)\n");
  const testkit::RunResult ppd = RunPaktool({"diff", "--ppd", "--color=always", dir / "a.pak", dir / "b.pak", "Printer 0"});
  EXPECT_TRUE(ppd.out.starts_with("\033[1m--- " + dir / "a.pak" + " \"Printer 0\"\033[m\n\033[1m+++ " + dir / "b.pak" +
                                  " \"Printer 0\"\033[m\n\033[36m@@ -18,6 +18,7 @@\033[m\n *JCLEnd:"))
      << ppd.out;
  EXPECT_NE(ppd.out.find("\n\033[31m-*DefaultDuplex: None\033[m\n\033[32m+*DefaultDuplex: DuplexNoTumble\033[m\n"),
            std::string::npos)
      << ppd.out;
}

// --color=auto (the default) colours on a terminal unless NO_COLOR is set
// or TERM is dumb: diff run under script(1), whose standard output is a
// terminal.
TEST(DiffColour, AutoColoursOnlyATerminalThatTakesColour) {
  TempDir dir;
  WriteBytes(dir / "a.pak", Pak(Layout::Kestrel, {Printer{}}));
  WriteBytes(dir / "b.pak", Pak(Layout::Kestrel, {Three()[0], Three()[1]}));
  auto onTerminal = [&](const std::string& env) {
    const std::string command = "env " + env + " " + PAKTOOL_BIN + " diff '" + dir / "a.pak" + "' '" + dir / "b.pak" + "'";
    return testkit::RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}).out;
  };
  const std::string line = "+ \"Printer 1\" (" + Size(Three()[1]) + " bytes)";
  EXPECT_EQ(onTerminal("-u NO_COLOR TERM=xterm"), "\033[32m" + line + "\033[m\r\n");
  EXPECT_EQ(onTerminal("NO_COLOR=1 TERM=xterm"), line + "\r\n");
  EXPECT_EQ(onTerminal("-u NO_COLOR TERM=dumb"), line + "\r\n");
  EXPECT_EQ(RunPaktool({"diff", dir / "a.pak", dir / "b.pak"}).out, line + "\n");
}

// "-" reads one of the two from standard input, a PAK file or a PPD.
TEST(DiffInput, StandardInputIsAOrB) {
  TempDir dir;
  // Plover and not the default, to show that the PPD is compiled for A's layout: otherwise the
  // output would hold layout lines too.
  const std::string pak = Compiled(dir, "a.pak", SlotPpd("Upper", ""), Layout::Plover);
  WriteText(dir / "b.ppd", SlotPpd("Lower", ""));
  const std::string bin = PAKTOOL_BIN;
  // A shell is needed for the redirection, and the single quotes keep each path one word. The / of
  // TempDir binds tighter than +, so the path is complete before the command is joined.
  const testkit::RunResult fromPak = testkit::RunProgram("/bin/sh", {"-c", bin + " diff - '" + dir / "b.ppd" + "' < '" + pak + "'"});
  EXPECT_EQ(fromPak.out, "\"Test Printer\": ofsDefinputslot: \"Upper\" -> \"Lower\"\n"
                         "\"Test Printer\": UI InputSlot: default: \"Upper\" -> \"Lower\"\n");
  EXPECT_EQ(fromPak.status, 1) << fromPak.err;
  // Here the PPD has no file name to go by, so what it is must be told from its content. The
  // output has to equal that of the first run.
  const testkit::RunResult fromPpd = testkit::RunProgram("/bin/sh", {"-c", bin + " diff '" + pak + "' - < '" + dir / "b.ppd" + "'"});
  EXPECT_EQ(fromPpd.out, fromPak.out);
  EXPECT_EQ(fromPpd.status, 1) << fromPpd.err;
}

// A printer of a PPD that A lacks is one line of its own; A's other
// printers are not compared.
TEST(DiffInput, APpdsPrinterThatALacks) {
  TempDir dir;
  WriteBytes(dir / "a.pak", CompiledExamples(Layout::Kestrel));
  // The second argument is the printer's name, chosen so that no printer in the compiled examples
  // has it.
  WriteText(dir / "other.ppd", MinimalPpd("", "Other Printer"));
  const testkit::RunResult r = RunPaktool({"diff", dir / "a.pak", dir / "other.ppd"});
  ASSERT_EQ(r.status, 1) << r.err;
  // The size is left open, as it depends on how the PPD compiles; the line count below makes sure
  // that nothing follows, such as "-" lines for A's printers.
  EXPECT_TRUE(r.out.starts_with("+ \"Other Printer\" (")) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

// The unified diff of two texts as diff -u writes it: three lines of context
// each side of a change, hunks that at most six unchanged lines part
// joined, ",1" left out of a range, an empty range at the line before it.
struct TextCase {
  std::string name, a, b, expected;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class UnifiedDiffOf : public testing::TestWithParam<TextCase> {};

TEST_P(UnifiedDiffOf, IsThatOfDiffU) {
  EXPECT_EQ(UnifiedDiff("a", "b", GetParam().a, GetParam().b), GetParam().expected);
}

// Lines "1\n" to "n\n", with the lines of `changed` made "x\n".
std::string Numbered(int n, std::vector<int> changed = {}) {
  std::string s;
  for (int i = 1; i <= n; ++i)
    s += std::find(changed.begin(), changed.end(), i) != changed.end() ? "x\n" : std::to_string(i) + "\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedDiffOf,
    testing::Values(
        TextCase{"EqualTexts", Numbered(5), Numbered(5), ""},
        TextCase{"OneLineChanged", Numbered(10), Numbered(10, {5}),
                 "--- a\n+++ b\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+x\n 6\n 7\n 8\n"},
        TextCase{"ChangesSixLinesApart", Numbered(12), Numbered(12, {2, 9}),
                 "--- a\n+++ b\n@@ -1,12 +1,12 @@\n 1\n-2\n+x\n 3\n 4\n 5\n 6\n 7\n 8\n-9\n+x\n 10\n 11\n 12\n"},
        TextCase{"ChangesSevenLinesApart", Numbered(13), Numbered(13, {2, 10}),
                 "--- a\n+++ b\n@@ -1,5 +1,5 @@\n 1\n-2\n+x\n 3\n 4\n 5\n@@ -7,7 +7,7 @@\n 7\n 8\n 9\n-10\n+x\n 11\n 12\n 13\n"},
        TextCase{"ALineAddedAtTheEnd", Numbered(2), Numbered(3), "--- a\n+++ b\n@@ -1,2 +1,3 @@\n 1\n 2\n+3\n"},
        TextCase{"ALineRemovedAtTheStart", Numbered(2), "2\n", "--- a\n+++ b\n@@ -1,2 +1 @@\n-1\n 2\n"},
        TextCase{"FromNothing", "", "1\n2\n", "--- a\n+++ b\n@@ -0,0 +1,2 @@\n+1\n+2\n"},
        TextCase{"NoNewlineAtTheEnd", "1\n2", "1\n2\n",
                 "--- a\n+++ b\n@@ -1,2 +1,2 @@\n 1\n-2\n\\ No newline at end of file\n+2\n"}),
    [](const testing::TestParamInfo<TextCase>& i) { return i.param.name; });

// Random texts over a few lines: the hunks applied to A give B, and they
// change no more lines than the longest common subsequence leaves.
TEST(UnifiedDiff, GivesBackBWithTheFewestChanges) {
  std::mt19937 rng(30);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> a, b;
    const size_t most = round % 10 == 0 ? 300 : 30, letters = 2 + round % 5;
    for (size_t n = rng() % most; n-- > 0;) a.push_back(std::string(1, static_cast<char>('a' + rng() % letters)) + "\n");
    for (size_t n = rng() % most; n-- > 0;) b.push_back(std::string(1, static_cast<char>('a' + rng() % letters)) + "\n");
    std::string ta, tb;
    for (const std::string& l : a) ta += l;
    for (const std::string& l : b) tb += l;
    const std::string d = UnifiedDiff("a", "b", ta, tb);
    // Apply: each hunk's "-l" names where it starts in A.
    std::vector<std::string> out;
    size_t inA = 0, changes = 0;
    for (size_t at = d.find("@@ -"); at != std::string::npos && at < d.size();) {
      const size_t start = std::stoul(d.substr(at + 4));
      const size_t count = d.substr(at, d.find('\n', at) - at).find(',') < d.find(" +", at) - at
                               ? std::stoul(d.substr(d.find(',', at) + 1))
                               : 1;
      const size_t first = count == 0 ? start : start - 1;
      while (inA < first) out.push_back(a[inA++]);
      at = d.find('\n', at) + 1;
      while (at < d.size() && d.compare(at, 2, "@@") != 0) {
        const size_t end = d.find('\n', at) + 1;
        const std::string line = d.substr(at + 1, end - at - 1);
        if (d[at] == ' ') out.push_back(a[inA++]);
        if (d[at] == '-') ++inA, ++changes;
        if (d[at] == '+') out.push_back(line), ++changes;
        at = end;
      }
    }
    while (inA < a.size()) out.push_back(a[inA++]);
    EXPECT_EQ(out, b) << d;
    std::vector<std::vector<size_t>> lcs(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = a.size(); i-- > 0;)
      for (size_t j = b.size(); j-- > 0;)
        lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    EXPECT_EQ(changes, a.size() + b.size() - 2 * lcs[0][0]) << d;
  }
}

}  // namespace
}  // namespace paktoolkit
