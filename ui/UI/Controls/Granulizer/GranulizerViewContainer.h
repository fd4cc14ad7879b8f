#pragma once

#include <memory>
#include <string>

#include "UI/Controls/Granulizer/GrainsComponent.h"
#include "UI/Controls/Granulizer/GranulizerViewBackground.h"
#include "UI/Controls/UIContainer.h"

class ParameterUI;

// The granulizer display: the owner's grains flying above a floor grid. Binds to no host
// parameter and takes no mouse input of its own.
class GranulizerViewContainer : public UIContainer
{
public:
    GranulizerViewContainer(ParameterUI* parameter, std::string title);
    ~GranulizerViewContainer() override;

    void attach(juce::AudioProcessorValueTreeState&) override {}
    void paint(juce::Graphics&) override {}
    void resized() override;

    void setGrains(int count, float** grains) { grainsView->setGrains(count, grains); }

    GranulizerViewBackground& getBackground() { return *background; }
    GrainsComponent& getGrainsView() { return *grainsView; }

private:
    std::unique_ptr<GranulizerViewBackground> background;
    std::unique_ptr<GrainsComponent> grainsView;
};
