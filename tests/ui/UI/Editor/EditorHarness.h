#pragma once

// The product processor and its editor as a host makes them (createEditorIfNeeded), inside a
// frame with a display-less peer so mouse events run through the framework; the display width
// the editor sizes itself by is an input; ticks are called by the test.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "ControlsTestSupport.h"
#include "Editors/Editor.h"
#include "Editors/PluginDesign.h"
#include "UI/PluginHeader.h"
#include "KivoEditor.h"
#include "KivoParameterList.h"
#include "ProcessorTestSupport.h"
#include "UI/Controls/UIContainer.h"
#include "UI/Page.h"
#include "UI/Section.h"

namespace juce
{
// The framework's own dispatch of one pending message (its Linux message loop).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace quarzel::ui_test
{

// Delivers the messages waiting on the message thread (posted commands, async updates).
inline void pumpMessages()
{
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// Sets the usable display width every editor of its lifetime sees (0: no display).
class DisplayWidth
{
public:
    explicit DisplayWidth(float width) : saved(Editor::displayWidthSource)
    {
        Editor::displayWidthSource = [width] { return width; };
    }
    ~DisplayWidth() { Editor::displayWidthSource = saved; }

private:
    std::function<float()> saved;
};

class EditorHarness
{
public:
    using P = KivoParameterList;

    explicit EditorHarness(float displayWidth = 2560.0f) : display(displayWidth) {}
    ~EditorHarness() { close(); }

    KivoEditor& open()
    {
        close();
        auto* made = processor->createEditorIfNeeded();
        editor.reset(dynamic_cast<KivoEditor*>(made));
        EXPECT_NE(editor, nullptr) << "createEditor made no product editor";
        frame = std::make_unique<TestFrame>();
        frame->hold(*editor, editor->getBounds());
        frame->enableMouse();
        return *editor;
    }

    void close()
    {
        if (editor != nullptr)
        {
            frame->removeChildComponent(editor.get());
            editor.reset();
        }
        frame.reset();
    }

    // One editor tick.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    UIContainer* control(P::Index index) { return editor->getControl(static_cast<int>(index)); }
    juce::RangedAudioParameter& host(P::Index index)
    {
        return test::hostParameter(*processor, juce::String(processor->kernel->getParameters()->items[index]->name));
    }
    float value(P::Index index) { return processor->getParameterValue(static_cast<int>(index)); }
    void set(P::Index index, float plain)
    {
        auto& p = host(index);
        p.setValueNotifyingHost(p.convertTo0to1(plain));
    }

    // Writes the parameter values into the value tree (and so into the undo history), as the
    // value tree's own timer does in a running editor.
    void flush() { processor->parameters.copyState(); }

    // Renders `blocks` blocks of 256 frames at 48 kHz with the MIDI given for the first one.
    void render(int blocks, juce::MidiBuffer first = {})
    {
        if (!prepared)
        {
            processor->setPlayConfigDetails(0, 2, 48000.0, 256);
            processor->prepareToPlay(48000.0, 256);
            prepared = true;
        }
        juce::AudioBuffer<float> buffer(2, 256);
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (i == 0)
                midi = first;
            processor->processBlock(buffer, midi);
            lastPeak = std::max(buffer.getMagnitude(0, 0, 256), buffer.getMagnitude(1, 0, 256));
        }
    }

    Page* page(int index) { return editor->design->pages[static_cast<std::size_t>(index)]; }
    int shownPage()
    {
        int shown = -1;
        for (int i = 0; i < static_cast<int>(editor->design->pages.size()); ++i)
            if (page(i)->isVisible())
                shown = shown < 0 ? i : -2;
        return shown;
    }

    DisplayWidth display;
    test::TemporaryHome home;
    std::unique_ptr<KivoProcessor> processor = test::makeProcessor();
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<KivoEditor> editor;
    bool prepared = false;
    float lastPeak = 0.0f;
};

// Writes `image` to build/screenshots/`name`.
inline void writeScreenshot(const juce::Image& image, const std::string& name)
{
    const juce::File folder(QUARZEL_SCREENSHOT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

} // namespace quarzel::ui_test
