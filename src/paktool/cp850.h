// Texts of a block are in code page 850, the encoding the PPD listing
// declares. Conversions for output that wants another one, through iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text in UTF-8.
std::string Cp850ToUtf8(std::string_view text);
// The same into *out, whose room is used again.
void Cp850ToUtf8(std::string_view text, std::string* out);

// The text in ISO 8859-1; a character that Latin-1 lacks becomes '?' and is
// counted in *lost.
std::string Cp850ToLatin1(std::string_view text, size_t* lost);

// Whether every byte is printable ASCII.
bool PrintableAscii(std::string_view text);
