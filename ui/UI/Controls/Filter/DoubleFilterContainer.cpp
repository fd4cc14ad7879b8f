/*
 * Connects a two-filter view to the plugin's parameters. attach looks up the host parameters,
 * registers as their listener, binds the switches and the view's edits, and gives the view
 * pointers to the live values. Later changes arrive in parameterChanged and are passed on to the
 * view, which stores them until update runs on the tick. The view must outlive the listening,
 * since the callback uses it without a check.
 */
#include "UI/Controls/Filter/DoubleFilterContainer.h"

#include "Parameters/Parameter.h"
#include "UI/Controls/OnOff/OnOffContainer.h"

DoubleFilterContainer::DoubleFilterContainer(FilterParameterGroup first, FilterParameterGroup second,
                                             std::string title)
    : UIContainer(first.frequency, std::move(title)), view(std::make_unique<DoubleFilterView>(first, second))
{
    alwaysUpdate = true;
    addAndMakeVisible(*view);
    setMainColor(mainColor);
}

DoubleFilterContainer::~DoubleFilterContainer()
{
    // Must come before the view goes, because a change arriving in between would reach a null
    // view.
    detach();
    view.reset();
}

void DoubleFilterContainer::detach()
{
    if (attachedState != nullptr)
        for (const auto& id : listenedIds)
            attachedState->removeParameterListener(id, this);
    listenedIds.clear();
    attachedState = nullptr;
}

void DoubleFilterContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    detach();
    using V = DoubleFilterView;
    auto& settings = view->settings;
    // The first filter decides whether both have gains and switches.
    const bool withGain = settings[V::gain1] != nullptr;
    const bool withSwitch = settings[V::state1] != nullptr;
    for (int slot = 0; slot < V::slotCount; ++slot)
    {
        const auto i = static_cast<std::size_t>(slot);
        // Each filter has four slots in the order frequency, resonance, gain, switch, so the
        // remainder is the kind: slot 6 gives 2, the second filter's gain.
        const int kind = slot % 4;
        if (settings[i] == nullptr || (kind == V::gain1 && !withGain) || (kind == V::state1 && !withSwitch))
            continue;
        view->hostParameters[i] = state.getParameter(juce::String(settings[i]->id));
    }
    attachedState = &state;
    for (std::size_t i = 0; i < settings.size(); ++i)
    {
        if (view->hostParameters[i] == nullptr)
            continue;
        listenedIds.push_back(juce::String(settings[i]->id));
        state.addParameterListener(listenedIds.back(), this);
    }
    if (view->button1 != nullptr)
        view->button1->attach(state);
    if (view->button2 != nullptr)
        view->button2->attach(state);
    view->valueTreeState = &state;
    // Needs the host parameters found above, since slots without one are not bound.
    view->bindEdits(state);
    const auto plain = [](const juce::RangedAudioParameter* p) { return p->convertFrom0to1(p->getValue()); };
    // A listener hears only of later changes, so the switches' present values are read here.
    if (view->hostParameters[V::state1] != nullptr)
        view->setCurrentState(0, plain(view->hostParameters[V::state1]) >= 0.5f);
    if (view->hostParameters[V::state2] != nullptr)
        view->setCurrentState(1, plain(view->hostParameters[V::state2]) >= 0.5f);
    // Frequency, resonance and gain of each filter, without the switches. The view relies on this
    // order: entries 0 and 3 are the frequencies.
    const int liveSlots[6] = {V::frequency1, V::q1, V::gain1, V::frequency2, V::q2, V::gain2};
    for (std::size_t i = 0; i < 6; ++i)
    {
        auto* p = view->parameters[static_cast<std::size_t>(liveSlots[i])];
        view->liveSources[i] = p != nullptr ? FeedbackCells::find(state, *p).valuePointer() : nullptr;
    }
    // The handle positions are computed again now that the parameters can be read.
    view->resized();
    view->isDirty.store(true);
}

void DoubleFilterContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    view->setMainColor(colour);
}

void DoubleFilterContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    view->setIsGrey(grey);
}

void DoubleFilterContainer::update()
{
    view->update();
    if (view->button1 != nullptr)
        view->button1->update();
    if (view->button2 != nullptr)
        view->button2->update();
}

void DoubleFilterContainer::parameterChanged(const juce::String& id, float value)
{
    view->parameterChanged(id, value);
}

std::vector<ControlParameter> DoubleFilterContainer::getRightClickParameters(const juce::MouseEvent&)
{
    std::vector<ControlParameter> entries;
    // A filter without a frequency parameter gets no entry.
    for (auto slot : {DoubleFilterView::frequency2, DoubleFilterView::frequency1})
        if (auto* p = view->parameters[static_cast<std::size_t>(slot)])
            entries.emplace_back(juce::String(convertStringForDisplay(p->name)), p);
    return entries;
}

void DoubleFilterContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The view fills what the margins and the title leave: at 300 x 200, with margins of 10 and a
    // title height of 20, it sits at (10, 30) and measures 280 x 160.
    view->setBounds(static_cast<int>(l), static_cast<int>(t + titleHeight), static_cast<int>(w - (l + r)),
                    static_cast<int>(h - (b + t) - titleHeight));
}
