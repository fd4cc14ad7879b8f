#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Controls/UIContainer.h"

class Parameter;

// A grid of on/off buttons that acts as one control: owns the buttons (and an optional extra
// button laid out after them), places them row by row in a number of columns below the title,
// and forwards binding, the tick, colour and grey state to them.
class OnOffGroupContainerBase : public UIContainer
{
public:
    // Bound to the first parameter; the derived groups make the buttons.
    OnOffGroupContainerBase(std::vector<Parameter*> parameters, std::string title, std::vector<std::string> texts);
    ~OnOffGroupContainerBase() override;

    // At least 1; 0 counts as 1.
    void setColumnsCount(std::uint64_t count);
    // How many of the buttons (then the extra button) are shown; 0 shows all.
    void setVisibleButtonCount(std::uint64_t count);
    // Off and on texts per button, in order; buttons beyond the list keep theirs.
    void setStringValues(std::vector<std::vector<std::string>> values);

    void attach(juce::AudioProcessorValueTreeState& state) override;
    void update() override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    void resized() override;

    std::unique_ptr<UIContainer> selectAllButton;
    std::vector<std::unique_ptr<OnOffContainer>> buttons;
    std::uint64_t columnsCount = 2;
    std::uint64_t visibleButtonCount = 0;

protected:
    // Adds a made button as a visible child without title or margins.
    void addButton(std::unique_ptr<OnOffContainer> button);
};
