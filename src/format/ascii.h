// ASCII case folding and hexadecimal digits, written once for the readers,
// the views and the tools. The driver compares names and writes hexadecimal
// without regard to any locale, and so does everything here.
#pragma once

#include <string>
#include <string_view>

// The digits of "%X".
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of a hexadecimal digit of either case, or -1 for any other byte.
constexpr int HexDigitValue(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

// a to z as A to Z; every other byte as it is.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// A to Z as a to z; every other byte as it is.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two texts are equal once their ASCII letters are folded to one case.
constexpr bool AsciiFoldEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// The text with its ASCII letters folded to upper case: the key under which
// the texts that AsciiFoldEqual holds equal meet (in a set or a map).
inline std::string AsciiFolded(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) c = AsciiUpper(c);
  return folded;
}
