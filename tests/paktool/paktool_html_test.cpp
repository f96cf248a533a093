// paktool html: the page is one self-contained file that fetches nothing,
// holds the map of the file under json's pointers, and is written whole or
// not at all. What the page does in a browser is tested in headless
// Chromium (html_page_test.py).
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;

namespace {

// The page's data read as doc/paktool-html.md ("The data in the page")
// describes it: elements of base64 of gzip.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  std::vector<uint8_t> out;
  uint8_t buf[1 << 16];
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&z);
  return out;
}
std::vector<uint8_t> FromBase64(std::string_view text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int have = 0;
  for (char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || at == nullptr || c == 0) continue;
    bits = bits << 6 | static_cast<uint32_t>(at - digits);
    if ((have += 6) >= 8) out.push_back(static_cast<uint8_t>(bits >> (have -= 8)));
  }
  return out;
}

struct DataElement {
  std::string attributes;  // as written: id="part1", class="bytes" data-offset="0"
  std::string text;        // inflated
};
std::vector<DataElement> DataElements(const std::string& page) {
  std::vector<DataElement> out;
  const std::string open = "<script type=\"text/plain\" ";
  for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
    const size_t close = page.find('>', at);
    const size_t end = page.find("</script>", close);
    const std::vector<uint8_t> bytes = Inflate(FromBase64(std::string_view(page).substr(close + 1, end - close - 1)));
    out.push_back({page.substr(at + open.size(), close - at - open.size()), std::string(bytes.begin(), bytes.end())});
  }
  return out;
}
// The inflated text of the element of that id; "" when there is none.
std::string DataText(const std::string& page, const std::string& id) {
  for (const DataElement& e : DataElements(page))
    if (e.attributes == "id=\"" + id + "\"") return e.text;
  return "";
}

// The regions of the first part and of every printer's, read as the page
// reads them: one array per column, parents counted back within a part or
// given as -1 - a place in the first part counted from the part's anchor,
// offsets from the parent's, paths as the ancestor's `up` steps above the
// parent, "/" and the key.
struct PageRegion {
  std::string path;
  uint64_t offset;
  uint64_t length;
};
std::vector<PageRegion> Regions(const std::string& page, bool firstOnly) {
  std::vector<PageRegion> out;
  std::vector<int64_t> parent;
  const auto adopt = [&](const nlohmann::json& c, bool first, int64_t anchor) {
    const size_t start = out.size();
    for (size_t j = 0; j < c["parent"].size(); ++j) {
      const size_t i = start + j;
      const int64_t ref = c["parent"][j].get<int64_t>();
      parent.push_back(i == 0 ? -1 : ref < 0 && !first ? anchor - 1 - ref : static_cast<int64_t>(i) - ref);
      PageRegion r{"", c["offset"][j].get<uint64_t>(), c["length"][j].get<uint64_t>()};
      if (i != 0) {
        int64_t a = parent[i];
        for (int k = c["up"][j].get<int>(); k > 0; --k) a = parent[static_cast<size_t>(a)];
        r.path = out[static_cast<size_t>(a)].path + "/" + c["key"][j].get<std::string>();
        r.offset += out[static_cast<size_t>(parent[i])].offset;
      }
      out.push_back(r);
    }
  };
  const nlohmann::json model = nlohmann::json::parse(DataText(page, "model"));
  adopt(model["regions"], true, 0);
  if (!firstOnly)
    for (const nlohmann::json& anchor : model["anchors"])
      adopt(nlohmann::json::parse(DataText(page, "part" + anchor[0].dump()))["regions"], false, anchor[1].get<int64_t>());
  return out;
}
std::vector<std::string> FirstPartPaths(const std::string& page) {
  std::vector<std::string> paths;
  for (const PageRegion& r : Regions(page, true)) paths.push_back(r.path);
  return paths;
}
std::map<std::string, std::pair<uint64_t, uint64_t>> AllRegions(const std::string& page) {
  std::map<std::string, std::pair<uint64_t, uint64_t>> regions;
  for (const PageRegion& r : Regions(page, false)) regions[r.path] = {r.offset, r.length};
  return regions;
}

