/*
 * Turns an algorithm code and a few amounts into a stroked transfer curve, and mouse drags into
 * edits of two offset parameters. The functions screenX and screenY map plot units to pixels for
 * the grid, the offset line and the curve alike. The grid is kept until the size changes, while
 * the curve is built at each paint. Dragging needs bindParameters to have found both host
 * parameters; mouseDown then records the values that mouseDrag measures from, and mouseUp ends the
 * edits.
 */
#include "UI/Controls/Waveshaper/WaveshaperWindow.h"

#include <cmath>

#include "Parameters/Parameter.h"

namespace
{
constexpr float fivePi = 5.0f * 3.1415927f;
constexpr double atanOfTwo = 1.1071487177940904;

// Points the curve function leaves undefined (owner amounts outside their ranges) are left out.
void addPoint(juce::Path& path, float x, float y)
{
    // A skipped point leaves no gap, since the next lineTo joins its neighbours.
    if (std::isfinite(x) && std::isfinite(y))
        path.lineTo(x, y);
}
} // namespace

void WaveshaperWindow::bindParameters(juce::AudioProcessorValueTreeState& state)
{
    treeState = &state;
    // Cleared first, so a rebind that fails leaves null here and hasOffsets turns false.
    outputOffsetParameter = nullptr;
    inputOffsetParameter = nullptr;
    if (outputOffsetSettings == nullptr || inputOffsetSettings == nullptr)
        return;
    if (outputOffsetEdit.bind(state, juce::String(outputOffsetSettings->name)))
        outputOffsetParameter = outputOffsetEdit.getHostParameter();
    if (inputOffsetEdit.bind(state, juce::String(inputOffsetSettings->name)))
        inputOffsetParameter = inputOffsetEdit.getHostParameter();
}

float WaveshaperWindow::screenX(float input) const
{
    const float w = static_cast<float>(getWidth());
    // At width 320 and range 1.6 one unit is 100 pixels: input 0 lands at 160 and input 1 at 260.
    return w / 2.0f + input * w / (2.0f * range);
}

float WaveshaperWindow::screenY(float output) const
{
    const float h = static_cast<float>(getHeight());
    // Subtracted because screen y grows downwards: at height 160, output 1 lands at 80 - 50 = 30.
    return h / 2.0f - output * h / (2.0f * range);
}

float WaveshaperWindow::addedSine(float y) const
{
    // The ripple depends on the output, not the input, so a flat stretch is shifted as a whole.
    // With frequency 0 and amount 1, y = 1 gives sin(pi / 2) * 0.3, which lifts the point to 1.3.
    return std::sin(fivePi * y * (5.0f * addedSineFrequency + 0.1f)) * 0.3f * addedSineAmount;
}

template <typename F>
void WaveshaperWindow::addSampledCurve(juce::Path& path, F f, bool ripple) const
{
    for (int i = -100; i <= 100; ++i)
    {
        const float x = static_cast<float>(i) * range / 100.0f;
        // The function gets the index as well as x, because the limited curves choose their
        // section by index.
        float y = f(i, x);
        if (ripple)
            y += addedSine(y);
        addPoint(path, screenX(x), screenY(y));
    }
}

