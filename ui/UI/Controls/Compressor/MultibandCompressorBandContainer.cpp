/*
 * Holds the state of one band and lets its view read it through pointers. The constructor gives
 * the view the addresses of the flags, the compute methods refresh them, and the view looks at
 * them when it paints. Changes that need a repaint are gathered in repaintPending, which update
 * clears on the tick, because parameterChanged may arrive on another thread and must not touch the
 * view. attach binds the parameters and registers this object as listener; the destructor undoes
 * the registration.
 */
#include "UI/Controls/Compressor/MultibandCompressorBandContainer.h"

#include <cmath>

#include "Parameters/Parameter.h"

MultibandCompressorBandContainer::MultibandCompressorBandContainer(std::vector<Parameter*> parameters, std::string t)
    : UIContainer(parameters.empty() ? nullptr : parameters[0], std::move(t)),
      view(new MultibandCompressorBandView(&levelGreyed, &thresholdsGreyed, &thresholdsShown, thresholdVisibility,
                                           &ratioLines))
{
    addAndMakeVisible(view);
    if (parameters.size() > 0)
        lowerThreshold = parameters[0];
    if (parameters.size() > 1)
        upperThreshold = parameters[1];
    // With three parameters the third is ignored. Only the style is set here, which lets attach
    // bind the ratios; ratioLines and the region colours change in setUIStyle.
    if (parameters.size() == 4)
    {
        lowerRatio = parameters[2];
        upperRatio = parameters[3];
        style = StyleRatios;
    }
}

MultibandCompressorBandContainer::~MultibandCompressorBandContainer()
{
    // Listeners go first, so that no callback reaches a half-destroyed object. The state pointer
    // lives in the view, hence the view is deleted last, and the state must still exist at this
    // point.
    if (view->treeState != nullptr)
        for (const auto& id : listenedIds)
            view->treeState->removeParameterListener(id, this);
    delete view;
}

void MultibandCompressorBandContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    view->setBounds(static_cast<int>(l), static_cast<int>(t + titleHeight),
                    static_cast<int>(static_cast<float>(getWidth()) - (l + r)),
                    static_cast<int>(static_cast<float>(getHeight()) - titleHeight - (t + b)));
}

void MultibandCompressorBandContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    // On a second attach the old registrations must be removed while treeState still points to the
    // old state.
    if (view->treeState != nullptr)
        for (const auto& id : listenedIds)
            view->treeState->removeParameterListener(id, this);
    listenedIds.clear();
    view->treeState = &state;
    auto bindOne = [&](Parameter* p, ParameterEdit& edit) {
        if (p == nullptr)
            return;
        const juce::String id(p->name);
        if (!edit.bind(state, id))
            return;
        // Registered and recorded only after a successful bind, so the list matches what has to be
        // removed later.
        state.addParameterListener(id, this);
        listenedIds.push_back(id);
    };
    bindOne(lowerThreshold, view->lowerThreshold);
    bindOne(upperThreshold, view->upperThreshold);
    // The style counts at this moment: setUIStyle binds nothing, so a switch to StyleRatios must
    // come before attach for the ratios to be bound.
    if (style == StyleRatios)
    {
        bindOne(lowerRatio, view->lowerRatio);
        bindOne(upperRatio, view->upperRatio);
    }
    repaintPending.store(true);
}

void MultibandCompressorBandContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    view->mainColor = colour;
}

void MultibandCompressorBandContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    view->isGrey = grey;
}

void MultibandCompressorBandContainer::update()
{
    if (feedbackValues != nullptr)
    {
        const float first = feedbackValues[0].load(std::memory_order_relaxed);
        const float second = feedbackValues[1].load(std::memory_order_relaxed);
        if (!(first == view->levels[0]) || !(second == view->levels[1]))
        {
            view->levels = {first, second};
            view->repaint();
        }
    }
    // exchange reads and clears in one step, so a mark set by another thread in between is not
    // lost but stays for the next tick.
    if (repaintPending.exchange(false))
        view->repaint();
}

void MultibandCompressorBandContainer::parameterChanged(const juce::String&, float)
{
    repaintPending.store(true);
}

std::vector<ControlParameter> MultibandCompressorBandContainer::getRightClickParameters(const juce::MouseEvent&)
{
    std::vector<ControlParameter> entries;
    for (auto* p : {lowerThreshold, upperThreshold})
        if (p != nullptr)
            entries.emplace_back(juce::String(convertStringForDisplay(p->name)), p);
    return entries;
}

void MultibandCompressorBandContainer::setUIStyle(UIStyle newStyle)
{
    style = newStyle;
    if (newStyle == StyleThresholds)
    {
        ratioLines = false;
        view->regionAlpha = 0.4f;
        view->greyedRegionAlpha = 0.1f;
        // The region colours are computed from the main colour once, here. setMainColor does not
        // refresh them, so a new colour reaches the regions only when this method runs after it.
        view->upperRegionColour = mainColor.darker(0.4f);
        view->lowerRegionColour = mainColor.brighter(0.4f);
    }
    else if (newStyle == StyleRatios)
    {
        ratioLines = true;
        view->regionAlpha = 1.0f;
        view->greyedRegionAlpha = 0.4f;
        view->upperRegionColour = mainColor.darker(0.4f);
        view->lowerRegionColour = mainColor.darker(0.4f);
    }
    repaintPending.store(true);
}

void MultibandCompressorBandContainer::computeBandData()
{
    // Run this after changing compressorState, mute or otherBandSolo: the flags the view reads are
    // derived copies, and the single compute methods do not ask for a repaint.
    computeBandPeakIsGrey();
    computeThresholdsDisplay();
    computeThresholdsAreGrey();
    repaintPending.store(true);
}

void MultibandCompressorBandContainer::computeBandPeakIsGrey()
{
    levelGreyed = getMutedValue();
}

void MultibandCompressorBandContainer::computeThresholdsDisplay()
{
    thresholdsShown = compressorState;
}

void MultibandCompressorBandContainer::computeThresholdsAreGrey()
{
    thresholdsGreyed = getMutedValue();
}

bool MultibandCompressorBandContainer::getMutedValue() const
{
    // The band's own solo flag is not consulted; a solo elsewhere greys this band just as its mute
    // does.
    return otherBandSolo || mute;
}
