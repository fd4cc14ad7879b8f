/*
 * Draws and handles a pad that holds its trigger parameter at 1 while pressed and puts it back to
 * 0 on release. mouseDown and mouseUp wrap the base pad's axis edits in the trigger's edit, and
 * paint reads the resulting values to show the delay text, the curve and the spiral. While the
 * trigger is holding, update advances a tick that drives a pulsing overlay. The spiral is built
 * once per size and clipped by the current speed.
 */
#include "UI/Controls/XY/TimeStopXYControlView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "LookAndFeel/Varnik.h"

namespace
{
// The spiral's two edges in its design box: the radius around (49.8, 50.2) at each quarter
// turn, starting at 12 o'clock. The inner edge runs counter-clockwise, the outer one clockwise
// at a larger radius; the ring they bound thins to nothing just right of 12 o'clock.
constexpr float centreX = 49.8f, centreY = 50.2f;
constexpr std::array<float, 5> innerRadii{29.93f, 32.9f, 34.1f, 37.1f, 38.12f};  // top, left, bottom, right, top
// The outer edge starts at 38.12, where the inner one ends, so the two join without a step. Just
// left of 12 o'clock the ring is widest, from 29.93 to 46.3.
constexpr std::array<float, 5> outerRadii{38.12f, 41.3f, 42.3f, 45.6f, 46.3f};   // top, right, bottom, left, top
constexpr int segmentsPerTurn = 24;

// One turn of the edge as cubic segments; `direction` +1 turns clockwise, -1 counter-clockwise.
void addTurn(juce::Path& path, const std::array<float, 5>& radii, float direction)
{
    // The path must already stand at the start of this edge, since only the segments' control and
    // end points are added.
    const float quarter = juce::MathConstants<float>::halfPi;
    const auto radiusAt = [&](float turned) {
        // q counts quarter turns. The index stops at 3 so that i + 1 stays inside the five radii,
        // even at the full turn. For the inner edge, 1.5 quarters gives 32.9 + 0.5 * 1.2 = 33.5.
        const float q = std::clamp(turned / quarter, 0.0f, 4.0f);
        const int i = std::min(static_cast<int>(q), 3);
        return radii[static_cast<std::size_t>(i)] +
               (q - static_cast<float>(i)) * (radii[static_cast<std::size_t>(i) + 1] - radii[static_cast<std::size_t>(i)]);
    };
    const auto slopeAt = [&](float turned) {
        // Change of radius per radian, constant within a quarter turn.
        const int i = std::min(static_cast<int>(std::clamp(turned / quarter, 0.0f, 4.0f)), 3);
        return (radii[static_cast<std::size_t>(i) + 1] - radii[static_cast<std::size_t>(i)]) / quarter;
    };
    // Angle clockwise from 12 o'clock in screen coordinates.
    const auto pointAt = [&](float turned) {
        const float a = direction * turned, r = radiusAt(turned);
        return juce::Point<float>(centreX + r * std::sin(a), centreY - r * std::cos(a));
    };
    // Derivative with respect to the turned angle.
    const auto tangentAt = [&](float turned, float slope) {
        const float a = direction * turned, r = radiusAt(turned);
        return juce::Point<float>(slope * std::sin(a) + direction * r * std::cos(a),
                                  -slope * std::cos(a) + direction * r * std::sin(a));
    };
    const float step = 4.0f * quarter / static_cast<float>(segmentsPerTurn);
    for (int s = 0; s < segmentsPerTurn; ++s)
    {
        const float a0 = static_cast<float>(s) * step, a1 = a0 + step;
        // Taken at the middle because the slope jumps at each quarter. With 24 segments, six fill
        // a quarter, so the middle lies clearly inside one and rounding at the ends cannot pick
        // the neighbour.
        const float slope = slopeAt(0.5f * (a0 + a1));
        const auto p0 = pointAt(a0), p1 = pointAt(a1);
        // A cubic's end tangent is three times the distance to its control point, hence a third of
        // the step along the derivative at both ends.
        const auto c0 = p0 + tangentAt(a0, slope) * (step / 3.0f);
        const auto c1 = p1 - tangentAt(a1, slope) * (step / 3.0f);
        path.cubicTo(c0, c1, p1);
    }
}
} // namespace

