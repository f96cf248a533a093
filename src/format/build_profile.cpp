/*
 * Expands each profile file into a constant and tabulates their addresses.
 */
#include "format/build_profile.h"

#define BUILD_PROFILE(name, sig, lay) {#name, sig, Layout::lay}
const BuildProfile kKestrelProfile =
#include "profiles/kestrel.def"
    ;
const BuildProfile kPloverProfile =
#include "profiles/plover.def"
    ;
const BuildProfile kBitternProfile =
#include "profiles/bittern.def"
    ;
#undef BUILD_PROFILE

// Keep in Layout's order: Plover = 1 must find &kPloverProfile.
const BuildProfile* const kAllProfiles[3] = {&kKestrelProfile, &kPloverProfile, &kBitternProfile};
