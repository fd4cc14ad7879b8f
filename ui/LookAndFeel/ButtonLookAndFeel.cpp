/*
 * Paints pill-shaped text buttons and toggle buttons from the option fields. drawToggleButton
 * picks a shape and colours first, then takes one of four exits: text, power symbol, record symbol
 * or a glyph. Glyph outlines come from glyphFor, which only fills two paths and leaves colour and
 * line width to the caller. Small helpers build centred squares, connected lines and dots.
 */
#include "LookAndFeel/ButtonLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

juce::Rectangle<float> centredSquare(float w, float h, float side)
{
    return {(w - side) * 0.5f, (h - side) * 0.5f, side, side};
}

// Every non-empty call starts a new sub-path and leaves the pen on the last point, so callers can
// continue with cubicTo or lineTo from there.
void polyline(juce::Path& path, std::initializer_list<juce::Point<float>> points)
{
    bool first = true;
    for (const auto& p : points)
    {
        if (first)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
        first = false;
    }
}

void dot(juce::Path& fill, float cx, float cy, float diameter)
{
    fill.addEllipse(cx - 0.5f * diameter, cy - 0.5f * diameter, diameter, diameter);
}
} // namespace

ButtonLookAndFeel::ButtonLookAndFeel()
{
    // These fields are inherited, so they are assigned here and cannot stand in this class's
    // initialiser list.
    mainColor = Varnik::blue;
    parameter = nullptr;
    isGrey = false;
}

void ButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    auto colour = highlighted ? mainColor.brighter(0.4f) : mainColor;
    if (down)
        colour = juce::Colours::white;
    // Applied last, so that the white of a pressed button is dimmed as well.
    if (isGrey)
        colour = colour.withAlpha(0.4f);
    const float w = static_cast<float>(button.getWidth()), h = static_cast<float>(button.getHeight());
    g.setColour(colour);
    // A corner radius of half the height turns both ends into half circles.
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 0.5f * h);
}

juce::Font ButtonLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    auto font = metricsFor(button).getValueFont();
    if (largeFont)
        font.setHeight(0.9f * static_cast<float>(buttonHeight));
    return font;
}

void ButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const float h = static_cast<float>(button.getHeight());
    const auto font = getTextButtonFont(button, button.getHeight());
    // Height of the text box, held between 0.1 and 0.8 of the button. For a height of 30, a font
    // of 22 gives a box of 22 starting at y = 4; a large font of 27 gives a box of 24 starting at
    // y = 3. The font itself is not clamped here.
    const float f = std::max(0.1f * h, std::min(font.getHeight(), 0.8f * h));
    g.setFont(font);
    g.setColour(juce::Colours::black);
    g.drawFittedText(button.getButtonText(),
                     {0, static_cast<int>(0.5f * h - 0.5f * f), button.getWidth(), static_cast<int>(f)},
                     juce::Justification::centred, 2);
}

