#pragma once

#include <string>
#include <vector>

#include "UI/Controls/Compressor/MultibandCompressorBandContainer.h"
#include "UI/Controls/UIContainer.h"

class Parameter;
class ParameterUI;

// The three-band compressor control: LOW, MID and HIGH bands side by side over the whole area,
// each with its own title, two (or, from a list of twelve, four) parameters of the list and two
// live levels of the display-only parameter. Holds the exclusive solo rule; the owner calls
// computeBandDatas to show solo, mute and on state.
class MultibandCompressorContainer : public UIContainer
{
public:
    MultibandCompressorContainer(ParameterUI* display, std::vector<Parameter*> parameters, std::string title);
    ~MultibandCompressorContainer() override;

    void resized() override;
    void attach(juce::AudioProcessorValueTreeState& state) override;
    void setMainColor(juce::Colour colour) override;
    void setIsGrey(bool grey) override;
    void update() override;

    void setDisplayTitleInBands(bool show);
    void setBandColour(int band, juce::Colour colour);
    void setBandGrey(int band, bool grey);
    void setUIStyleInBands(MultibandCompressorBandContainer::UIStyle style);
    // These two only store; computeBandDatas shows them.
    void setBandMute(int band, bool mute);
    void setBandCompressorState(int band, bool on);
    // At most one band is soloed; soloing one silences the others.
    void setBandSolo(int band, bool on);
    // Priority LOW, then MID, then HIGH.
    void setupAllBandSolo(bool low, bool mid, bool high);
    // `threshold` 0 is the upper, 1 the lower; refreshes every band's look.
    void setSpecificThresholdVisibility(int band, int threshold, bool visible);
    void computeBandDatas();
    // Per band: muted itself or silenced by another band's solo.
    std::vector<bool> getMuteValue() const;

    std::vector<MultibandCompressorBandContainer*> bands;
    MultibandCompressorBandContainer::UIStyle uiStyle = MultibandCompressorBandContainer::StyleThresholds;

private:
    // The band at `index`, or null for an index outside the bands.
    MultibandCompressorBandContainer* band(int index) const;
};
