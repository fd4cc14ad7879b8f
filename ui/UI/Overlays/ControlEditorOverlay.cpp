/*
 * Lets the user type exact values for up to two parameters. The overlay owns two rows for its
 * whole life; setControls hands each entry to a row, whose setControl turns the host's value into
 * display text. OK or Return reads the text back and "Set to default value" takes the stored
 * default, and both go to the host through write. The row then calls its delegate, the overlay,
 * which hides itself.
 */
#include "UI/Overlays/ControlEditorOverlay.h"

#include <cfloat>
#include <cmath>

#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "Parameters/ParameterText.h"

// ---------------------------------------------------------------------------------------------
// One row

ControlEditorParameter::ControlEditorParameter()
{
    const auto field = Varnik::background.brighter(0.04f);
    nameLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    nameLabel.setJustificationType(juce::Justification::centred);
    unitLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    unitLabel.setJustificationType(juce::Justification::left);

    valueEditor.setLookAndFeel(&presetButtonLookAndFeel);
    valueEditor.setColour(juce::TextEditor::backgroundColourId, field);
    valueEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::white);
    valueEditor.setColour(juce::TextEditor::focusedOutlineColourId, Varnik::blue);
    valueEditor.setSelectAllWhenFocused(true);

    for (auto* button : {&okButton, &defaultButton})
    {
        button->setLookAndFeel(&presetButtonLookAndFeel);
        button->setColour(juce::TextButton::buttonColourId, field);
        button->setColour(juce::TextButton::buttonOnColourId, Varnik::background);
    }
    okButton.setColour(juce::TextButton::textColourOnId, Varnik::blue);
    defaultButton.setColour(juce::TextButton::textColourOnId, juce::Colours::grey);

    addAndMakeVisible(nameLabel);
    addAndMakeVisible(valueEditor);
    addAndMakeVisible(okButton);
    addAndMakeVisible(defaultButton);
    addAndMakeVisible(unitLabel);

    okButton.onClick = [this] { onConfirm(); };
    valueEditor.onReturnKey = [this] { onConfirm(); };
    defaultButton.onClick = [this] { onSetToDefault(); };
}

ControlEditorParameter::~ControlEditorParameter()
{
    // presetButtonLookAndFeel is the last member declared and so the first destroyed; the editor
    // and the buttons must let go of it before that.
    valueEditor.setLookAndFeel(nullptr);
    okButton.setLookAndFeel(nullptr);
    defaultButton.setLookAndFeel(nullptr);
}

std::string ControlEditorParameter::getUnitString(Parameter* p)
{
    if (p == nullptr)
        return {};
    switch (p->unit)
    {
        case UnitPercent: return "%";
        case UnitSeconds: return "s";
        case UnitMilliseconds: return "ms";
        // The degree sign as its two UTF-8 bytes, independent of the source file's encoding.
        case UnitDegrees: return "\xC2\xB0";
        case UnitRate: return (p->flags & FlagShowHertz) != 0 ? "Hz" : "ms";
        case UnitHertz: return "Hz";
        case UnitGeneric: return "st";
        case UnitDecibels: return "dB";
        case UnitPlain:
        case UnitInteger:
        case UnitOnOff:
        default: return {};
    }
}

// True for a rate parameter without FlagShowHertz: its value is a frequency but is shown as a
// period in milliseconds. Dividing 1000 by the value converts either way, so 8 Hz shows as 125 ms.
bool ControlEditorParameter::showsPeriod() const
{
    return parameter != nullptr && parameter->unit == UnitRate && (parameter->flags & FlagShowHertz) == 0;
}

juce::String ControlEditorParameter::shownUnit() const
{
    // The entry's own unit wins only when it has a custom range and the unit is not empty;
    // otherwise the parameter's unit is used, which is empty for a null parameter.
    return hasCustomRange && unit.isNotEmpty() ? unit : juce::String(getUnitString(parameter));
}

float ControlEditorParameter::currentValue() const
{
    // A ranged parameter gives its value in its own units; another kind gives the host's plain 0
    // to 1 value, and no parameter gives 0.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(hostParameter))
        return ranged->convertFrom0to1(ranged->getValue());
    return hostParameter != nullptr ? hostParameter->getValue() : 0.0f;
}