TimeStopXYControlView::TimeStopXYControlView()
{
    showCursor = false;
    for (auto* label : {&curveLabel, &holdingLabel})
    {
        // Over the pad: presses on the texts start a drag like anywhere else.
        label->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*label);
    }
}

TimeStopXYControlView::~TimeStopXYControlView()
{
    // Closes the edit if the view goes away in the middle of a press.
    triggerEdit.endEdit();
}

juce::Path TimeStopXYControlView::spiralIcon()
{
    juce::Path path;
    path.startNewSubPath(centreX, centreY - innerRadii[0]);
    // Inner edge out to 38.12, then the outer edge from there in the other direction; closing
    // draws the straight cut back to the inner start.
    addTurn(path, innerRadii, -1.0f);
    addTurn(path, outerRadii, 1.0f);
    path.closeSubPath();
    return path;
}

float TimeStopXYControlView::curveExponent(float x)
{
    // Maps x from 0..1 to k from -4..4. The exponent is 5 at x = 0, 1 at 0.5 and about 0.45 at 1;
    // both branches give 1 at k = 0, so the curve shape changes without a jump.
    const float k = (2.0f * x - 1.0f) * 4.0f;
    return k > 0.0f ? 1.0f / (0.3f * k + 1.0f) : 1.0f - k;
}

void TimeStopXYControlView::setSpeed(float newSpeed)
{
    speed = newSpeed;
    repaint();
}

void TimeStopXYControlView::setIsTriggerHolding(bool holding)
{
    isTriggerHolding = holding;
    // Restarts the pulse at its brightest point.
    holdingTick = 0;
    holdingLabel.setText(holding ? "HOLDING..." : "", juce::dontSendNotification);
    repaint();
}

void TimeStopXYControlView::bindTrigger(juce::AudioProcessorValueTreeState& state)
{
    // Needs the settings pointer, which the container sets in its constructor.
    if (triggerSettings != nullptr)
        triggerEdit.bind(state, juce::String(triggerSettings->id));
}

void TimeStopXYControlView::update()
{
    // The mark is taken and cleared in one atomic step, so one set by another thread in between is
    // not lost. While holding, each tick repaints even without a mark, to keep the pulse moving.
    const bool marked = isDirty.exchange(false);
    if (!marked && !isTriggerHolding)
        return;
    repaint();
    ++holdingTick;
}

float TimeStopXYControlView::triggerValue() const
{
    // Converts the host's 0..1 value to the parameter's own range; without a trigger the pad reads
    // as released.
    return triggerParameter != nullptr ? triggerParameter->convertFrom0to1(triggerParameter->getValue()) : 0.0f;
}

void TimeStopXYControlView::mouseDown(const juce::MouseEvent& event)
{
    const bool triggers = !event.mods.isRightButtonDown() && triggerParameter != nullptr;
    // Opened before the pad's own edits write, so the whole press stays one undo step.
    if (triggers)
        triggerEdit.beginEdit();
    XYControlView::mouseDown(event);
    if (triggers)
        triggerEdit.setPlainValue(1.0f);
}

void TimeStopXYControlView::mouseUp(const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
    {
        // The zero has to be written before the edit closes, to belong to the same press.
        if (triggerParameter != nullptr)
            triggerEdit.setPlainValue(0.0f);
        triggerEdit.endEdit();
        // Back to the corner without writing the axes.
        xValue.store(0.0f);
        yValue.store(0.0f);
        repaint();
    }
    // These run for the right button too, so no axis edit stays open after a release.
    isDragging = false;
    xEdit.endEdit();
    yEdit.endEdit();
}

void TimeStopXYControlView::resized()
{
    // The icon is scaled to the pad's size when paint builds it, so a new size needs a new one.
    speedShapeIcon.clear();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    indicatorHeight = 0.1f * h;
    indicatorWidth = 0.16f * w;
    indicatorMargin = 0.015f * w;
    // Two text rows at the lower left, each one indicator high: the curve label sits directly
    // above the holding label, which ends one margin above the bottom.
    curveLabel.setBounds(0, static_cast<int>(h - 2.0f * indicatorHeight - indicatorMargin),
                         static_cast<int>(2.0f * indicatorWidth), static_cast<int>(indicatorHeight));
    holdingLabel.setBounds(0, static_cast<int>(h - indicatorHeight - indicatorMargin),
                           static_cast<int>(2.0f * indicatorWidth), static_cast<int>(indicatorHeight));
    curveLabel.setFont(Varnik::getFontLight().withHeight(0.7f * indicatorHeight));
    holdingLabel.setFont(Varnik::getFontLight().withHeight(0.8f * indicatorHeight));
}

