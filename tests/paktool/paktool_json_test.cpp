// json: the document parses, and every descriptor field it gives equals what
// the structural view (action V) of the layout's own inspector prints, and
// is what the file holds at the field's offset.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "testkit/paktool_test_support.h"

using namespace paktoolkit;
using nlohmann::json;

namespace {

// name -> value of every "name = value" cell of a V listing, up to the UI
// block list; offsets print in hexadecimal when above 0.
std::map<std::string, int64_t> StructureCells(const std::string& v) {
  std::map<std::string, int64_t> cells;
  const std::string head = v.substr(0, v.find("pBlockList["));
  static const std::regex cell(R"(([A-Za-z][A-Za-z0-9.]*)\s*=\s*(0x[0-9a-f]+|-?[0-9]+))");
  for (auto it = std::sregex_iterator(head.begin(), head.end(), cell); it != std::sregex_iterator(); ++it)
    cells[(*it)[1]] = std::stoll((*it)[2], nullptr, 0);
  static const std::regex uic(R"(usNumOfUICs\s*=\s*(-?[0-9]+))");
  std::smatch m;
  if (std::regex_search(v, m, uic)) cells["usNumOfUICs"] = std::stoll(m[1]);
  return cells;
}

int64_t Stored(const Bytes& file, uint64_t at, const std::string& type) {
  const int w = type == "s16" || type == "u16" ? 2 : 4;
  uint64_t v = 0;
  for (int i = 0; i < w; ++i) v |= uint64_t{file[at + i]} << (8 * i);
  if (type == "s16") return static_cast<int16_t>(v);
  if (type == "s32") return static_cast<int32_t>(v);
  return static_cast<int64_t>(v);
}

struct Case {
  std::string name;
  Layout layout;
  std::function<Bytes()> file;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class JsonFields : public testing::TestWithParam<Case> {};

TEST_P(JsonFields, EqualTheStructuralViewAndTheFile) {
  const Case& c = GetParam();
  const Bytes bytes = c.file();
  testkit::TempFile f(bytes);
  const testkit::RunResult r = RunPaktool({"json", f.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  const json doc = json::parse(r.out);
  EXPECT_EQ(r.out.rfind("{\n \"version\": 1,\n", 0), 0u) << "the version comes first";
  EXPECT_EQ(doc["version"], 1);
  EXPECT_EQ(doc["path"], f.path());
  EXPECT_EQ(doc["size"], bytes.size());
  EXPECT_EQ(doc["layout"], testkit::ProgramName(c.layout));
  ASSERT_FALSE(doc["printers"].empty());
  for (const json& p : doc["printers"]) {
    const std::string name = p["name"];
    const testkit::RunResult v = testkit::RunProgram(testkit::ProgramFor(c.layout), {f.path(), "V", name});
    const std::map<std::string, int64_t> cells = StructureCells(v.out);
    size_t compared = 0;
    for (const auto& [field, d] : p["fields"].items()) {
      EXPECT_EQ(d["value"].get<int64_t>(), Stored(bytes, d["offset"], d["type"])) << name << " " << field;
      const auto cell = cells.find(field);
      if (cell == cells.end()) {
        // Only the run-time addresses are not shown by the view.
        EXPECT_EQ(d["type"], "u32") << name << " " << field << " is missing from V";
        continue;
      }
      EXPECT_EQ(d["value"].get<int64_t>(), cell->second) << name << " " << field;
      ++compared;
    }
    EXPECT_EQ(compared, cells.size()) << name << ": V shows a field that json lacks";
    EXPECT_TRUE(p["findings"].empty()) << p["findings"].dump();
  }
}

std::vector<Case> Cases() {
  std::vector<Case> cases = {{"BundledSample", Layout::Kestrel, [] {
                                const std::string s = ReadFile(std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak");
                                return Bytes(s.begin(), s.end());
                              }}};
  for (Layout l : {Layout::Kestrel, Layout::Plover, Layout::Bittern}) {
    const std::string n = testkit::ProgramName(l);
    cases.push_back({"ExamplesCompiledFor_" + n, l, [l] { return CompiledExamples(l); }});
    cases.push_back({"RandomBuilderBlocksFor_" + n, l, [l] {
                       std::mt19937 rng(77 + static_cast<int>(l));
                       std::vector<Bytes> blocks;
                       for (int i = 0; i < 20; ++i) blocks.push_back(RandomSoundBlock(l, rng));
                       return PakOf(l, blocks);
                     }});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, JsonFields, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// The parts of one printer, against the builder's description.
TEST(JsonDocument, HoldsTheBlocksPartsAsDescribed) {
  testkit::BlockBuilder b = SoundBlock(Layout::Plover);
  const uint16_t odd = b.AddPlain("Caf\x82");  // code page 850: e acute
  b.Set(DesField::ofsPrType, odd);
  testkit::TempFile f(PakOf(Layout::Plover, {b.Build()}));
  const json doc = json::parse(RunPaktool({"json", f.path(), "printer 0"}).out);
  ASSERT_EQ(doc["printers"].size(), 1u);
  const json& p = doc["printers"][0];
  EXPECT_EQ(p["name"], "Printer 0");
  EXPECT_EQ(p["offset"], 52 + 56);
  EXPECT_EQ(p["strings"]["ofsPrName"]["text"], "Alpha Printer");
  EXPECT_EQ(p["strings"]["ofsExitserver"]["text"], "serverdict begin 0 exitserver");
  EXPECT_EQ(p["strings"]["ofsPrType"]["text"], "Caf\xC3\xA9");
  EXPECT_EQ(p["strings"]["ofsPrType"]["textHex"], "43616682");
  ASSERT_EQ(p["uiBlocks"].size(), 2u);
  EXPECT_EQ(p["uiBlocks"][0]["name"], "PageSize");
  EXPECT_EQ(p["uiBlocks"][0]["entries"][1]["keyword"], "A4");
  EXPECT_EQ(p["uiBlocks"][0]["entries"][1]["value"], "<</PageSize [595 842]>>setpagedevice");
  EXPECT_EQ(p["uiBlocks"][1]["translation"], "Two-sided");
  ASSERT_EQ(p["constraints"].size(), 1u);
  EXPECT_EQ(p["constraints"][0]["pairs"],
            json::parse(R"([{"block1":"PageSize","option1":"A4","block2":"Duplex","option2":"DuplexNoTumble"}])"));
  EXPECT_EQ(p["paperDimensions"].size(), 2u);
  EXPECT_EQ(p["paperDimensions"][1]["width"], 595);
  EXPECT_EQ(p["imageableAreas"][0]["text"], "US Letter");
  // The offset of a string points at its bytes in the file.
  const std::string file = ReadFile(f.path());
  EXPECT_EQ(file.substr(p["strings"]["ofsPrName"]["offset"].get<size_t>(), 13), "Alpha Printer");
}

TEST(JsonDocument, APathThatIsNotUtf8IsGivenInHexToo) {
  testkit::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}), "caf\xE9.pak");
  const testkit::RunResult r = RunPaktool({"json", f.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc["path"], f.path().substr(0, f.path().size() - 5) + "\xEF\xBF\xBD.pak");
  EXPECT_EQ(doc["pathHex"].get<std::string>().substr(doc["pathHex"].get<std::string>().size() - 16), "636166E92E70616B");
}

TEST(JsonDocument, CarriesTheFindingsOfCheck) {
  testkit::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Set(DesField::ofsPrType, 0x7000).Build()}));
  const json doc = json::parse(RunPaktool({"json", "--force", f.path()}).out);
  const json& fs = doc["printers"][0]["findings"];
  ASSERT_EQ(fs.size(), 1u);
  EXPECT_EQ(fs[0]["severity"], "error");
  EXPECT_EQ(fs[0]["record"], "ofsPrType");
  EXPECT_EQ(doc["printers"][0]["strings"]["ofsPrType"]["text"], nullptr);
}

// A printer whose block check finds damaged is its directory record and its
// findings: what a damaged block would decode into is no part of the
// document unless --force asks for it. The sound printer beside it is
// decoded as ever.
TEST(JsonDocument, WritesADamagedPrinterAsItsRecordAndFindings) {
  testkit::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Set(DesField::ofsPrType, 0x7000).Build(),
                                              SoundBlock(Layout::Kestrel).Build()}));
  const testkit::RunResult r = RunPaktool({"json", f.path()});
  EXPECT_EQ(r.status, 4);
  const json doc = json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& item : doc["printers"][0].items()) keys.push_back(item.key());  // in the order of their names
  EXPECT_EQ(keys, (std::vector<std::string>{"entryOffset", "findings", "flags", "index", "name", "offset", "size"}));
  EXPECT_EQ(doc["printers"][0]["findings"][0]["record"], "ofsPrType");
  EXPECT_TRUE(doc["printers"][1].contains("fields"));
}