juce::Path WaveshaperWindow::makeCurvePath() const
{
    juce::Path path;
    // This range test relies on the codes being consecutive, so a code added after asym1 must move
    // the upper bound.
    if (algorithm < hardClip || algorithm > asym1)
        return path;
    const float w = static_cast<float>(getWidth());
    // These limits are in index units. Range 1.6 gives 62.5, so i = 62 (x = 0.992) still uses g
    // and i = 63 (x = 1.008) takes the limit.
    const float below = -100.0f / range, above = 100.0f / range;
    // Limited curves: `low` below -1, `high` above 1, `g` in between.
    const auto limited = [below, above](float low, float high, auto g) {
        return [=](int i, float x) {
            const float fi = static_cast<float>(i);
            return fi < below ? low : fi > above ? high : g(x);
        };
    };
    // Opens the sub-path at the left edge; without it JUCE's lineTo would start an empty path at
    // (0, 0).
    path.startNewSubPath(0.0f, screenY(-1.0f));
    // Drive 0 to 1 gives k from 0.5 to 10.5, which keeps the tanh(k) divisor below away from zero.
    const float k = 10.0f * drive + 0.5f;
    switch (algorithm)
    {
        case hardClip:
            addSampledCurve(path, limited(-1.0f, 1.0f, [](float x) { return x; }), true);
            break;
        case softClip:
            // At x = 1 the cubic gives 1.5 * (2 / 3) = 1 with zero slope, so it meets the limit
            // smoothly.
            addSampledCurve(path, limited(-1.0f, 1.0f, [](float x) { return 1.5f * (x - x * x * x / 3.0f); }), true);
            break;
        case hyperbolicTangent:
            // Dividing by tanh(k) makes input 1 give 1 at every drive.
            addSampledCurve(path, [k](int, float x) { return std::tanh(k * x) / std::tanh(k); }, true);
            break;
        case exponential:
            // The negative half mirrors the positive one. Input 1 gives about 0.39 at k = 0.5 and
            // nearly 1 at k = 10.5.
            addSampledCurve(
                path, [k](int, float x) { return x > 0.0f ? 1.0f - std::exp(-k * x) : std::exp(k * x) - 1.0f; },
                true);
            break;
        case sinoidFold:
            // No limit is applied, so the curve turns back beyond 1: input 1.6 gives about 0.59.
            addSampledCurve(path, [](int, float x) { return std::sin(x * 3.1415927f * 0.5f); }, true);
            break;
        case polynomialOrder2:
            // This and the next three cases are Chebyshev polynomials. Even orders reach 1 at both
            // ends, hence a low limit of 1, while odd orders reach -1 on the left.
            addSampledCurve(path, limited(1.0f, 1.0f, [](float x) { return 2.0f * x * x - 1.0f; }), true);
            break;
        case polynomialOrder3:
            addSampledCurve(path, limited(-1.0f, 1.0f, [](float x) { return 4.0f * x * x * x - 3.0f * x; }), true);
            break;
        case polynomialOrder4:
            addSampledCurve(path,
                            limited(1.0f, 1.0f,
                                    [](float x) {
                                        const float x2 = x * x;
                                        return 8.0f * x2 * x2 - 8.0f * x2 + 1.0f;
                                    }),
                            true);
            break;
        case polynomialOrder5:
            addSampledCurve(path,
                            limited(-1.0f, 1.0f,
                                    [](float x) {
                                        const float x2 = x * x;
                                        return 16.0f * x2 * x2 * x - 20.0f * x2 * x + 5.0f * x;
                                    }),
                            true);
            break;
        case sigmoid:
        {
            // Drive 0 gives c = 0 and the straight line y = x. Drive 1 gives c = -0.98, so x = 1
            // yields 1.98 / 1.98 = 1.
            const float c = -0.98f * drive;
            addSampledCurve(
                path, [c](int, float x) { return (1.0f - c) * x / (1.0f + c - 2.0f * c * std::abs(x)); }, true);
            break;
        }
        case power:
        {
            // The exponent falls from 1 at drive 0, a straight line, to 0.25 at drive 1.
            const float p = 1.0f - 0.75f * drive;
            // A negative base with a fractional exponent gives NaN, so the left half mirrors
            // positive inputs. Counting down keeps the path running from left to right.
            for (int i = 100; i >= 1; --i)
            {
                const float x = static_cast<float>(i) * range / 100.0f;
                addPoint(path, screenX(-x), screenY(-std::pow(x, p)));
            }
            for (int i = 0; i <= 100; ++i)
            {
                const float x = static_cast<float>(i) * range / 100.0f;
                addPoint(path, screenX(x), screenY(std::pow(x, p)));
            }
            break;
        }
        case asym1:
        {
            const double d = drive;
            const double a = 4.0 * d + 1.0;
            const double bigA = std::atan(a);
            for (int i = -100; i <= 100; ++i)
            {
                const double x = static_cast<double>(static_cast<float>(i) * range / 100.0f);
                // The factor lowers the curve more towards positive inputs: it is 1 at x = -1.5
                // and 1 - 0.3 * d at x = 0.5.
                const double g = 1.0 - 0.15 * d * (1.0 + std::atan(2.0 * x + 1.0) / atanOfTwo);
                double y = std::atan(a * x) / ((1.0 + 0.1 * d) * bigA) * g;
                // With range 1.6 the cosine's phase is 6 * pi * i / 100, so one period ends near i
                // = 33. The bump starts at 0, peaks at about 0.52 * d near i = 17 and is almost 0
                // again at the cut. Another range would need another index limit.
                if (i >= 0 && i <= 33)
                    y += 0.26 * (1.0 - std::cos(6.0 * juce::MathConstants<double>::pi * x / 1.6)) * d;
                addPoint(path, screenX(static_cast<float>(x)), screenY(static_cast<float>(y)));
            }
            break;
        }
    }
    path.lineTo(w, screenY(1.0f));
    return path;
}

