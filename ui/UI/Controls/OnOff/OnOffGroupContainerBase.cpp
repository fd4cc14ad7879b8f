#include "UI/Controls/OnOff/OnOffGroupContainerBase.h"

#include <algorithm>
#include <cmath>

#include "Parameters/Parameter.h"
#include "UI/Controls/Button/SimpleButtonContainer.h"

OnOffGroupContainerBase::OnOffGroupContainerBase(std::vector<Parameter*> parameters, std::string title,
                                                 std::vector<std::string>)
    : UIContainer(parameters.empty() ? nullptr : parameters.front(), std::move(title))
{
    alwaysUpdate = true;
}

OnOffGroupContainerBase::~OnOffGroupContainerBase()
{
    buttons.clear();
    if (auto* simple = dynamic_cast<SimpleButtonContainer*>(selectAllButton.get()))
        simple->setDelegate(nullptr);
    selectAllButton.reset();
}

void OnOffGroupContainerBase::addButton(std::unique_ptr<OnOffContainer> button)
{
    addAndMakeVisible(*button);
    button->setDisplayTitle(false);
    button->setUseMargins(false, false, false, false);
    buttons.push_back(std::move(button));
}

void OnOffGroupContainerBase::setColumnsCount(std::uint64_t count)
{
    columnsCount = std::max<std::uint64_t>(count, 1);
    resized();
}

void OnOffGroupContainerBase::setVisibleButtonCount(std::uint64_t count)
{
    visibleButtonCount = count;
    resized();
}

void OnOffGroupContainerBase::setStringValues(std::vector<std::vector<std::string>> values)
{
    for (std::size_t i = 0; i < buttons.size() && i < values.size(); ++i)
        buttons[i]->setStringValues(values[i]);
}

void OnOffGroupContainerBase::attach(juce::AudioProcessorValueTreeState& state)
{
    for (auto& button : buttons)
        button->attach(state);
}

void OnOffGroupContainerBase::update()
{
    for (auto& button : buttons)
        button->update();
}

void OnOffGroupContainerBase::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    for (auto& button : buttons)
        button->setMainColor(colour);
    if (selectAllButton != nullptr)
        selectAllButton->setMainColor(colour);
}

void OnOffGroupContainerBase::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    for (auto& button : buttons)
        button->setIsGrey(grey);
    if (selectAllButton != nullptr)
        selectAllButton->setIsGrey(grey);
}

void OnOffGroupContainerBase::resized()
{
    UIContainer::resized();
    std::vector<UIContainer*> list;
    for (auto& button : buttons)
        list.push_back(button.get());
    if (selectAllButton != nullptr)
        list.push_back(selectAllButton.get());
    if (list.empty())
        return;

    const std::uint64_t n = visibleButtonCount != 0 ? visibleButtonCount : list.size();
    const std::uint64_t c = std::min(std::max<std::uint64_t>(columnsCount, 1), n);
    const float rows = std::ceil(static_cast<float>(n) / static_cast<float>(c));
    const float m = getMetrics().getHorizontalMargin();
    const float left = getLeftMargin(), right = getRightMargin(), top = getTopMargin(), bottom = getBottomMargin();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float cw = (w - left - right) / static_cast<float>(c);
    const float rh = (h - top - bottom - titleHeight) / rows;
    const int bh = static_cast<int>(rh - m);

    std::uint64_t column = 0, row = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        auto* button = list[i];
        const bool visible = i < n;
        button->setVisible(visible);
        if (visible)
        {
            // The last button takes the free cells of the last row.
            const float spanned = i + 1 == n ? static_cast<float>(c - column) : 1.0f;
            button->setBounds(static_cast<int>(left + m / 2.0f + static_cast<float>(column) * cw),
                              static_cast<int>(top + titleHeight + m / 2.0f + static_cast<float>(row) * rh),
                              static_cast<int>(spanned * cw - m), bh);
        }
        if (++column == c)
        {
            column = 0;
            ++row;
        }
    }
}
