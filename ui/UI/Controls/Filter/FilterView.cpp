/*
 * Draws a biquad's magnitude response as a filled curve and turns pad positions into cutoff
 * frequencies. A change reaches the screen in two steps. The setters, or a moved live value found
 * by update, raise isDirty; update then empties both cached paths and requests a repaint, and
 * paint rebuilds them from the current values. The curve depends on the view's size, so resized
 * empties the cache too.
 */
#include "UI/Controls/Filter/FilterView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Parameters/Parameter.h"

namespace
{
// A magnitude of 0 (a notch's centre on a column) is drawn at this level, far below the view.
constexpr double lowestDrawnMagnitude = 1e-12;

// Converts the host's 0 to 1 value to the parameter's own range. Without a parameter it gives 0,
// which paint raises to 12 Hz for the cutoff.
float plainValue(const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr ? parameter->convertFrom0to1(parameter->getValue()) : 0.0f;
}
} // namespace

FilterView::FilterView()
{
    hold = true;
    descriptionLabel.setJustificationType(juce::Justification::left);
    // The text sits over the pad: presses on it start a drag like anywhere else.
    descriptionLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(descriptionLabel);
}

void FilterView::setType(BiquadFilterType newType)
{
    // The value is stored before the flag, so an update that sees the flag also sees the new type.
    type.store(static_cast<int>(newType));
    isDirty.store(true);
}

void FilterView::setOrder(int newOrder)
{
    order.store(newOrder);
    isDirty.store(true);
}

void FilterView::update()
{
    const std::atomic<float>* sources[2] = {xSource, ySource};
    float* shown[2] = {&xShown, &yShown};
    for (int i = 0; i < 2; ++i)
    {
        if (sources[i] == nullptr)
            continue;
        const float v = sources[i]->load(std::memory_order_relaxed);
        if (v != *shown[i] || std::isnan(v) || std::isnan(*shown[i]))
        {
            isDirty.store(true);
            *shown[i] = v;
        }
    }
    // Taken once: a change stored meanwhile marks the next tick.
    if (isDirty.exchange(false))
    {
        // An empty responsePath is what makes paint rebuild; without this the repaint would show
        // the old curve.
        responsePath.clear();
        modulatedResponsePath.clear();
        repaint();
    }
}

void FilterView::updateValue(float position, juce::RangedAudioParameter* parameter, ParameterSettings* settings)
{
    if (parameter == nullptr || settings == nullptr)
        return;
    if (parameter != xHostParameter)
    {
        XYControlView::updateValue(position, parameter, settings);
        return;
    }
    // Interpolating between notes gives equal travel per octave: with bounds of 20 and 20000 Hz,
    // position 0.5 gives about 632 Hz, not 10010.
    const float low = noteFromFrequency(settings->minimum);
    const float high = noteFromFrequency(settings->maximum);
    writeValue(parameter, frequencyFromNote(low + position * (high - low)));
}

float FilterView::frequencyValueForLocation(float x) const
{
    const float w = static_cast<float>(getWidth());
    // One octave spans width / 11 pixels: at width 1100, x = 100 gives 24 Hz. The width must not
    // be 0; drawFilterPath's loop doesn't run in that case.
    return lowestFrequency * std::pow(2.0f, x / (w / static_cast<float>(octaveCount)));
}

float FilterView::valueAtGridIndex(float gridIndex) const
{
    return lowestFrequency * std::pow(2.0f, gridIndex);
}

float FilterView::locationForDBValue(float decibels) const
{
    const float h = static_cast<float>(getHeight());
    // Pixels grow downwards, so +24 dB is y = 0, 0 dB the middle and -24 dB the bottom. At height
    // 240, 6 dB gives 240 - 30 * 5 = 90.
    return h - (decibels + decibelRange) * (h / (2.0f * decibelRange));
}

