// The forms in which the programs show a text that may hold any byte.
//
// A text of a PAK file is the driver's bytes: code page 850 where the file
// is sound, anything at all where it is damaged or made to do harm. Written
// as it stands, such a text could end a line, a quoted value or a field of
// the output early, drive the terminal, or not be valid in the output's
// encoding. So no program writes one as it stands unless the output is the
// driver's own form for it; each kind of output has one form, kept here:
//
// - "<XX>" for the bytes of an EscapeSet (EscapeBytes): the inspectors'
//   views and PPD listings, where <XX> is what the driver writes and what a
//   PPD reader decodes in a quoted value. Each set is the bytes that would
//   break that one place (below).
// - ShownText: a text in paktool's findings and messages, "..." with every
//   byte but printable ASCII, '"' and '<' as <XX>: one line a finding, which
//   a script splits at ": ", whatever the file holds. A printer name there
//   takes the form of paktool's QuotedName (paktool/pak_input.h) instead:
//   the same one line, but in the locale's encoding with \" and \\, so
//   that what the quotes hold is the name to type back.
// - CQuoted: a text in the differences of paktool roundtrip, "..." with C's
//   escapes (\" \\ \xXX for every byte but printable ASCII): a difference of
//   one quote or backslash in PostScript code must show, and a reader of
//   code reads this form as it is meant.
// - "<XX>" for the control bytes (below 0x20 and 0x7F) of a UTF-8 text
//   on a line of paktool dump's annotations, which show texts as json gives
//   them but must not end the line or drive the terminal.
// - HexBytes, beside a text that is not all PrintableAscii: the json
//   document's "...Hex" members, which give the exact bytes that the UTF-8
//   text (converted from code page 850, or with U+FFFD for a path's bytes
//   that are not UTF-8) cannot.
//
// Numbers in the messages of paktool and its PPD compiler take one form too
// (Num): an integer in decimal, a PPD's number (a double) as "%g" writes it,
// which gives the PPD's own digits for the numbers PPDs hold (10, 1.5, 612)
// and never a run of noise digits.
//
// The byte dumps (inspector/dump.cpp) show every byte in the hexadecimal
// column and the bytes themselves in the character column, with NUL as a
// blank and the other control bytes as DEL, as the driver's dump does; that
// table is the dump's own, made for speed.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

// The byte sets that an escaped text writes as "<%02X>" (upper-case digits).
enum class EscapeSet {
  Control,         // below 0x20 and above 0x7F: the readable form of a JCL text
  PpdQuoted,       // those, '"' and '<': a quoted PPD value whose readers decode <XX>
  PpdTranslation,  // below 0x20, 0x7F, ':' and '<': a PPD translation text
  Message,         // below 0x20, from 0x7F, '"' and '<': a text of ShownText
  Terminal,        // below 0x20 and 0x7F: a UTF-8 text on a line of the terminal
};

// Rewrites `text` in place, each byte of the set as "<%02X>".
void EscapeBytes(std::string& text, EscapeSet set);

// A text as a finding or message of paktool shows it: in double quotes,
// printable ASCII as it is but '"' and '<', every other byte as <XX>.
std::string ShownText(std::string_view text);
// The same without the quotes, for a text that stands alone in a column.
std::string EscapedText(std::string_view text);

// A text in double quotes with C's escapes: '"' and '\\' after a backslash,
// every byte but printable ASCII as \xXX (upper-case digits).
std::string CQuoted(std::string_view text);

// Whether every byte is printable ASCII (0x20 to 0x7E).
bool PrintableAscii(std::string_view text);

// Every byte as two upper-case hexadecimal digits, without separators.
std::string HexBytes(std::string_view bytes);

// A number in a message (above): an integer in decimal, a double as "%g".
std::string Num(int64_t v);
std::string Num(double v);
template <std::integral T>
std::string Num(T v) {
  return Num(static_cast<int64_t>(v));
}
