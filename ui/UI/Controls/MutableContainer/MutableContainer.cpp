/*
 * Shows a changing selection from a fixed pool of controls, stacked by weight, for one set of
 * parameters. setMutation() looks up the key in the table, rebuilds activeControls and refreshes
 * titles, value texts and grey states. Host changes take another path: parameterChanged() stores
 * them in pendingValues and update() applies them on the tick. One index links a table position,
 * its active record, its parameter and its host parameter, so these lists must stay aligned. A new
 * table passed to setConfiguration() shows only after the next setMutation().
 */
#include "UI/Controls/MutableContainer/MutableContainer.h"

#include <algorithm>
#include <cmath>

#include "Parameters/Parameter.h"
#include "UI/Controls/Knob/KnobContainer.h"
#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Controls/Radio/RadioContainer.h"
#include "UI/Controls/Slider/SliderContainer.h"

namespace
{
// Lets the constructor accept a short list: controls without a parameter are built with null.
Parameter* at(const std::vector<Parameter*>& list, std::size_t i)
{
    return i < list.size() ? list[i] : nullptr;
}
} // namespace

// The base is initialised before the members, so it reads the first parameter before the list is
// moved away.
MutableContainer::MutableContainer(std::vector<Parameter*> parameterList, std::string title)
    : UIContainer(at(parameterList, 0), std::move(title)), parameters(std::move(parameterList))
{
    setDisplayTitle(false);
    const char* titles[] = {"1", "2", "3"};
    for (std::size_t i = 0; i < 3; ++i)
        sliders.push_back(std::make_unique<SliderContainer>(at(parameters, i), titles[i], false,
                                                            std::vector<std::string>{}));
    for (std::size_t i = 0; i < 3; ++i)
        knobs.push_back(std::make_unique<KnobContainer>(at(parameters, i), titles[i], false,
                                                        std::vector<std::string>{}));
    radio = std::make_unique<RadioContainer>(at(parameters, 1), "", std::vector<std::string>{"Chrom", "Major", "Minor"});
    radio->isNormalized = true;
    onOff = std::make_unique<OnOffContainer>(at(parameters, 1), "", std::vector<std::string>{"ON", "OFF"});

    // The pool only borrows the controls; the unique pointers above own them.
    for (auto& s : sliders)
        pool.push_back(s.get());
    for (auto& k : knobs)
        pool.push_back(k.get());
    pool.push_back(radio.get());
    pool.push_back(onOff.get());
    for (auto* control : pool)
    {
        // Added invisible: nothing shows until setMutation() is called.
        addChildComponent(*control);
        control->setMainColor(mainColor);
    }
    // Sized once to match parameters; parameterChanged() and update() index it without a further
    // check.
    pendingValues = std::make_unique<PendingValue[]>(parameters.size());
    listening.assign(parameters.size(), false);
    alwaysUpdate = true;
}

MutableContainer::~MutableContainer()
{
    // Only positions that were registered are removed; for these the host parameter is known to be
    // non-null.
    if (valueTreeState != nullptr)
        for (std::size_t i = 0; i < hostParameters.size(); ++i)
            if (listening[i])
                valueTreeState->removeParameterListener(hostParameters[i]->paramID, this);
    activeControls.clear();
}

// Looked up on each call, so no pointer into the table outlives a change of table or key.
const std::vector<MutableConfiguration::Control*>* MutableContainer::currentList() const
{
    if (configuration == nullptr)
        return nullptr;
    const auto found = configuration->find(mutation);
    return found != configuration->end() ? &found->second : nullptr;
}

