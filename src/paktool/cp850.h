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

// Names as people type and read them: in the locale's encoding (the program
// sets the locale from the environment at start; nl_langinfo(CODESET) names
// it).

// A text typed in the locale's encoding, in code page 850: converted through
// iconv (UTF-8 in a UTF-8 locale), or taken byte for byte in the C locale,
// whose ASCII says nothing of the upper half. False when the text is not in
// the locale's encoding or holds a character that code page 850 lacks.
bool LocaleToCp850(std::string_view text, std::string* out);

// A text of code page 850 in the locale's encoding; a character that the
// locale's encoding lacks (every one outside ASCII in the C locale) as '?'.
std::string Cp850ToLocale(std::string_view text);
