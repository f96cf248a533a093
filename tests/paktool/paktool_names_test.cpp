// Printer names as people type and read them. The file holds names in code
// page 850; a name on the command line is in the locale's encoding (UTF-8
// in a UTF-8 locale, bytes as given in the C locale) and is converted before
// the lookup, in every command that takes one; what paktool shows is in the
// locale's encoding again. A name that finds nothing names the nearest.
// "#N" is the printer at index N of the directory, from any locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;

namespace {

// "Café Tür", as a PPD in ISOLatin1 gives it, and "Yazıcı Çift", as one in
// ISOLatin5 (Turkish) does: ı and Ç are not in Latin-1 but are in code
// page 850.
const std::string kLatin1Cp850 = "Caf\x82 T\x81r";
const std::string kLatin1Utf8 = "Caf\xC3\xA9 T\xC3\xBCr";
const std::string kLatin5Cp850 = "Yaz\xD5" "c\xD5 \x80" "ift";
const std::string kLatin5Utf8 = "Yaz\xC4\xB1" "c\xC4\xB1 \xC3\x87" "ift";

Bytes NamesPak() {
  testkit::PakSpec pak;
  for (const std::string& name : {std::string("Plain Printer"), kLatin1Cp850, kLatin5Cp850}) {
    testkit::BlockBuilder b = SoundBlock(Layout::Kestrel);
    b.SetPlain(DesField::ofsPrName, name);
    pak.printers.push_back({.name = name, .data = b.Build()});
  }
  return testkit::BuildPak(pak);
}

// paktool in a locale.
testkit::RunResult PaktoolIn(const std::string& locale, std::vector<std::string> args) {
  args.insert(args.begin(), {"LC_ALL=" + locale, PAKTOOL_BIN});
  return testkit::RunProgram("/usr/bin/env", args);
}

// Every command that takes a printer by name, as a dry run where it edits;
// {PAK}, {NAME}, {DIR} and {PPD} are filled in.
const std::vector<std::vector<std::string>> kByName = {
    {"json", "{PAK}", "{NAME}"},
    {"dump", "-p", "{NAME}", "-n", "4", "{PAK}"},
    {"extract", "-p", "{NAME}", "-d", "{DIR}", "--force", "{PAK}"},
    {"remove", "-n", "{PAK}", "{NAME}"},
    {"rename", "-n", "{PAK}", "{NAME}", "Renamed"},
    {"replace", "-n", "{PAK}", "{NAME}", "{PPD}"},
};

std::vector<std::string> Fill(std::vector<std::string> args, const TempDir& dir, const std::string& name) {
  for (std::string& a : args) {
    if (a == "{PAK}") a = dir / "names.pak";
    if (const size_t at = a.find("{NAME}"); at != std::string::npos) a.replace(at, 6, name);
    if (a == "{DIR}") a = dir / "out";
    if (a == "{PPD}") a = Example("fieldfare-lx2100.ppd");
  }
  return args;
}

struct TypedCase {
  const char* name;
  const char* locale;
  std::string typed;  // as given on the command line
  bool found;
};

const TypedCase kTyped[] = {
    {"Latin1NameInUtf8Locale", "C.UTF-8", kLatin1Utf8, true},
    {"Latin5NameInUtf8Locale", "C.UTF-8", kLatin5Utf8, true},
    {"Latin1NameFoldedInUtf8Locale", "C.UTF-8", "CAF\xC3\xA9 t\xC3\xBCR", true},
    {"Latin1NameInCLocale", "C", kLatin1Cp850, true},
    {"Latin5NameInCLocale", "C", kLatin5Cp850, true},
    {"Utf8BytesInCLocale", "C", kLatin1Utf8, false},
    {"CodePageBytesInUtf8Locale", "C.UTF-8", kLatin1Cp850, false},
};

class TypedName : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedName, FindsThePrinterInEveryCommand) {
  const TypedCase& c = GetParam();
  TempDir dir;
  WriteBytes(dir / "names.pak", NamesPak());
  for (const std::vector<std::string>& command : kByName) {
    const std::vector<std::string> args = Fill(command, dir, c.typed);
    SCOPED_TRACE(args[0]);
    const testkit::RunResult r = PaktoolIn(c.locale, args);
    if (c.found) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_FALSE(r.out.empty());
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("paktool: " + dir / "names.pak" + ": has no printer named \"" + c.typed + "\"", 0), 0u)
          << r.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedName, testing::ValuesIn(kTyped),
                         [](const testing::TestParamInfo<TypedCase>& i) { return std::string(i.param.name); });