void MutableContainer::updateControls()
{
    activeControls.clear();
    const auto* list = currentList();
    if (list == nullptr)
        return;
    for (std::size_t i = 0; i < list->size(); ++i)
    {
        const auto* entry = (*list)[i];
        // A null entry or unknown kind still gets a record, so later positions keep their index. A
        // null entry has weight 0 and takes no height.
        auto record = std::make_unique<Control>();
        if (entry != nullptr)
        {
            record->weight = entry->weight;
            switch (entry->kind)
            {
                case MutableConfiguration::KindSlider:
                    // Sliders and knobs are picked by position, so a position past the third gets
                    // no control. The switch and the radio group exist once each and were built on
                    // parameter 1, whatever position lists them.
                    record->container = i < sliders.size() ? sliders[i].get() : nullptr;
                    break;
                case MutableConfiguration::KindKnob:
                    record->container = i < knobs.size() ? knobs[i].get() : nullptr;
                    break;
                case MutableConfiguration::KindOnOff:
                    record->container = onOff.get();
                    break;
                case MutableConfiguration::KindRadio:
                    record->container = radio.get();
                    break;
                default:
                    break;
            }
        }
        activeControls.push_back(std::move(record));
    }
}

void MutableContainer::setMutation(std::string key)
{
    mutation = std::move(key);
    // The whole pool is hidden first, since the old key may have shown controls the new one lacks.
    for (auto* control : pool)
        control->setVisible(false);
    updateControls();
    for (auto& record : activeControls)
        if (record->container != nullptr)
            record->container->setVisible(true);

    const auto* list = currentList();
    for (std::size_t i = 0; i < activeControls.size(); ++i)
    {
        auto* control = activeControls[i]->container;
        // The list is null only when activeControls is empty, in which case this loop does not
        // run.
        const auto* entry = (*list)[i];
        if (control == nullptr || entry == nullptr)
            continue;
        control->setTitle(entry->title);
        if (auto* slider = dynamic_cast<SliderContainer*>(control); slider != nullptr && entry->settings != nullptr)
            slider->getSlider().setDoubleClickReturnValue(true, entry->settings->defaultValue);
        // Before attach() hostParameters is empty, so titles are set but this refresh is skipped.
        // Afterwards it brings the text and grey link up to date without waiting for a change.
        if (i < hostParameters.size() && hostParameters[i] != nullptr)
        {
            auto* host = hostParameters[i];
            updateValue(static_cast<int>(i), host->convertFrom0to1(host->getValue()));
        }
    }
    layoutControls();
    repaint();
}

void MutableContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    // Attaches once; a second call would append to hostParameters again and break its alignment
    // with parameters.
    if (valueTreeState != nullptr)
        return;
    valueTreeState = &state;
    for (auto& s : sliders)
        s->attach(state);
    for (auto& k : knobs)
        k->attach(state);
    onOff->attach(state);
    radio->attach(state);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        auto* host = parameters[i] != nullptr ? state.getParameter(juce::String(parameters[i]->name)) : nullptr;
        // Null is stored too, to keep the index equal to the parameter's position.
        hostParameters.push_back(host);
        if (host != nullptr)
        {
            state.addParameterListener(host->paramID, this);
            listening[i] = true;
        }
    }
}

void MutableContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    for (auto* control : pool)
        control->setMainColor(colour);
}

void MutableContainer::parameterChanged(const juce::String& id, float value)
{
    // If a parameter is listed twice, the first position receives the value.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr && id == juce::String(parameters[i]->name))
        {
            pendingValues[i].store(value);
            return;
        }
}

void MutableContainer::update()
{
    // Every parameter is polled, shown or not. updateValue() ignores a position the current key
    // lacks, and setMutation() reads the host afresh when the key changes.
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        float value = 0.0f;
        if (pendingValues[i].take(value))
            updateValue(static_cast<int>(i), value);
    }
    // The editor's tick reaches only this control: the grey state this tick gave a shown
    // control is applied here.
    for (auto& record : activeControls)
        if (record->container != nullptr)
        {
            record->container->checkState();
            record->container->update();
        }
}

