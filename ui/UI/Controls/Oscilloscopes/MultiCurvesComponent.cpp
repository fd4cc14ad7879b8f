#include "UI/Controls/Oscilloscopes/MultiCurvesComponent.h"

#include <algorithm>
#include <cmath>

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"

namespace
{
template <typename T>
void store(T& field, T value)
{
    if (field != value)
        field = value;
}
} // namespace

MultiCurvesComponent::MultiCurvesComponent()
{
    setOpaque(false);
    const juce::Colour lineColours[] = {Varnik::blue, Varnik::green, Varnik::orange, Varnik::red};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {lineColours[i], lineColours[i].darker(0.4f)};
    setFramesPerSecond(60);
}

void MultiCurvesComponent::setWidth(float value) { store(width, value); }
void MultiCurvesComponent::setOffset(float value) { store(offset, value); }
void MultiCurvesComponent::setFeedback(float value) { store(feedback, value); }
void MultiCurvesComponent::setLeftDepth(float value) { store(leftDepth, value); }
void MultiCurvesComponent::setRightDepth(float value) { store(rightDepth, value); }
void MultiCurvesComponent::setRate(float value) { store(rate, value); }
void MultiCurvesComponent::setEqualDepth(bool value) { store(equalDepth, value); }
void MultiCurvesComponent::setDelayLinesCount(int value) { store(delayLinesCount, value); }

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

void MultiCurvesComponent::update()
{
    if (!paused)
        elapsedMs += static_cast<float>(getMillisecondsSinceLastUpdate());
}

float MultiCurvesComponent::drift() const
{
    return std::sqrt(std::max(rate, 0.0f)) / 30.0f * elapsedMs * 0.4f;
}

juce::Path MultiCurvesComponent::tracePath(int channel, int line) const
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float d = drift();
    const float depth = channel == 2 || equalDepth ? rightDepth : leftDepth;
    const float lines = static_cast<float>(std::max(delayLinesCount, 1));
    juce::Path path;
    path.startNewSubPath(0.0f, halfHeight);
    const int points = static_cast<int>(pointCount);
    for (int k = 0; k <= points; ++k)
    {
        const float fk = static_cast<float>(k);
        const float phase = (fk - d) * phaseStep +
                            twoPi * (-0.5f * width * static_cast<float>(channel - 1) -
                                     0.5f * offset * static_cast<float>(line - 1) / lines);
        path.lineTo(xStep * fk, halfHeight + std::sin(phase) * halfHeight * depth);
    }
    path.lineTo(static_cast<float>(getWidth()), halfHeight);
    return path;
}

void MultiCurvesComponent::paint(juce::Graphics& g)
{
    const auto& metrics = UIMetrics::of(this);
    g.setColour(Varnik::blue.darker(0.4f).brighter((30.0f - delayTime) / 10.0f).withAlpha(0.05f));
    g.fillRect(getLocalBounds());
    const float lineWidth = metrics.getLineWidth();
    // The colour table has four lines.
    const int lines = std::min(delayLinesCount, static_cast<int>(colours.size()));
    for (int c = 2; c >= 1; --c)
        for (int l = lines; l >= 1; --l)
        {
            const auto& pair = colours[static_cast<std::size_t>(l - 1)];
            g.setColour(c == 1 ? pair.first : pair.second);
            g.strokePath(tracePath(c, l), juce::PathStrokeType((feedback + 1.0f) * lineWidth));
        }
    g.setColour(juce::Colours::white);
    g.drawRect(getLocalBounds(), static_cast<int>(lineWidth));
}

void MultiCurvesComponent::resized()
{
    halfHeight = static_cast<float>(getHeight() / 2);
    xStep = static_cast<float>(getWidth()) / pointCount;
    phaseStep = 2.0f * juce::MathConstants<float>::twoPi / pointCount;
}

void MultiCurvesComponent::mouseDown(const juce::MouseEvent& event)
{
    // A right click belongs to the control's value entry.
    if (event.mods.isRightButtonDown())
        return;
    paused = !paused;
}
