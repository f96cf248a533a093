// The writer of JSON values into a text (paktool/json_text.h) runs the
// library's internal serializer; whatever release of the library is built
// against, what it writes must be what the library's public dump() writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "paktool/json_text.h"

using nlohmann::ordered_json;

namespace {

std::string Dumped(const ordered_json& v) { return v.dump(-1, ' ', false, kReplaceBadUtf8); }

// Values of every kind, and texts that need escapes or are not UTF-8.
std::vector<ordered_json> Values() {
  return {
      ordered_json(nullptr),
      ordered_json(true),
      ordered_json(-32768),
      ordered_json(uint64_t{0xFFFFFFFFFFFFFFFFu}),
      ordered_json(0.5),
      ordered_json("plain"),
      ordered_json(std::string("quote \" backslash \\ tab \t newline \n nul \0 del \x7F", 42)),
      ordered_json("bad UTF-8 \xFF\xC3 end"),
      ordered_json("UTF-8 \xC3\xA9\xE2\x82\xAC"),
      ordered_json::array({1, "two", nullptr}),
      ordered_json{{"z", 1}, {"a", ordered_json::array()}, {"m", ordered_json::object()}},
  };
}

TEST(JsonTextWriter, WritesEachValueAsDumpDoes) {
  std::string out;
  JsonTextWriter w(&out);
  std::string expected;
  for (const ordered_json& v : Values()) {
    w.Value(v);
    expected += Dumped(v);
  }
  EXPECT_EQ(out, expected);
}

TEST(JsonTextWriter, WritesTextsAsStringsAsDumpDoes) {
  std::string out;
  JsonTextWriter w(&out);
  std::string expected;
  for (const ordered_json& v : Values()) {
    if (!v.is_string()) continue;
    w.WriteString(v.get<std::string>());
    w.String() = v.get<std::string>();
    w.WriteString();
    expected += Dumped(v) + Dumped(v);
  }
  EXPECT_EQ(out, expected);
}

TEST(AppendJsonString, AppendsTheTextAsDumpWritesIt) {
  std::string out = "[";
  AppendJsonString("a \"b\"\n\xFF", &out);
  EXPECT_EQ(out, "[" + Dumped(ordered_json("a \"b\"\n\xFF")));
}

}  // namespace
