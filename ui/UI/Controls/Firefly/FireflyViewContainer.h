#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "UI/Controls/Firefly/FireflyWing.h"
#include "UI/Controls/UIContainer.h"

class ParameterUI;

// Two pairs of wings whose size follows two live levels, and two labels at the lower corners
// naming the note of two live frequencies with their deviation and value in hertz. Shows the
// engine's feedback values 0 to 3 of one display-only parameter; takes no input.
class FireflyViewContainer : public UIContainer
{
public:
    FireflyViewContainer(ParameterUI* parameter, std::string title);

    // Note name, deviation in semitones and hertz, on three lines.
    static juce::String frequencyText(float frequency);

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void update() override;
    void resized() override;

    std::unique_ptr<juce::Label> leftLabel;
    std::unique_ptr<juce::Label> rightLabel;
    std::vector<juce::Label*> labels;
    // The engine's values 0 and 1 (levels) and 2 and 3 (frequencies); null when the parameter
    // publishes fewer.
    const std::atomic<float>* levels = nullptr;
    const std::atomic<float>* frequencies = nullptr;
    juce::Font font;
    std::array<float, 2> shownLevels{0.0f, 0.0f};
    std::array<float, 2> shownFrequencies{0.0f, 0.0f};
    std::vector<std::unique_ptr<FireflyWing>> wings;

private:
    // Each wing's beat and bounds from the shown levels.
    void layoutWings();
};
