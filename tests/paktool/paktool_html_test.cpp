// paktool html: the page is one self-contained file that fetches nothing,
// holds the map of the file under json's pointers, and is written whole or
// not at all. What the page does in a browser is tested in headless
// Chromium (html_page_test.py).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;

namespace {

// The text of the script element of that id.
std::string ScriptText(const std::string& page, const std::string& id) {
  const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
  const size_t at = page.find(open);
  if (at == std::string::npos) return "";
  const size_t from = at + open.size();
  return page.substr(from, page.find("</script>", from) - from);
}

// The paths of the regions of the page's first part, made as the page makes
// them: [parent back from the region, up, key, ...].
std::vector<std::string> FirstPartPaths(const std::string& page) {
  const nlohmann::json model = nlohmann::json::parse(ScriptText(page, "model"));
  const nlohmann::json& rows = model["regions"];
  std::vector<std::string> paths(rows.size());
  std::vector<size_t> parent(rows.size(), 0);
  for (size_t i = 1; i < rows.size(); ++i) {
    parent[i] = i - rows[i][0].get<size_t>();
    size_t a = parent[i];
    for (int k = rows[i][1].get<int>(); k > 0; --k) a = parent[a];
    paths[i] = paths[a] + "/" + rows[i][2].get<std::string>();
  }
  return paths;
}

// Every region of the page, all parts read as the page reads them: path ->
// [offset, length].
std::map<std::string, std::pair<uint64_t, uint64_t>> AllRegions(const std::string& page) {
  const nlohmann::json model = nlohmann::json::parse(ScriptText(page, "model"));
  std::vector<nlohmann::json> rows(model["regions"].begin(), model["regions"].end());
  std::vector<int64_t> parent(rows.size(), -1);
  for (size_t i = 1; i < rows.size(); ++i) parent[i] = static_cast<int64_t>(i) - rows[i][0].get<int64_t>();
  for (int part = 1;; ++part) {
    const std::string text = ScriptText(page, "part" + std::to_string(part));
    if (text.empty()) break;
    const size_t start = rows.size();
    size_t j = 0;
    for (const nlohmann::json& r : nlohmann::json::parse(text)) {
      const int64_t ref = r[0].get<int64_t>();
      parent.push_back(ref < 0 ? -1 - ref : static_cast<int64_t>(start + j) - ref);
      rows.push_back(r);
      ++j;
    }
  }
  std::vector<std::string> paths(rows.size());
  std::vector<uint64_t> offsets(rows.size(), 0);
  std::map<std::string, std::pair<uint64_t, uint64_t>> regions;
  for (size_t i = 0; i < rows.size(); ++i) {
    offsets[i] = rows[i][5].get<int64_t>() + (i == 0 ? 0 : offsets[static_cast<size_t>(parent[i])]);
    if (i != 0) {
      int64_t a = parent[i];
      for (int k = rows[i][1].get<int>(); k > 0; --k) a = parent[static_cast<size_t>(a)];
      paths[i] = paths[static_cast<size_t>(a)] + "/" + rows[i][2].get<std::string>();
    }
    regions[paths[i]] = {offsets[i], rows[i][6].get<uint64_t>()};
  }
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
  for (const char* part : {"part1", "part2", "part3"}) EXPECT_NE(ScriptText(text, part), "") << part;
  EXPECT_EQ(ScriptText(text, "part4"), "");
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
  EXPECT_EQ(ScriptText(ReadText(page), "part2"), "");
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
