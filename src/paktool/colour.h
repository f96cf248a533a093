// Colour on a terminal, decided one way for every command that colours
// (dump's table, check's findings, compile's account): --color=WHEN and the
// environment.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// --color=WHEN: "always", "never" or "auto" (the stream is a terminal,
// NO_COLOR is unset or empty, and TERM is not "dumb"). Returns false for
// another word.
bool ColorWanted(const std::string& when, FILE* out, bool* color);

// A severity word ("error:", "warning:", "left out:", "note:") as it is
// written: with color, error red, warning and left out yellow, note cyan.
std::string SeverityWord(std::string_view word, bool color);
