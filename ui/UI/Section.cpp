/*
 * Lays out and colours a titled block of controls that are created elsewhere. The constructor
 * turns the column description into a parameter list and a grey-out group. addControl then sorts
 * each incoming control into the state switch, the LED or the slot map, and initControls colours
 * them and hides the alternates. Each resize places the title row first and divides the height
 * left over among the slots by weight. Controls are held as plain pointers and become child
 * components, but they are not deleted here.
 */
#include "UI/Section.h"

#include <algorithm>
#include <cctype>

#include "LookAndFeel/UIMetrics.h"
#include "UI/Controls/Meters/LEDContainer.h"
#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Controls/UIContainer.h"

// The answer is the reverse of what the name suggests: with slots for 4 and 7, index 7 gives false
// and index 9 gives true.
bool checkIfStateParamIsInStack(const std::vector<UIColumn>& columns, int index)
{
    for (const auto& column : columns)
        for (const auto& slot : column.parameters)
            if (slot.parameterIndex == index)
                return false;
    return true;
}

Section::Section(std::vector<UIColumn> columns_, std::string title_, juce::Colour colour_, int stateParameter_,
                 int ledParameter_, bool hideTitle_, bool drawBackground_, bool autoGroup_)
    : colour(colour_), title(std::move(title_)), columns(std::move(columns_)), hideTitle(hideTitle_),
      drawBackground(drawBackground_), autoGroup(autoGroup_), stateParameter(stateParameter_),
      ledParameter(ledParameter_)
{
    if (stateParameter >= 0)
    {
        stateNotInColumns = checkIfStateParamIsInStack(columns, stateParameter);
        std::vector<int> controlled;
        // Without autoGroup the group is still created, but with an empty list of controlled
        // parameters.
        if (autoGroup)
            for (const auto& column : columns)
                for (const auto& slot : column.parameters)
                {
                    controlled.push_back(slot.parameterIndex);
                    controlled.insert(controlled.end(), slot.alternates.begin(), slot.alternates.end());
                }
        group = std::make_unique<ParameterGroup>(std::vector<ParameterGroup::StateParameter>{{stateParameter, {}}},
                                                 std::move(controlled), false);
    }

    if (!hideTitle)
    {
        // The stored title itself becomes upper case, not just the label. The cast to unsigned
        // char is needed because toupper is undefined for negative char values, which bytes
        // outside ASCII can be.
        for (auto& c : title)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        titleLabel.setText(title, juce::dontSendNotification);
        titleLabel.setJustificationType(juce::Justification::centred);
        titleLabel.setColour(juce::Label::textColourId, colour);
        addAndMakeVisible(titleLabel);
    }
}

Section::~Section() = default;

void Section::addControl(int parameterIndex, UIContainer* control)
{
    if (control == nullptr)
        return;
    addAndMakeVisible(control);
    // The switch and the LED return early and never enter the controls map, so displayTitle places
    // them and displayControls does not. A state parameter that has its own slot falls through and
    // is treated as an ordinary control.
    if (parameterIndex == stateParameter && stateNotInColumns)
    {
        // Left of the title as a power symbol, without title or texts.
        stateButton = control;
        if (auto* onOff = dynamic_cast<OnOffContainer*>(control))
            onOff->setIsStateButton();
        return;
    }
    if (parameterIndex == ledParameter)
    {
        ledContainer = control;
        ledContainer->setDisplayTitle(false);
        // The section's light flashes on each event the kernel reports.
        if (auto* led = dynamic_cast<LEDContainer*>(control))
            led->setTrigMode(true);
        return;
    }
    controls[parameterIndex] = control;
}

std::vector<int> Section::getParams() const
{
    std::vector<int> params;
    if (stateParameter >= 0 && stateNotInColumns)
        params.push_back(stateParameter);
    if (ledParameter >= 0)
        params.push_back(ledParameter);
    for (const auto& column : columns)
        for (const auto& slot : column.parameters)
        {
            params.push_back(slot.parameterIndex);
            params.insert(params.end(), slot.alternates.begin(), slot.alternates.end());
        }
    return params;
}

bool Section::containsParam(int index) const
{
    const auto params = getParams();
    return std::find(params.begin(), params.end(), index) != params.end();
}

// Gives null for an index whose control was not added, and also for a separate state switch or the
// LED, so callers test the result.
UIContainer* Section::controlFor(int index) const
{
    const auto found = controls.find(index);
    return found == controls.end() ? nullptr : found->second;
}

// Has to follow the addControl calls, because addAndMakeVisible there makes alternates visible
// too.
void Section::initControls()
{
    colourControls({});
    for (const auto& column : columns)
        for (const auto& slot : column.parameters)
            for (const int alternate : slot.alternates)
                if (auto* control = controlFor(alternate))
                    control->setVisible(false);
}

