#pragma once

// Support of the interface tests: a frame that stands in for the editor (metrics of a given
// editor height, a display-less peer for mouse events), painting into images, colour sampling,
// mouse presses through the framework's event path, a recording host processor with undo, and
// the controls sheet.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "LookAndFeel/UIMetrics.h"
#include "UI/Controls/UIContainerDelegate.h"

class Parameter;
class PluginProcessor;

namespace quarzel::ui_test
{

// The editor's default height and its limits.
inline constexpr float defaultEditorHeight = 540.0f;
inline constexpr float minimumEditorHeight = 270.0f;
inline constexpr float maximumEditorHeight = 648.0f;

// Metrics of an editor opened at `initialHeight` (with keyboard strip and page selector, as the
// product's), currently `currentHeight` high.
UIMetrics metricsAt(float initialHeight, float currentHeight);
inline UIMetrics metricsAt(float height) { return metricsAt(height, height); }

// Stands in for the editor: provides the metrics to everything inside it and, once put on the
// desktop with a display-less peer (enableMouse), takes mouse events through the framework.
class TestFrame : public juce::Component, public UIMetricsProvider
{
public:
    explicit TestFrame(float editorHeight = defaultEditorHeight);
    ~TestFrame() override;

    const UIMetrics& getUIMetrics() const override { return metrics; }
    UIMetrics metrics;

    // Adds `child` at `bounds` (frame coordinates) and grows the frame to hold it.
    void hold(juce::Component& child, juce::Rectangle<int> bounds);

    // Puts the frame on the desktop with a peer that needs no window system.
    void enableMouse();

    juce::ComponentPeer* createNewPeer(int styleFlags, void* nativeWindow) override;
};

// The component painted at its current size, with its children.
juce::Image paint(juce::Component& component);
// Sizes the component, then paints it.
juce::Image paint(juce::Component& component, int width, int height);

// The centre of a component in its own coordinates.
inline juce::Point<float> centreOf(const juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

// Colour helpers.
bool near(juce::Colour a, juce::Colour b, int tolerance = 3);
// Share (0..1) of the pixels of `area` within `tolerance` of `colour`.
float shareOf(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3);
// Share of the pixels whose centre lies inside `shape` that are near `colour`.
float shareInside(const juce::Image& image, const juce::Path& shape, juce::Colour colour, int tolerance = 3);
// Share of the pixels of `area` that are not fully transparent.
float coverage(const juce::Image& image, juce::Rectangle<int> area);
// `colour` painted at `alpha` over `background`, as the framework blends it.
juce::Colour over(juce::Colour background, juce::Colour colour, float alpha);

// Mouse events through the framework's own path (peer -> mouse input source -> component,
// mouse listeners included). The target must live in a TestFrame with enableMouse() called.
// Positions are in the target's coordinates.
class Mouse
{
public:
    explicit Mouse(TestFrame& frame) : frame(frame) {}

    void press(juce::Component& target, juce::Point<float> at, bool rightButton = false);
    void drag(juce::Component& target, juce::Point<float> to);
    void release(juce::Component& target, juce::Point<float> at);
    void click(juce::Component& target, juce::Point<float> at, bool rightButton = false);
    void doubleClick(juce::Component& target, juce::Point<float> at);
    void move(juce::Component& target, juce::Point<float> to);

private:
    void send(juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, int64_t stepMs);

    TestFrame& frame;
    juce::ModifierKeys buttons;
};

// What a host sees of a parameter: change gestures and values.
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureRecorder(juce::AudioProcessorParameter& parameter);
    ~GestureRecorder() override;

    int begins = 0;
    int ends = 0;
    // Normalised values, in order.
    std::vector<float> values;
    // Values that arrived outside a gesture.
    int valuesOutsideGestures = 0;

private:
    void parameterValueChanged(int, float value) override;
    void parameterGestureChanged(int, bool starting) override;

    juce::AudioProcessorParameter& parameter;
    bool inGesture = false;
};

// Records what a control offers on each right click.
struct RecordingDelegate : UIContainerDelegate
{
    void onRightClickOnControl(std::vector<ControlParameter> parameters) override { reports.push_back(parameters); }
    std::vector<std::vector<ControlParameter>> reports;
};

// Undo steps recorded in the manager (counted by undoing them all and redoing them again).
int undoSteps(juce::UndoManager& undoManager);

// An audio processor that has nothing to play, store or show: the base of the test hosts that
// only hold host parameters.
class TestProcessorBase : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

// A host processor with three parameters of the three kinds and an undo manager:
// "Level" float 0..10 (default 2), "Mode" integer 0..4 (default 1), "Switch" on/off (off).
class FakeHostProcessor : public TestProcessorBase
{
public:
    FakeHostProcessor();

    const juce::String getName() const override { return "Fake"; }

    juce::RangedAudioParameter& parameter(const juce::String& id) { return *state.getParameter(id); }
    float plain(const juce::String& id) { return state.getRawParameterValue(id)->load(); }

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
};

// The product processor over the small test archive, in a private home folder; its kernel
// publishes feedback as the real one does.
class ProductFixture
{
public:
    ProductFixture();
    ~ProductFixture();

    PluginProcessor& processor();
    juce::AudioProcessorValueTreeState& state();
    // The product parameter of that name (host id); fails the test when there is none.
    Parameter* parameter(const std::string& name);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The controls sheet: every control family registers entries from its own test file; one test
// lays them out by name into build/screenshots/<sheet>.png at the default editor height
// ("controls" for the product's controls, "library-controls" for the rest of the library):
//
//   [[maybe_unused]] const bool volumeEntry = ControlsSheet::add({"Slider volume", 30, 90,
//       [](ProductFixture& fixture) {
//           auto control = std::make_unique<SomeContainer>(fixture.parameter("Volume"), "Volume");
//           control->attach(fixture.state());
//           return control;
//       }});
struct SheetEntry
{
    std::string name;
    // Size of the entry's cell in units of the editor height / 360.
    float widthUnits = 40.0f;
    float heightUnits = 60.0f;
    // Makes the component; attach it to `fixture.state()` when it binds to a parameter.
    std::function<std::unique_ptr<juce::Component>(ProductFixture& fixture)> make;
    // The picture the entry lands in: build/screenshots/<sheet>.png.
    std::string sheet = "controls";
};

class ControlsSheet
{
public:
    // Returns true, so an entry registers as `static const bool x = ControlsSheet::add(...)`.
    static bool add(SheetEntry entry);
    // The entries of one sheet, sorted by name.
    static std::vector<SheetEntry> entries(const std::string& sheet);
};

} // namespace quarzel::ui_test
