#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "UI/Controls/ParameterBinding.h"

// Dragging over a table display, shared by the wavetable and table-waveshaper windows: the
// height sets the table position (0 at the bottom to 100 at the top), the width the second
// parameter (-100 to 100); press to release is one undo step. Listens to the window's mouse.
class TablePositionDrag : public juce::MouseListener
{
public:
    // Binds the two parameters by host id (an empty id binds nothing).
    void bind(juce::AudioProcessorValueTreeState& state, const juce::String& verticalId,
              const juce::String& horizontalId)
    {
        vertical = verticalId.isNotEmpty() && verticalEdit.bind(state, verticalId) ? verticalEdit.getHostParameter()
                                                                                 : nullptr;
        horizontal = horizontalId.isNotEmpty() && horizontalEdit.bind(state, horizontalId)
                         ? horizontalEdit.getHostParameter()
                         : nullptr;
    }

    void mouseDown(const juce::MouseEvent& event) override
    {
        if (event.mods.isRightButtonDown())
            return;
        verticalEdit.beginEdit();
        horizontalEdit.beginEdit();
        setFrom(event);
    }

    void mouseDrag(const juce::MouseEvent& event) override
    {
        if (!event.mods.isRightButtonDown())
            setFrom(event);
    }

    void mouseUp(const juce::MouseEvent& event) override
    {
        if (event.mods.isRightButtonDown())
            return;
        verticalEdit.endEdit();
        horizontalEdit.endEdit();
    }

    juce::RangedAudioParameter* vertical = nullptr;
    juce::RangedAudioParameter* horizontal = nullptr;

private:
    void setFrom(const juce::MouseEvent& event)
    {
        const float w = static_cast<float>(event.eventComponent->getWidth());
        const float h = static_cast<float>(event.eventComponent->getHeight());
        if (w <= 0.0f || h <= 0.0f)
            return;
        verticalEdit.setPlainValue((1.0f - event.position.y / h) * 100.0f);
        horizontalEdit.setPlainValue(event.position.x * 200.0f / w - 100.0f);
    }

    ParameterEdit verticalEdit;
    ParameterEdit horizontalEdit;
};
