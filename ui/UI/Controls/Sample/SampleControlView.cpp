/*
 * Lays out the three markers and paints the loop region and the grab line beneath them. Each
 * marker's fraction is stored in its cursor, and resized turns it into pixels. The setters write
 * that fraction from outside; in a drag the cursor writes it itself and then calls back here,
 * where the move is passed to the delegate and the layout redone. The delegate may be null, in
 * which case the markers still move.
 */
#include "UI/Controls/Sample/SampleControlView.h"

#include <cmath>

SampleControlView::SampleControlView(SampleControlViewDelegate* controlDelegate) : delegate(controlDelegate)
{
    setInterceptsMouseClicks(false, true);
    const juce::Colour colours[cursorsCount] = {Varnik::red, Varnik::yellow, Varnik::orange};
    const int sides[cursorsCount] = {0, 1, 0};
    for (int i = 0; i < cursorsCount; ++i)
    {
        auto cursor = std::make_unique<SampleCursor>(this, i);
        cursor->side = sides[i];
        cursor->mainColor = colours[i];
        cursors.push_back(std::move(cursor));
    }
    // The start marker lies on top.
    for (int i = cursorsCount; i-- > 0;)
        addAndMakeVisible(*cursors[static_cast<std::size_t>(i)]);
    // addAndMakeVisible has just shown all the markers, so the loop start is hidden again until
    // looping is switched on.
    cursors[loopStartCursor]->setVisible(isLooping);
}

void SampleControlView::setStart(float value)
{
    cursors[startCursor]->value = value;
    // A new value does not change this view's size, so the layout is run by hand. No repaint
    // follows because paint does not use the start value.
    resized();
}

void SampleControlView::setEnd(float value)
{
    cursors[endCursor]->value = value;
    resized();
    repaint();
}

void SampleControlView::setLoopStart(float value)
{
    cursors[loopStartCursor]->value = value;
    resized();
    repaint();
}

void SampleControlView::setIsLooping(bool looping)
{
    isLooping = looping;
    cursors[loopStartCursor]->setVisible(looping);
    repaint();
}

void SampleControlView::setCrossfade(float fraction)
{
    crossfade = fraction;
    repaint();
}

void SampleControlView::setTouchPosition(float position)
{
    touchPosition = position;
    repaint();
}

void SampleControlView::setIsInteracting(bool interacting)
{
    isInteracting = interacting;
    repaint();
}

void SampleControlView::onDragStarted(int cursorId)
{
    if (delegate != nullptr && cursorId >= 0 && cursorId < cursorsCount)
        delegate->onMarkerDragStarted(cursorId);
}

void SampleControlView::onValueChanged(int cursorId, float value)
{
    if (delegate != nullptr)
    {
        switch (cursorId)
        {
            case startCursor: delegate->onStartValueChanged(value); break;
            case endCursor: delegate->onEndValueChanged(value); break;
            case loopStartCursor: delegate->onLoopStartValueChanged(value); break;
            default: break;
        }
    }
    // The cursor has already stored the dragged value, so this moves it under the mouse. Running
    // after the delegate, it also picks up a value the delegate has set during the call.
    resized();
    repaint();
}

void SampleControlView::onDragEnded(int cursorId)
{
    if (delegate != nullptr && cursorId >= 0 && cursorId < cursorsCount)
        delegate->onMarkerDragEnded(cursorId);
}

void SampleControlView::resized()
{
    const float w = static_cast<float>(getWidth());
    const int h = getHeight();
    const float cw = cursorWidthFactor * getMetrics().getLineWidth();
    for (auto& cursor : cursors)
    {
        // A value that is not finite goes to the left edge, since it could not be converted to a
        // pixel.
        const float x = std::isfinite(cursor->value) ? w * cursor->value : 0.0f;
        // Side 1 ends at the position and the other side begins there, so the solid edge marks the
        // value in both cases. At width 1000, value 0.8 and a marker 14 wide, side 1 covers 786 to
        // 800 and side 0 covers 800 to 814.
        if (cursor->side == 1)
            cursor->setBounds(static_cast<int>(x - cw), 0, static_cast<int>(cw), h);
        else
            cursor->setBounds(static_cast<int>(x), 0, static_cast<int>(cw), h);
    }
}

void SampleControlView::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (isLooping)
    {
        const float a = cursors[loopStartCursor]->value;
        const float b = cursors[endCursor]->value;
        // Inset of each top corner. At width 1000, a loop from 0.2 to 0.8 and crossfade 0.5, it is
        // 1000 * 0.6 * 0.5 * 0.5 = 150: the base runs from 200 to 800, the top from 350 to 650. At
        // crossfade 1 the top corners meet in a triangle.
        const float d = w * (b - a) * 0.5f * crossfade;
        juce::Path region;
        region.startNewSubPath(w * a, h);
        region.lineTo(w * b, h);
        region.lineTo(w * b - d, 0.0f);
        region.lineTo(w * a + d, 0.0f);
        region.closeSubPath();
        g.setColour(Varnik::blue.withAlpha(0.2f));
        g.fillPath(region);
    }
    if (isInteracting)
    {
        const float x = w * touchPosition;
        g.setColour(Varnik::orange);
        g.drawLine(x, 0.0f, x, h, getMetrics().getLineWidth());
    }
}