// paktool json writes each printer, one a line, piece by piece through
// nlohmann-json's internal serializer (nlohmann::detail::serializer, no
// public interface; programs/paktool/json.cpp). Each such line must be what
// the library's public dump() writes of the same tree, so that a change of
// the library under it shows here: on the examples, and on texts that need
// escaping (quotes, backslashes, control bytes, code page 850).
TEST(JsonDocument, IsByteForByteWhatTheLibraryDumps) {
  testkit::BlockBuilder b = SoundBlock(Layout::Kestrel);
  b.Set(DesField::ofsPrType, b.AddPlain("\"q\" \\ \x01\x1F\x7F tab\t \x82\xE9\xFF"));
  const testkit::TempFile examples(CompiledExamples(Layout::Kestrel));
  const testkit::TempFile escapes(PakOf(Layout::Kestrel, {b.Build()}), "escapes.pak");
  for (const testkit::TempFile* f : {&examples, &escapes}) {
    const testkit::RunResult r = RunPaktool({"json", f->path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    int printers = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("{\"index\":", 0) != 0) continue;
      if (line.back() == ',') line.pop_back();
      EXPECT_EQ(line, nlohmann::ordered_json::parse(line).dump()) << f->path();
      ++printers;
    }
    EXPECT_EQ(printers, f == &examples ? 3 : 1) << r.out;
  }
}