void TimeStopXYControlView::paint(juce::Graphics& g)
{
    XYControlView::paint(g);
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float t = triggerValue();

    // The alpha swings between 0.2 and 0.6, starting at 0.6 for tick 0, and repeats about every 16
    // ticks. When not holding it is 0 and the fill below leaves the pad unchanged.
    const float pulse =
        isTriggerHolding ? 0.2f + 0.2f * (std::cos(0.4f * static_cast<float>(holdingTick)) + 1.0f) : 0.0f;
    g.fillAll(juce::Colours::white.withAlpha(pulse));

    const float side = t != 0.0f ? h / 3.4f : h / 3.6f;
    g.setColour(juce::Colours::white.withAlpha(isGrey ? 0.4f : 1.0f));
    g.fillRoundedRectangle((w - side) / 2.0f, (h - side) / 2.0f, side, side, 0.1f * side);

    const float m = indicatorMargin, iw = indicatorWidth, ih = indicatorHeight;
    const float x = xValue.load(), y = yValue.load();
    // Maps y from 0..1 to 50..2000 ms; 0.5 reads as 1025ms.
    curveLabel.setText(t != 0.0f ? juce::String(static_cast<int>(y * 1950.0f + 50.0f)) + "ms" : juce::String(),
                       juce::dontSendNotification);
    juce::Path curve;
    // At other trigger values the path stays empty and the stroke below draws nothing.
    if (t == 1.0f)
    {
        curve.startNewSubPath(m, h - m);
        curve.lineTo(iw + m, h - m);
        curve.lineTo(iw + m, h - ih - m);
        curve.lineTo(m, h - ih - m);
        curve.lineTo(m, h - m);
        const float e = curveExponent(x);
        for (int i = 0; i <= 40; ++i)
        {
            const float u = static_cast<float>(i) / 40.0f;
            // Screen y grows downwards, so the curve falls from the top left of the box to the
            // bottom right. Halfway across it has dropped about 3% of the height at exponent 5 and
            // about 73% at 0.45.
            const juce::Point<float> p(u * iw + m, ih * std::pow(u, e) + (h - ih) - m);
            if (i == 0)
                curve.startNewSubPath(p);
            else
                curve.lineTo(p);
        }
    }
    g.setColour(juce::Colours::white);
    g.strokePath(curve, juce::PathStrokeType(1.5f * getMetrics().getLineWidth(), juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));

    if (speedShapeIcon.isEmpty())
    {
        speedShapeIcon = spiralIcon();
        // Fits the 100-unit design box to the pad's height and centres it across: at 300 by 200
        // the scale is 2 and the shift 50.
        speedShapeIcon.applyTransform(
            juce::AffineTransform::scale(h / 100.0f).translated((w - h) / 2.0f, 0.0f));
    }
    juce::Graphics::ScopedSaveState saved(g);
    // Below full speed in either direction, only a pie slice of the spiral shows, starting at 12
    // o'clock. On a square pad 0.25 uncovers the first quarter clockwise, a negative speed sweeps
    // the other way, and 0 leaves nothing visible.
    if (!(std::abs(speed) >= 1.0f))
    {
        juce::Path slice;
        const float cx = static_cast<float>(getWidth() / 2), cy = static_cast<float>(getHeight() / 2);
        slice.startNewSubPath(cx, cy);
        slice.addArc(0.0f, 0.0f, w, h, 0.0f, speed * juce::MathConstants<float>::twoPi);
        slice.lineTo(cx, cy);
        slice.closeSubPath();
        g.reduceClipRegion(slice);
    }
    g.setColour(mainColor.withAlpha(isGrey ? 0.4f : 1.0f));
    g.fillPath(speedShapeIcon);
}
