// What the paktool tests share: running the program, a sound block to damage,
// sound blocks of random contents, and the project's own PPDs compiled.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testkit/pak_builder.h"
#include "testkit/test_support.h"

namespace paktoolkit {

using testkit::Bytes;

testkit::RunResult RunPaktool(const std::vector<std::string>& args);

// What a test may turn in the sound block; the defaults give the block
// that SoundBlock(layout) describes.
struct SoundBlockKnobs {
  std::string prName = "Alpha Printer";
  uint16_t duplexDefault = 0;
  std::vector<testkit::UiEntrySpec> duplex = {{"None", "Off", "<</Duplex false>>setpagedevice"},
                                              {"DuplexNoTumble", "On", "<</Duplex true>>setpagedevice"}};
  std::vector<testkit::UicSpec> uics = {{.block1 = 0, .mask1 = 0x2, .block2 = 1, .mask2 = 0x2}};
  std::string a4Area;  // the text of A4's imageable area, the block's last bytes
};

// Two UI blocks ("PageSize" with Letter and A4, "Duplex" with two entries),
// one constraint between them, a few descriptor strings, paper dimensions
// and imageable areas for both pages. Sound in every layout.
testkit::BlockBuilder SoundBlock(Layout layout, const SoundBlockKnobs& knobs = {});

// A sound block whose counts, names, strings and tables are drawn from rng.
Bytes RandomSoundBlock(Layout layout, std::mt19937& rng);

// A PAK file of the layout's signature with one printer per block, named
// "Printer 0", "Printer 1", ...
Bytes PakOf(Layout layout, const std::vector<Bytes>& blocks);

// The project's three example PPDs compiled for a layout by paktool compile.
Bytes CompiledExamples(Layout layout);

std::string ReadFile(const std::string& path);

// The minimal PPD text of the tests is the test kit's (testkit/test_support.h).
using testkit::MinimalPpd;

}  // namespace paktoolkit