// What paktool shows of a name is in the locale's encoding: UTF-8 in a UTF-8
// locale, '?' for what ASCII lacks in the C locale; json is UTF-8 always.
TEST(ShownName, IsInTheLocalesEncoding) {
  TempDir dir;
  const std::string pak = dir / "names.pak";
  WriteBytes(pak, NamesPak());
  struct Shown {
    const char* locale;
    std::string latin1, latin5;
  };
  for (const Shown& s : {Shown{"C.UTF-8", kLatin1Utf8, kLatin5Utf8}, Shown{"C", "Caf? T?r", "Yaz?c? ?ift"}}) {
    SCOPED_TRACE(s.locale);
    const testkit::RunResult e = PaktoolIn(s.locale, {"extract", "-d", dir / "out", "--force", pak});
    EXPECT_EQ(e.status, 0) << e.err;
    // The three blocks share a PC file name; the files are named by printer name.
    EXPECT_EQ(e.out, dir / "out" + "/Plain_Printer.ppd\tPlain Printer\n" + dir / "out" + "/Caf_T_r.ppd\t" + s.latin1 +
                         "\n" + dir / "out" + "/Yaz_c_ift.ppd\t" + s.latin5 + "\n");
    const testkit::RunResult rm = PaktoolIn(s.locale, {"remove", "-n", pak, kLatin5Cp850});
    const testkit::RunResult rmUtf8 = PaktoolIn(s.locale, {"remove", "-n", pak, kLatin5Utf8});
    const testkit::RunResult& removed = std::string(s.locale) == "C" ? rm : rmUtf8;
    EXPECT_EQ(removed.out.substr(0, removed.out.find('\n')), pak + ": remove \"" + s.latin5 + "\"");
    const testkit::RunResult j = PaktoolIn(s.locale, {"json", pak, std::string(s.locale) == "C" ? kLatin1Cp850 : kLatin1Utf8});
    EXPECT_NE(j.out.find("\"name\":\"" + kLatin1Utf8 + "\""), std::string::npos) << j.out;
  }
}

// info's table keeps its columns when a name takes fewer columns than bytes.
TEST(ShownName, InfosColumnsStayInLine) {
  TempDir dir;
  const std::string pak = dir / "names.pak";
  WriteBytes(pak, NamesPak());
  const testkit::RunResult r = PaktoolIn("C.UTF-8", {"info", pak});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table = r.out.substr(r.out.find("\n\n") + 2);
  EXPECT_EQ(table,
            "  # NAME          OFFSET SIZE FLAGS PCFILENAME UI ENTRIES UICS CHECK MODEL\n"
            "  0 Plain Printer   0xDC  463   0x0 ALPHA.PPD   2       4    1 ok    Plain Printer\n"
            "  1 Caf\xC3\xA9 T\xC3\xBCr       0x2AB  458   0x0 ALPHA.PPD   2       4    1 ok    Caf\xC3\xA9 T\xC3\xBCr\n"
            "  2 Yaz\xC4\xB1" "c\xC4\xB1 \xC3\x87" "ift    0x475  461   0x0 ALPHA.PPD   2       4    1 ok    Yaz\xC4\xB1" "c\xC4\xB1 \xC3\x87" "ift\n"
            "\n"
            "  PC file name ALPHA.PPD is shared by 0 \"Plain Printer\", 1 \"Caf\xC3\xA9 T\xC3\xBCr\", 2 \"Yaz\xC4\xB1" "c\xC4\xB1 "
            "\xC3\x87" "ift\": extract names their files by printer name\n");
}