void WaveshaperWindow::paint(juce::Graphics& g)
{
    const auto& metrics = getMetrics();
    const float lineWidth = metrics.getLineWidth();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    centre = {w / 2.0f, h / 2.0f};
    // Computed before the grid, which takes its outer lines from them.
    unitLines[0] = screenX(-1.0f);
    unitLines[1] = screenX(1.0f);
    unitLines[2] = screenY(-1.0f);
    unitLines[3] = screenY(1.0f);

    if (gridPath.isEmpty())
    {
        for (const float x : {screenX(0.0f), unitLines[0], unitLines[1]})
            gridPath.addLineSegment({x, 0.0f, x, h}, 0.0f);
        for (const float y : {screenY(0.0f), unitLines[2], unitLines[3]})
            gridPath.addLineSegment({0.0f, y, w, y}, 0.0f);
    }
    g.setColour(juce::Colours::grey);
    g.strokePath(gridPath, juce::PathStrokeType(0.5f * lineWidth));

    // The host parameter only decides whether the line appears; its height comes from the offset
    // field in output units.
    if (outputOffsetParameter != nullptr)
    {
        offsetPath.clear();
        offsetPath.startNewSubPath(0.0f, screenY(offset));
        offsetPath.lineTo(w, screenY(offset));
        g.setColour(juce::Colours::white);
        g.strokePath(offsetPath, juce::PathStrokeType(lineWidth));
    }

    // Changed amounts arrive with just a repaint and clear no path, so the curve cannot be cached
    // like the grid.
    curvePath = makeCurvePath();
    g.setColour(mainColor.withAlpha(isGrey ? 0.4f : 1.0f));
    g.strokePath(curvePath, juce::PathStrokeType(1.5f * lineWidth, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));

    g.setColour(juce::Colours::white);
    g.drawRect(getLocalBounds().toFloat(), metrics.getRectLineWidth());
}

void WaveshaperWindow::resized()
{
    gridPath.clear();
    offsetPath.clear();
    curvePath.clear();
}

void WaveshaperWindow::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    pressed = true;
    // Without both offsets the press still opens an undo step if a state is bound, but no drag
    // follows.
    if (!hasOffsets())
    {
        if (treeState != nullptr)
            ParameterEdit::beginUndoStep(*treeState);
        return;
    }
    // One undo step and one gesture per offset until the release.
    outputOffsetEdit.beginEdit();
    inputOffsetEdit.beginEdit();
    mouseDownPosition = event.getPosition();
    // Drags are measured from these values rather than from the previous event, so rounding does
    // not build up.
    outputOffsetAtPress = outputOffsetEdit.getPlainValue();
    inputOffsetAtPress = inputOffsetEdit.getPlainValue();
}

void WaveshaperWindow::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || !pressed || !hasOffsets())
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The size is a divisor below.
    if (w <= 0.0f || h <= 0.0f)
        return;
    const auto distance = event.getPosition() - mouseDownPosition;
    // At height 160 one output unit is 50 pixels, so dragging up by 50 (distance.y = -50) adds
    // 100.
    outputOffsetEdit.setPlainValue(outputOffsetAtPress -
                                   static_cast<float>(distance.y) / (h / (2.0f * range)) * 100.0f);
    // At width 320 one input unit is 200 pixels, twice the plot's scale, so 100 pixels to the
    // right add 0.5.
    inputOffsetEdit.setPlainValue(inputOffsetAtPress + static_cast<float>(distance.x) / (w / range));
}

void WaveshaperWindow::mouseUp(const juce::MouseEvent& event)
{
    // JUCE still reports the released button here, so the end of a right press, which opened no
    // edit, is skipped.
    if (event.mods.isRightButtonDown())
        return;
    pressed = false;
    outputOffsetEdit.endEdit();
    inputOffsetEdit.endEdit();
}
