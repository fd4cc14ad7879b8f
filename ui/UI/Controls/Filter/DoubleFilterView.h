#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ProcessBlock/Filters/BiquadCoefficients.h"
#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIView.h"
#include "UI/Controls/XY/XYControlView.h"

class OnOffContainer;
class Parameter;

// The parameters of one filter. Frequency and resonance are required; gain and switch may be
// null, and both filters of a display have the same optional members.
struct FilterParameterGroup
{
    Parameter* frequency = nullptr;
    Parameter* resonance = nullptr;
    Parameter* gain = nullptr;
    Parameter* onOff = nullptr;
};

// The combined response of two biquads in series (a low-pass and a high-pass by default) on the
// single filter display's axes: 12 Hz over 11 octaves, ±24 dB. Each filter that is on has a
// round handle: dragging it moves its frequency (horizontally, on the note scale) and its Q, or
// its gain for a peak filter (vertically). A two-line label per filter shows frequency and Q,
// and with switch parameters an "LP" and an "HP" button switch the filters. A darker second
// curve follows the live values the engine publishes.
class DoubleFilterView : public UIView
{
public:
    // Range and identifier of one parameter, as the pads keep them.
    using ParameterSettings = XYControlView::ParameterSettings;

    // Slots of the per-parameter arrays.
    enum Slot
    {
        frequency1 = 0,
        q1,
        gain1,
        state1,
        frequency2,
        q2,
        gain2,
        state2,
        slotCount
    };

    // Frequencies as fractions of 22 050 Hz, nothing evaluated above it, and the highest
    // frequency drawn (44 100 / 2.01).
    static constexpr double frequencyScale = 1.0 / 22050.0;
    static constexpr double highestEvaluated = 22050.0;
    static constexpr double highestFrequency = 21940.29850746269;

    DoubleFilterView(FilterParameterGroup first, FilterParameterGroup second);
    ~DoubleFilterView() override;

    void setMainColor(juce::Colour colour);
    void setIsGrey(bool grey);
    // Filter 0 or 1; any thread.
    void setCurrentState(int filter, bool on);
    void setType(int filter, BiquadFilterType type);
    BiquadFilterType getType(int filter) const;
    bool isOn(int filter) const;

    // Any thread: moves the matching handle or on state and marks the view.
    void parameterChanged(const juce::String& id, float value);
    // Editor tick: polls the live values; rebuilds and repaints on a change or a mark.
    void update();
    // Binds the edits of the present parameters (done by the container's attach).
    void bindEdits(juce::AudioProcessorValueTreeState& state);

    // Frequencies on the note scale between the settings' bounds, everything else linearly.
    virtual void updateValue(float position, juce::RangedAudioParameter* parameter, ParameterSettings* settings);
    virtual void updateLocation(float value, std::atomic<float>* location, ParameterSettings* settings);

    float frequencyValueForLocation(float x) const;
    float locationForFrequencyValue(float frequency) const;
    float locationForDBValue(float decibels) const;
    float valueAtGridIndex(float gridIndex) const;
    juce::Path drawFilterPath(float frequency1, float q1, float gain1, float frequency2, float q2, float gain2,
                              double scale, double evaluatedUpTo, double highest);
    void setDescriptionLabelText(bool first, float frequency, float value);

    juce::Point<int> getHandlePosition(int filter) const;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // One per present parameter, null elsewhere.
    std::array<std::unique_ptr<ParameterSettings>, slotCount> settings;
    std::array<juce::RangedAudioParameter*, slotCount> hostParameters{};
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    std::array<Parameter*, slotCount> parameters{};

    std::atomic<float> x1{0.0f}, y1{0.0f};
    std::atomic<bool> on1{false};
    std::atomic<float> x2{0.0f}, y2{0.0f};
    std::atomic<bool> on2{false};

    float lowestFrequency = 12.0f;
    std::uint64_t octaveCount = 11;
    float decibelRange = 24.0f;
    std::atomic<bool> isDirty{false};

    std::unique_ptr<OnOffContainer> button1;
    juce::Label label1;
    std::unique_ptr<OnOffContainer> button2;
    juce::Label label2;

    bool isDragging = false;
    bool dragsFirst = true;

    juce::Path responsePath, handlePath1, handlePath2, modulatedResponsePath;

    // Live values of frequency 1, Q 1, gain 1, frequency 2, Q 2, gain 2.
    std::array<const std::atomic<float>*, 6> liveSources{};
    std::array<float, 6> liveValues{};

    bool isHovered = false;
    juce::Point<int> mousePosition;
    bool firstHandleNearer = true;
    juce::Colour handleColour1 = juce::Colours::transparentBlack;
    juce::Colour handleColour2 = juce::Colours::transparentBlack;

private:
    void paintCurve(juce::Graphics& g);
    void processEvent(const juce::MouseEvent& event);
    void recomputeHandles();
    float plainValue(int slot) const;
    bool isPeak(int filter) const;

    // Handle positions in pixels, written by listeners on any thread.
    std::atomic<int> handleX1{0}, handleY1{0}, handleX2{0}, handleY2{0};
    // The size the listeners compute handle positions with.
    std::atomic<int> viewWidth{0}, viewHeight{0};
    std::array<std::atomic<int>, 2> types;
    std::array<ParameterEdit, slotCount> edits;
};
