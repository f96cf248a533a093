// The build profiles: what tells the three deliverables apart. Each profile
// file (src/profiles/*.def) holds one BUILD_PROFILE line; build_profile.cpp
// expands them, once, into the table below, and a deliverable picks its row
// by KESTREL_PROFILE_INDEX at compile time.
#pragma once

#include <cstdint>

// The DESPPD layout a profile reads blocks with; also the index of its row.
enum class Layout : uint8_t { Kestrel = 0, Plover = 1, Bittern = 2 };

struct BuildProfile {
  const char* name;         // the deliverable
  const char* szSignature;  // the PAK signature it accepts
  Layout layout;            // its DESPPD layout
};

extern const BuildProfile kKestrelProfile;
extern const BuildProfile kPloverProfile;
extern const BuildProfile kBitternProfile;
// Indexed by Layout.
extern const BuildProfile* const kAllProfiles[3];
