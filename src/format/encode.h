// The inverse of DecodeString, for the tools and tests that write blocks:
// dictionary words become tokens, bytes that cannot stand for themselves
// become hexadecimal runs, and every "<" is written so that it decodes as
// the character "<".
#pragma once

#include <string>
#include <string_view>

// The encoded form of `plain`, without the terminating NUL. DecodeString of
// the result (with a NUL after it) gives `plain` back, NUL bytes included.
std::string EncodeString(std::string_view plain);
