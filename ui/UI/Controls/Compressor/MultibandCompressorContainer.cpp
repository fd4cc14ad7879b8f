/*
 * Deals a flat parameter list out to three band containers and then mostly passes calls on to
 * them. attach gives each band its pair of live values and the plugin state, and update forwards
 * the tick. Mute, solo and on state travel in two stages: the setters write flags into the bands,
 * and computeBandDatas then makes each band work out its data from them, so call it after a batch
 * of setters. Setters that take an index go through band(), so an index outside the bands is
 * ignored.
 */
#include "UI/Controls/Compressor/MultibandCompressorContainer.h"

#include "Parameters/Parameter.h"

MultibandCompressorContainer::MultibandCompressorContainer(ParameterUI* display, std::vector<Parameter*> parameters,
                                                           std::string t)
    : UIContainer(display, std::move(t))
{
    alwaysUpdate = true;
    // The bands cover the whole control with titles of their own.
    titleLabel.setVisible(false);
    // The list is ordered band by band: with 12 entries MID takes 4 to 7, with 6 it takes 2 and 3.
    // Any length other than 12 means two per band.
    const std::size_t perBand = parameters.size() == 12 ? 4 : 2;
    if (perBand == 4)
        uiStyle = MultibandCompressorBandContainer::StyleRatios;
    const char* names[] = {"LOW", "MID", "HIGH"};
    for (std::size_t b = 0; b < 3; ++b)
    {
        // A short list leaves the missing parameters of a band empty.
        std::vector<Parameter*> own(perBand, nullptr);
        for (std::size_t i = 0; i < perBand; ++i)
            if (b * perBand + i < parameters.size())
                own[i] = parameters[b * perBand + i];
        auto* band = new MultibandCompressorBandContainer(own, names[b]);
        addAndMakeVisible(band);
        bands.push_back(band);
    }
}

// addAndMakeVisible takes no ownership, so the bands made in the constructor are deleted here.
// Each one leaves this component's child list as it dies, while the base part is still alive.
MultibandCompressorContainer::~MultibandCompressorContainer()
{
    for (auto* b : bands)
        delete b;
}

MultibandCompressorBandContainer* MultibandCompressorContainer::band(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < bands.size() ? bands[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

void MultibandCompressorContainer::resized()
{
    UIContainer::resized();
    if (bands.empty())
        return;
    // Positions and widths are cut to whole pixels: at a width of 100, s is 33.33, so the bands
    // start at 0, 33 and 66 and are 33 wide. The check above keeps this from dividing by zero.
    const float s = static_cast<float>(getWidth()) / static_cast<float>(bands.size());
    for (std::size_t i = 0; i < bands.size(); ++i)
        bands[i]->setBounds(static_cast<int>(static_cast<float>(i) * s), 0, static_cast<int>(s), getHeight());
}

void MultibandCompressorContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        // Band i reads values 2i and 2i + 1; without both it reads nothing.
        const int slot = 2 * static_cast<int>(i);
        const std::atomic<float>* values = nullptr;
        // The higher slot is tested first: for HIGH, value 5 must exist before a pointer to value
        // 4 is handed out.
        if (parameter != nullptr && FeedbackCells::find(state, *parameter, slot + 1).exists())
            values = FeedbackCells::find(state, *parameter, slot).valuePointer();
        bands[i]->feedbackValues = values;
        bands[i]->attach(state);
        // Copied as it stands now, so the container's delegate has to be set before attach.
        bands[i]->delegate = delegate;
    }
}

void MultibandCompressorContainer::setMainColor(juce::Colour colour)
{
    for (auto* b : bands)
        b->setMainColor(colour);
}

void MultibandCompressorContainer::setIsGrey(bool grey)
{
    UIContainer::setIsGrey(grey);
    for (auto* b : bands)
        b->setIsGrey(grey);
}

void MultibandCompressorContainer::update()
{
    for (auto* b : bands)
        b->update();
}

void MultibandCompressorContainer::setDisplayTitleInBands(bool show)
{
    for (auto* b : bands)
        b->setDisplayTitle(show);
}

void MultibandCompressorContainer::setBandColour(int index, juce::Colour colour)
{
    if (auto* b = band(index))
        b->setMainColor(colour);
}

void MultibandCompressorContainer::setBandGrey(int index, bool grey)
{
    if (auto* b = band(index))
        b->setIsGrey(grey);
}

void MultibandCompressorContainer::setUIStyleInBands(MultibandCompressorBandContainer::UIStyle style)
{
    uiStyle = style;
    for (auto* b : bands)
        b->setUIStyle(style);
}

void MultibandCompressorContainer::setBandMute(int index, bool mute)
{
    if (auto* b = band(index))
        b->mute = mute;
}

void MultibandCompressorContainer::setBandCompressorState(int index, bool on)
{
    if (auto* b = band(index))
        b->compressorState = on;
}

void MultibandCompressorContainer::setBandSolo(int index, bool on)
{
    auto* soloed = band(index);
    if (soloed == nullptr)
        return;
    if (on)
    {
        // Each band, the chosen one included, is first marked as silenced and not soloed, then the
        // chosen one is reversed. This clears an earlier solo without having to know which band
        // held it.
        for (auto* b : bands)
        {
            b->otherBandSolo = true;
            b->solo = false;
        }
        soloed->otherBandSolo = false;
        soloed->solo = true;
        return;
    }
    soloed->solo = false;
    for (auto* b : bands)
        b->otherBandSolo = false;
}

void MultibandCompressorContainer::setupAllBandSolo(bool low, bool mid, bool high)
{
    // Only one call is made, so low and high both true solo LOW and leave HIGH silenced like MID.
    if (low)
        setBandSolo(0, true);
    else if (mid)
        setBandSolo(1, true);
    else
        setBandSolo(2, high);
}

void MultibandCompressorContainer::setSpecificThresholdVisibility(int index, int threshold, bool visible)
{
    auto* b = band(index);
    if (b == nullptr || threshold < 0 || threshold > 1)
        return;
    // The index was checked above because it goes straight into the flag array. Unlike the mute
    // and solo setters, this one needs no separate computeBandDatas call.
    b->thresholdVisibility[threshold] = visible;
    computeBandDatas();
}

void MultibandCompressorContainer::computeBandDatas()
{
    for (auto* b : bands)
        b->computeBandData();
}

std::vector<bool> MultibandCompressorContainer::getMuteValue() const
{
    std::vector<bool> muted;
    muted.reserve(bands.size());
    for (auto* b : bands)
        muted.push_back(b->getMutedValue());
    return muted;
}
