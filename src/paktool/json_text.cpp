#include "paktool/json_text.h"

JsonTextWriter::JsonTextWriter(std::string* out)
    : serializer_(nlohmann::detail::output_adapter<char, std::string>(*out), ' ', kReplaceBadUtf8) {}

void AppendJsonString(std::string_view text, std::string* out) { JsonTextWriter(out).WriteString(text); }