// isWaveform selects symbols over text: while it is false the text branch returns first, so the
// power and record symbols need it set together with isStateButton or isRecordButton. If both of
// those are set, the power symbol wins.
void ButtonLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto& metrics = metricsFor(button);
    const bool on = button.getToggleState();
    const float w = static_cast<float>(button.getWidth()), h = static_cast<float>(button.getHeight());
    const float mn = std::min(w, h);
    const float lw = metrics.getLineWidth();

    auto fill = useCustomColors ? (on ? onFillColor : offFillColor) : mainColor;
    if (isGrey)
        fill = fill.withAlpha(0.4f);
    // Colour of the text later on. An off button without custom colours keeps the fill colour,
    // dimmed when grey; the branches below replace it in the other cases.
    auto current = fill;
    g.setColour(fill);

    juce::Rectangle<float> shape;
    // Symbol boxes are smaller than the button, which leaves room for strokes and the ring around
    // them. In a 40 x 30 button the side is 18 for a state button, 9 if it is a record button too,
    // and 15 for a record button alone.
    if (isStateButton)
        shape = centredSquare(w, h, (isRecordButton ? 0.3f : 0.6f) * mn);
    else if (isRecordButton)
        shape = centredSquare(w, h, 0.5f * mn);
    else
    {
        shape = forceSquare ? centredSquare(w, h, mn) : juce::Rectangle<float>(0.0f, 0.0f, w, h);
        if (on)
        {
            g.fillRect(shape);
            current = useCustomColors ? onTextColor : juce::Colours::black;
        }
        else
        {
            if (useGradient)
                g.setGradientFill(juce::ColourGradient(offFillColor.darker(1.5f).withAlpha(0.2f), 0.0f, 0.0f,
                                                       offFillColor.withAlpha(0.2f), 0.0f, h, false));
            if (useGradient)
                g.fillRect(shape);
            // The frame uses whatever fill is current: the gradient if useGradient set one above,
            // otherwise the plain fill colour.
            if (drawFrame)
                g.drawRect(shape, metrics.getRectLineWidth());
            if (useCustomColors)
                current = offTextColor;
        }
    }

    if (!isWaveform)
    {
        auto text = button.getButtonText();
        // The button's own text has priority; onText and offText serve only buttons without one.
        if (text.isEmpty())
            text = on ? onText : offText;
        // Zero or a negative limit means no limit. A limit of 3 turns "lowpass" into "low".
        if (maxTextCharacterCount > 0 && text.length() > maxTextCharacterCount)
            text = text.substring(0, maxTextCharacterCount);
        // Box height around the vertical centre: at h = 40 and a value font of 18 it is 18,
        // starting at y = 11. largeFont changes the font below but not this box.
        const float f = std::max(0.1f * h, std::min(metrics.getValueFontHeight(), 0.9f * h));
        g.setFont(metrics.getValueFont().withHeight(largeFont ? 0.6f * h : f));
        g.setColour(current);
        g.drawFittedText(text, {0, static_cast<int>(0.5f * h - 0.5f * f), button.getWidth(), static_cast<int>(f)},
                         juce::Justification::centred, 2);
        return;
    }

    if (isStateButton)
    {
        // Power symbol: the grey state does not dim it, the off state does.
        const float m = shape.getWidth();
        const float cx = shape.getCentreX(), cy = shape.getCentreY();
        juce::Path power;
        power.startNewSubPath(cx, cy);
        power.lineTo(cx, shape.getY());
        // JUCE measures these angles clockwise from the top, so the arc leaves a gap of 0.4 pi (72
        // degrees) centred on the upright line. The final true starts a new sub-path; without it a
        // line would join the upright to the arc.
        power.addCentredArc(cx, cy, 0.5f * m, 0.5f * m, 0.0f, 0.2f * pi, 1.8f * pi, true);
        g.setColour(on ? mainColor : mainColor.withAlpha(0.4f));
        g.strokePath(power, juce::PathStrokeType(1.5f * lw, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
        return;
    }
    if (isRecordButton)
    {
        const float m = shape.getWidth();
        g.setColour(Varnik::white);
        // The stroke is centred 4 line widths outside the disc and is 3 wide, so a gap of 2.5 line
        // widths stays between disc and ring.
        g.drawEllipse(shape.expanded(4.0f * lw), 3.0f * lw);
        g.setColour(juce::Colours::red);
        // Insets of 0.2 on both sides centre the square: for m = 20 it is 12 wide and starts 4 in.
        if (on)
            g.fillRoundedRectangle(shape.getX() + 0.2f * m, shape.getY() + 0.2f * m, 0.6f * m, 0.6f * m, 3.0f * lw);
        else
            g.fillEllipse(shape);
        return;
    }

    juce::Path stroke, solid;
    // A text that names no glyph leaves just the background drawn above.
    if (!glyphFor(button.getButtonText(), shape.getWidth(), shape.getHeight(), lw, stroke, solid))
        return;
    g.setColour(isGrey ? juce::Colours::white.withAlpha(0.4f) : juce::Colours::white);
    // Open lines are stroked and solid parts filled, which is why the glyph comes in two paths.
    g.strokePath(stroke, juce::PathStrokeType(lw));
    g.fillPath(solid);
}

bool ButtonLookAndFeel::glyphFor(const juce::String& text, float sw, float sh, float lw, juce::Path& p,
                                 juce::Path& fill)
{
    const float xL = 0.15f * sw, xR = 0.85f * sw, gw = 0.7f * sw;
    // gh is negative, because y grows downwards: yB + gh is the top edge yT, and a larger factor
    // of gh lies higher. For sh = 40, yT is 10, yB is 30 and gh is -20. The examples below use
    // this height.
    const float yT = 0.25f * sh, yB = 0.75f * sh, gh = yT - yB, ym = 0.5f * sh;
    // Arrow size, taken from yB - yT and not from gh so that it stays positive: 8 for sh = 40.
    const float xm = xL + 0.5f * gw, q = 0.25f * gw, rd = gw / 10.0f, a = 0.4f * (yB - yT);

    if (text == "sin")
    {
        p.startNewSubPath(xL, ym);
        for (int i = 0; i < 200; ++i)
        {
            // The phase ends near 6.33 at i = 199, slightly past one full period of 2 pi (6.28).
            const float phase = (static_cast<float>(i) / 200.0f) / (pi / 20.0f);
            p.lineTo(xL + static_cast<float>(i) * gw / 200.0f, ym + 0.5f * gh * std::sin(phase));
        }
    }
    else if (text == "tri")
        polyline(p, {{xL, ym}, {xL + 0.25f * gw, yT}, {xL + 0.75f * gw, yB}, {xR, ym}});
    else if (text == "saw")
        polyline(p, {{xL, yB}, {xR, yT}, {xR, yB}});
    else if (text == "isaw")
        polyline(p, {{xL, yT}, {xR, yB}, {xR, yT}});
    else if (text == "sqr")
        polyline(p, {{xL, ym}, {xL, yT}, {xm, yT}, {xm, yB}, {xR, yB}, {xR, ym}});
    else if (text == "rand")
    {
        static constexpr int levels[6] = {400, 753, 104, 333, 912, 543};
        p.startNewSubPath(xL, ym);
        for (int j = 0; j < 6; ++j)
        {
            // Levels are thousandths of the glyph height above yB: 400 gives 30 - 8 = 22 and 753
            // gives 30 - 15 = 15. Each step ends at the x where the next begins, so the joins are
            // vertical.
            const float y = yB + std::trunc(static_cast<float>(levels[j]) * std::trunc(gh) / 1000.0f);
            p.lineTo(std::trunc(xL + static_cast<float>(j) * gw / 6.0f), y);
            p.lineTo(std::trunc(xL + static_cast<float>(j + 1) * gw / 6.0f), y);
        }
    }
    else if (text == "lowpass")
    {
        const float y0 = yB + 0.75f * gh;
        polyline(p, {{xL, y0}, {xL + 0.4f * gw, y0}});
        // The second control point lies at y = 0, above the flat part at 15, so the curve bulges
        // upwards before it falls to yB.
        p.cubicTo(xL + 0.69f * gw, y0, xL + 0.7f * gw, yB + 1.5f * gh, xR, yB);
    }
    else if (text == "hipass")
    {
        p.startNewSubPath(xL, yB);
        p.cubicTo(xL + 0.3f * gw, yB + 1.5f * gh, xL + 0.29f * gw, yB + 0.75f * gh, xL + 0.6f * gw, yB + 0.75f * gh);
        p.lineTo(xR, yB + 0.75f * gh);
    }
    else if (text == "bandpass")
    {
        polyline(p, {{xL, yB}, {xL + 0.25f * gw, yB}});
        // Both control points coincide, which makes a symmetric peak. The curve reaches 0.75 of
        // their height, so 1.15 gives a peak of 0.8625 gh: y = 12.75.
        p.cubicTo(xL + 0.5f * gw, yB + 1.15f * gh, xL + 0.5f * gw, yB + 1.15f * gh, xL + 0.75f * gw, yB);
        p.lineTo(xR, yB);
    }
    else if (text == "notch")
    {
        const float y0 = yB + 0.75f * gh;
        polyline(p, {{xL, y0}, {xL + 0.35f * gw, y0}});
        // The control points lie below yB, at y = 33, to pull the dip down to y = 28.5; the curve
        // never reaches them.
        p.cubicTo(xL + 0.5f * gw, yB - 0.15f * gh, xL + 0.5f * gw, yB - 0.15f * gh, xL + 0.65f * gw, y0);
        p.lineTo(xR, y0);
    }
    else if (text == "lowshelf")
    {
        const float y1 = yB + 0.35f * gh, y2 = yB + 0.75f * gh;
        polyline(p, {{xL, y1}, {xL + 0.25f * gw, y1}});
        // Each control point shares the height of its neighbouring end, so the step from y = 23 up
        // to 15 leaves and enters the flat parts without a corner.
        p.cubicTo(xL + 0.5f * gw, y1, xL + 0.5f * gw, y2, xL + 0.75f * gw, y2);
        p.lineTo(xR, y2);
    }
    else if (text == "stop")
        polyline(p, {{xL, yT}, {xL + 0.2f * gw, yT}, {xL + 0.2f * gw, yB}, {xL + 0.8f * gw, yB}, {xL + 0.8f * gw, yT},
                     {xR, yT}});
    else if (text == "rampUpAndDown")
        polyline(p, {{xL, yT}, {xL + 0.2f * gw, yT}, {xL + 0.4f * gw, yB}, {xL + 0.6f * gw, yB}, {xL + 0.8f * gw, yT},
                     {xR, yT}});
    else if (text == "rampDown")
        polyline(p, {{xL, yT}, {xL + 0.2f * gw, yT}, {xL + 0.5f * gw, yB}, {xL + 0.8f * gw, yB}, {xL + 0.8f * gw, yT},
                     {xR, yT}});
    else if (text == "rampUp")
        polyline(p, {{xL, yT}, {xL + 0.2f * gw, yT}, {xL + 0.2f * gw, yB}, {xL + 0.5f * gw, yB}, {xL + 0.8f * gw, yT},
                     {xR, yT}});
    else if (text == "serial")
    {
        polyline(p, {{xR, ym}, {xm, ym}});
        for (int k = 0; k < 4; ++k)
        {
            // Centres of four equal bands, counted from the bottom: y = 27.5, 22.5, 17.5 and 12.5.
            const float yk = yB + (static_cast<float>(k) + 0.5f) * gh / 4.0f;
            polyline(p, {{xm, ym}, {xL + q, yk}, {xL, yk}});
        }
        dot(fill, xR - q, ym, 2.0f * rd);
    }
    else if (text == "parallel2")
    {
        polyline(p, {{xR, ym}, {xR - q, ym}});
        for (int j = 0; j < 2; ++j)
        {
            const float yj = yB + (static_cast<float>(j) + 0.5f) * gh / 2.0f;
            polyline(p, {{xR - q, ym}, {xm, yj}, {xL + q, yj}});
            // Each branch forks by an eighth of the glyph height up and down. From 25 and 15 this
            // gives 27.5, 22.5, 17.5 and 12.5, the same four input heights as in the serial glyph.
            for (const float d : {-0.5f, 0.5f})
                polyline(p, {{xL + q, yj}, {xL + gw / 6.0f, yj + d * gh / 4.0f}, {xL, yj + d * gh / 4.0f}});
            dot(fill, xm, yj, 2.0f * rd);
        }
    }
    else if (text == "parallel4")
    {
        polyline(p, {{xR, ym}, {xR - q, ym}});
        for (int k = 0; k < 4; ++k)
        {
            const float yk = yB + (static_cast<float>(k) + 0.5f) * gh / 4.0f;
            polyline(p, {{xR - q, ym}, {xm, yk}, {xL, yk}});
            dot(fill, xL + q, yk, 2.0f * rd);
        }
    }
    else if (text == "forward")
    {
        polyline(p, {{xL, ym}, {xR, ym}});
        polyline(p, {{xR, yT}, {xR, yB}});
        fill.addTriangle(xR, ym, xR - a, ym - a, xR - a, ym + a);
    }
    else if (text == "forward/forward" || text == "forward/backward")
    {
        const float y1 = ym - a, y2 = ym + a;
        // The line stops one line width short so that its square end does not show beyond the
        // arrow's tip. The two heads meet at the middle: for sh = 40 they span 4 to 20 and 20 to
        // 36.
        polyline(p, {{xL, y1}, {xR - lw, y1}});
        fill.addTriangle(xR, y1, xR - a, ym, xR - a, ym - 2.0f * a);
        if (text == "forward/forward")
        {
            polyline(p, {{xL, y2}, {xR - lw, y2}});
            fill.addTriangle(xR, y2, xR - a, ym, xR - a, ym + 2.0f * a);
        }
        else
        {
            polyline(p, {{xL + lw, y2}, {xR, y2}});
            fill.addTriangle(xL, y2, xL + a, ym, xL + a, ym + 2.0f * a);
        }
    }
    else
        return false;
    return true;
}
