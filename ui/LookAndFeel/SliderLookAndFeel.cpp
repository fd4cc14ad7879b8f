/*
 * Draws linear and rotary sliders from three paths held between draws. Both draw methods call
 * checkCache first, which empties the paths when the value or area differs from the stored one; an
 * empty path is then the signal to build it again. Colours and strokes are applied on each draw
 * and are not part of the cached state. For knobs with a picture, drawImage lets one of the shape
 * methods fill imagePath and then strokes it.
 */
#include "LookAndFeel/SliderLookAndFeel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

juce::Colour greyed(juce::Colour colour, bool grey)
{
    return grey ? colour.withAlpha(0.4f) : colour;
}
} // namespace

SliderLookAndFeel::SliderLookAndFeel()
{
    mainColor = Varnik::blue;
    parameter = nullptr;
    isGrey = false;
}

juce::Slider::SliderLayout SliderLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    // The empty box keeps the framework from laying out its own value text, since the draw methods
    // below write it themselves.
    layout.textBoxBounds = {};
    return layout;
}

juce::String SliderLookAndFeel::textValue(juce::Slider& slider)
{
    if (valueText.isNotEmpty())
        return valueText;
    const double value = slider.getValue();
    if (!titles.empty())
    {
        // The cast drops the fraction, so 2.9 picks title 2. An index outside the list gives an
        // empty text instead of reading past the end.
        const auto index = static_cast<long long>(value);
        if (index < 0 || index >= static_cast<long long>(titles.size()))
            return {};
        return juce::String(titles[static_cast<std::size_t>(index)]);
    }
    return updateValueText(static_cast<float>(value));
}

void SliderLookAndFeel::setModulatedValue(float value, bool modulated)
{
    // checkCache does not compare the modulated value, so the paths must be emptied here;
    // otherwise the next draw would reuse the old bar or arc.
    isModulated = modulated;
    modulatedValue = value;
    valuePath.clear();
    imagePath.clear();
    modulationPath.clear();
}

// Has to run before a draw method tests its paths for emptiness, because the paths hold absolute
// coordinates for one value and one area.
void SliderLookAndFeel::checkCache(juce::Slider& slider, int x, int y, int width, int height)
{
    const double value = slider.getValue();
    if (value == static_cast<double>(cachedValue) && x == cachedX && y == cachedY && width == cachedWidth &&
        height == cachedHeight)
        return;
    cachedValue = static_cast<float>(value);
    cachedX = x;
    cachedY = y;
    cachedWidth = width;
    cachedHeight = height;
    valuePath.clear();
    imagePath.clear();
    modulationPath.clear();
}

void SliderLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    checkCache(slider, x, y, width, height);
    const auto& metrics = metricsFor(slider);
    const bool horizontal = style == juce::Slider::LinearHorizontal;
    const float p = sliderPos;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float lw = metrics.getLineWidth();
    const float middle = static_cast<float>(x + width / 2);

    // A vertical bar runs from the value position down to the bottom: with y = 0, h = 100 and p =
    // 30 it is 70 high. A centred bar starts at the middle, and left of it the width is negative,
    // which the path accepts by extending leftwards.
    if (valuePath.isEmpty())
    {
        if (!horizontal)
            valuePath.addRectangle(fx, p, w, fy - p + h);
        else if (isCentered)
            valuePath.addRectangle(middle, fy, p - middle, h);
        else
            valuePath.addRectangle(fx, fy, p, h);
    }
    // The modulation bar is a tenth of the slider's thickness, centred across it, and runs from
    // the value position to the modulated one. With the area at the origin, w = 200, p = 50 and m
    // = 0.5, it starts at 50 and is 50 wide. A modulated value below the current one gives a
    // negative length, so the bar runs the other way.
    if (!isGrey && isModulated && modulationPath.isEmpty())
    {
        const float m = modulatedValue;
        if (!horizontal)
            modulationPath.addRectangle(fx + 0.45f * w, p, 0.1f * w, h * (1.0f - m) - p);
        else
            modulationPath.addRectangle(p, fy + 0.45f * h, m * w - p, 0.1f * h);
    }

    // The gradient starts at half the height, so the upper half has the full top colour and the
    // fade happens in the lower half only.
    const float top = static_cast<float>(height / 2);
    const auto fillTop = mainColor.withAlpha(isGrey ? 0.4f : 1.0f);
    const auto fillBottom = mainColor.withAlpha(isGrey ? 0.1f : 0.6f);
    g.setGradientFill(juce::ColourGradient(fillTop, 0.0f, top, fillBottom, 0.0f, h, false));
    g.fillPath(valuePath);

    juce::Colour frame = juce::Colours::white;
    if (isGrey)
        frame = juce::Colours::white.withAlpha(0.4f);
    else if (isModulated)
    {
        // Painted after the value bar, so that the part lying over it stays visible; the frame
        // follows last and covers the edges of both.
        g.setColour(mainColor.darker(1.0f));
        g.fillPath(modulationPath);
    }
    g.setColour(frame);
    g.drawRect(juce::Rectangle<float>(fx, fy, w, h), metrics.getRectLineWidth());

    // A centred slider shows a rounded handle two line widths wide at the value position and
    // returns before the text is drawn.
    if (horizontal && isCentered)
    {
        g.setColour(frame);
        g.fillRoundedRectangle(p - lw, fy + 0.15f * h, 2.0f * lw, 0.7f * h, 0.8f * lw);
        return;
    }

    const float fontHeight = metrics.getValueFontHeight();
    // Narrow sliders shrink the text: at a width of 40 it is at most 18 high, whatever the
    // editor's font height.
    const float f = std::min(fontHeight, 0.45f * w);
    g.setColour(greyed(juce::Colours::white, isGrey));
    g.setFont(metrics.getValueFont().withHeight(f));
    juce::Rectangle<int> box;
    if (!horizontal)
    {
        // The text sits just above the bar's edge, or below the edge when there is no room above.
        // With both heights at 20, p = 50 puts the box at 30 to 50, while p = 10 puts it at 10 to
        // 30.
        const float boxTop = p >= fontHeight ? p - f : p;
        box = {0, static_cast<int>(boxTop), static_cast<int>(w), static_cast<int>(f)};
    }
    else
    {
        // The same choice sideways with a box two font heights wide: at a font height of 20, p =
        // 50 places it from 10 to 50 and p = 30 from 30 to 70.
        const float left = p >= 2.0f * fontHeight ? p - 2.0f * f : p;
        box = {static_cast<int>(left), y, static_cast<int>(2.0f * f), height};
    }
    g.drawFittedText(textValue(slider), box, juce::Justification::centred, 2);
}

void SliderLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                         juce::Slider& slider)
{
    checkCache(slider, x, y, width, height);
    const auto& metrics = metricsFor(slider);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float cx = static_cast<float>(x) + 0.5f * w, cy = static_cast<float>(y) + 0.5f * h;
    const float r0 = static_cast<float>(std::min(height / 2, width / 2));
    const float vm = metrics.getVerticalMargin();
    // The ring is pulled in by one vertical margin to leave a band for the modulation arc around
    // it.
    const float r = r0 - vm;
    const float range = rotaryEndAngle - rotaryStartAngle;
    const float angle = rotaryStartAngle + sliderPosProportional * range;

    if (valuePath.isEmpty())
    {
        // Angles run clockwise from the top, so this arc leaves a gap of 0.2 pi at the bottom,
        // with a dot just inside it. Since the gap is built at pi, turning the path by angle - pi
        // brings it to the value: an angle of pi needs no turn, and an angle of 0 turns the gap to
        // the top.
        valuePath.addCentredArc(cx, cy, r, r, 0.0f, -0.9f * pi, 0.9f * pi, true);
        const float d = 0.18f * r;
        valuePath.addEllipse(cx - 0.5f * d, cy + r - 2.0f * d, d, d);
        valuePath.applyTransform(juce::AffineTransform::rotation(angle - pi, cx, cy));
    }
    if (!isGrey && isModulated && modulationPath.isEmpty())
    {
        // The arc is built relative to zero and then turned to the knob's angle. The min and max
        // keep its start before its end for either sign: a value of 0.7 modulated to 0.4 spans
        // -0.3 to 0 of the range, ending at the knob's position.
        const float delta = modulatedValue - sliderPosProportional;
        // With a stroke of 0.8 margins this radius puts the arc's outer edge exactly on r0: for r0
        // = 50 and a margin of 10 it covers 42 to 50, outside the ring at 40.
        const float radius = r0 - 0.4f * vm;
        modulationPath.addCentredArc(cx, cy, radius, radius, 0.0f, std::min(delta, 0.0f) * range,
                                     std::max(delta, 0.0f) * range, true);
        modulationPath.applyTransform(juce::AffineTransform::rotation(angle, cx, cy));
    }

    if (isGrey)
        g.setColour(mainColor.withAlpha(0.4f));
    else
    {
        if (isModulated)
        {
            g.setColour(mainColor.darker(1.0f));
            g.strokePath(modulationPath, juce::PathStrokeType(0.8f * vm));
        }
        g.setColour(mainColor);
    }
    g.strokePath(valuePath, juce::PathStrokeType(metrics.getLineWidth()));

    // This colour also serves the picture, because drawImage strokes without setting one.
    g.setColour(greyed(juce::Colours::white, isGrey));
    const float f = std::min(metrics.getValueFontHeight(), 0.4f * h);
    g.setFont(metrics.getValueFont().withHeight(f));
    if (hasImage)
    {
        drawImage(g, x, y, width, height, slider);
        return;
    }
    const juce::Rectangle<int> box(static_cast<int>(0.25f * w), static_cast<int>(cy - 0.5f * f),
                                   static_cast<int>(0.5f * w), static_cast<int>(f));
    g.drawFittedText(textValue(slider), box, juce::Justification::centred, 2);
}