// Without a browser too: every object of json's document that has an
// offset has its region under the same pointer, at the same offset, and
// so has every stored field of the fixed records.
TEST(Html, EveryPlaceOfJsonsDocumentHasItsRegion) {
  for (Layout layout : {Layout::Kestrel, Layout::Plover, Layout::Bittern}) {
    SCOPED_TRACE(ProfileName(layout));
    testkit::TempFile f(CompiledExamples(layout));
    const testkit::RunResult j = RunPaktool({"json", f.path()});
    const testkit::RunResult h = RunPaktool({"html", f.path()});
    ASSERT_EQ(h.status, 0) << h.err;
    const auto regions = AllRegions(h.out);
    const nlohmann::json doc = nlohmann::json::parse(j.out);
    size_t checked = 0;
    const std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& v,
                                                                                  const std::string& path) {
      if (v.is_object() && v.contains("offset") && v["offset"].is_number() && path.find("/findings/") == std::string::npos &&
          !(v.contains("text") && v["text"].is_null())) {
        const auto r = regions.find(path);
        if (r == regions.end()) {
          ADD_FAILURE() << "no region for " << path;
        } else {
          EXPECT_EQ(r->second.first, v["offset"].get<uint64_t>()) << path;
          ++checked;
        }
      }
      if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it) walk(it.value(), path + "/" + it.key());
      else if (v.is_array())
        for (size_t i = 0; i < v.size(); ++i) walk(v[i], path + "/" + std::to_string(i));
    };
    walk(doc, "");
    EXPECT_GT(checked, 300u);
    for (const char* field : {"/printers/0/uiBlocks/0/usNumOfEntries", "/printers/0/uiBlocks/0/entries/0/ofsValue",
                              "/printers/0/constraints/0/uicEntry2/bOption", "/printers/1/flags", "/sNumOfPrinters"})
      EXPECT_TRUE(regions.count(field)) << field;
  }
}

