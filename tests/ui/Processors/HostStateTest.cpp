/*
 * Checks how a processor writes its state for the host and reads it back. Most tests edit
 * parameters on one processor, save its state as XML wrapped in a binary block, and hand that
 * block, intact or altered, to a second processor, whose values, preset name and modified flag are
 * then compared. The last test instead feeds unusable blocks to the same processor that made the
 * valid one and expects nothing to move.
 */
#include "ProcessorTestSupport.h"

using namespace quarzel::test;

namespace
{
class HostStateTest : public ::testing::Test
{
protected:
    // Both processors are destroyed here while the temporary home still exists, since members
    // outlive TearDown.
    void TearDown() override
    {
        second.reset();
        first.reset();
    }

    // Declared before the processors, because members are initialised in order and the initialiser
    // of `first` already builds one.
    TemporaryHome home;
    std::unique_ptr<KivoProcessor> first = makeProcessor();
    std::unique_ptr<KivoProcessor> second;
};

TEST_F(HostStateTest, NamesTheCurrentPresetAndItsModifiedFlag)
{
    auto xml = stateXml(saveState(*first));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Parameters");
    EXPECT_TRUE(xml->getStringAttribute("PresetName").equalsIgnoreCase("Electricity"));
    EXPECT_EQ(xml->getStringAttribute("HasPresetBeenModified"), "0");
    EXPECT_EQ(xml->getNumChildElements(), 75);

    // One edit is enough to turn the flag from 0 to 1, and the value must appear in plain units,
    // not normalised.
    setPlain(*first, "FilterResonance", 3.0f);
    xml = stateXml(saveState(*first));
    EXPECT_EQ(xml->getStringAttribute("HasPresetBeenModified"), "1");
    auto* child = xml->getChildByAttribute("id", "FilterResonance");
    ASSERT_NE(child, nullptr);
    EXPECT_NEAR(child->getDoubleAttribute("value"), 3.0, 1e-5);
}

TEST_F(HostStateTest, SavesDefaultWithoutCurrentPreset)
{
    {
        // The lock covers only the pointer change and is released before the state is saved.
        std::lock_guard<std::recursive_mutex> lock(first->presetManager->presetsLock);
        first->presetManager->currentPreset = nullptr;
    }
    EXPECT_EQ(stateXml(saveState(*first))->getStringAttribute("PresetName"), "Default");
}

TEST_F(HostStateTest, RoundTripIntoAFreshInstance)
{
    struct Case
    {
        const char* name;
        const char* preset;  // loaded first, or null
        // An empty list means the restored flag must read unmodified.
        std::vector<std::pair<const char*, float>> edits;
    };
    const std::vector<Case> cases = {
        {"edited default preset", nullptr,
         {{"Volume", -20.0f}, {"FilterCutoff", 440.0f}, {"UnisonVoiceCount", 5.0f}, {"DoubleFilter", 1.0f},
          {"LfoSyncRate", 3.0f}, {"ArpeggiatorPlayMode", 4.0f}, {"LfoDestination2", 7.0f}}},
        {"unmodified other preset", "Zen Arp", {}},
        {"edited other preset", "Deep Lead Bass", {{"AmpRelease", 1234.0f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts with new instances, so edits from the case before cannot leak into
        // this one.
        second.reset();
        first = makeProcessor();
        if (c.preset != nullptr)
        {
            ASSERT_TRUE(first->presetManager->setPreset(c.preset, true));
        }
        for (const auto& [id, value] : c.edits)
            setPlain(*first, id, value);
        const auto saved = saveState(*first);
        const auto values = allPlainValues(*first);

        second = makeProcessor();
        // Gives the target a value of its own that no case edits, so the restore has to overwrite
        // it as well.
        setPlain(*second, "Osc2Gain", -3.0f);
        second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));

        expectSameValues(*second, allPlainValues(*second), values);
        EXPECT_EQ(second->presetManager->presetModified.load(), !c.edits.empty());
        // Neither the edit above nor the restore itself may be left as an undo step.
        EXPECT_FALSE(second->undoManager.canUndo());
        EXPECT_TRUE(second->kernel->clearRequested.load());
        // Saving the restored instance gives the same document.
        EXPECT_EQ(stateXml(saveState(*second))->toString(), stateXml(saved)->toString());
        // The kernel holds the restored values too.
        for (auto* p : second->getParameters()->dspParameters)
        {
            if (p->isStepped())
                continue;
            const float expected = plainValue(*second, juce::String(p->name));
            // The tolerance is relative above 1 and absolute below: a cutoff of 440 may be off by
            // 0.44, a value of 0.5 by 0.001.
            EXPECT_NEAR(second->kernel->getParameter(static_cast<unsigned long>(p->index)), expected,
                        1e-3f * std::max(1.0f, std::abs(expected)))
                << p->name;
        }
    }
}

TEST_F(HostStateTest, UnknownPresetNameIsKeptAsTheProjectsOwn)
{
    setPlain(*first, "Volume", -9.0f);
    // Read back rather than assumed to be exactly -9, because the restored value is compared for
    // equality.
    const float volume = plainValue(*first, "Volume");
    auto xml = stateXml(saveState(*first));
    // Only the name changes; the modified flag is already 1 from the volume edit, and the restore
    // must carry it over.
    xml->setAttribute("PresetName", "Made In The Project");
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(*xml, state);

    second = makeProcessor();
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(second->presetManager->restoredPresetName, "Made In The Project");
    {
        std::lock_guard<std::recursive_mutex> lock(second->presetManager->presetsLock);
        EXPECT_EQ(second->presetManager->currentPreset, nullptr);
    }
    EXPECT_TRUE(second->presetManager->presetModified.load());
    EXPECT_EQ(plainValue(*second, "Volume"), volume);
    EXPECT_EQ(stateXml(saveState(*second))->getStringAttribute("PresetName"), "Made In The Project");

    // Loading a preset afterwards names that preset again.
    ASSERT_TRUE(second->presetManager->setPreset("Sub One", true));
    // Runs the timer's work directly, so the test need not wait for it before saving.
    second->timerCallback();
    EXPECT_TRUE(stateXml(saveState(*second))->getStringAttribute("PresetName").equalsIgnoreCase("Sub One"));
}

TEST_F(HostStateTest, MissingAttributesRestoreAsEmptyNameAndUnmodified)
{
    setPlain(*first, "Volume", -9.0f);
    const float volume = plainValue(*first, "Volume");
    auto xml = stateXml(saveState(*first));
    xml->removeAttribute("PresetName");
    // The volume was edited, so this attribute held 1; without it the flag falls back to
    // unmodified while the values still load.
    xml->removeAttribute("HasPresetBeenModified");
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(*xml, state);

    second = makeProcessor();
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(second->presetManager->restoredPresetName, "");
    EXPECT_FALSE(second->presetManager->presetModified.load());
    EXPECT_EQ(plainValue(*second, "Volume"), volume);
}

TEST_F(HostStateTest, GarbageAndForeignStatesChangeNothing)
{
    const auto valid = saveState(*first);
    // Builds JUCE's binary XML layout around any text: a 4-byte marker, a 4-byte length, the text
    // and its terminator. The length leaves out the terminator, so the 16 characters of "this is
    // not <xml" store 16, append 17 bytes and make a block of 25.
    auto wrap = [](const juce::String& text) {
        juce::MemoryBlock block;
        block.append("VC2!", 4);
        const auto utf8 = text.toUTF8();
        const auto size = static_cast<juce::uint32>(utf8.sizeInBytes() - 1);
        block.append(&size, 4);
        block.append(utf8.getAddress(), size + 1);
        return block;
    };
    auto wrapXml = [](const juce::XmlElement& xml) {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(xml, block);
        return block;
    };
    // Holds a well-formed volume entry, so a reader that ignored the root tag would move Volume to
    // 6 and be caught.
    juce::XmlElement foreign("Foreign");
    foreign.createNewChildElement("PARAM")->setAttribute("id", "Volume");
    foreign.getChildByName("PARAM")->setAttribute("value", 6.0);
    juce::XmlElement lowerCase("parameters");
    // The fixed seed gives the same noise on every run.
    juce::Random random(1234);
    juce::MemoryBlock noise(777);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>(random.nextInt(256));

    // The entries fail at different stages: no data, no marker, a wrong root tag, text that does
    // not parse, and a stored length greater than the bytes that follow it.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases = {
        {"empty", juce::MemoryBlock()},
        {"random bytes", noise},
        {"foreign root", wrapXml(foreign)},
        {"root of another case", wrapXml(lowerCase)},
        {"wrapped text that is no XML", wrap("this is not <xml")},
        {"unterminated document", wrap("<Parameters PresetName=\"x\"><PARAM id=\"Volume\" value=\"1\"")},
        {"unwrapped XML", juce::MemoryBlock("<Parameters/>", 13)},
        {"truncated state", juce::MemoryBlock(valid.getData(), valid.getSize() / 2)},
    };

    // Edited values make a fall back to the preset's own settings visible, and they set the
    // modified flag checked below.
    setPlain(*first, "Volume", -17.0f);
    setPlain(*first, "LfoWaveform", 3.0f);
    // Lowered first, so that finding it raised in the loop can only come from a rejected state.
    first->kernel->clearRequested = false;
    const auto values = allPlainValues(*first);
    const auto document = stateXml(saveState(*first))->toString();

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        first->setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));
        // All cases share one processor and one snapshot, so damage from one case would also show
        // in those after it.
        expectSameValues(*first, allPlainValues(*first), values);
        EXPECT_EQ(stateXml(saveState(*first))->toString(), document);
        EXPECT_TRUE(first->presetManager->presetModified.load());
        EXPECT_FALSE(first->kernel->clearRequested.load());
    }
}
} // namespace
