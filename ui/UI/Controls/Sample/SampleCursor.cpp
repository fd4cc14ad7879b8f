/*
 * Draws one marker and turns left-button drags into a fraction of the parent's width. The dragging
 * flag ties the mouse handlers together: only a left press sets it, and moves and releases without
 * it are ignored, so the delegate gets no move or end without a start.
 */
#include "UI/Controls/Sample/SampleCursor.h"

#include <algorithm>

SampleCursor::SampleCursor(SampleCursorDelegate* cursorDelegate, int id) : cursorId(id), delegate(cursorDelegate) {}

void SampleCursor::paint(juce::Graphics& g)
{
    if (side != 0 && side != 1)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Colour c = dragging ? Varnik::white : mainColor;

    juce::Path outline;
    if (side == 0)
    {
        outline.startNewSubPath(w, 0.0f);
        outline.lineTo(0.0f, 0.0f);
        outline.lineTo(0.0f, h);
        outline.lineTo(w, h);
    }
    else
    {
        outline.startNewSubPath(0.0f, 0.0f);
        outline.lineTo(w, 0.0f);
        outline.lineTo(w, h);
        outline.lineTo(0.0f, h);
    }
    g.setColour(c);
    // The stroke is centred on the component's edge and its outer half is clipped, so about one
    // line width stays visible.
    g.strokePath(outline, juce::PathStrokeType(2.0f * getMetrics().getLineWidth()));

    const float solid = side == 0 ? 0.0f : w;
    g.setGradientFill(juce::ColourGradient(c, solid, 0.0f, c.withAlpha(0.0f), w - solid, 0.0f, false));
    g.fillRect(getLocalBounds());
}

void SampleCursor::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown())
        return;
    dragging = true;
    if (delegate != nullptr)
        delegate->onDragStarted(cursorId);
    repaint();
}

void SampleCursor::mouseDrag(const juce::MouseEvent& event)
{
    if (!dragging || !event.mods.isLeftButtonDown())
        return;
    auto* parent = getParentComponent();
    if (parent == nullptr || parent->getWidth() <= 0)
        return;
    // Measured in the parent because the marker itself moves during the drag. At a parent width of
    // 1000, x = 250 gives 0.25 and x = 1200 is held at 1.
    const auto inParent = event.getEventRelativeTo(parent).position;
    value = std::clamp(inParent.x / static_cast<float>(parent->getWidth()), 0.0f, 1.0f);
    if (delegate != nullptr)
        delegate->onValueChanged(cursorId, value);
}

void SampleCursor::mouseUp(const juce::MouseEvent& event)
{
    // In a mouse-up event JUCE still reports the button being released, so this test passes for
    // the left one.
    if (!dragging || !event.mods.isLeftButtonDown())
        return;
    dragging = false;
    if (delegate != nullptr)
        delegate->onDragEnded(cursorId);
    repaint();
}
