#pragma once

// What a sampler engine reports of its playback, for the sample editor's read-head overlay.
namespace Sampler
{
struct ReadPosition
{
    float position = 0.0f; // fraction of the whole sample
    float level = 0.0f;    // opacity of its line, 0 to 1
};
} // namespace Sampler

namespace GranularSampler
{
struct GrainPosition
{
    int lane = 0;          // the row (channel) it is drawn in
    float position = 0.0f; // fraction of the whole sample
    float offset = 0.0f;   // inside its row for -1 .. 1
    float level = 0.0f;    // opacity of its dot, 0 to 1
};
} // namespace GranularSampler
