/*
 * Hands an owner's settings on to the window it wraps. Slopes, knee and the lower part's
 * visibility go into the window's pending fields and are drawn once the window's update takes them
 * over. The peak flag travels differently: the window holds a pointer to peakViewState and reads
 * it while painting. The thresholds take part only after attach has bound them to the state.
 */
#include "UI/Controls/Compressor/DoubleCompressorViewContainer.h"

#include "Parameters/Parameter.h"

DoubleCompressorViewContainer::DoubleCompressorViewContainer(ParameterUI* display, Parameter* above,
                                                             Parameter* below, std::string t)
    : UIContainer(display, std::move(t)), window(new DoubleCompressorWindow(&peakViewState)),
      aboveThresholdParameter(above), belowThresholdParameter(below)
{
    alwaysUpdate = true;
    addAndMakeVisible(window);
}

DoubleCompressorViewContainer::~DoubleCompressorViewContainer()
{
    // This runs before the members are destroyed, so the window does not outlive peakViewState,
    // which it points to.
    delete window;
}

void DoubleCompressorViewContainer::resized()
{
    UIContainer::resized();
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    window->setBounds(static_cast<int>(l), static_cast<int>(t + titleHeight),
                      static_cast<int>(static_cast<float>(getWidth()) - (l + r)),
                      static_cast<int>(static_cast<float>(getHeight()) - titleHeight - (t + b)));
}

void DoubleCompressorViewContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    window->treeState = &state;
    if (aboveThresholdParameter != nullptr)
        window->aboveThresholdParameter.bind(state, juce::String(aboveThresholdParameter->name));
    if (belowThresholdParameter != nullptr)
        window->belowThresholdParameter.bind(state, juce::String(belowThresholdParameter->name));
    peakBuffer = parameter != nullptr ? FeedbackCells::find(state, *parameter, 0).valuePointer() : nullptr;
    // Replaced only when a feedback cell was found, so a source given earlier through
    // setPeakBuffer stays in place otherwise.
    if (peakBuffer != nullptr)
        window->peakSource = peakBuffer;
}

void DoubleCompressorViewContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    window->mainColor = colour;
}

void DoubleCompressorViewContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    window->isGrey = grey;
}

void DoubleCompressorViewContainer::update()
{
    window->update();
}

std::vector<ControlParameter> DoubleCompressorViewContainer::getRightClickParameters(const juce::MouseEvent&)
{
    std::vector<ControlParameter> entries;
    for (auto* p : {aboveThresholdParameter, belowThresholdParameter})
        if (p != nullptr)
            entries.emplace_back(juce::String(convertStringForDisplay(p->name)), p);
    return entries;
}

void DoubleCompressorViewContainer::setAboveRatio(float ratio)
{
    // A ratio of 4 gives 0.25. The value waits in the pending field so that the window's update
    // can see the difference and repaint.
    window->pendingAboveSlope = 1.0f / ratio;
}

void DoubleCompressorViewContainer::setBelowRatio(float ratio)
{
    window->pendingBelowSlope = 1.0f / ratio;
}

void DoubleCompressorViewContainer::setKneeValue(float dB)
{
    window->pendingKnee = dB;
}

void DoubleCompressorViewContainer::setPeakBuffer(const std::atomic<float>* peak)
{
    window->peakSource = peak;
}

void DoubleCompressorViewContainer::setBelowCompressorVisibility(bool visible)
{
    window->pendingBelowVisible = visible;
    // Runs the window's update now instead of on the next tick, which also takes over any other
    // setting still pending.
    update();
}

void DoubleCompressorViewContainer::setCompressorViewState(bool on)
{
    compressorViewState = on;
    computePeakViewState();
    computeGreyState();
}

void DoubleCompressorViewContainer::setCompressorViewMute(bool mute)
{
    compressorViewMute = mute;
    computePeakViewState();
    computeGreyState();
}

bool DoubleCompressorViewContainer::computePeakViewState()
{
    // Mute hides the peak fill but does not grey the control, since computeGreyState looks at the
    // on state alone; switching off does both.
    peakViewState = compressorViewState && !compressorViewMute;
    return peakViewState;
}

void DoubleCompressorViewContainer::computeGreyState()
{
    setIsGrey(!compressorViewState);
}
