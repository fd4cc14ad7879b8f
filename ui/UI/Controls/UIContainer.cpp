/*
 * Supplies what the controls share: title, margins, grey state, link lines, icon and right-click
 * reports. Layout starts from the label height, which follows the metrics and is zero while the
 * title is hidden; derived classes place their content below it. Setters that affect layout call
 * the virtual resized at once, whereas the grey state is only marked and takes effect in
 * checkState. Right clicks reach the delegate through a mouse listener that also hears nested
 * components.
 */
#include "UI/Controls/UIContainer.h"

#include <cctype>

#include "Parameters/Parameter.h"

namespace
{
std::string upperCased(std::string text)
{
    // The cast matters: toupper is undefined for negative char values other than EOF.
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

UIContainer::UIContainer(std::string text) : title(upperCased(std::move(text)))
{
    titleLabel.setText(juce::String(title), juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(titleLabel);
    // Passing true includes events of nested children, so a click on a child component is heard
    // here too.
    addMouseListener(&rightClickReporter, true);
}

UIContainer::UIContainer(ParameterBase* parameterToEdit, std::string text) : UIContainer(std::move(text))
{
    parameter = parameterToEdit;
}

UIContainer::~UIContainer()
{
    removeMouseListener(&rightClickReporter);
}

void UIContainer::setIsGrey(bool grey)
{
    isGrey = grey;
    stateChanged = true;
}

void UIContainer::setTitle(std::string text)
{
    title = upperCased(std::move(text));
    titleLabel.setText(juce::String(title), juce::dontSendNotification);
}

void UIContainer::setDisplayTitle(bool show)
{
    displayTitle = show;
    // When hiding, resized returns before it touches titleHeight, so the zero stays. When showing,
    // the base resized replaces the default with the label height.
    titleHeight = show ? defaultTitleHeight : 0.0f;
    titleLabel.setVisible(show);
    resized();
}

void UIContainer::setUseMargins(bool horizontal, bool vertical)
{
    setUseMargins(horizontal, horizontal, vertical, vertical);
}

void UIContainer::setUseMargins(bool left, bool right, bool top, bool bottom)
{
    // Order: left, right, top, bottom; the margin getters index it by position.
    useMargins = {left, right, top, bottom};
    resized();
}

float UIContainer::getLeftMargin() const
{
    return useMargins[0] ? getMetrics().getHorizontalMargin() : 0.0f;
}

float UIContainer::getRightMargin() const
{
    return useMargins[1] ? getMetrics().getHorizontalMargin() : 0.0f;
}

float UIContainer::getTopMargin() const
{
    return useMargins[2] ? getMetrics().getVerticalMargin() : 0.0f;
}

float UIContainer::getBottomMargin() const
{
    return useMargins[3] ? getMetrics().getVerticalMargin() : 0.0f;
}

void UIContainer::setIconPath(IconPath* icon)
{
    iconPathCache.clear();
    // Takes ownership of the icon. The title's space stays reserved, as displayTitle is unchanged,
    // and the icon is drawn there.
    iconPath.reset(icon);
    titleLabel.setVisible(false);
    repaint();
}

void UIContainer::checkState()
{
    if (!stateChanged)
        return;
    titleLabel.setColour(juce::Label::textColourId, juce::Colours::white.withAlpha(isGrey ? 0.4f : 1.0f));
    repaint();
    stateChanged = false;
}

float UIContainer::getLabelHeight() const
{
    return displayTitle ? 1.2f * getMetrics().getValueFontHeight() : 0.0f;
}

std::string UIContainer::convertStringForDisplay(std::string name)
{
    std::string result;
    result.reserve(name.size() * 2);
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(name[i]);
        // "FilterCutoff" becomes "FILTER CUTOFF". Each capital after the first character gets a
        // space, so "LFORate" becomes "L F O RATE".
        if (i > 0 && std::isupper(c))
            result.push_back(' ');
        result.push_back(name[i]);
    }
    return upperCased(std::move(result));
}

std::vector<ControlParameter> UIContainer::getRightClickParameters(const juce::MouseEvent&)
{
    if (parameter == nullptr)
        return {};
    const std::string name = title.empty() ? convertStringForDisplay(parameter->name) : title;
    return {ControlParameter(juce::String(name), dynamic_cast<Parameter*>(parameter))};
}

void UIContainer::reportRightClick(const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown() || delegate == nullptr)
        return;
    // A control nested in this one that reports by itself takes the click.
    for (auto* c = event.eventComponent; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* inner = dynamic_cast<UIContainer*>(c); inner != nullptr && inner->delegate != nullptr)
            return;
    auto parameters = getRightClickParameters(event.getEventRelativeTo(this));
    if (!parameters.empty())
        delegate->onRightClickOnControl(std::move(parameters));
}

void UIContainer::paint(juce::Graphics& g)
{
    const auto& metrics = getMetrics();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (linkLines.size() >= 2 && (linkLines[0] || linkLines[1]))
    {
        const float label = getLabelHeight();
        // The middle of the area below the label: height 100 and label 20 give 60. The lines are
        // shorter than a horizontal margin, so they stay clear of content that keeps its margins.
        const float y = (h - label) * 0.5f + label;
        const float length = 0.8f * metrics.getHorizontalMargin();
        juce::Path lines;
        if (linkLines[0])
        {
            lines.startNewSubPath(0.0f, y);
            lines.lineTo(length, y);
        }
        if (linkLines[1])
        {
            lines.startNewSubPath(w, y);
            lines.lineTo(w - length, y);
        }
        g.setColour(mainColor);
        g.strokePath(lines, juce::PathStrokeType(1.5f * metrics.getLineWidth(), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    }
    if (iconPath != nullptr)
    {
        // Built on the first paint after a change of size or icon, because the path depends on the
        // width and label height.
        if (iconPathCache.isEmpty())
            iconPathCache = iconPath->path(0.0f, 0.0f, w, getLabelHeight());
        g.setColour(juce::Colours::white);
        g.strokePath(iconPathCache, juce::PathStrokeType(metrics.getLineWidth(), juce::PathStrokeType::curved,
                                                         juce::PathStrokeType::rounded));
    }
}

void UIContainer::resized()
{
    // Cleared before the early return, since the cached icon is out of date even when the title is
    // hidden.
    iconPathCache.clear();
    if (!displayTitle)
        return;
    titleHeight = getLabelHeight();
    titleLabel.setBounds(0, 0, getWidth(), static_cast<int>(titleHeight));
    // The font fills 80% of the label: a value font height of 10 gives a label of 12 and a title
    // font of 9.6.
    titleLabel.setFont(Varnik::getFontLight().withHeight(0.8f * titleHeight));
}