// The new name of rename is taken in the locale's encoding and stored in
// code page 850.
TEST(NewName, IsStoredInCodePage850) {
  TempDir dir;
  const std::string pak = dir / "names.pak";
  WriteBytes(pak, NamesPak());
  const testkit::RunResult r = PaktoolIn("C.UTF-8", {"rename", pak, "Plain Printer", "Gr\xC3\xBC\xC3\x9F" "e"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes file = ReadBytes(pak);
  EXPECT_EQ(std::string(file.begin() + 52, file.begin() + 52 + 7), std::string("Gr\x81\xE1" "e\0\0", 7));
  const testkit::RunResult found = PaktoolIn("C", {"dump", "-p", "Gr\x81\xE1" "e", "-n", "1", pak});
  EXPECT_EQ(found.status, 0) << found.err;
  // A character that code page 850 lacks cannot be stored.
  const testkit::RunResult euro = PaktoolIn("C.UTF-8", {"rename", pak, kLatin1Utf8, "Price \xE2\x82\xAC"});
  EXPECT_EQ(euro.status, 4);
  EXPECT_EQ(euro.err, "paktool: " + pak +
                          ": the new name \"Price \xE2\x82\xAC\" is not in the locale's encoding or holds a character "
                          "that code page 850 lacks\n");
}

// A name that finds nothing names up to three of the file's nearest names,
// in every command that takes one.
TEST(UnknownName, NamesTheNearest) {
  TempDir dir;
  testkit::PakSpec spec;
  for (const char* name : {"Fieldfare LX 4200", "Other Maker 1", "Fieldfare CX 5600", "Fieldfare LX 2100"})
    spec.printers.push_back({.name = name, .data = SoundBlock(Layout::Kestrel).Build()});
  WriteBytes(dir / "names.pak", testkit::BuildPak(spec));
  for (const std::vector<std::string>& command : kByName) {
    const std::vector<std::string> args = Fill(command, dir, "fieldfare lx 4300");
    SCOPED_TRACE(args[0]);
    const testkit::RunResult r = RunPaktool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "paktool: " + dir / "names.pak" +
                         ": has no printer named \"fieldfare lx 4300\"; did you mean \"Fieldfare LX 4200\", "
                         "\"Fieldfare LX 2100\" or \"Fieldfare CX 5600\"?\n");
  }
  testkit::PakSpec one;
  one.printers.push_back({.name = "Only", .data = SoundBlock(Layout::Kestrel).Build()});
  WriteBytes(dir / "one.pak", testkit::BuildPak(one));
  EXPECT_EQ(RunPaktool({"json", dir / "one.pak", "Onyx"}).err,
            "paktool: " + dir / "one.pak" + ": has no printer named \"Onyx\"; did you mean \"Only\"?\n");
}

// Every command that takes a printer, with the printer operand {NAME}: the
// reading ones as they are, the edits as dry runs.
const std::vector<std::vector<std::string>> kEveryPrinterOperand = {
    {"json", "{PAK}", "{NAME}"},
    {"html", "{PAK}", "{NAME}"},
    {"dump", "-p", "{NAME}", "-n", "4", "{PAK}"},
    {"dump", "--printer={NAME}", "-n", "4", "{PAK}"},
    {"extract", "-p", "{NAME}", "-d", "{DIR}", "--force", "{PAK}"},
    {"remove", "-n", "{PAK}", "{NAME}"},
    {"rename", "-n", "{PAK}", "{NAME}", "Renamed"},
    {"replace", "-n", "{PAK}", "{NAME}", "{PPD}"},
    {"diff", "{PAK}", "{PAK}", "{NAME}"},
};

struct IndexForm {
  const char* typed;
  const char* name;  // of the printer it finds; nullptr: none
};

// The file of NamesPak: "Plain Printer", "Café Tür", "Yazıcı Çift". The
// index counts from 0, as info's # column and json's "index" do.
const IndexForm kIndexForms[] = {
    {"#0", "Plain Printer"},
    {"#1", "Caf\xC3\xA9 T\xC3\xBCr"},
    {"#2", "Yaz\xC4\xB1" "c\xC4\xB1 \xC3\x87" "ift"},
    {"#002", "Yaz\xC4\xB1" "c\xC4\xB1 \xC3\x87" "ift"},
    {"#3", nullptr},
    {"#99999999999", nullptr},
    {"#999999999999999999999999", nullptr},
};

TEST(PrinterIndex, FindsWhatItsNameFindsInEveryCommand) {
  TempDir dir;
  WriteBytes(dir / "names.pak", NamesPak());
  for (const std::vector<std::string>& command : kEveryPrinterOperand)
    for (const IndexForm& form : kIndexForms) {
      SCOPED_TRACE(command[0] + " " + form.typed);
      const testkit::RunResult byIndex = PaktoolIn("C.UTF-8", Fill(command, dir, form.typed));
      if (form.name == nullptr) {
        EXPECT_EQ(byIndex.status, command[0] == "diff" ? 2 : 1);
        EXPECT_EQ(byIndex.err, "paktool: " + dir / "names.pak" + ": has no printer " + form.typed +
                                   " (its directory holds 3 printers, #0 to #2)\n");
        continue;
      }
      const testkit::RunResult byName = PaktoolIn("C.UTF-8", Fill(command, dir, form.name));
      EXPECT_EQ(byIndex.status, 0) << byIndex.err;
      EXPECT_EQ(byIndex.err, byName.err);
      EXPECT_EQ(byIndex.out, byName.out);
      EXPECT_EQ(byIndex.status, byName.status);
    }
}

// A name of the index form, made by another program, is reached by its own
// index; paktool gives no printer such a name.
TEST(PrinterIndex, IsNeverANameLookedUp) {
  TempDir dir;
  testkit::PakSpec spec;
  const Bytes block = SoundBlock(Layout::Kestrel).Build();
  for (const char* name : {"#1", "Other"}) spec.printers.push_back({.name = name, .data = block});
  const std::string pak = dir / "index.pak";
  WriteBytes(pak, testkit::BuildPak(spec));
  EXPECT_EQ(RunPaktool({"remove", "-n", pak, "#1"}).out, pak + ": remove \"Other\"\n" + pak + ": 1 printer, " +
                                                            std::to_string(52 + 56 + block.size()) +
                                                            " bytes; not written (-n)\n");
  EXPECT_EQ(RunPaktool({"remove", "-n", pak, "#0"}).out.substr(0, pak.size() + 14), pak + ": remove \"#1\"\n");
  const testkit::RunResult renamed = RunPaktool({"rename", pak, "Other", "#7"});
  EXPECT_EQ(renamed.status, 1);
  EXPECT_EQ(renamed.err, "paktool: " + pak + ": the printer name \"#7\" would be read as a printer's index; give another\n");
  // Nor does compile, or add.
  WriteText(dir / "index.ppd", MinimalPpd("", "#2"));
  const testkit::RunResult compiled = RunPaktool({"compile", "-q", "-o", dir / "new.pak", dir / "index.ppd"});
  EXPECT_EQ(compiled.status, 4);
  EXPECT_EQ(compiled.err, "paktool: " + dir / "index.ppd" +
                              ": refused: the printer name \"#2\" would be read as a printer's index\npaktool: " +
                              dir / "new.pak" + ": not written\n");
  const testkit::RunResult added = RunPaktool({"add", "-q", pak, dir / "index.ppd"});
  EXPECT_EQ(added.status, 4);
  EXPECT_EQ(added.err, "paktool: " + dir / "index.ppd" +
                           ": refused: the printer name \"#2\" would be read as a printer's index\npaktool: " + pak +
                           ": not changed\n");
  // Anything else that starts with '#' is a name.
  for (const char* name : {"#", "#1a", "# 1", "#-1", "#+1"}) {
    const testkit::RunResult r = RunPaktool({"json", pak, name});
    EXPECT_EQ(r.err.rfind("paktool: " + pak + ": has no printer named \"" + name + "\"", 0), 0u) << r.err;
  }
}

// check names the printer of a finding as every other command does: in the
// locale's encoding, so that the name shown is the one to type.
TEST(ShownName, CheckShowsItInTheLocalesEncoding) {
  TempDir dir;
  testkit::PakSpec spec;
  spec.printers.push_back({.name = kLatin1Cp850 + " ", .data = SoundBlock(Layout::Kestrel).Build()});
  const std::string pak = dir / "blank.pak";
  WriteBytes(pak, testkit::BuildPak(spec));
  auto shown = [&](const std::string& name) {
    return pak + ": warning: \"" + name + " \": 0x00000034: directory[0].szPrinterName: trailing blanks in \"" + name +
           " \" (fits: a name that ends in a printable character)\n" + pak + ": PASS (0 errors, 1 warning)\n";
  };
  EXPECT_EQ(PaktoolIn("C.UTF-8", {"check", pak}).out, shown(kLatin1Utf8));
  EXPECT_EQ(PaktoolIn("C", {"check", pak}).out, shown("Caf? T?r"));
  // json's finding is UTF-8, with the bytes beside it.
  const std::string json = PaktoolIn("C", {"json", pak}).out;
  EXPECT_NE(json.find("\"found\":\"trailing blanks in \\\"" + kLatin1Utf8 + " \\\"\",\"foundHex\":"),
            std::string::npos)
      << json;
  // What is shown is what finds it.
  EXPECT_EQ(PaktoolIn("C.UTF-8", {"dump", "-p", kLatin1Utf8 + " ", "-n", "1", pak}).status, 0);
}

// In double quotes, a quote and a backslash of a name come after a
// backslash, control characters and '<' as <XX>.
TEST(ShownName, QuotesInTheNameAreEscaped) {
  TempDir dir;
  const std::string pak = dir / "names.pak";
  WriteBytes(pak, NamesPak());
  const std::string quoted = "Caf\xC3\xA9 \"T\xC3\xBCr\" 3";
  ASSERT_EQ(PaktoolIn("C.UTF-8", {"rename", pak, "#1", quoted}).status, 0);
  const std::string removed = PaktoolIn("C.UTF-8", {"remove", "-n", pak, quoted}).out;
  EXPECT_EQ(removed.substr(0, removed.find('\n') + 1), pak + ": remove \"Caf\xC3\xA9 \\\"T\xC3\xBCr\\\" 3\"\n");
  EXPECT_EQ(PaktoolIn("C.UTF-8", {"json", pak, "a\\b \"c\" <d>"}).err,
            "paktool: " + pak + ": has no printer named \"a\\\\b \\\"c\\\" <3C>d>\"; did you mean \"Caf\xC3\xA9 "
            "\\\"T\xC3\xBCr\\\" 3\", \"" + kLatin5Utf8 + "\" or \"Plain Printer\"?\n");
}

// A script under the C locale (cron's) reaches a printer whose name ASCII
// lacks: json gives the name in UTF-8 and the index beside it, and every
// command takes the index.
TEST(PrinterIndex, TakesAScriptFromJsonToEveryCommandInTheCLocale) {
  TempDir dir;
  const std::string pak = dir / "names.pak";
  WriteBytes(pak, NamesPak());
  const std::string script =
      "n=$(\"$0\" json \"$1\" | sed -n 's/^{\"index\":\\([0-9]*\\),\"name\":\"" + kLatin1Utf8 + "\".*/\\1/p')\n"
      "echo \"index $n\"\n"
      "\"$0\" remove -n \"$1\" \"#$n\" | head -n 1\n"
      "\"$0\" rename -n \"$1\" \"#$n\" Renamed | head -n 1\n"
      "\"$0\" replace -q -n \"$1\" \"#$n\" \"$3\" | head -n 1 | sed 's/ (.*//'\n"
      "\"$0\" json \"$1\" \"#$n\" | grep -c '^{\"index\":'$n','\n"
      "\"$0\" dump -p \"#$n\" -n 1 \"$1\" | grep -c '^|000002AB|'\n"
      "\"$0\" extract -p \"#$n\" -d \"$2\" \"$1\"\n"
      "\"$0\" html \"$1\" \"#$n\" | grep -c '<html'\n"
      "\"$0\" diff \"$1\" \"$1\" \"#$n\" && echo same\n"
      "\"$0\" remove \"$1\" \"#$n\" && \"$0\" info \"$1\" | grep '^  [0-9] '\n";
  const testkit::RunResult r =
      testkit::RunProgram("/usr/bin/env", {"LC_ALL=C", "/bin/sh", "-c", script, PAKTOOL_BIN, pak, dir / "out",
                                             Example("fieldfare-lx2100.ppd")});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "index 1\n" + pak + ": remove \"Caf? T?r\"\n" + pak + ": rename \"Caf? T?r\" to \"Renamed\"\n" + pak +
                       ": replace \"Caf? T?r\" by \"Fieldfare LX 2100\" from " + Example("fieldfare-lx2100.ppd") + "\n" +
                       "1\n1\n" + dir / "out" + "/ALPHA.PPD\tCaf? T?r\n1\nsame\n" +
                       // The blocks follow the header (52 bytes) and two records (56 each).
                       "  0 Plain Printer   0xA4  463   0x0 ALPHA.PPD   2       4    1 ok    Plain Printer\n"
                       "  1 Yaz?c? ?ift    0x273  461   0x0 ALPHA.PPD   2       4    1 ok    Yaz?c? ?ift\n");
}

