/*
 * Builds a row of steps and lays them out, colours them and forwards attach, ticks and flashes to
 * them. Values never pass through the container: each step binds to its own parameter and handles
 * its own mouse input. Length and resolution are independent, the first deciding layout and
 * visibility and the second only the colour groups.
 */
#include "UI/Controls/StepSequencer/StepSequencerContainer.h"

#include <algorithm>
#include <cmath>

#include "Parameters/Parameter.h"

StepSequencerContainer::StepSequencerContainer(Parameter* parameterToEdit, std::vector<Parameter*> stepParameters,
                                               std::string title)
    : UIContainer(parameterToEdit, std::move(title))
{
    alwaysUpdate = true;
    setInterceptsMouseClicks(false, true);
    std::vector<Parameter*> all;
    all.reserve(stepParameters.size() + 1);
    // The container's own parameter becomes step 0, so there is one step more than there are step
    // parameters. A null entry still gets a step, which keeps the indexes aligned.
    all.push_back(parameterToEdit);
    all.insert(all.end(), stepParameters.begin(), stepParameters.end());
    for (auto* p : all)
    {
        auto step = std::make_unique<StepSequencerStep>(p, p != nullptr ? p->name : std::string());
        // The title is hidden, but still names the step in right-click reports.
        step->setDisplayTitle(false);
        addAndMakeVisible(*step);
        steps.push_back(std::move(step));
    }
}

void StepSequencerContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    for (auto& step : steps)
    {
        step->attach(state);
        // Copied at this moment, so the container's delegate has to be set before attach.
        step->delegate = delegate;
    }
}

void StepSequencerContainer::update()
{
    UIContainer::update();
    for (auto& step : steps)
        step->update();
}

void StepSequencerContainer::setSequencerLength(int n)
{
    sequencerLength = n;
    resized();
}

void StepSequencerContainer::setResolution(float r)
{
    resolution = r;
    updateColors();
}

void StepSequencerContainer::blinkStep(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < steps.size())
        steps[static_cast<std::size_t>(index)]->blinkStep();
}

int StepSequencerContainer::groupSize(float r)
{
    // NaN and negative resolutions fall through to the last case.
    for (const float scale : {1.0f, 4.0f, 16.0f})
    {
        // 4 gives groups of 4; 0.75 fails at scale 1 and gives floor(3) = 3; 0.05 fails at every
        // scale and gives 16. The cap keeps the cast to int in range, even for infinity. The
        // result is at least 1, so updateColors can divide by it.
        const float g = std::floor(scale * r);
        if (g >= 1.0f)
            return static_cast<int>(std::min(g, 65536.0f));
    }
    return 16;
}

void StepSequencerContainer::updateColors()
{
    const int g = groupSize(resolution);
    for (std::size_t i = 0; i < steps.size(); ++i)
        steps[i]->setColor((static_cast<int>(i) / g) % 2 == 0 ? juce::Colours::white : mainColor);
}

void StepSequencerContainer::resized()
{
    UIContainer::resized();
    for (auto& step : steps)
        step->setVisible(false);
    if (sequencerLength < 1)
        return;
    // A length beyond the step count leaves the missing steps' places empty.
    const int n = std::min(sequencerLength, static_cast<int>(steps.size()));
    // The width is shared by the requested length, not by the steps present. Each left edge is
    // computed from the unrounded width, so rounding does not add up: with 100 pixels and 16
    // steps, step 3 starts 18 pixels in and is 6 wide.
    const float left = getLeftMargin();
    const float top = getTopMargin();
    const float w = (static_cast<float>(getWidth()) - left - getRightMargin()) / static_cast<float>(sequencerLength);
    const int y = static_cast<int>(titleHeight + top);
    const int h = static_cast<int>(static_cast<float>(getHeight()) - titleHeight - (top + getBottomMargin()));
    for (int i = 0; i < n; ++i)
    {
        auto& step = *steps[static_cast<std::size_t>(i)];
        step.setBounds(static_cast<int>(static_cast<float>(i) * w + left), y, static_cast<int>(w), h);
        step.setVisible(true);
    }
}
