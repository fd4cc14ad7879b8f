#pragma once

// Where arpeggio steps belong when their length changes once: the steps before the change keep the
// old length; the first step after the change is the earliest that either length puts there (the
// step that was due keeps its place unless the new length brings one forward), or, when a step falls
// on the change, the new length goes on from that step. Frames count from the first step.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace steptimes
{
enum class Timing
{
    Grid,   // on the host's grid: multiples of the length; a grid point g sounds on frame g - 1, whose
            // end reaches it (0 on frame 0)
    Running // counted from the step before: each step one length after it
};

inline std::vector<int64_t> expected(Timing timing, int64_t before, int64_t after, int64_t change, int64_t total)
{
    std::vector<int64_t> steps;
    if (timing == Timing::Grid)
    {
        auto frame = [](int64_t point) { return point == 0 ? 0 : point - 1; };
        // The first grid frame at or after `from` for a length.
        auto firstFrom = [&](int64_t length, int64_t from) {
            int64_t point = std::max<int64_t>(0, (from + 1) / length * length);
            while (frame(point) < from)
                point += length;
            return frame(point);
        };
        for (int64_t point = 0; frame(point) < change; point += before)
            steps.push_back(frame(point));
        // A step whose grid point is the change itself sounds on the frame before it.
        const bool onTheChange = !steps.empty() && steps.back() == change - 1;
        const int64_t first =
            onTheChange ? firstFrom(after, change) : std::min(firstFrom(before, change), firstFrom(after, change));
        for (int64_t at = first; at < total; at = firstFrom(after, at + 1))
            steps.push_back(at);
        return steps;
    }

    int64_t last = 0;
    for (int64_t at = 0; at < change; at += before)
        steps.push_back(last = at);
    const int64_t due = last + before;
    const int64_t early = last + after;
    for (int64_t at = early >= change && early < due ? early : due; at < total; at += after)
        steps.push_back(at);
    return steps;
}
} // namespace steptimes