// The serializer is not part of the library's interface: json.cpp was
// written against this release. When the packaged library changes, read
// json.cpp's JsonStream against the new release's detail/output/serializer.hpp
// (the constructor and dump(value, pretty, ensure_ascii, indent)), then
// change the release here.
TEST(JsonDocument, TheLibraryIsTheReleaseTheStreamWasWrittenFor) {
  EXPECT_EQ(std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." + std::to_string(NLOHMANN_JSON_VERSION_MINOR) + "." +
                std::to_string(NLOHMANN_JSON_VERSION_PATCH),
            "3.11.2");
}

}  // namespace

namespace {

// A small block whose constraints each pair every entry of one UI block of
// 32 entries with every entry of another: 4,000 records of 12 bytes that the
// document writes as 4,096,000 option pairs, some 300 MB of JSON.
Bytes DenseConstraints() {
  testkit::BlockBuilder b(Layout::Kestrel);
  b.Set(DesField::iSizeBuffer, 512);
  b.SetPlain(DesField::ofsPrName, "Dense");
  std::vector<testkit::UiEntrySpec> entries;
  for (int k = 0; k < 32; ++k) entries.push_back({"Option" + std::to_string(k), std::nullopt, std::nullopt});
  b.AddUiBlock({.name = "First", .entries = entries});
  b.AddUiBlock({.name = "Second", .entries = entries});
  for (int k = 0; k < 4000; ++k) b.AddUic({.block1 = 0, .mask1 = 0xFFFFFFFF, .block2 = 1, .mask2 = 0xFFFFFFFF});
  return PakOf(Layout::Kestrel, {b.Build()});
}

}  // namespace

// Memory that cannot be had ends the run with one line and status 2, not
// with an abort (status 134, nothing said): the address space is limited
// below what the document's text of the dense block needs.
TEST(JsonDocument, MemoryThatCannotBeHadIsAMessageAndStatus2) {
  if (testkit::kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs more than the limit";
  testkit::TempFile f(DenseConstraints());
  const testkit::RunResult r = testkit::RunProgram(PAKTOOL_BIN, {"json", f.path()}, {.addressSpace = 160u << 20});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "paktool: json: out of memory; stopped\n");
}