void SliderLookAndFeel::drawImage(juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider)
{
    const juce::String name(imageName);
    if (name == "doublefilter")
        drawDoubleFilter(g, x, y, width, height, slider);
    else if (name == "shape")
        drawShape(g, x, y, width, height, slider);
    else if (name == "warmth")
        drawWarmth(g, x, y, width, height, slider);
    else if (name.startsWith("waveform"))
    {
        // The first token is the word before the first bar, so shapes are read from index 1 and
        // any given list replaces the default four. "waveform|sin|saw|duty" gives sine and saw
        // with the pulse width stage; unknown tokens are skipped.
        juce::StringArray tokens;
        tokens.addTokens(name, "|", "\"");
        std::vector<Oscillators> list{Oscillators::sin, Oscillators::tri, Oscillators::saw, Oscillators::sqr};
        bool duty = false;
        if (tokens.size() >= 2)
        {
            list.clear();
            for (int i = 1; i < tokens.size(); ++i)
            {
                const auto& token = tokens[i];
                if (token == "cos")
                    list.push_back(Oscillators::cos);
                else if (token == "sin")
                    list.push_back(Oscillators::sin);
                else if (token == "tri")
                    list.push_back(Oscillators::tri);
                else if (token == "saw")
                    list.push_back(Oscillators::saw);
                else if (token == "sqr")
                    list.push_back(Oscillators::sqr);
                else if (token == "duty")
                    duty = true;
            }
        }
        drawWaveForm(g, x, y, width, height, slider, list, duty);
    }
    // Stroked here and not in the shape methods, because they return early when the path is
    // already built and it must still be drawn.
    g.strokePath(imagePath, juce::PathStrokeType(2.0f * metricsFor(slider).getLineWidth()));
}

void SliderLookAndFeel::drawWaveForm(juce::Graphics&, int, int, int width, int height, juce::Slider& slider,
                                     std::vector<Oscillators> oscillators, bool duty)
{
    if (!imagePath.isEmpty() || oscillators.empty())
        return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float n = static_cast<float>(oscillators.size());
    float v = static_cast<float>(slider.getValue());
    float q = 0.5f;
    if (duty)
    {
        // With duty, the value range is split into n + 1 equal parts: the first n blend the shapes
        // and the last narrows the square wave from 0.5 to 0.15. For four shapes b = 0.8, so a
        // value of 0.9 holds the last shape with q = 0.325, and 0.4 becomes a blend position of
        // 0.5 with q = 0.5.
        const float b = n / (n + 1.0f);
        q = 0.5f - 0.35f * (std::max(b, std::min(v, 1.0f)) - b) / (1.0f - b);
        v = std::max(std::min(v / b, 1.0f), 0.0f);
    }
    const float s = n - 1.0f;
    std::array<float, 5> weights{};
    for (std::size_t k = 0; k < oscillators.size(); ++k)
    {
        // The weight falls linearly from 1 at a shape's own position to 0 at its neighbours'. With
        // four shapes and v = 0.5 the position is 1.5, so the second and third shapes get 0.5 each
        // and the others 0.
        const float d = v * s - static_cast<float>(k);
        const float weight = std::min(1.0f - std::min(d, 1.0f), std::min(d + 1.0f, 1.0f));
        weights[static_cast<std::size_t>(oscillators[k])] = std::max(weight, 0.0f);
    }

    const float c = 0.5f * h;
    // Negative because y grows downwards: a positive wave value then lies above the middle line.
    const float a = 0.34f * h - 0.66f * h;
    for (int i = 0; i <= 40; ++i)
    {
        const float t = static_cast<float>(i) / 40.0f;
        const float px = 0.34f * w + static_cast<float>(i) * 0.32f * w / 40.0f;
        // The quarter shift starts the triangle at the middle line and puts its peak at t = 0.25,
        // in phase with the sine; the saw's half shift below likewise starts it at the middle.
        float u = t + 0.25f;
        if (u > 1.0f)
            u -= 1.0f;
        const float tri = c + 0.5f * a * (4.0f * std::min(u, 1.0f - u) - 1.0f);
        float su = t + 0.5f;
        if (su > 1.0f)
            su -= 1.0f;
        const float saw = c + 0.5f * a * (2.0f * su - 1.0f);
        // The first and last points lie on the middle line, so the square wave is drawn with its
        // outer flanks.
        const float sqr = (i == 0 || i == 40) ? c : (t <= q ? c + 0.5f * a : c - 0.5f * a);
        // The order must match the Oscillators enum, whose values index the weights.
        const float shapes[5] = {c + 0.5f * a * std::cos(2.0f * pi * t), c + 0.5f * a * std::sin(2.0f * pi * t), tri,
                                 saw, sqr};
        float py = 0.0f;
        for (std::size_t k = 0; k < 5; ++k)
            py += weights[k] * shapes[k];
        if (i == 0)
            imagePath.startNewSubPath(px, py);
        else
            imagePath.lineTo(px, py);
    }
}

