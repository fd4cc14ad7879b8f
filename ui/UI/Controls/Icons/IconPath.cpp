/*
 * Builds small icons as JUCE paths from fixed fractions of the box. Most take their scale from the
 * height and only their centre from the width, so a wide box moves them without stretching them;
 * the web and preset pack icons scale with both sides. No state is kept, and each call returns a
 * new path.
 */
#include "UI/Controls/Icons/IconPath.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
}

juce::Path UndoPath::path(float, float, float w, float h)
{
    const float cx = 0.5f * w, cy = 0.5f * h;
    const float r = 0.2f * h, s = 0.12f * h, t = 0.06f * h;
    const float x0 = cx - r, y0 = cy - r;
    juce::Path p;
    p.addTriangle(x0, y0, x0 + s, y0 - t, x0 + s, y0 + t);
    p.startNewSubPath(x0, y0);
    p.lineTo(cx, y0);
    // Angles run clockwise from the top, so 0 to pi is the right half, and false continues the
    // current line. With w = h = 100 the hook goes from the tip at (30, 30) over (70, 50) to (36,
    // 70).
    p.addCentredArc(cx, cy, r, r, 0.0f, 0.0f, pi, false);
    p.lineTo(x0 + t, cy + r);
    return p;
}

juce::Path DicePath::path(float, float, float w, float h)
{
    const float cx = 0.5f * w, cy = 0.5f * h;
    const float s = 0.64f * h, q = 0.25f * s, pip = 0.02f * h;
    juce::Path p;
    p.addRoundedRectangle((w - s) / 2.0f, (h - s) / 2.0f, s, s, 0.1f * s);
    const float centres[5][2] = {{cx, cy}, {cx - q, cy - q}, {cx - q, cy + q}, {cx + q, cy - q}, {cx + q, cy + q}};
    for (const auto& c : centres)
    {
        // A new subpath for each pip keeps lines from running between the pips.
        p.startNewSubPath(c[0], c[1]);
        p.addCentredArc(c[0], c[1], pip, pip, 0.0f, 0.0f, 2.0f * pi, false);
    }
    return p;
}

juce::Path SquareWaveformPath::path(float, float, float w, float h)
{
    const float cx = 0.5f * w, e = 0.3f * h, yl = 0.7f * h, yh = 0.3f * h, xm = cx - 0.12f * h;
    juce::Path p;
    p.startNewSubPath(cx - e, yl);
    p.lineTo(cx - e, yh);
    p.lineTo(xm, yh);
    p.lineTo(xm, yl);
    p.lineTo(cx + e, yl);
    // The last rise belongs to the next period: with w = h = 100 the wave is high from x = 20 to
    // 38 in a period from 20 to 80.
    p.lineTo(cx + e, yh);
    return p;
}

juce::Path TriangleWaveformPath::path(float, float, float w, float h)
{
    const float c = 0.5f * w;
    juce::Path p;
    p.startNewSubPath(c - 0.3f * h, 0.7f * h);
    p.lineTo(c, 0.3f * h);
    p.lineTo(c + 0.3f * h, 0.7f * h);
    return p;
}

juce::Path SawtoothWaveformPath::path(float, float, float w, float h)
{
    const float c = 0.5f * w;
    juce::Path p;
    p.startNewSubPath(c - 0.3f * h, 0.7f * h);
    p.lineTo(c + 0.3f * h, 0.3f * h);
    p.lineTo(c + 0.3f * h, 0.7f * h);
    return p;
}

juce::Path NoiseWaveformPath::path(float, float, float w, float h)
{
    static constexpr float v[13] = {0.23f, -0.65f, 0.53f, -0.03f, 0.69f, -0.24f, 0.71f,
                                    -0.98f, 0.27f, -0.23f, 0.62f, -0.74f, 0.24f};
    const float c = 0.5f * w;
    juce::Path p;
    p.startNewSubPath(c - 0.3f * h, 0.5f * h);
    // Dividing by 13 puts the last table point at 12/13 of the width and leaves the rest for the
    // return to the midline. The table stays within -1 to 1, so the line keeps between 0.3 h and
    // 0.7 h.
    for (int i = 0; i < 13; ++i)
        p.lineTo(c - 0.3f * h + 0.6f * h * static_cast<float>(i) / 13.0f, 0.5f * h + 0.2f * h * v[i]);
    p.lineTo(c + 0.3f * h, 0.5f * h);
    return p;
}

juce::Path PulseWidthPath::path(float, float, float w, float h)
{
    const float c = 0.5f * w;
    juce::Path p;
    p.startNewSubPath(c - 0.3f * h, 0.7f * h);
    p.lineTo(c - 0.3f * h, 0.3f * h);
    p.lineTo(c - 0.12f * h, 0.3f * h);
    p.lineTo(c - 0.12f * h, 0.7f * h);
    p.lineTo(c + 0.3f * h, 0.7f * h);
    p.lineTo(c + 0.3f * h, 0.3f * h);
    const float dashX = c + 0.09f * h, step = 0.4f * h / 3.0f;
    for (int k = 0; k < 3; ++k)
    {
        // Each step is half gap, half dash, going up from the baseline: at h = 100 the first dash
        // runs from y = 63.3 to 56.7, and the last ends at 30, level with the top of the pulse.
        p.startNewSubPath(dashX, 0.7f * h - (static_cast<float>(k) + 0.5f) * step);
        p.lineTo(dashX, 0.7f * h - static_cast<float>(k + 1) * step);
    }
    p.startNewSubPath(c - 0.045f * h, 0.3f * h);
    p.lineTo(c + 0.015f * h, 0.3f * h);
    return p;
}

juce::Path StarPath::path(float, float, float, float h)
{
    juce::Path p;
    p.addStar({0.5f * h, 0.5f * h}, 5, 0.15f * h, 0.35f * h);
    return p;
}

juce::Path WebUrlPath::path(float, float, float w, float h)
{
    const float mx = 0.15f * w, my = 0.15f * h;
    juce::Path p;
    p.startNewSubPath(0.5f * w, my);
    p.lineTo(mx, my);
    p.lineTo(mx, h - my);
    p.lineTo(w - mx, h - my);
    p.lineTo(w - mx, 0.5f * h);
    p.startNewSubPath(0.5f * w, 0.5f * h);
    p.lineTo(w - mx, my);
    p.lineTo(w - 2.5f * mx, my);
    // Goes back to the tip, so that the second barb starts there without a new subpath.
    p.lineTo(w - mx, my);
    p.lineTo(w - mx, 2.5f * my);
    return p;
}

juce::Path PresetPackPath::path(float, float, float w, float h)
{
    const float a = 0.18f * w, b = 0.25f * h;
    juce::Path p;
    p.startNewSubPath(a, b);
    p.lineTo(a, h - b);
    p.lineTo(w - a, h - b);
    p.lineTo(w - a, b + 0.08f * h);
    p.lineTo(0.5f * w, b + 0.08f * h);
    p.lineTo(0.5f * w, b);
    // The closing edge is the raised left half of the top.
    p.closeSubPath();
    return p;
}
