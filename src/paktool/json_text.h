// JSON values written straight into a text by nlohmann-json's own
// serializer, for json's document (json_writer.cpp) and html's page.
//
// The serializer is nlohmann::detail::serializer, the library's own, which
// dump() runs on a tree and which is not part of its public interface. It
// is used for speed: it writes one value into a text kept from value to
// value, where the public route needs a tree (or a value and a new text for
// each key and value) to dump. On the 4,000-printer corpus file a tree per
// printer and its dump() took 3 to 4 s (20 CPU-seconds); json's stream on
// this writer, with its key cache and one reused text, 0.87 s (5.9
// CPU-seconds). Being internal, it may change in any release: this file is
// the only one that names it, paktool_json_text_test holds it to dump()'s
// bytes, and paktool_json_test holds json's whole document to them
// (JsonDocument.IsByteForByteWhatTheLibraryDumps) and to the release it was
// written for (JsonDocument.TheLibraryIsTheReleaseTheStreamWasWrittenFor).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Every text is UTF-8 by construction but a path; a byte that is not is
// written as U+FFFD rather than failing the document.
constexpr auto kReplaceBadUtf8 = nlohmann::ordered_json::error_handler_t::replace;

// Values appended to one text, each exactly as dump() without indentation
// writes it.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(std::string* out);

  void Value(const nlohmann::ordered_json& v) { serializer_.dump(v, false, false, 0); }
  // A string value: the text of String() written as a JSON string. One
  // string serves every text, so that none needs its own allocation.
  std::string& String() { return text_.get_ref<std::string&>(); }
  void WriteString() { serializer_.dump(text_, false, false, 0); }
  // A string value of s (UTF-8), byte for byte what WriteString() writes of
  // it: the runs of bytes that the library writes as they are, nearly every
  // text, are copied; only the others go through its escaping.
  void WriteString(std::string_view s);

 private:
  std::string& out_;
  nlohmann::detail::serializer<nlohmann::ordered_json> serializer_;
  nlohmann::ordered_json text_ = nlohmann::ordered_json::string_t();
};

// A text written as a JSON string, appended to *out.
void AppendJsonString(std::string_view text, std::string* out);
