/*
 * Connects two parameters, a low and a high one, to a single view with two thumbs. The view holds
 * the bindings, settings and tree pointer, while this container registers itself as the listener
 * and passes each change on to it. Either parameter may be null; that side then gets no settings,
 * no binding and no menu entry.
 */
#include "UI/Controls/Slider/DoubleSliderContainer.h"

#include "Parameters/Parameter.h"

DoubleSliderContainer::DoubleSliderContainer(Parameter* low, Parameter* high, std::string t,
                                             std::vector<juce::Colour> colours)
    : UIContainer(low, std::move(t)), view(std::make_unique<DoubleSliderView>())
{
    addAndMakeVisible(*view);
    alwaysUpdate = true;
    view->lowEntry = low;
    view->highEntry = high;
    if (low != nullptr)
        view->lowSettings = std::make_unique<DoubleSliderView::ParameterSettings>(*low);
    if (high != nullptr)
        view->highSettings = std::make_unique<DoubleSliderView::ParameterSettings>(*high);
    // A short list keeps the view's own colours for the parts it does not name.
    for (std::size_t i = 0; i < colours.size() && i < view->colours.size(); ++i)
        view->colours[i] = colours[i];
}

DoubleSliderContainer::~DoubleSliderContainer()
{
    // Must run while the view still exists, since the bindings that hold the registrations live in
    // it.
    detach();
}

void DoubleSliderContainer::detach()
{
    auto* tree = view->treeState;
    if (tree == nullptr)
        return;
    for (auto* edit : {&view->lowParameter, &view->highParameter})
        edit->stopListening(*this);
    view->treeState = nullptr;
}

void DoubleSliderContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    // The title takes its height from the top and from what is left: at height 200, title 20 and
    // margins of 5, the view starts at 25 and is 170 high.
    view->setBounds(static_cast<int>(l), static_cast<int>(t + titleHeight),
                    static_cast<int>(static_cast<float>(getWidth()) - (l + r)),
                    static_cast<int>(static_cast<float>(getHeight()) - titleHeight - (t + b)));
}

void DoubleSliderContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    // Ends earlier registrations first, so attaching again does not leave this object listening
    // twice.
    detach();
    view->treeState = &state;
    // Each registration hands the current value on, so the thumbs start in place.
    if (view->lowSettings != nullptr)
        view->lowParameter.bindAndListen(state, juce::String(view->lowSettings->name), *this);
    if (view->highSettings != nullptr)
        view->highParameter.bindAndListen(state, juce::String(view->highSettings->name), *this);
}

void DoubleSliderContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    view->isGrey = grey;
}

void DoubleSliderContainer::setIsGrey(std::vector<bool> parts)
{
    // Missing entries stay as they were; extra ones are ignored.
    for (std::size_t i = 0; i < parts.size() && i < view->greyedParts.size(); ++i)
        view->greyedParts[i] = parts[i];
    // Only a request; the repaint is left to the view.
    view->needsRepaint.store(true);
}

void DoubleSliderContainer::update()
{
    view->update();
}

void DoubleSliderContainer::parameterChanged(const juce::String& id, float value)
{
    view->parameterChanged(id, value);
}

// The click position plays no part: both parameters are offered wherever the user clicks, the low
// one first.
std::vector<ControlParameter> DoubleSliderContainer::getRightClickParameters(const juce::MouseEvent&)
{
    std::vector<ControlParameter> entries;
    for (auto* p : {view->lowEntry, view->highEntry})
        if (p != nullptr)
            entries.emplace_back(juce::String(convertStringForDisplay(p->name)), p);
    return entries;
}
