/*
 * Builds a strip of mutually exclusive toggles that share one look-and-feel, and turns clicks into
 * onPageSelected() calls. init() creates the buttons, sets the initial state and lays them out;
 * later calls of resized() only move them.
 */
#include "UI/PageSelector.h"

#include <algorithm>

#include "LookAndFeel/Varnik.h"

PageSelector::PageSelector(PageSelectorDelegate* delegate_) : delegate(delegate_)
{
    lookAndFeel.useCustomColors = true;
    lookAndFeel.onFillColor = Varnik::white;
    lookAndFeel.onTextColor = Varnik::background;
    lookAndFeel.offFillColor = Varnik::blue;
    lookAndFeel.useGradient = true;
    lookAndFeel.offTextColor = juce::Colours::white;
    lookAndFeel.drawFrame = false;
    lookAndFeel.forceSquare = false;
    lookAndFeel.largeFont = true;
}

PageSelector::~PageSelector()
{
    // The buttons point at lookAndFeel, which is declared after them and therefore destroyed
    // first, so they are detached and deleted while it still exists.
    for (auto& button : buttons)
        button->setLookAndFeel(nullptr);
    buttons.clear();
}

void PageSelector::init(std::vector<std::string> names, int selected)
{
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        auto button = std::make_unique<juce::ToggleButton>();
        button->setLookAndFeel(&lookAndFeel);
        button->setButtonText(names[i]);
        // The shared non-zero group makes JUCE turn the other toggles off when one is turned on.
        button->setRadioGroupId(1);
        addAndMakeVisible(*button);
        // Silent, so that building the strip reports no page.
        if (static_cast<int>(i) == selected)
            button->setToggleState(true, juce::dontSendNotification);
        const int index = static_cast<int>(i);
        // The framework also calls onClick of the button a click turns off; only the clicked
        // one, which is on afterwards, reports.
        button->onClick = [this, index, b = button.get()] {
            if (delegate != nullptr && b->getToggleState())
                delegate->onPageSelected(index);
        };
        buttons.push_back(std::move(button));
    }
    // If the strip already has its size, no resize would follow to place the new buttons.
    resized();
}

void PageSelector::updateState(int index)
{
    if (delegate != nullptr)
        delegate->onPageSelected(index);
}

void PageSelector::resized()
{
    if (buttons.empty())
        return;
    const auto bounds = getLocalBounds();
    const float innerWidth = static_cast<float>(std::max(bounds.getWidth() - 2, 0));
    const int innerHeight = std::max(bounds.getHeight() - 2, 0);
    // A width of 302 with 4 buttons gives 300 / 4 = 75 each, starting at x = 1. The position stays
    // a float, so truncated fractions do not add up along the strip.
    const float step = innerWidth / static_cast<float>(buttons.size());
    float left = static_cast<float>(bounds.getX() + 1);
    for (auto& button : buttons)
    {
        button->setBounds(static_cast<int>(left), bounds.getY() + 1, static_cast<int>(step), innerHeight);
        left += step;
    }
}
