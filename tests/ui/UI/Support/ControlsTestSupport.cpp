#include "ControlsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "KivoProcessor.h"
#include "Parameters/Parameter.h"
#include "ProcessorTestSupport.h"

namespace quarzel::ui_test
{

UIMetrics metricsAt(float initialHeight, float currentHeight)
{
    UIMetrics metrics;
    metrics.initValues(initialHeight, true, true);
    metrics.setCurrentWindowHeight(currentHeight);
    return metrics;
}

namespace
{
// A peer without a window: it keeps the component's bounds and draws nothing. Enough for the
// framework to route mouse events to the component tree.
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer(juce::Component& component, int styleFlags) : juce::ComponentPeer(component, styleFlags) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    void setBounds(const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    bool contains(juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains(p); }
    juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint(const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software"}; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

// Event times far apart, so presses never merge into double clicks unless asked to.
int64_t advanceClock(int64_t ms)
{
    static int64_t now = 1'000'000;
    now += ms;
    return now;
}
} // namespace

TestFrame::TestFrame(float editorHeight)
{
    metrics = metricsAt(editorHeight);
    setOpaque(false);
}

TestFrame::~TestFrame()
{
    if (isOnDesktop())
        removeFromDesktop();
}

void TestFrame::hold(juce::Component& child, juce::Rectangle<int> bounds)
{
    addAndMakeVisible(child);
    child.setBounds(bounds);
    setSize(std::max(getWidth(), bounds.getRight()), std::max(getHeight(), bounds.getBottom()));
}

void TestFrame::enableMouse()
{
    setVisible(true);
    if (!isOnDesktop())
        addToDesktop(0);
}

juce::ComponentPeer* TestFrame::createNewPeer(int styleFlags, void*)
{
    return new HeadlessPeer(*this, styleFlags);
}

juce::Image paint(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

juce::Image paint(juce::Component& component, int width, int height)
{
    component.setSize(width, height);
    return paint(component);
}

bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

float shareOf(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    area = area.getIntersection(image.getBounds());
    if (area.isEmpty())
        return 0.0f;
    int hits = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            hits += near(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
    return static_cast<float>(hits) / static_cast<float>(area.getWidth() * area.getHeight());
}

float shareInside(const juce::Image& image, const juce::Path& shape, juce::Colour colour, int tolerance)
{
    const auto area = shape.getBounds().getSmallestIntegerContainer().getIntersection(image.getBounds());
    int inside = 0, hits = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (shape.contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
            {
                ++inside;
                hits += near(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
            }
    return inside == 0 ? 0.0f : static_cast<float>(hits) / static_cast<float>(inside);
}

float coverage(const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection(image.getBounds());
    if (area.isEmpty())
        return 0.0f;
    int hits = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            hits += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return static_cast<float>(hits) / static_cast<float>(area.getWidth() * area.getHeight());
}

juce::Colour over(juce::Colour background, juce::Colour colour, float alpha)
{
    return background.overlaidWith(colour.withAlpha(alpha));
}

void Mouse::send(juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods, int64_t stepMs)
{
    auto* peer = frame.getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << "Mouse needs TestFrame::enableMouse()";
        return;
    }
    const auto inFrame = frame.getLocalPoint(&target, at);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inFrame, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           advanceClock(stepMs));
}

void Mouse::press(juce::Component& target, juce::Point<float> at, bool rightButton)
{
    move(target, at);
    buttons = juce::ModifierKeys(rightButton ? juce::ModifierKeys::rightButtonModifier
                                             : juce::ModifierKeys::leftButtonModifier);
    send(target, at, buttons, 1000);
}

void Mouse::drag(juce::Component& target, juce::Point<float> to)
{
    send(target, to, buttons, 20);
}

void Mouse::release(juce::Component& target, juce::Point<float> at)
{
    buttons = {};
    send(target, at, buttons, 20);
}

void Mouse::click(juce::Component& target, juce::Point<float> at, bool rightButton)
{
    press(target, at, rightButton);
    release(target, at);
}

void Mouse::doubleClick(juce::Component& target, juce::Point<float> at)
{
    click(target, at);
    buttons = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    send(target, at, buttons, 50);
    release(target, at);
}

void Mouse::move(juce::Component& target, juce::Point<float> to)
{
    send(target, to, {}, 20);
}

GestureRecorder::GestureRecorder(juce::AudioProcessorParameter& p) : parameter(p)
{
    parameter.addListener(this);
}

GestureRecorder::~GestureRecorder()
{
    parameter.removeListener(this);
}

void GestureRecorder::parameterValueChanged(int, float value)
{
    values.push_back(value);
    if (!inGesture)
        ++valuesOutsideGestures;
}

void GestureRecorder::parameterGestureChanged(int, bool starting)
{
    inGesture = starting;
    ++(starting ? begins : ends);
}

int undoSteps(juce::UndoManager& undoManager)
{
    int steps = 0;
    while (undoManager.canUndo() && steps < 1000)
    {
        undoManager.undo();
        ++steps;
    }
    for (int i = 0; i < steps; ++i)
        undoManager.redo();
    return steps;
}

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout fakeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"Level", 1}, "Level",
                                                           juce::NormalisableRange<float>(0.0f, 10.0f), 2.0f));
    layout.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID{"Mode", 1}, "Mode", 0, 4, 1));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"Switch", 1}, "Switch", false));
    return layout;
}
} // namespace

FakeHostProcessor::FakeHostProcessor()
    : TestProcessorBase(BusesProperties()), undoManager(30000, 30),
      state(*this, &undoManager, "Parameters", fakeLayout())
{
}

struct ProductFixture::Impl
{
    quarzel::test::TemporaryHome home;
    std::unique_ptr<KivoProcessor> processor = quarzel::test::makeProcessor();
};

ProductFixture::ProductFixture() : impl(std::make_unique<Impl>()) {}
ProductFixture::~ProductFixture() = default;

PluginProcessor& ProductFixture::processor()
{
    return *impl->processor;
}

juce::AudioProcessorValueTreeState& ProductFixture::state()
{
    return impl->processor->parameters;
}

Parameter* ProductFixture::parameter(const std::string& name)
{
    for (auto* entry : impl->processor->getParameters()->items)
        if (entry != nullptr && entry->name == name)
            if (auto* p = dynamic_cast<Parameter*>(entry))
                return p;
    ADD_FAILURE() << "no product parameter " << name;
    return nullptr;
}

namespace
{
std::vector<SheetEntry>& registry()
{
    static std::vector<SheetEntry> entries;
    return entries;
}
} // namespace

bool ControlsSheet::add(SheetEntry entry)
{
    registry().push_back(std::move(entry));
    return true;
}

std::vector<SheetEntry> ControlsSheet::entries(const std::string& sheet)
{
    std::vector<SheetEntry> sorted;
    for (const auto& e : registry())
        if (e.sheet == sheet)
            sorted.push_back(e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return sorted;
}

} // namespace quarzel::ui_test