void ControlEditorParameter::write(float value)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(hostParameter);
    // Only a ranged parameter can be written; for another kind, or none, the call does nothing.
    if (ranged == nullptr)
        return;
    const float current = currentValue();
    const float difference = std::abs(value - current);
    // Compares relative to size, so a difference of mere float rounding does not notify the host.
    // At 1000 the tolerance is about 0.00012: 1000.001 is written, the next float above 1000 is
    // not. If either number is not finite the difference is of no use, and plain inequality
    // decides.
    const bool differs = (std::isfinite(value) && std::isfinite(current))
                             ? difference > FLT_MIN && difference > FLT_EPSILON * std::max(std::abs(value), std::abs(current))
                             : value != current;
    if (differs)
        ranged->setValueNotifyingHost(ranged->convertTo0to1(value));
}

void ControlEditorParameter::setControl(EditableParameter entry)
{
    hostParameter = entry.hostParameter;
    parameter = entry.control.parameter;

    float x = currentValue();
    // A frequency of zero or below has no period and is shown as it is.
    if (showsPeriod() && x > 0.0f)
        x = 1000.0f / x;

    // The range fields below are copied only when this is true and otherwise keep the previous
    // control's values, so they may be read only behind this flag.
    hasCustomRange = entry.control.hasCustomRange;
    if (hasCustomRange)
    {
        defaultValue = entry.control.defaultValue;
        unit = entry.control.unit;
        minimum = entry.control.minimum;
        maximum = entry.control.maximum;
        fromDisplay = entry.control.fromDisplay;
        toDisplay = entry.control.toDisplay;
        // The conversion works in place on an array, here of one value. Without it the value is
        // taken as a 0 to 1 position in the range: from -12 to 12, 0.75 shows as 6.
        if (toDisplay != nullptr)
            toDisplay(minimum, maximum, &x, 1);
        else
            x = (maximum - minimum) * x + minimum;
    }

    valueEditor.setText(juce::String(x), true);
    nameLabel.setText(entry.control.name, juce::dontSendNotification);
    // shownUnit reads parameter, hasCustomRange and unit, so this has to come after they are set.
    unitLabel.setText(shownUnit(), juce::dontSendNotification);
    valueEditor.toFront(false);
    valueEditor.grabKeyboardFocus();
}

void ControlEditorParameter::onConfirm()
{
    const auto text = valueEditor.getText();
    if (hasCustomRange)
    {
        // A number on the entry's own scale, bare or with the unit shown beside it; like the
        // parameter's own units below, text it cannot read keeps the value.
        if (const auto read = numberInUnit(text.toStdString(), shownUnit().toStdString()))
        {
            float v = *read;
            if (showsPeriod() && v != 0.0f)
                v = 1000.0f / v;
            // Goes from the displayed scale back to the parameter's. Without a conversion
            // function, 6 in a range from -12 to 12 becomes 18 / 24, or 0.75. The test for equal
            // ends avoids a division by zero.
            if (fromDisplay != nullptr)
                fromDisplay(minimum, maximum, &v, 1);
            else if (maximum != minimum)
                v = (v - minimum) / (maximum - minimum);
            write(v);
        }
    }
    else if (parameter != nullptr)
    {
        // Read in the units the parameter shows ("125", "125ms" and "8Hz" for a period); text
        // it cannot read keeps the value.
        if (const auto v = valueFromDisplayText(*parameter, text.toStdString()))
            write(*v);
    }

    // Reported even when the text could not be read or the value did not change, so the overlay
    // closes in those cases too.
    if (delegate != nullptr)
        delegate->onConfirm();
}

void ControlEditorParameter::onSetToDefault()
{
    // Both defaults go to write without conversion, so they must be in the host parameter's own
    // units and not on the displayed scale.
    if (hasCustomRange)
        write(defaultValue);
    else if (parameter != nullptr)
        write(parameter->defaultValue);
    if (delegate != nullptr)
        delegate->onConfirm();
}

