/*
 * Draws a curve bent by one parameter and lets the mouse change that parameter. bind must come
 * first: without a parameter only the frame is painted and presses are ignored. Changes from
 * elsewhere set the atomic needsRepaint, and update polls the live sources, copies what changed
 * into plain members and issues one repaint for all marks. paint then works from those copies,
 * while the main amount is read fresh from the parameter. sigmoid places the line and
 * invertSigmoid places the dots, so the two must remain exact inverses.
 */
#include "UI/Controls/Curve/SimpleCurveView.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Bends the line y = x while keeping 0, 1 and -1 in place. At x = 0.5, an amount k of 0 gives 0.5,
// k = 0.5 gives 0.25 and k = -0.5 gives 0.75, so a positive amount sags towards the lower right.
float SimpleCurveView::sigmoid(float x, float k)
{
    return (x - x * k) / (k - 2.0f * k * std::abs(x) + 1.0f);
}

// Same as sigmoid with the sign of k flipped. For k = 0.5, y = 0.25 gives 0.375 / 0.75 = 0.5, the
// x that sigmoid started from.
float SimpleCurveView::invertSigmoid(float y, float k)
{
    return (k + 1.0f) * y / (2.0f * k * std::abs(y) + 1.0f - k);
}

void SimpleCurveView::bind(juce::AudioProcessorValueTreeState& state, const juce::String& id,
                           const std::atomic<float>* modulated, const std::atomic<float>* dotValues,
                           std::size_t dotCount)
{
    treeState = &state;
    parameter = edit.bind(state, id) ? edit.getHostParameter() : nullptr;
    if (parameter != nullptr)
        defaultValue = edit.getDefaultPlainValue();
    modulatedSource = modulated;
    // The twin starts at the published value, not at an amount of 0.
    if (modulatedSource != nullptr && parameter != nullptr)
    {
        const float v = modulatedSource->load(std::memory_order_relaxed);
        modulatedNormalised = std::isnan(v) ? 0.0f : v;
        modulatedValue = parameter->convertFrom0to1(std::clamp(modulatedNormalised, 0.0f, 1.0f));
    }
    dotSource = dotValues;
    // Capped at the size of the dots array, which update fills by the same index.
    dotSourceCount = dotValues != nullptr ? std::min(dotCount, maximumDots) : 0;
    needsRepaint.store(true);
}

void SimpleCurveView::setValue(float)
{
    // The value is ignored because currentAmount reads the parameter at paint time. Only the
    // atomic flag is touched, so no component call happens on the caller's thread.
    needsRepaint.store(true);
}

void SimpleCurveView::setUseNegativeCurve(bool negative)
{
    useNegativeCurve.store(negative);
    needsRepaint.store(true);
}

void SimpleCurveView::setFeedbackValuesCount(std::size_t n)
{
    feedbackValuesCount = std::min(n, maximumDots);
}

void SimpleCurveView::update()
{
    if (dotSource != nullptr)
    {
        // Limited by both the wanted count and what the source holds: asking for 20 stores 16, and
        // a source of 4 still yields 4.
        const std::size_t count = std::min(feedbackValuesCount, dotSourceCount);
        for (std::size_t i = 0; i < count; ++i)
        {
            const float v = dotSource[i].load(std::memory_order_relaxed);
            // A NaN never equals itself, so it counts as a change on each tick; dotCentre later
            // leaves it undrawn.
            if (v != dots[i] || std::isnan(v))
            {
                dots[i] = v;
                needsRepaint.store(true);
            }
        }
    }
    if (modulatedSource != nullptr && parameter != nullptr)
    {
        const float v = modulatedSource->load(std::memory_order_relaxed);
        if (!std::isnan(v) && v != modulatedNormalised)
        {
            // The raw value is kept, not the clamped one. Otherwise a source resting at 1.2 would
            // differ from the stored 1.0 on each tick and repaint without end. A NaN is skipped,
            // which keeps the last good value.
            modulatedNormalised = v;
            modulatedValue = parameter->convertFrom0to1(std::clamp(v, 0.0f, 1.0f));
            needsRepaint.store(true);
        }
    }
    // Reading and clearing in one step means that a mark set by another thread just afterwards
    // survives until the next tick.
    if (needsRepaint.exchange(false))
        repaint();
}

float SimpleCurveView::currentAmount() const
{
    return parameter != nullptr ? edit.getPlainValue() : 0.0f;
}