TEST(Html, ThePageFetchesNothing) {
  TempDir dir;
  const std::string page = dir / "sample.html";
  const testkit::RunResult r = RunPaktool({"html", "-o", page, std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string text = ReadText(page);
  EXPECT_EQ(text.rfind("<!DOCTYPE html>\n", 0), 0u);
  for (const char* fetching : {" src=", "href=\"http", "href=\"//", "url(", "@import", "fetch(", "XMLHttpRequest",
                               "WebSocket", "<link rel=\"stylesheet\""})
    EXPECT_EQ(text.find(fetching), std::string::npos) << fetching;
  // One part beside the first per printer, each read when first shown.
  for (const char* part : {"part1", "part2", "part3"}) EXPECT_NE(DataText(text, part), "") << part;
  EXPECT_EQ(DataText(text, "part4"), "");
}

TEST(Html, PrinterOperandsKeepTheHeaderTheDirectoryAndTheirBlocks) {
  TempDir dir;
  const std::string page = dir / "lx2100.html";
  const testkit::RunResult r =
      RunPaktool({"html", "-o", page, std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak", "fieldfare lx 2100"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> paths = FirstPartPaths(ReadText(page));
  const std::set<std::string> have(paths.begin(), paths.end());
  // The printer is the document's printer 0, as json with the same operands has it; the
  // directory records of the two left out are groups of their own.
  for (const char* p : {"", "/header", "/signature", "/sNumOfPrinters", "/directory", "/directory/0", "/directory/0/name",
                        "/directory/1", "/printers/0/entryOffset", "/printers/0/name", "/printers/0",
                        "/printers/0/descriptorSegment", "/printers/0/informationSegment"})
    EXPECT_TRUE(have.count(p)) << p;
  EXPECT_FALSE(have.count("/printers/1"));
  EXPECT_FALSE(have.count("/directory/2"));
  EXPECT_EQ(DataText(ReadText(page), "part2"), "");
}

// The byte ranges [from, to) of the page's runs of the file's bytes.
std::vector<std::pair<uint64_t, uint64_t>> ByteRuns(const std::string& page) {
  std::vector<std::pair<uint64_t, uint64_t>> runs;
  for (const DataElement& e : DataElements(page)) {
    const std::string mark = "class=\"bytes\" data-offset=\"";
    if (e.attributes.rfind(mark, 0) != 0) continue;
    const uint64_t from = std::stoull(e.attributes.substr(mark.size()));
    runs.push_back({from, from + e.text.size()});
  }
  return runs;
}

// With a PRINTER operand the page holds the header, the directory and that
// block: no byte of another block, no region in one, and none of the texts
// that only another block holds.
TEST(Html, APrinterOperandHoldsNoByteOfAnotherBlock) {
  const std::string sample = std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak";
  const testkit::RunResult h = RunPaktool({"html", "-o", "-", sample, "Fieldfare CX 5600"});
  ASSERT_EQ(h.status, 0) << h.err;
  const nlohmann::json doc = nlohmann::json::parse(RunPaktool({"json", sample}).out);
  const auto blockOf = [&](size_t k) {
    const uint64_t from = doc["printers"][k]["offset"].get<uint64_t>();
    return std::pair<uint64_t, uint64_t>{from, from + doc["printers"][k]["size"].get<uint64_t>()};
  };
  const uint64_t directoryEnd = 52 + 56 * 3;
  EXPECT_EQ(ByteRuns(h.out), (std::vector<std::pair<uint64_t, uint64_t>>{{0, directoryEnd}, blockOf(1)}));
  // Every region but the file's own.
  for (const PageRegion& r : Regions(h.out, false))
    for (size_t other : {0u, 2u}) {
      const auto [from, to] = blockOf(other);
      EXPECT_TRUE(r.path.empty() || !(r.offset < to && from < r.offset + r.length))
          << r.path << " lies in block " << other;
    }
  // Texts of the other two printers' blocks that the shown one lacks.
  std::set<std::string> shown, others;
  const std::function<void(const nlohmann::json&, std::set<std::string>*)> texts = [&](const nlohmann::json& v,
                                                                                     std::set<std::string>* out) {
    if (v.is_string() && v.get<std::string>().size() >= 4) out->insert(v.get<std::string>());
    if (v.is_structured())
      for (const nlohmann::json& c : v) texts(c, out);
  };
  for (const char* part : {"strings", "uiBlocks", "fonts"}) {
    texts(doc["printers"][1][part], &shown);
    texts(doc["printers"][0][part], &others);
    texts(doc["printers"][2][part], &others);
  }
  std::string all;
  for (const DataElement& e : DataElements(h.out)) all += e.text;
  size_t checked = 0;
  for (const std::string& t : others) {
    // Names are in the directory; a text within one of the shown printer's is no sign.
    if (t.find("Fieldfare") != std::string::npos ||
        std::any_of(shown.begin(), shown.end(), [&](const std::string& s) { return s.find(t) != std::string::npos; }))
      continue;
    EXPECT_EQ(all.find(t), std::string::npos) << t;
    ++checked;
  }
  EXPECT_GT(checked, 10u);
}

// Texts of the file that are markup, in every kind of text and in the
// path: the page's data holds no "<", ">", "&", U+2028 or U+2029 as they
// stand, and means the same texts. (html_payload_test.py opens such a page.)
TEST(Html, NoTextOfTheFileStandsInThePageAsMarkup) {
  const std::string cp850 = "<!--<script</script>&amp;";  // the block's texts are code page 850
  testkit::BlockBuilder b(Layout::Kestrel);
  b.SetPlain(DesField::ofsPrName, cp850);
  b.SetPlain(DesField::ofsPCFileName, cp850);
  b.AddUiBlock({.name = cp850, .trans = cp850, .entries = {{cp850, cp850, cp850}}});
  testkit::PakSpec spec;
  spec.printers.push_back({.name = cp850, .data = b.Build()});
  TempDir dir;
  // "a<!--<script</script>&amp;" and U+2028 across a folder and its file.
  const std::string folder = dir / "a<!--<script<";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/script>&amp;\xE2\x80\xA8.pak";
  WriteBytes(path, testkit::BuildPak(spec));
  const testkit::RunResult h = RunPaktool({"html", "-o", "-", path});
  ASSERT_EQ(h.status, 0) << h.err;
  const size_t data = h.out.find("<script type=\"text/plain\"");
  ASSERT_NE(data, std::string::npos);
  EXPECT_EQ(h.out.find(cp850), std::string::npos);
  EXPECT_NE(h.out.find("<title>paktool html: " + dir.path() + "/a&lt;!--&lt;script&lt;/script&gt;&amp;amp;"),
            std::string::npos);
  size_t values = 0;
  for (const DataElement& e : DataElements(h.out)) {
    if (e.attributes.find("bytes") != std::string::npos) continue;
    for (const char* raw : {"<", ">", "&", "\xE2\x80\xA8", "\xE2\x80\xA9"})
      EXPECT_EQ(e.text.find(raw), std::string::npos) << e.attributes << " holds " << raw;
    const nlohmann::json part = nlohmann::json::parse(e.text);
    if (part.contains("path")) {
      EXPECT_EQ(part["path"], path);
    }
    for (const nlohmann::json& v : part["regions"]["value"]) values += v == cp850;
  }
  // The model text, the PC file name, the block's name and translation, the
  // entry's keyword, translation and code, and the records that show them.
  EXPECT_GE(values, 8u);
}

// A damaged count: the directory it claims runs over the blocks, and its
// records point anywhere. No block is decoded for a record whose block
// would start inside the header or the directory: each printer is its
// record and its findings, not a walk of the file's bytes once more.
TEST(Html, ADamagedCountDrawsOnlyTheRealPrinters) {
  // A count of 200 over three records: the records it claims past the first
  // block are no printers, so the page decodes each real block once and
  // draws no phantom printer over the blocks.
  testkit::PakSpec spec;
  for (int i = 0; i < 3; ++i) spec.printers.push_back({.name = "P" + std::to_string(i), .data = SoundBlock(Layout::Kestrel).Build()});
  spec.sNumOfPrinters = 200;
  testkit::TempFile f(testkit::BuildPak(spec));
  const testkit::RunResult h = RunPaktool({"html", "-o", "-", f.path()});
  EXPECT_EQ(h.status, 4) << h.err;
  std::vector<std::string> printers, segments;
  for (const PageRegion& r : Regions(h.out, false)) {
    if (r.path.rfind("/printers/", 0) == 0 && r.path.find('/', 10) == std::string::npos) printers.push_back(r.path);
    if (r.path.size() > 18 && r.path.compare(r.path.size() - 18, 18, "/descriptorSegment") == 0) segments.push_back(r.path);
  }
  EXPECT_EQ(printers, (std::vector<std::string>{"/printers/0", "/printers/1", "/printers/2"}));
  EXPECT_EQ(segments, (std::vector<std::string>{"/printers/0/descriptorSegment", "/printers/1/descriptorSegment",
                                                "/printers/2/descriptorSegment"}));
}

TEST(Html, AnUnknownPrinterWritesNoPage) {
  TempDir dir;
  const std::string page = dir / "none.html";
  const std::string sample = std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak";
  const testkit::RunResult r = RunPaktool({"html", "-o", page, sample, "nobody"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "paktool: " + sample +
                       ": has no printer named \"nobody\"; did you mean \"Fieldfare LX 4200\", \"Fieldfare CX 5600\" or "
                       "\"Fieldfare LX 2100\"?\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST(Html, APageThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  const std::string page = dir / "missing/sample.html";
  const testkit::RunResult r = RunPaktool({"html", "-o", page, std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "paktool: " + page + ": cannot make a temporary file in " + dir.path() +
                       "/missing: No such file or directory\n");
}

}  // namespace