juce::Path FilterView::drawFilterPath(float cutoff, float resonance, double scale, double evaluatedUpTo,
                                      double highest) const
{
    const auto filterType = getType();
    const int power = getOrder();
    BiquadCoefficients coefficients;
    coefficients.sampleRate = 44100.0f;
    coefficients.calculateParams(std::clamp(cutoff, lowestFrequency, static_cast<float>(highest)),
                                 std::clamp(resonance, -decibelRange, decibelRange), 0.0f, filterType);

    const int w = getWidth();
    const float h = static_cast<float>(getHeight());
    juce::Path path;
    path.startNewSubPath(0.0f, h);
    for (int i = 0; i < w; ++i)
    {
        // Columns beyond the highest frequency repeat the response found there.
        const float f = static_cast<float>(
            std::clamp(static_cast<double>(frequencyValueForLocation(static_cast<float>(i))),
                       static_cast<double>(lowestFrequency), highest));
        // Raising the magnitude to the order multiplies its decibels: -3 dB at order 2 becomes -6
        // dB. The floor then keeps log10 away from 0 and limits the level to -240 dB.
        double m = 0.0;
        if (static_cast<double>(f) <= evaluatedUpTo)
            m = std::pow(coefficients.magnitudeForFrequency(static_cast<double>(f) * scale), power);
        const double level = 20.0 * std::log10(std::max(m, lowestDrawnMagnitude));
        const float d = std::min(static_cast<float>(level), decibelRange);
        path.lineTo(static_cast<float>(i), locationForDBValue(d));
    }
    // The loop stops at column w - 1, so other types get a last point at 0 dB on the right edge
    // before the shape closes along the bottom.
    if (filterType != BiquadFilterType::lowPass)
        path.lineTo(static_cast<float>(w), 0.5f * h);
    path.lineTo(static_cast<float>(w), h);
    path.closeSubPath();
    return path;
}

void FilterView::setDescriptionLabelText(float cutoff, float resonance)
{
    char text[96];
    std::snprintf(text, sizeof(text), "F: %.0fHz / Q: %.2fdB", static_cast<double>(cutoff),
                  static_cast<double>(resonance));
    descriptionLabel.setText(text, juce::dontSendNotification);
}

void FilterView::paint(juce::Graphics& g)
{
    const auto& metrics = getMetrics();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const bool live = !isGrey && xSource != nullptr;
    if (responsePath.isEmpty())
    {
        const float cutoff = plainValue(xHostParameter);
        const float resonance = plainValue(yHostParameter);
        setDescriptionLabelText(std::clamp(cutoff, lowestFrequency, static_cast<float>(highestFrequency)),
                                std::clamp(resonance, -decibelRange, decibelRange));
        responsePath = drawFilterPath(cutoff, resonance, frequencyScale, highestEvaluated, highestFrequency);
        // xShown holds a note and must be converted to a frequency; yShown is passed on unchanged.
        if (live)
            modulatedResponsePath = drawFilterPath(frequencyFromNote(xShown), yShown, frequencyScale,
                                                   highestEvaluated, highestFrequency);
    }
    const float lw = metrics.getLineWidth();
    if (live)
    {
        g.setColour(mainColor.darker(1.0f).withAlpha(0.4f));
        g.fillPath(modulatedResponsePath);
    }
    const auto top = mainColor.withAlpha(isGrey ? 0.4f : 1.0f);
    const auto bottom = mainColor.withAlpha(isGrey ? 0.1f : 0.4f);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.5f * h, bottom, 0.0f, h, false));
    g.fillPath(responsePath);
    if (live)
    {
        // Stroked after the main fill, which would otherwise cover this outline.
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.strokePath(modulatedResponsePath, juce::PathStrokeType(lw));
    }
    g.setColour(juce::Colours::white);
    g.strokePath(responsePath, juce::PathStrokeType(lw));
    g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, w, h), metrics.getRectLineWidth());
}

void FilterView::resized()
{
    XYControlView::resized();
    // Clearing this path alone is enough, since paint rebuilds the live curve along with it.
    responsePath.clear();
    const float fh = getMetrics().getValueFontHeight();
    descriptionLabel.setFont(getMetrics().getValueFont().withHeight(0.8f * fh));
    descriptionLabel.setBounds(0, static_cast<int>(fh / 3.0f), getWidth(), static_cast<int>(fh));
}