void SliderLookAndFeel::drawShape(juce::Graphics&, int x, int y, int width, int height, juce::Slider& slider)
{
    if (!imagePath.isEmpty())
        return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float v = static_cast<float>(slider.getValue());
    // Splits a raised cosine into halves and moves them apart, which leaves a nearly flat top
    // between. At v = 0, f is 10 and the gap 0, a plain bell; at v = 100, f is about 1.67 and the
    // gap about 0.417, a plateau with steep flanks. As f / 20 + gap stays 0.5, the ends remain a
    // sixth of the width from the centre.
    const float f = 20.0f / (2.0f * (5.0f * v / 100.0f + 1.0f));
    const float gap = (1.0f - 2.0f * f / 20.0f) * 0.5f;
    const float centre = static_cast<float>(x + width / 2);
    for (int i = -20; i <= 20; ++i)
    {
        const float t = static_cast<float>(i) / 40.0f;
        const float side = i < 0 ? -gap : gap;
        const float px = centre + (2.0f * t * f / 20.0f + side) * w / 3.0f;
        const float py = static_cast<float>(y) + 0.6f * h - (std::cos(2.0f * pi * t) + 1.0f) * h / 8.0f;
        if (i == -20)
            imagePath.startNewSubPath(px, py);
        else
            imagePath.lineTo(px, py);
    }
}

void SliderLookAndFeel::drawWarmth(juce::Graphics&, int x, int y, int width, int height, juce::Slider& slider)
{
    if (!imagePath.isEmpty())
        return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float v = static_cast<float>(slider.getValue());
    // The added 0.01 keeps tanh(k) above zero at v = 0, where the division below would otherwise
    // be 0 / 0. That division also pins the ends at 0.15 of the height, so a rising value bends
    // the line without making it taller.
    const float k = (v / 100.0f) * 0.5f * 10.0f + 0.01f;
    const float cx = static_cast<float>(x + width / 2), cy = static_cast<float>(y + height / 2);
    for (int i = -20; i <= 20; ++i)
    {
        const float px = cx + (static_cast<float>(i) / 20.0f) * 0.15f * w;
        const float py = cy - std::tanh(k * static_cast<float>(i) / 20.0f) / std::tanh(k) * 0.15f * h;
        if (i == -20)
            imagePath.startNewSubPath(px, py);
        else
            imagePath.lineTo(px, py);
    }
}

void SliderLookAndFeel::drawDoubleFilter(juce::Graphics&, int, int, int width, int height, juce::Slider& slider)
{
    if (!imagePath.isEmpty())
        return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float v = static_cast<float>(slider.getValue());
    const float a = 0.36f * w, b = 0.64f * w, e = 0.04f * w;
    // Only one flank moves at a time: above 0.5 the left one goes right, below 0.5 the right one
    // goes left. At v = 1 the left flank is at 0.542 w and the right still at 0.64 w, so a short
    // flat top from 0.582 w to 0.6 w remains.
    const float left = a + std::max(v - 0.5f, 0.0f) * (b - a) * 1.3f;
    const float right = b - (0.5f - std::min(v, 0.5f)) * (b - a) * 1.3f;
    imagePath.startNewSubPath(left - e, 0.64f * h);
    imagePath.quadraticTo(left, 0.36f * h, left + e, 0.36f * h);
    imagePath.lineTo(right - e, 0.36f * h);
    imagePath.quadraticTo(right, 0.36f * h, right + e, 0.64f * h);
}
