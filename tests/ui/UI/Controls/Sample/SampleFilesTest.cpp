// Files reach the sample editor's owner through the framework's format manager: chosen, dropped
// or dragged over the display. The test writes its own small files into a temporary folder.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "ProcessorTestSupport.h"
#include "SampleHost.h"
#include "UI/Controls/Sample/SampleViewContainer.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

using namespace quarzel::ui_test;

namespace
{
void pumpFileMessages()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

struct NoPointer : PointerControl
{
    void setCursor(juce::Component&, juce::MouseCursor::StandardCursorType) override {}
    void moveTo(juce::Point<float>) override {}
};

bool writeAudio(juce::AudioFormat& format, const juce::File& file, int channels, int frames)
{
    juce::AudioBuffer<float> buffer(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample(c, i, 0.5f * std::sin(0.05f * static_cast<float>(i * (c + 1))));
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), 44100.0, static_cast<unsigned int>(channels), 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer(buffer, 0, frames);
}

// The test's own files: readable ones, an empty one, a corrupt one, one without audio and one
// whose header claims far more samples than the editor takes.
class SampleFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = home.root.getChildFile("samples");
        ASSERT_TRUE(folder.createDirectory());
        juce::WavAudioFormat wav;
        juce::FlacAudioFormat flac;
        ASSERT_TRUE(writeAudio(wav, file("stereo.wav"), 2, 1000));
        ASSERT_TRUE(writeAudio(flac, file("mono.flac"), 1, 500));
        ASSERT_TRUE(writeAudio(wav, file("silent.wav"), 1, 0));
        ASSERT_TRUE(file("empty.wav").create());
        juce::MemoryBlock noise(2048);
        juce::Random random(7);
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        noise.copyFrom("RIFF", 0, 4);
        ASSERT_TRUE(file("corrupt.wav").replaceWithData(noise.getData(), noise.getSize()));
        ASSERT_TRUE(file("notes.txt").replaceWithText("not audio"));

        // A 16-bit stereo WAV whose data chunk claims 0x7ffffff0 bytes.
        ASSERT_TRUE(writeAudio(wav, file("huge.wav"), 2, 100));
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file("huge.wav").loadFileAsData(bytes));
        const auto* data = static_cast<const char*>(bytes.getData());
        std::size_t at = 0;
        while (at + 8 <= bytes.getSize() && juce::String(data + at, 4) != "data")
            ++at;
        ASSERT_LT(at + 8, bytes.getSize());
        const juce::uint32 claimed = juce::ByteOrder::swapIfBigEndian(juce::uint32{0x7ffffff0});
        bytes.copyFrom(&claimed, at + 4, 4);
        ASSERT_TRUE(file("huge.wav").replaceWithData(bytes.getData(), bytes.getSize()));

        control.getSampleView().pointer = &pointer;
        frame.hold(control, {0, 0, 400, 200});
        control.attach(host.state);
    }

    juce::File file(const char* name) const { return folder.getChildFile(name); }
    SampleView& view() { return control.getSampleView(); }

    // Drags files over the display (or away from it) through the frame's peer.
    bool dragOver(const juce::StringArray& files, juce::Point<int> inView)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = frame.getLocalPoint(&view(), inView);
        return frame.getPeer()->handleDragMove(info);
    }
    void dragAway(const juce::StringArray& files)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        frame.getPeer()->handleDragExit(info);
    }
    void drop(const juce::StringArray& files, juce::Point<int> inView)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = frame.getLocalPoint(&view(), inView);
        frame.getPeer()->handleDragDrop(info);
        pumpFileMessages();
    }

    quarzel::test::TemporaryHome home;
    juce::File folder;
    SampleHost host;
    NoPointer pointer;
    TestFrame frame;
    SampleViewContainer control{&host.display, host.linked(), "Sample"};
    RecordingSampleOwner owner;
};
} // namespace

