// The voice's filter section as the kernel drives it: drive, saturation and the filter stage.

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace enginetest;

namespace
{
// The first sample at which two renderings differ, or their length.
std::size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}
} // namespace

// A drive of 0 dB is not applied at all. It must sound exactly like a drive applied with a factor of 1
// (a drive so small its factor rounds to 1), while any drive that leaves 0 dB within a call, even
// after the call's first sample, is applied from that call on.
TEST(VoiceFilter, DriveIsLeftOutOnlyWhereItsFactorIsOne)
{
    constexpr unsigned long block = 64;
    constexpr unsigned long before = 40 * block; // frames before the drive is automated
    struct Case
    {
        const char* name;
        float initial;
        float automated; // ramped to from frame `before` on
        bool sameAsDry;
    };
    const Case cases[] = {
        { "0 dB throughout", 0.0f, 0.0f, true },
        { "a factor that rounds to 1", 1e-7f, 1e-7f, true },
        { "ramped from 0 dB to a factor of 1", 0.0f, 1e-7f, true },
        { "ramped from 0 dB to 24 dB", 0.0f, 24.0f, false },
    };
    auto render = [&](const Case& c) {
        EngineHarness h(48000.0);
        h.set(K::Osc1SquareGain, 0.0f);
        h.set(K::PreFilterDrive, c.initial);
        auto first = h.render(before, { noteOn(0, 45) }, block).left;
        h.automate(K::PreFilterDrive, c.automated);
        const auto rest = h.render(4096, {}, block).left;
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const auto dry = render(cases[0]);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto out = render(c);
        if (c.sameAsDry)
            EXPECT_EQ(out, dry);
        else
            EXPECT_LT(firstDifference(out, dry), before + block); // within the first call of the ramp
    }
}