void MutableContainer::updateValue(int index, float x)
{
    // Both sizes are checked because setConfiguration() can swap the list without rebuilding
    // activeControls.
    const auto* list = currentList();
    if (index < 0 || list == nullptr || static_cast<std::size_t>(index) >= activeControls.size() ||
        static_cast<std::size_t>(index) >= list->size())
        return;
    const auto* entry = (*list)[static_cast<std::size_t>(index)];
    if (entry == nullptr || entry->settings == nullptr)
        return;
    const auto& settings = *entry->settings;

    // Without a conversion the scale is linear: minimum 20, maximum 220 and x 0.25 show as 70.0
    // plus the unit. A conversion instead rewrites the single value in place.
    float shown = x;
    if (settings.toDisplay != nullptr)
        settings.toDisplay(settings.minimum, settings.maximum, &shown, 1);
    else
        shown = settings.minimum + x * (settings.maximum - settings.minimum);

    const int g = settings.greyedControl;
    if (g >= 0 && static_cast<std::size_t>(g) < activeControls.size())
        if (auto* greyed = activeControls[static_cast<std::size_t>(g)]->container)
        {
            // The parameter as it stands now, once attached; the value handed in before.
            auto* host = static_cast<std::size_t>(index) < hostParameters.size()
                             ? hostParameters[static_cast<std::size_t>(index)]
                             : nullptr;
            const float current = host != nullptr ? host->convertFrom0to1(host->getValue()) : x;
            greyed->setIsGrey(current == 0.0f);
        }

    // Only sliders get a value text; the cast also yields null for a position without a control.
    if (auto* slider = dynamic_cast<SliderContainer*>(activeControls[static_cast<std::size_t>(index)]->container))
        slider->setValueText(juce::String(shown, 1) + settings.unit);
}

// Splits the height by weight: height 100 with weights 1, 2, 1 gives tops 0, 25, 75 and heights
// 25, 50, 25. Negative weights count as 0, and a total of 0 leaves the bounds as they are.
void MutableContainer::layoutControls()
{
    int total = 0;
    for (auto& record : activeControls)
        total += std::max(record->weight, 0);
    if (total <= 0)
        return;
    const int h = getHeight();
    const int w = getWidth();
    int before = 0;
    for (auto& record : activeControls)
    {
        const int weight = std::max(record->weight, 0);
        // The top comes from the running total rather than the previous control's height, so
        // rounding losses do not add up.
        if (record->container != nullptr)
            record->container->setBounds(0, h * before / total, w, h * weight / total);
        before += weight;
    }
}

void MutableContainer::resized()
{
    layoutControls();
}

std::vector<ControlParameter> MutableContainer::getRightClickParameters(const juce::MouseEvent& event)
{
    const auto* list = currentList();
    if (list == nullptr)
        return {};
    int total = 0;
    for (auto& record : activeControls)
        total += std::max(record->weight, 0);
    if (total <= 0)
        return {};
    const float y = event.position.y;
    const float h = static_cast<float>(getHeight());
    std::size_t i = 0;
    int upTo = 0;
    for (auto& record : activeControls)
    {
        upTo += std::max(record->weight, 0);
        // Counts the sections whose lower edge is at or above the click. With height 100 and
        // weights 1, 2, 1 the edges are 25, 75 and 100, so y 30 gives position 1. A section of
        // weight 0 is passed along with the one before it.
        if (h * static_cast<float>(upTo) / static_cast<float>(total) <= y)
            ++i;
    }
    // A click at or below the bottom edge counts past the last section and ends here.
    if (i >= list->size() || i >= parameters.size())
        return {};
    const auto* entry = (*list)[i];
    if (entry == nullptr)
        return {};
    if (entry->settings == nullptr)
        return {ControlParameter(juce::String(entry->title), parameters[i])};
    const auto& s = *entry->settings;
    // fromDisplay goes before toDisplay, the reverse of their order in Settings; both have the
    // same type, so a swap would still compile.
    return {ControlParameter(juce::String(entry->title), parameters[i], s.defaultValue, s.unit, s.minimum, s.maximum,
                             s.fromDisplay, s.toDisplay)};
}