void Section::colourControls(const std::vector<int>& keep)
{
    for (const auto& column : columns)
        for (const auto& slot : column.parameters)
        {
            // Only the slot's main parameter is compared with keep, so its alternates keep or
            // change their colour together with it.
            if (std::find(keep.begin(), keep.end(), slot.parameterIndex) != keep.end())
                continue;
            // This sits inside the slot loop, so the switch and the LED are recoloured only if at
            // least one slot is not kept.
            if (stateButton != nullptr)
                stateButton->setMainColor(colour);
            if (ledContainer != nullptr)
                ledContainer->setMainColor(colour);
            if (auto* control = controlFor(slot.parameterIndex))
                control->setMainColor(colour);
            for (const int alternate : slot.alternates)
                if (auto* control = controlFor(alternate))
                    control->setMainColor(colour);
        }
}

void Section::setColor(juce::Colour newColour, std::vector<int> keep)
{
    colour = newColour;
    titleLabel.setColour(juce::Label::textColourId, colour);
    colourControls(keep);
    repaint();
}

void Section::paint(juce::Graphics& g)
{
    if (!drawBackground)
        return;
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY();
    const float w = bounds.getWidth(), h = bounds.getHeight();
    // The section colour fades from 21% opacity at the top to 1% at the bottom, inside a one-pixel
    // border. The max calls stop a very small section from producing negative sizes.
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(0.21f), 0.0f, y + 1.0f, colour.withAlpha(0.01f), 0.0f,
                                           std::max(h - 2.0f, 0.0f), false));
    g.fillRect(x + 1.0f, y + 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f));
}

void Section::resized()
{
    const auto& metrics = UIMetrics::of(this);
    const int v = static_cast<int>(metrics.getVerticalMargin());
    const int h = static_cast<int>(metrics.getHorizontalMargin());
    contentArea = {v, h, std::max(getWidth() - 2 * v, 0), std::max(getHeight() - 2 * h, 0)};
    // displayTitle must run first, since it sets the titleHeight that displayControls subtracts
    // from the content height.
    displayTitle();
    displayControls();
}

void Section::displayTitle()
{
    if (hideTitle)
        titleHeight = 0.0f;
    else
    {
        const auto font = UIMetrics::of(this).getTitleFont();
        titleLabel.setFont(font);
        titleHeight = font.getHeight() * 1.1f;
        titleLabel.setBounds(contentArea.getX(), contentArea.getY(), contentArea.getWidth(),
                             static_cast<int>(titleHeight));
    }
    // The switch and the LED are squares as high as the title row, at the section's outer edges.
    // With a hidden title the side is 0, so neither shows.
    const int t = static_cast<int>(titleHeight);
    if (stateButton != nullptr)
        stateButton->setBounds(0, contentArea.getY(), t, t);
    if (ledContainer != nullptr)
        ledContainer->setBounds(static_cast<int>(static_cast<float>(getWidth()) - titleHeight), contentArea.getY(), t,
                                t);
}

void Section::displayControls()
{
    // Heights and widths are weights, not pixels. The tallest column sets the row unit for all
    // columns, so shorter ones leave space at the bottom.
    float maxColumnHeight = 0.0f, totalWidth = 0.0f;
    for (const auto& column : columns)
    {
        float columnHeight = 0.0f;
        for (const auto& slot : column.parameters)
            columnHeight += slot.height + slot.spaceBefore;
        maxColumnHeight = std::max(maxColumnHeight, columnHeight);
        totalWidth += column.width;
    }
    // Prevents a division by zero below; the controls then keep their previous bounds.
    if (maxColumnHeight <= 0.0f || totalWidth <= 0.0f)
        return;

    const float rowUnit = (static_cast<float>(contentArea.getHeight()) - titleHeight) / maxColumnHeight;
    // With column widths 1 and 3 and a content width of 200, the unit is 50 pixels and the second
    // column starts 50 pixels in.
    const float columnUnit = static_cast<float>(contentArea.getWidth()) / totalWidth;
    const float areaX = static_cast<float>(contentArea.getX()), areaY = static_cast<float>(contentArea.getY());

    float columnX = 0.0f;
    for (const auto& column : columns)
    {
        float y = 0.0f;
        for (const auto& slot : column.parameters)
        {
            y += slot.spaceBefore;
            const float left = columnX * columnUnit + areaX;
            const float top = titleHeight + (y * rowUnit + areaY);
            // The extra pixel makes up for truncation. A left edge of 10.6 and a width of 20.7
            // become 10 and 21, which meets the next column at 31; without it a one-pixel gap
            // would remain. A widthFactor below 1 narrows the control but does not move the next
            // column.
            const float width = column.width * slot.widthFactor * columnUnit + 1.0f;
            const float height = slot.height * rowUnit + 1.0f;
            const juce::Rectangle<int> bounds(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                                              static_cast<int>(height));
            if (auto* control = controlFor(slot.parameterIndex))
                control->setBounds(bounds);
            // Alternates share the main control's rectangle, so swapping which one is visible
            // needs no new layout.
            for (const int alternate : slot.alternates)
                if (auto* control = controlFor(alternate))
                    control->setBounds(bounds);
            y += slot.height;
        }
        columnX += column.width;
    }
}
