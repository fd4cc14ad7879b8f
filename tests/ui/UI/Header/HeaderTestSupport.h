#pragma once

// Links the header and the About panel open, recorded instead of launched.

#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

#include "UI/LinkOpener.h"

namespace quarzel::ui_test
{
class LinkRecorder
{
public:
    LinkRecorder() : saved(LinkOpener::launcher)
    {
        LinkOpener::launcher = [this](const juce::String& address) {
            opened.push_back(address);
            return true;
        };
    }
    ~LinkRecorder() { LinkOpener::launcher = saved; }

    std::vector<juce::String> opened;

private:
    std::function<bool(const juce::String&)> saved;
};
} // namespace quarzel::ui_test
