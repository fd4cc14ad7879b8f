/*
 * Draws a block of colour with a curve icon stroked on top. paint fills the background and hands
 * over to paintButton, which asks iconPath for an outline built from nothing but the mode and the
 * component's size. The setters store their value and request a repaint; curveMode is a plain
 * field, so whoever assigns it must call repaint() for the new icon to show.
 */
#include "UI/Controls/CurveSequencer/CurveSequencerStepFooter.h"

#include <cmath>

#include "LookAndFeel/UIMetrics.h"

void CurveSequencerStepFooter::setColor(juce::Colour c)
{
    colour = c;
    repaint();
}

void CurveSequencerStepFooter::setIsGrey(bool grey)
{
    isGrey = grey;
    repaint();
}

void CurveSequencerStepFooter::paint(juce::Graphics& g)
{
    g.setColour(isGrey ? colour.withAlpha(0.2f) : colour);
    g.fillAll();
    paintButton(g);
}

juce::Path CurveSequencerStepFooter::iconPath(int mode, float e, float b)
{
    // The icon spans the middle half of the height, and its width is capped at 1.5 times that span
    // so that a wide footer does not stretch it. For 40 x 20: t = 5, d = 15, w = min(20, 15) = 15,
    // left = 12.5 and right = 27.5.
    const float t = 0.25f * b;
    const float d = b - t;
    const float second = 1.5f * (d - t);
    const float w = std::isnan(second) ? 0.5f * e : std::min(0.5f * e, second);
    const float left = (e - w) * 0.5f;
    const float right = left + w;
    const float q = w / 5.0f;
    const float m = (t + d) * 0.5f;
    const float pi = juce::MathConstants<float>::pi;

    juce::Path path;
    switch (mode)
    {
        case Hold:
            path.startNewSubPath(left, d);
            path.lineTo(left, t);
            path.lineTo(right, t);
            path.lineTo(right, d);
            break;
        case Linear:
            // Angles run clockwise from twelve o'clock: pi to 2 pi is the left half.
            path.addCentredArc(left, m, q, q, 0.0f, pi, 2.0f * pi, true);
            path.addCentredArc(right, m, q, q, 0.0f, 0.0f, pi, true);
            path.startNewSubPath(right, m);
            path.lineTo(left, m);
            break;
        case RampUp:
            path.startNewSubPath(left, d);
            path.lineTo(right, t);
            break;
        case RampDown:
            path.startNewSubPath(left, t);
            path.lineTo(right, d);
            break;
        case Smooth:
            path.addCentredArc(left, d, q, q, 0.0f, pi, 2.0f * pi, true);
            path.addCentredArc(right, t, q, q, 0.0f, 0.0f, pi, true);
            path.startNewSubPath(left, d);
            for (int i = 0; i <= 10; ++i)
            {
                // s follows half a sine wave from 0 to 1, so the curve leaves and arrives flat: i
                // = 0 gives d, i = 5 the middle height and i = 10 gives t.
                const float s = 0.5f + 0.5f * std::sin(pi * static_cast<float>(i) / 10.0f - pi / 2.0f);
                path.lineTo(left + (static_cast<float>(i) / 10.0f) * w, d + (t - d) * s);
            }
            path.lineTo(right, t);
            break;
        default:
            break;
    }
    return path;
}

void CurveSequencerStepFooter::paintButton(juce::Graphics& g)
{
    const auto path = iconPath(curveMode, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    if (path.isEmpty())
        return;
    g.setColour(juce::Colours::white.withAlpha(isGrey ? 0.4f : 1.0f));
    g.strokePath(path, juce::PathStrokeType(UIMetrics::of(this).getLineWidth()));
}
