#pragma once

#include <cstdint>
#include <vector>

#include "UI/Controls/Sample/SamplerPositions.h"
#include "UI/Controls/UIView.h"

// The sampler's read positions as white lines and granular grains as white dots in their
// channel's row, over the sample editor's waveforms. Takes no clicks.
class SampleReadHeadsView : public UIView
{
public:
    SampleReadHeadsView();

    // Copies both lists and repaints, unless they and the lists held are all empty.
    void updateReadHeads(std::vector<Sampler::ReadPosition> newReadPositions,
                         std::vector<GranularSampler::GrainPosition> newGrainPositions);

    void paint(juce::Graphics& g) override;
    void resized() override { repaint(); }

    // Rows the grains are drawn in (the channel count).
    std::uint64_t lanesCount = 2;
    const std::vector<Sampler::ReadPosition>& getReadPositions() const { return readPositions; }
    const std::vector<GranularSampler::GrainPosition>& getGrainPositions() const { return grainPositions; }

private:
    std::vector<Sampler::ReadPosition> readPositions;
    std::vector<GranularSampler::GrainPosition> grainPositions;
};
