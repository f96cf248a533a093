# Writes OUT, a C++ source that holds the text of IN as the array NAME:
# the page template of paktool html, built into the program.
file(READ "${IN}" text)
set(delim "PAKTOOL_PAGE")
string(FIND "${text}" ")${delim}" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw string's delimiter")
endif()
file(WRITE "${OUT}.tmp" "// Made from ${IN} at build time; do not edit.\nextern const char ${NAME}[];\nconst char ${NAME}[] = R\"${delim}(${text})${delim}\";\n")
file(RENAME "${OUT}.tmp" "${OUT}")
