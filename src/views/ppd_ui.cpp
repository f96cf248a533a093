// The user-interface part of the PPD listing.
