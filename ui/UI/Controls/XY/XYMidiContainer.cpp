/*
 * Adds an optional hold switch to the two-axis pad. A hold change may arrive on any thread, so
 * parameterChanged only records it in two atomics, and update() passes it to the view, where
 * switching hold off writes both axis parameters. attach() reads the initial state directly and
 * bypasses that path. holdState is set only while this object listens to the hold parameter.
 */
#include "UI/Controls/XY/XYMidiContainer.h"

#include <cmath>

XYMidiContainer::XYMidiContainer(Parameter* x, Parameter* y, std::string title)
    : XYControlContainer<XYMidiView>(x, y, std::move(title))
{
    // Without a hold parameter the view keeps its own default, hold on, so the pad stays where it
    // is released.
    alwaysUpdate = true;
}

XYMidiContainer::XYMidiContainer(Parameter* x, Parameter* y, Parameter* hold, std::string title)
    : XYControlContainer<XYMidiView>(x, y, title), holdParameter(hold)
{
    alwaysUpdate = true;
    if (hold == nullptr)
        return;
    holdButton = std::make_unique<OnOffContainer>(hold, title, std::vector<std::string>{"HOLD", "HOLD"});
    holdButton->setDisplayTitle(false);
    // A tenth of the pad: margins would leave no button.
    holdButton->setUseMargins(false, false, false, false);
    addAndMakeVisible(*holdButton);
}

XYMidiContainer::~XYMidiContainer()
{
    // All listening ends before the button and the atomics go, since a listener call could still
    // arrive until then.
    if (holdState != nullptr)
        holdState->removeParameterListener(juce::String(holdParameter->name), this);
    detach();
    holdButton.reset();
}

void XYMidiContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    XYControlContainer<XYMidiView>::attach(state);
    // A set holdState means the hold listener is already registered; a repeated attach renews only
    // the axes.
    if (holdButton == nullptr || holdState != nullptr)
        return;
    holdButton->attach(state);
    auto* host = state.getParameter(juce::String(holdParameter->name));
    if (host == nullptr)
        return;
    holdState = &state;
    state.addParameterListener(juce::String(holdParameter->name), this);
    // Only the flag: opening the editor must not move the pad or write its parameters.
    view->hold = std::lround(host->getValue()) != 0;
}

void XYMidiContainer::parameterChanged(const juce::String& id, float value)
{
    if (holdParameter != nullptr && id == juce::String(holdParameter->name))
    {
        // The value is stored before the flag, so an update() that sees the flag also reads this
        // value or a newer one.
        pendingHold.store(std::lround(value) != 0);
        holdChanged.store(true);
    }
    XYControlContainer<XYMidiView>::parameterChanged(id, value);
}

void XYMidiContainer::update()
{
    // Several changes between two ticks collapse into the last one. setHold repaints and may write
    // parameters, so it runs here and not in the listener.
    if (holdChanged.exchange(false))
        view->setHold(pendingHold.load());
    view->update();
    if (holdButton != nullptr)
        holdButton->update();
}

void XYMidiContainer::setMainColor(juce::Colour colour)
{
    XYControlContainer<XYMidiView>::setMainColor(colour);
    if (holdButton != nullptr)
        holdButton->setMainColor(colour);
}

void XYMidiContainer::setIsGrey(bool grey)
{
    XYControlContainer<XYMidiView>::setIsGrey(grey);
    if (holdButton != nullptr)
        holdButton->setIsGrey(grey);
}

void XYMidiContainer::resized()
{
    XYControlContainer<XYMidiView>::resized();
    if (holdButton == nullptr)
        return;
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    const float w = static_cast<float>(getWidth()) - (l + r);
    const float h = static_cast<float>(getHeight()) - (b + t) - titleHeight;
    // Anchored to the bottom-right corner of the area below the title: a pad area of 200 by 100
    // gets a button of about 20 by 15, starting 180 from its left and 85 from its top.
    holdButton->setBounds(static_cast<int>(l + w - 0.1f * w), static_cast<int>(t + titleHeight + h - 0.15f * h),
                          static_cast<int>(0.1f * w), static_cast<int>(0.15f * h));
}
