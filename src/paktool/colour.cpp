/*
 * Decides from a WHEN word, the stream and the environment whether to colour, and wraps severity
 * words in terminal escapes on request.
 */
#include "paktool/colour.h"

#include <unistd.h>

#include <cstdlib>

bool ColorWanted(const std::string& when, FILE* out, bool* color) {
  if (when == "always") {
    *color = true;
  } else if (when == "never") {
    *color = false;
  } else if (when == "auto") {
    const char* no = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    *color = isatty(fileno(out)) != 0 && (no == nullptr || *no == '\0') &&
             (term == nullptr || std::string_view(term) != "dumb");
  } else {
    return false;
  }
  return true;
}

std::string SeverityWord(std::string_view word, bool color) {
  if (!color) return std::string(word);
  // Whatever starts with neither error nor note, such as "warning:" or "left out:", falls through
  // to yellow.
  const char* sgr = word.starts_with("error") ? "31" : word.starts_with("note") ? "36" : "33";
  return std::string("\033[") + sgr + "m" + std::string(word) + "\033[0m";
}
