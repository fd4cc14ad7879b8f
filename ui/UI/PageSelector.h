#pragma once

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/ButtonLookAndFeel.h"
#include "UI/PageSelectorDelegate.h"

// The strip of page tabs under the header: one radio toggle per page, of equal widths. A click
// reports the page to the delegate, also when that page is already shown.
class PageSelector : public juce::Component
{
public:
    explicit PageSelector(PageSelectorDelegate* delegate);
    ~PageSelector() override;

    // One button per name; the one at `selected` starts on (none when it names no page).
    void init(std::vector<std::string> names, int selected);
    // Reports `index` to the delegate without changing the buttons.
    void updateState(int index);

    void resized() override;

    PageSelectorDelegate* delegate = nullptr;
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;
    ButtonLookAndFeel lookAndFeel;
};
