#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Controls/Icons/IconPath.h"
#include "UI/Controls/UIContainerDelegate.h"

class ParameterBase;

// Base of every parameter control: an upper-case title above its widgets (or an icon in its
// place), the parameter it edits, a main colour, a grey state applied on the editor's tick,
// connector lines to its neighbours, and a right click reported to its delegate from anywhere
// on the control, child widgets included.
class UIContainer : public juce::Component
{
public:
    explicit UIContainer(std::string title);
    UIContainer(ParameterBase* parameter, std::string title);
    ~UIContainer() override;

    virtual void setParameter(ParameterBase* newParameter) { parameter = newParameter; }
    // Binds the control to its host parameter, a parameter listener or live feedback values.
    virtual void attach(juce::AudioProcessorValueTreeState& state) = 0;
    virtual void setMainColor(juce::Colour colour) { mainColor = colour; }
    // Stored now, shown at the next checkState.
    virtual void setIsGrey(bool grey);
    virtual void update() { repaint(); }

    juce::Colour getMainColor() const { return mainColor; }
    void setTitle(std::string text);
    const std::string& getTitle() const { return title; }
    void setDisplayTitle(bool show);
    void setUseMargins(bool horizontal, bool vertical);
    void setUseMargins(bool left, bool right, bool top, bool bottom);
    float getLeftMargin() const;
    float getRightMargin() const;
    float getTopMargin() const;
    float getBottomMargin() const;
    // Takes ownership; the icon replaces the title.
    void setIconPath(IconPath* icon);
    // Applies a grey state stored by setIsGrey (editor tick).
    void checkState();
    float getLabelHeight() const;
    // "FilterCutoff" -> "FILTER CUTOFF".
    static std::string convertStringForDisplay(std::string name);

    // The metrics of the editor this control lives in.
    const UIMetrics& getMetrics() const { return UIMetrics::of(this); }

    // What a right click reports (event relative to this control); one entry for the bound
    // parameter by default, none without one.
    virtual std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent& event);

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Moved into another editor: its metrics may differ.
    void parentHierarchyChanged() override { resized(); }

    UIContainerDelegate* delegate = nullptr;
    std::vector<bool> linkLines{false, false};
    bool alwaysUpdate = false;
    ParameterBase* parameter = nullptr;
    bool isGrey = false;
    juce::Colour mainColor = Varnik::blue;
    float defaultTitleHeight = 24.0f;
    float titleHeight = 24.0f;
    bool displayTitle = true;
    juce::Label titleLabel;
    // The slider control's attachment; the base neither creates nor deletes it.
    juce::AudioProcessorValueTreeState::SliderAttachment* sliderAttachment = nullptr;
    std::string title;
    std::unique_ptr<IconPath> iconPath;
    juce::Path iconPathCache;
    std::array<bool, 4> useMargins{true, true, true, true};
    bool stateChanged = false;

private:
    // Listens to this control and every nested child: the framework calls it once per press,
    // wherever the press lands, while the control's own mouse callbacks stay free for its use.
    struct RightClickReporter : juce::MouseListener
    {
        explicit RightClickReporter(UIContainer& c) : owner(c) {}
        void mouseDown(const juce::MouseEvent& event) override { owner.reportRightClick(event); }
        UIContainer& owner;
    };

    void reportRightClick(const juce::MouseEvent& event);

    RightClickReporter rightClickReporter{*this};
};