TEST_F(SampleFiles, ReadableFilesReachTheOwnerOthersSayWhy)
{
    control.setDelegate(&owner);
    struct Case
    {
        const char* name;
        int channels, length; // of the reader handed over; 0: refused
        const char* reason;
    };
    const Case cases[] = {
        {"stereo.wav", 2, 1000, ""},
        {"mono.flac", 1, 500, ""},
        {"empty.wav", 0, 0, "No audio format can read this file."},
        {"corrupt.wav", 0, 0, "No audio format can read this file."},
        {"notes.txt", 0, 0, "No audio format can read this file."},
        {"missing.wav", 0, 0, "No audio format can read this file."},
        {"silent.wav", 0, 0, "The file holds no audio."},
        {"huge.wav", 0, 0, "The file is too long: at most 16777216 samples per channel."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        owner.loaded.clear();
        owner.rejected.clear();
        const auto result = view().loadFile(file(c.name));
        if (c.length > 0)
        {
            EXPECT_TRUE(result.wasOk());
            ASSERT_EQ(owner.loaded.size(), 1u);
            EXPECT_EQ(static_cast<int>(owner.loaded[0]->numChannels), c.channels);
            EXPECT_EQ(owner.loaded[0]->lengthInSamples, c.length);
            EXPECT_TRUE(owner.rejected.empty());
        }
        else
        {
            EXPECT_TRUE(result.failed());
            EXPECT_EQ(result.getErrorMessage(), c.reason);
            EXPECT_TRUE(owner.loaded.empty());
            ASSERT_EQ(owner.rejected.size(), 1u);
            EXPECT_EQ(owner.rejected[0].first, file(c.name));
            EXPECT_EQ(owner.rejected[0].second, c.reason);
        }
    }
    // The reader handed over reads the file's audio.
    view().loadFile(file("mono.flac"));
    ASSERT_EQ(owner.loaded.size(), 1u);
    juce::AudioBuffer<float> read(1, 500);
    ASSERT_TRUE(owner.loaded[0]->read(&read, 0, 500, 0, true, false));
    EXPECT_NEAR(read.getSample(0, 10), 0.5f * std::sin(0.5f), 1e-3f);
}

// A drag over the display asks the owner about the first file (a null reader for a file that
// cannot be used) and raises the veil only when the owner accepts.
TEST_F(SampleFiles, DragOverAsksTheOwnerAndRaisesTheVeil)
{
    frame.enableMouse();
    control.setDelegate(&owner);
    const juce::StringArray good{file("stereo.wav").getFullPathName()};
    EXPECT_TRUE(dragOver(good, {200, 100}));
    ASSERT_FALSE(owner.asked.empty());
    EXPECT_EQ(owner.asked.back(), 1000);
    EXPECT_TRUE(view().getIsFileDragOver());
    const auto image = paint(view());
    // A faint white veil over the whole view (alpha 0.05).
    EXPECT_EQ(coverage(image, {0, 0, 50, 10}), 1.0f);
    EXPECT_NEAR(image.getPixelAt(200, 5).getAlpha(), 13, 1);
    EXPECT_GT(image.getPixelAt(200, 5).getRed(), 200);
    dragAway(good);
    EXPECT_FALSE(view().getIsFileDragOver());
    EXPECT_EQ(coverage(paint(view()), {190, 0, 20, 10}), 0.0f);

    for (const char* bad : {"corrupt.wav", "huge.wav", "empty.wav"})
    {
        SCOPED_TRACE(bad);
        owner.accept = false;
        EXPECT_FALSE(dragOver({file(bad).getFullPathName()}, {200, 100}));
        EXPECT_EQ(owner.asked.back(), -1);
        EXPECT_FALSE(view().getIsFileDragOver());
        dragAway({file(bad).getFullPathName()});
    }
    EXPECT_TRUE(owner.loaded.empty());
}

// Only the first dropped file counts; the veil goes down after the drop.
TEST_F(SampleFiles, DropLoadsTheFirstFile)
{
    frame.enableMouse();
    control.setDelegate(&owner);
    const juce::StringArray files{file("mono.flac").getFullPathName(), file("stereo.wav").getFullPathName()};
    ASSERT_TRUE(dragOver(files, {100, 50}));
    drop(files, {120, 60});
    ASSERT_EQ(owner.loaded.size(), 1u);
    EXPECT_EQ(owner.loaded[0]->numChannels, 1u);
    EXPECT_FALSE(view().getIsFileDragOver());

    // A refused drop changes nothing and says why.
    view().filesDropped({file("corrupt.wav").getFullPathName()}, 10, 10);
    EXPECT_EQ(owner.loaded.size(), 1u);
    ASSERT_EQ(owner.rejected.size(), 1u);
    EXPECT_FALSE(view().getIsFileDragOver());
}

TEST_F(SampleFiles, WithoutAnOwnerFilesAreRefused)
{
    frame.enableMouse();
    EXPECT_FALSE(dragOver({file("stereo.wav").getFullPathName()}, {200, 100}));
    EXPECT_FALSE(view().getIsFileDragOver());
    EXPECT_TRUE(view().loadFile(file("stereo.wav")).failed());
    control.onFileChosen(file("stereo.wav"));
    view().filesDropped({file("stereo.wav").getFullPathName()}, 1, 1);
    control.setDelegate(&owner);
    EXPECT_TRUE(owner.loaded.empty());
    EXPECT_TRUE(owner.asked.empty());
}

// The chooser's result: a cancelled chooser (no file name) does nothing, a chosen file loads.
TEST_F(SampleFiles, ChosenFileLoadsACancelledChooserDoesNothing)
{
    control.setDelegate(&owner);
    control.onFileChosen(juce::File());
    EXPECT_TRUE(owner.loaded.empty());
    EXPECT_TRUE(owner.rejected.empty());
    control.onFileChosen(file("stereo.wav"));
    ASSERT_EQ(owner.loaded.size(), 1u);
    EXPECT_EQ(owner.loaded[0]->numChannels, 2u);
}
