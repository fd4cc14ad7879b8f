/*
 * Turns a left-button drag into the horizontal zoom and offset of one content component. The mouse
 * handlers record pointer positions as fractions of the view, and updateView() turns the
 * difference between the last two into new contentBounds, lays the content out and reports the
 * visible window. resized() and resetBounds() use the same step with no travel pending. A press
 * first takes over the content's current bounds, so a layout made elsewhere is not undone.
 */
#include "UI/Controls/ZoomAndPanView.h"

#include <algorithm>

void PointerControl::setCursor(juce::Component& component, juce::MouseCursor::StandardCursorType type)
{
    component.setMouseCursor(type);
}

void PointerControl::moveTo(juce::Point<float> screenPosition)
{
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(screenPosition);
}

PointerControl& PointerControl::system()
{
    static PointerControl control;
    return control;
}

ZoomAndPanView::ZoomAndPanView() = default;

void ZoomAndPanView::initContentView(juce::Component* newContent)
{
    content = newContent;
    if (content != nullptr)
        addAndMakeVisible(content);
    pointer->setCursor(*this, juce::MouseCursor::DraggingHandCursor);
}

void ZoomAndPanView::resetBounds()
{
    contentBounds = {0.0f, 0.0f, 1.0f, 1.0f};
    updateView();
}

void ZoomAndPanView::updateView()
{
    const float w = contentBounds.getWidth();
    const float x = contentBounds.getX();

    // Up (positive) zooms out, down zooms in; the width stays within 1 .. maxZoom.
    float d = (lastPosition.y - currentPosition.y) * w * dragSensitivity;
    // These limits on d keep the new width, w - d, between 1 and maxZoom: for w 2 and maxZoom 10,
    // d may run from -8 to 1. Moving up by 0.1 at sensitivity 3 gives d 0.6 and a width of 1.4.
    const float upper = w - 1.0f;
    const float lower = w - maxZoom;
    // Happens when maxZoom is below 1; std::clamp needs ordered limits, so the width becomes 1
    // instead.
    if (lower > upper)
        d = upper;
    else
        d = std::clamp(d, lower, upper);

    // The grabbed point as a fraction of the content: the pointer at 0.5 with x -0.5 and width 2
    // gives 0.5. For d 0.6 the shift is 0.3, so x becomes -0.2 and the point stays at -0.2 + 0.5 *
    // 1.4 = 0.5.
    const float anchor = (lastPosition.x - x) / w;
    // Keeps the anchored content point under the pointer while the width changes.
    const float shift = (currentPosition.x - lastPosition.x) + anchor * d;
    const float newWidth = w - d;
    // Between 1 - newWidth and 0 the content covers the view with no gap at either side.
    const float newX = std::max(1.0f - newWidth, std::min(0.0f, x + shift));

    contentBounds = {newX, 0.0f, newWidth, 1.0f};
    // Uses up the travel, so a later call without pointer movement does not zoom or pan again.
    lastPosition = currentPosition;

    const float viewWidth = static_cast<float>(getWidth());
    if (content != nullptr)
        content->setBounds(static_cast<int>(newX * viewWidth), 0, static_cast<int>(newWidth * viewWidth), getHeight());
    onZoomAndPanChanged(-newX / newWidth, (1.0f - newX) / newWidth, anchor);
}

void ZoomAndPanView::resized()
{
    updateView();
}

juce::Point<float> ZoomAndPanView::relativePosition(const juce::MouseEvent& event) const
{
    // At least 1, so a view without a size does not divide by zero.
    const float w = static_cast<float>(std::max(1, getWidth()));
    const float h = static_cast<float>(std::max(1, getHeight()));
    return {event.position.x / w, event.position.y / h};
}

void ZoomAndPanView::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown())
        return;
    onInteractionStarted();
    pointer->setCursor(*this, juce::MouseCursor::NoCursor);
    screenPositionAtPress = event.getScreenPosition().toFloat();
    // Equal positions give the first step no travel, so the content does not jump from where the
    // previous drag ended.
    lastPosition = currentPosition = relativePosition(event);
    // The content's actual bounds, unless it was never laid out.
    if (content != nullptr && getWidth() > 0 && content->getWidth() > 0)
    {
        const float viewWidth = static_cast<float>(getWidth());
        contentBounds = {static_cast<float>(content->getX()) / viewWidth, 0.0f,
                         std::max(1.0f, static_cast<float>(content->getWidth()) / viewWidth), 1.0f};
    }
    updateView();
}

void ZoomAndPanView::mouseDrag(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown())
        return;
    currentPosition = relativePosition(event);
    updateView();
}

void ZoomAndPanView::mouseUp(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown())
        return;
    onInteractionEnded();
    // Vertical travel only meant zoom, so the pointer returns to the press height but keeps its
    // sideways position. It is moved before the cursor is shown again.
    pointer->moveTo({event.getScreenPosition().toFloat().x, screenPositionAtPress.y});
    pointer->setCursor(*this, juce::MouseCursor::DraggingHandCursor);
}
