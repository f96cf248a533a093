// Printers that several tests read: each built once here, with the PAK
// builder, and the expected texts written in the tests that read them.
#pragma once

#include <cstdint>

#include "format/layout.h"
#include "testkit/pak_builder.h"

namespace testkit {

// The printer whose PPD listing (action P) ppd_listing_test spells out: a
// value in every field the listing reads, in each layout.
Bytes ListingFullPrinter(Layout layout);

// The kestrel printer whose readable report (action R) readable_test spells
// out.
Bytes ReadableFullPrinter();

// The printer whose structure view (action V) structure_test spells out:
// one printer described once and built in each layout. Every field holds a
// value of its own; the offset cells include 0, -1, 26 and 300, and the
// number cells named ofs... (ResList.uResOffset, ofsDuplex...) hold values
// that an offset cell would print in hexadecimal.
Bytes StructureDemoBlock(Layout layout);

// Two printers whose blocks are plain bytes, for what does not read the
// blocks (the directory, the dumps): "Alpha Laser" (3 bytes, flags 0x10)
// and "Beta Jet 600" (2 bytes, flags 0xABCDEF).
PakSpec TwoPlainPrinters(Layout layout);

// A file of two sound printers, "First Printer" and "Second Printer" (its
// flags secondFlags), each block with its model name, a UI block of page
// sizes and one of duplex modes, a constraint, an imageable area and a font:
// every action has something to write from them.
Bytes TwoPrinterPak(Layout layout, uint32_t secondFlags = 0);

}  // namespace testkit
