// paktool html: the page is one self-contained file that fetches nothing,
// holds the map of the file under json's pointers, and is written whole or
// not at all. What the page does in a browser is tested in headless
// Chromium (html_page_test.py).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

#include <nlohmann/json.hpp>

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
// given as -1 - a place in the first part, offsets from the parent's, paths
// as the ancestor's `up` steps above the parent, "/" and the key.
struct PageRegion {
  std::string path;
  uint64_t offset;
  uint64_t length;
};
std::vector<PageRegion> Regions(const std::string& page, bool firstOnly) {
  std::vector<PageRegion> out;
  std::vector<int64_t> parent;
  const auto adopt = [&](const nlohmann::json& c, bool first) {
    const size_t start = out.size();
    for (size_t j = 0; j < c["parent"].size(); ++j) {
      const size_t i = start + j;
      const int64_t ref = c["parent"][j].get<int64_t>();
      parent.push_back(i == 0 ? -1 : ref < 0 && !first ? -1 - ref : static_cast<int64_t>(i) - ref);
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
  adopt(nlohmann::json::parse(DataText(page, "model"))["regions"], true);
  if (!firstOnly)
    for (int part = 1;; ++part) {
      const std::string text = DataText(page, "part" + std::to_string(part));
      if (text.empty()) break;
      adopt(nlohmann::json::parse(text)["regions"], false);
    }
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
