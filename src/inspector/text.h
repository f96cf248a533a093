// Texts of the information segment are views that need not end in a NUL (a
// string may run to the end of the segment), so each is copied before it
// meets a "%s".
#pragma once

#include <string>
#include <string_view>

// A copy of text that ends in a NUL, for "%s".
inline std::string Terminated(std::string_view text) { return std::string(text); }
