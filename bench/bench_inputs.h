// Inputs for the benchmarks, made with the test builder: a block of random
// bytes, a PAK file with the largest directory the header allows, and the
// largest well-formed block that the field widths allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "testkit/pak_builder.h"

namespace benchpak {

using testkit::Bytes;

// The printer count field is signed 16-bit: 32,767 records at most.
constexpr int kMaxPrinters = 32767;

// n bytes from a fixed-seed generator, the same on every run.
Bytes RandomBytes(size_t n, uint64_t seed = 0x6b657374726c);

// A PAK file of the profile's signature with one printer holding `block`.
Bytes OnePrinterPak(Layout layout, const std::string& name, const Bytes& block);

// A PAK file with `count` printers, each with a small block of its own.
Bytes ManyPrintersPak(Layout layout, int count);

// A PAK file of about `bytes` bytes: printers with the largest well-formed
// block, then one small printer named "Bench Small Printer" (what a dump of
// one printer of a large file reads).
Bytes LargeFilePak(Layout layout, size_t bytes);

// The largest well-formed block: a UI block list of nearly 65,535 bytes (blocks
// of 32 entries, so that every constraint bit can name an entry), 65,535
// constraint records, every descriptor string and table, and an information
// segment filled up to the 65,535 bytes that a UI offset can reach, with
// encoded invocation strings (tokens, hexadecimal runs, line ends).
Bytes LargestBlock(Layout layout);

// A long encoded string of dictionary tokens, one-byte and 0xFF forms mixed,
// and its NUL: about n bytes.
std::string TokenRun(size_t n);
// A hexadecimal run "<...>" of about n digits, and its NUL.
std::string HexRun(size_t n);

}  // namespace benchpak