void SimpleCurveView::paintCurve(juce::Graphics& g, juce::Rectangle<float> area, float k, float alpha,
                                 bool main) const
{
    const bool negative = useNegativeCurve.load();
    // The two-sided form runs u from -1 to 1 and halves the height to fit. With a height of 100
    // and k = 0.5, the one-sided curve at t = 0.5 has y = 75; the two-sided one at t = 0.75 has u
    // = 0.5 and y = 37.5.
    const float q = negative ? 0.5f : 1.0f;
    juce::Path path;
    path.startNewSubPath(area.getX(), area.getHeight());
    for (int i = 0; i < 100; ++i)
    {
        const float t = static_cast<float>(i) / 100.0f;
        const float u = negative ? 2.0f * t - 1.0f : t;
        const float y = area.getY() + (1.0f - sigmoid(u, k)) * q * area.getHeight();
        // An amount of exactly ±1 leaves points undefined; they are left out.
        if (std::isfinite(y))
            path.lineTo(area.getX() + t * area.getWidth(), y);
    }
    // The loop stops at t = 0.99, so the corner is added by hand; the line also ends there when
    // points were left out.
    path.lineTo(area.getRight(), area.getY());
    const float lineWidth = getMetrics().getLineWidth();
    g.setColour(mainColor.withAlpha(isGrey ? 0.1f : alpha));
    g.strokePath(path, juce::PathStrokeType(lineWidth * (main && isMouseOver ? 2.2f : 1.8f),
                                            juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

bool SimpleCurveView::dotCentre(float v, float k, float w, float h, juce::Point<float>& centre) const
{
    // Written as a negated range test so that NaN fails it too.
    if (!(v >= -1.0f && v <= 1.0f))
        return false;
    // A dot value is a height on the curve, so its x comes from the inverse. In a 200 x 100 view
    // with k = 0.5, v = 0.25 gives x = 0.5 and the centre (100, 75); in the two-sided form it is
    // (150, 37.5). Both lie on the line paintCurve draws.
    const float x = invertSigmoid(v, k);
    if (!std::isfinite(x))
        return false;
    const bool negative = useNegativeCurve.load();
    const float xs = negative ? x * 0.5f + 0.5f : x;
    const float vs = negative ? v * 0.5f + 0.5f : v;
    centre = {w * xs, h * (1.0f - vs)};
    return true;
}

void SimpleCurveView::paint(juce::Graphics& g)
{
    const auto& metrics = getMetrics();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const juce::Rectangle<float> area(0.0f, 0.0f, w, h);
    if (parameter != nullptr)
    {
        const float k = currentAmount();
        paintCurve(g, area, k, 0.5f, true);
        // The faint line is left out when it would coincide with the main one.
        if (modulatedSource != nullptr && modulatedValue != k)
            paintCurve(g, area, modulatedValue, 0.2f, false);
        if (dotSource != nullptr)
        {
            g.setColour(mainColor.withAlpha(isGrey ? 0.4f : 1.0f));
            const float d = 5.0f * metrics.getLineWidth();
            const std::size_t count = std::min(feedbackValuesCount, dotSourceCount);
            std::vector<float> drawn;
            for (std::size_t i = 0; i < count; ++i)
            {
                const float v = dots[i];
                juce::Point<float> centre;
                // Equal values share one dot; when greyed, the translucent dots would otherwise
                // add up to a stronger colour. The dots use k, so they follow the main line and
                // not the modulated one.
                if (std::find(drawn.begin(), drawn.end(), v) != drawn.end() || !dotCentre(v, k, w, h, centre))
                    continue;
                drawn.push_back(v);
                g.fillEllipse(centre.x - d / 2.0f, centre.y - d / 2.0f, d, d);
            }
        }
    }
    g.setColour(juce::Colours::white.withAlpha(isGrey ? 0.4f : 1.0f));
    g.drawRect(area, metrics.getRectLineWidth());
}

void SimpleCurveView::mouseEnter(const juce::MouseEvent&)
{
    isMouseOver = true;
    needsRepaint.store(true);
}

void SimpleCurveView::mouseExit(const juce::MouseEvent&)
{
    isMouseOver = false;
    needsRepaint.store(true);
}

void SimpleCurveView::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || parameter == nullptr)
        return;
    // One undo step and one gesture until the release.
    edit.beginEdit();
    mouseDownPosition = event.getPosition();
    // Drags are measured from this position and value, not from the previous event, so rounding
    // does not build up and returning to the start restores the value.
    mouseDownValue = edit.getPlainValue();
}

void SimpleCurveView::mouseDrag(const juce::MouseEvent& event)
{
    // Also drops drags whose press was not accepted by mouseDown.
    if (event.mods.isRightButtonDown() || !edit.isEditing())
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float diagonal = std::sqrt(w * w + h * h);
    if (diagonal <= 0.0f)
        return;
    const auto distance = event.getPosition() - mouseDownPosition;
    // Projects the movement onto the direction down and to the right, in units of half the view's
    // diagonal. In a 300 x 400 view the diagonal is 500, so 50 right and 50 down add 0.7071 * 100
    // / 250 = 0.28. Equal movement right and up cancels out. The curve sags the way the pointer
    // goes.
    edit.setPlainValue(mouseDownValue +
                       0.7071f * static_cast<float>(distance.x + distance.y) / (0.5f * diagonal));
}

void SimpleCurveView::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    // Closes the edit that mouseDown opened; without it the drag's undo step and host gesture
    // would stay open.
    edit.endEdit();
}

void SimpleCurveView::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || parameter == nullptr)
        return;
    // The default was read once in bind, in the same plain units as the amount.
    edit.setPlainValue(defaultValue);
}