// Three bands of a third of the height each: the name, then editor, unit and OK, then the default
// button. For a row 300 wide the editor spans 4 to 150, the unit 154 to 200 and OK 204 to 296.
void ControlEditorParameter::resized()
{
    const int x = 0;
    const int y = 0;
    const int w = getWidth();
    const int h = getHeight();
    nameLabel.setBounds(x, y, w, h / 3);
    valueEditor.setBounds(x + 4, y + h / 3 + 4, w / 2 - 4, h / 3 - 8);
    unitLabel.setBounds(x + w / 2 + 4, y + h / 3 + 4, w / 6 - 4, h / 3 - 8);
    okButton.setBounds(x + (4 * w) / 6 + 4, y + h / 3 + 4, w / 3 - 8, h / 3 - 8);
    defaultButton.setBounds(x + 4, y + (2 * h) / 3 + 4, w - 8, h / 3 - 8);

    const auto font = Varnik::getFontLight();
    nameLabel.setFont(font.withHeight(0.25f * static_cast<float>(h)));
    unitLabel.setFont(font.withHeight(0.2f * static_cast<float>(h)));
    valueEditor.setFont(font.withHeight(0.2f * static_cast<float>(h)));
    // setFont affects only text entered later; this call restyles the value already in the field.
    valueEditor.applyFontToAllText(font.withHeight(0.2f * static_cast<float>(h)), true);
}

// ---------------------------------------------------------------------------------------------
// The overlay

ControlEditorOverlay::ControlEditorOverlay()
{
    for (int i = 0; i < 2; ++i)
    {
        auto* row = new ControlEditorParameter();
        row->delegate = this;
        // Adding a child does not pass on ownership, so the destructor deletes the rows. They stay
        // hidden until setControls needs them.
        addChildComponent(row);
        rows.push_back(row);
    }
}

ControlEditorOverlay::~ControlEditorOverlay()
{
    for (auto* row : rows)
        delete row;
    rows.clear();
}

void ControlEditorOverlay::setControls(std::vector<EditableParameter> newControls)
{
    controls = std::move(newControls);
    // Entries beyond the number of rows are kept in controls but not shown. With one entry the
    // first row is filled and the second hidden.
    const std::size_t n = std::min(controls.size(), rows.size());
    // The first row is filled last, so its field ends up with the focus.
    for (std::size_t i = n; i-- > 0;)
    {
        rows[i]->setControl(controls[i]);
        rows[i]->setVisible(true);
    }
    for (std::size_t i = n; i < rows.size(); ++i)
        rows[i]->setVisible(false);
    // The panel's width depends on the number of entries, which can change while the overlay's
    // size does not, so the layout is run by hand.
    resized();
}

void ControlEditorOverlay::onConfirm()
{
    // Confirming one row closes the overlay for both, and text typed in the other row is not
    // written.
    setVisible(false);
}

void ControlEditorOverlay::paint(juce::Graphics& g)
{
    g.setColour(Varnik::blue.darker(2.0f));
    g.fillRoundedRectangle(panel.toFloat(), 0.015f * static_cast<float>(panel.getHeight()));
}

void ControlEditorOverlay::resized()
{
    const int n = static_cast<int>(std::min(controls.size(), rows.size()));
    // Leaves the last layout in place and keeps the zero out of the divisions below.
    if (n == 0)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The side margins share 80 percent of the width for one row and 40 percent for two. At a
    // width of 1000, one row gets a panel of 200, and two rows get a panel of 600 with 300 each.
    const int mx = static_cast<int>(w * (0.4f / static_cast<float>(n)));
    const int my = static_cast<int>(h * 0.35f);
    panel = juce::Rectangle<int>(mx, my, std::max(0, getWidth() - 2 * mx), std::max(0, getHeight() - 2 * my));
    for (int i = n; i-- > 0;)
        rows[static_cast<std::size_t>(i)]->setBounds(panel.getX() + (panel.getWidth() * i) / n, panel.getY(),
                                                     panel.getWidth() / n, panel.getHeight());
}