// info --names: the names alone, one a line, in the locale's encoding, from
// the directory alone (a block that is not there does not matter).
TEST(InfoNames, ListsOneNameALine) {
  TempDir dir;
  const std::string pak = dir / "names.pak";
  WriteBytes(pak, NamesPak());
  const testkit::RunResult utf8 = PaktoolIn("C.UTF-8", {"info", "--names", pak});
  EXPECT_EQ(utf8.out, "Plain Printer\n" + kLatin1Utf8 + "\n" + kLatin5Utf8 + "\n");
  EXPECT_EQ(utf8.status, 0);
  EXPECT_EQ(PaktoolIn("C", {"info", "--names", pak, pak}).out,
            "Plain Printer\nCaf? T?r\nYaz?c? ?ift\nPlain Printer\nCaf? T?r\nYaz?c? ?ift\n");
  testkit::PakSpec spec;
  spec.printers.push_back({.name = "Two\nLines", .data = SoundBlock(Layout::Kestrel).Build()});
  Bytes cut = testkit::BuildPak(spec);
  cut.resize(52 + 56 + 10);  // the block cut short
  WriteBytes(dir / "cut.pak", cut);
  const testkit::RunResult r = RunPaktool({"info", "--names", dir / "cut.pak"});
  EXPECT_EQ(r.out, "Two?Lines\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(RunPaktool({"info", "--names", dir / "none.pak"}).status, 2);
}

}  // namespace
