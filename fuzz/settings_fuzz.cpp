// Settings from an arbitrary file, the numbers derived from them and a short
// animation on a small raster: nothing may fault, overflow or read out of
// bounds, whatever the file says.

#include <cstdint>
#include <string>

#include "animation/animation.h"
#include "animation/memory_raster.h"
#include "fuzz_input.h"
#include "settings/ini_profile.h"
#include "settings/settings.h"

using ondelis::fuzz::check;
using ondelis::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // Small screens only, some with no picture rows at all, and a count of
    // ticks that reaches every phase on most of them.
    const int width = 1 + input.byte() % 64;
    const int height = 1 + input.byte() % 72;
    const int ticks = 1 + input.byte() * 2;
    const int firstTerm = input.byte();
    ondelis::IniText profile(input.rest());

    ondelis::Animation animation;
    ondelis::loadSettings(animation.settings, profile, ondelis::defaultSettingsSection);
    ondelis::MemoryRaster raster(width, height);
    const ondelis::AnimationState& state = ondelis::animationState(animation);
    ondelis::animationCreate(animation, raster, width, height, firstTerm);
    for (int tick = 0; tick < ticks; ++tick) {
        ondelis::animationTick(animation);
        check(state.phase >= 0 && state.phase <= 5, "the phase is one of the six");
        check(state.termIndex >= 0 && state.termIndex < 22, "the term is a row of the table");
    }
    ondelis::animationDestroy(animation);
    check(raster.livePens() == 0, "every pen is deleted");
    return 0;
}
