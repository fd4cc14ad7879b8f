#include "UI/Controls/Oscilloscopes/MultiCurvesComponent.h"

#include <cmath>

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"

MultiCurvesComponent::MultiCurvesComponent()
{
    const juce::Colour base[] = {Varnik::blue, Varnik::green, Varnik::orange, Varnik::red};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {base[i], base[i].darker(0.4f)};
    setOpaque(false);
    setFramesPerSecond(60);
}

void MultiCurvesComponent::setWidth(float value)
{
    width = value;
}

void MultiCurvesComponent::setOffset(float value)
{
    offset = value;
}

void MultiCurvesComponent::setFeedback(float value)
{
    feedback = value;
}

void MultiCurvesComponent::setLeftDepth(float value)
{
    leftDepth = value;
}

void MultiCurvesComponent::setRightDepth(float value)
{
    rightDepth = value;
}

void MultiCurvesComponent::setRate(float value)
{
    rate = value;
}

void MultiCurvesComponent::setEqualDepth(bool value)
{
    equalDepth = value;
}

void MultiCurvesComponent::setDelayLinesCount(int value)
{
    delayLinesCount = value;
}

void MultiCurvesComponent::initCurves(int count, float newOffset, float newWidth, float newRightDepth,
                                      float newLeftDepth, bool newEqualDepth, float newFeedback, float newRate)
{
    setDelayLinesCount(count);
    setOffset(newOffset);
    setWidth(newWidth);
    setRightDepth(newRightDepth);
    setLeftDepth(newLeftDepth);
    setEqualDepth(newEqualDepth);
    setFeedback(newFeedback);
    setRate(newRate);
}

void MultiCurvesComponent::advance(float ms)
{
    if (!paused)
        elapsedMs += ms;
}

void MultiCurvesComponent::update()
{
    advance(static_cast<float>(getMillisecondsSinceLastUpdate()));
}

void MultiCurvesComponent::resized()
{
    halfHeight = static_cast<float>(getHeight() / 2);
    xStep = static_cast<float>(getWidth()) / pointCount;
    phaseStep = 4.0f * juce::MathConstants<float>::pi / pointCount;
}

float MultiCurvesComponent::drift() const
{
    // A negative rate would give no real speed; it stands still instead.
    return std::sqrt(std::max(rate, 0.0f)) / 30.0f * elapsedMs * 0.4f;
}

juce::Path MultiCurvesComponent::tracePath(int channel, int line) const
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    const float d = drift();
    const float depth = channel == 2 || equalDepth ? rightDepth : leftDepth;
    const float shift = twoPi * (-0.5f * width * static_cast<float>(channel - 1) -
                                 0.5f * offset * static_cast<float>(line - 1) / static_cast<float>(delayLinesCount));
    juce::Path path;
    path.startNewSubPath(0.0f, halfHeight);
    const int points = static_cast<int>(pointCount);
    for (int k = 0; k <= points; ++k)
    {
        const float phase = (static_cast<float>(k) - d) * phaseStep + shift;
        path.lineTo(xStep * static_cast<float>(k), halfHeight + std::sin(phase) * halfHeight * depth);
    }
    path.lineTo(static_cast<float>(getWidth()), halfHeight);
    return path;
}

void MultiCurvesComponent::paint(juce::Graphics& g)
{
    // brighter() divides by 1 + amount: delay times of 40 and more keep the darkened blue.
    const float tint = std::max((30.0f - delayTime) / 10.0f, 0.0f);
    g.setColour(Varnik::blue.darker(0.4f).brighter(std::isnan(tint) ? 0.0f : tint).withAlpha(0.05f));
    g.fillRect(getLocalBounds());

    const float lineWidth = UIMetrics::of(this).getLineWidth();
    const int lines = std::min(delayLinesCount, static_cast<int>(colours.size()));
    for (int c = channelCount; c >= 1; --c)
        for (int l = lines; l >= 1; --l)
        {
            const auto& pair = colours[static_cast<std::size_t>(l - 1)];
            g.setColour(c == 1 ? pair.first : pair.second);
            g.strokePath(tracePath(c, l), juce::PathStrokeType((feedback + 1.0f) * lineWidth));
        }

    g.setColour(juce::Colours::white);
    g.drawRect(getLocalBounds(), static_cast<int>(lineWidth));
}

void MultiCurvesComponent::mouseDown(const juce::MouseEvent& event)
{
    // A right click belongs to the control's value entry.
    if (event.mods.isRightButtonDown())
        return;
    paused = !paused;
}
