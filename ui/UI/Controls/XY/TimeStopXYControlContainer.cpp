/*
 * Adds a trigger parameter to the XY pad: this container owns its settings and listener
 * registration, while the view borrows the settings and does the editing.
 */
#include "UI/Controls/XY/TimeStopXYControlContainer.h"

TimeStopXYControlContainer::TimeStopXYControlContainer(Parameter* x, Parameter* y, Parameter* trigger,
                                                       std::string title)
    : XYControlContainer<TimeStopXYControlView>(x, y, std::move(title))
{
    view->triggerEntry = trigger;
    if (trigger != nullptr)
        triggerSettings = std::make_unique<XYControlView::ParameterSettings>(*trigger);
    view->triggerSettings = triggerSettings.get();
}

TimeStopXYControlContainer::~TimeStopXYControlContainer()
{
    // A set triggerState means the listener was registered; it is removed while triggerSettings
    // still provides the id.
    if (triggerState != nullptr)
        triggerState->removeParameterListener(juce::String(triggerSettings->id), this);
    detach();
}

void TimeStopXYControlContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    XYControlContainer<TimeStopXYControlView>::attach(state);
    // A second attach must not register the listener twice.
    if (triggerSettings == nullptr || triggerState != nullptr)
        return;
    view->triggerParameter = state.getParameter(juce::String(triggerSettings->id));
    // triggerState is still null here, so the destructor has nothing to remove and a later attach
    // can try again.
    if (view->triggerParameter == nullptr)
        return;
    view->bindTrigger(state);
    triggerState = &state;
    state.addParameterListener(juce::String(triggerSettings->id), this);
}
