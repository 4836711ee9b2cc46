#pragma once
// What the cat and the loops are made to be. The tool aims at these; tests/asset_check.cpp
// measures the written files against them.

namespace assets {

// The loops against the keys. Every pad is levelled alike, with the backing under them as
// their bed; then the set is as loud as it may be while every key, over the first 400 ms from
// its attack as the keyboard plays it, stands kKeyOverLoopsDb above the loudest 400 ms of any
// pads a child can have on together, as the app mixes them: n sounding pads at 1/sqrt(n)
// each, and the groove stepping back by kLoopsDuck under a key's attack (LoopMix in
// app/playing/pad_state.h; the two must agree). Louder would bury a key; quieter only dims
// the pads.
constexpr double kKeyOverLoopsDb = 6.0;
constexpr double kLoopsDuck = 0.5;  // LoopMix::kDuck
// A pad alone (over the backing) is about as present as a key: within this of the median
// key's first 400 ms.
constexpr double kPadPresenceDb = 3.0;
constexpr double kKeyOverLoopsSlackDb = 1.0;  // at most this much more, or the pads are dimmer than they need be
constexpr double kBackingUnderPadsDb = 3.0;
constexpr double kLoopBalanceDb = 1.0;  // each pad within this of the pads' mean
constexpr double kKeyVolume = 0.8;      // the keyboard's players in the scenes

// The cat meows an octave above its key: C3 to E4 would be lower than any cat, C4 to E5 is a
// cat's own range, and an octave keeps every tune in tune.
constexpr int kCatTranspose = 12;
constexpr double kCatPitchToleranceCents = 15.0;
// Bright as a cat: the energy's centre well above 1 kHz, most of it above 1 kHz, and the
// harmonics carrying on past 4 kHz rather than stopping there.
constexpr double kCatMinCentroidHz = 1100.0;
constexpr double kCatMinShareAbove1k = 0.5;
constexpr double kCatMinShareAbove4k = 0.01;
// The shape of a miaow: brightness rising as the mouth opens and falling as it closes, its
// top inside the call, and a voice that swells rather than starts at full strength.
constexpr double kCatMinGlide = 1.5;  // the top over both the start and the end
constexpr double kCatTopFrom = 0.2, kCatTopTo = 0.7;
constexpr double kCatMinRiseMs = 60.0;
// A meow's first 400 ms as loud as a soundfont key's (they swell, so their loud middle is louder).
constexpr double kMeowAttackLoudness = -19.2;
constexpr double kMeowAttackToleranceDb = 1.0;

}  // namespace assets
