// The host processor as a host and the preset library drive it: exact values from presets
// and states, values a host sets, typed texts, and hostile states.

#include <charconv>
#include <cmath>
#include <map>

#include "PresetData.h"
#include "ProcessorTestSupport.h"
#include "Preset/PresetFileReader.h"
#include "Processors/HostParameter.h"

using namespace quarzel::test;

namespace
{
// The qualified call reaches JUCE's own parameter list, because the processor's getParameters()
// returns the engine's list instead. Entries that are no HostParameter are dropped and the order
// is kept, so entry i can be compared with dspParameters[i] as long as both lists have the same
// length.
std::vector<HostParameter*> hostParameters(PluginProcessor& processor)
{
    std::vector<HostParameter*> list;
    for (auto* p : processor.juce::AudioProcessor::getParameters())
        if (auto* host = dynamic_cast<HostParameter*>(p))
            list.push_back(host);
    return list;
}

// Wraps a state text in the binary layout the processor restores from: a four-byte marker, a
// four-byte length, then the UTF-8 text with its terminating zero. For "<a/>" the length is 4 and
// the block has 4 + 4 + 5 = 13 bytes. Building it by hand lets a test send texts that a save would
// not write.
juce::MemoryBlock wrapText(const juce::String& text)
{
    juce::MemoryBlock block;
    const juce::uint32 magic = 0x21324356;
    block.append(&magic, 4);
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, which the stored length leaves out; the last append
    // adds 1 again so that the zero is still copied.
    const auto size = static_cast<juce::uint32>(utf8.sizeInBytes() - 1);
    block.append(&size, 4);
    block.append(utf8.getAddress(), size + 1);
    return block;
}

void restore(PluginProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// The reals of a preset document as the file writes them, by key.
std::map<juce::String, float> realsOf(const juce::String& text)
{
    std::map<juce::String, float> reals;
    auto document = PresetFileReader::openDocument(text);
    const auto root = document->getDocumentElement();
    // A document without a usable dictionary gives an empty map. The caller then compares nothing
    // for that preset, which is why it also counts its comparisons.
    if (root == nullptr || root->getFirstChildElement() == nullptr)
        return reals;
    // Keys and values are siblings in the dictionary, so the last key seen names the number that
    // follows it. Strings and other elements are passed over, and a repeated key keeps its last
    // number.
    juce::String key;
    for (auto* element : root->getFirstChildElement()->getChildIterator())
    {
        if (element->hasTagName("key"))
            key = element->getAllSubText();
        else if (element->hasTagName("real") || element->hasTagName("integer"))
        {
            // from_chars does not skip leading white space, hence the trim. It parses straight to
            // the nearest float whatever the locale, so the result can be compared exactly.
            const auto number = element->getAllSubText().trim().toStdString();
            float value = 0.0f;
            // A text that is no number, or one outside the range of a float, leaves no entry
            // instead of a false 0.
            if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc())
                reals[key] = value;
        }
    }
    return reals;
}

// Runs the real engine with the preset archive built into the program. The home is declared before
// the processor, so it exists before the processor is created and is still there while the
// processor is destroyed.
class FactoryProcessorTest : public ::testing::Test
{
protected:
    TemporaryHome home;
    std::unique_ptr<KivoProcessor> processor{KivoProcessor::create(
        createKivoDSPKernel(), {PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize}, {})};
};

// Every preset of the built archive loads through the processor with the file's values, and
// saving it as a user preset and loading that gives the same values again.
TEST_F(FactoryProcessorTest, EveryPresetLoadsAndSavesItsExactValues)
{
    auto* library = processor->presetManager;
    std::vector<Preset*> factory;
    {
        // The loop below saves presets into the library, so it walks a copy of the pointers taken
        // under the lock, not the library's own list.
        std::lock_guard<std::recursive_mutex> lock(library->presetsLock);
        for (auto* preset : library->presets)
            if (preset->kind == PresetKind::ZipEntry)
                factory.push_back(preset);
    }
    // With no archive preset the loop would check nothing and the test would still pass.
    ASSERT_FALSE(factory.empty());
    const auto& list = processor->getParameters()->dspParameters;
    const auto hosts = hostParameters(*processor);
    // The loop pairs hosts[i] with list[i], so a length mismatch has to stop the test here.
    ASSERT_EQ(hosts.size(), list.size());

    processor->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    int realsChecked = 0;
    for (auto* preset : factory)
    {
        SCOPED_TRACE(preset->name);
        library->setPreset(library->presets.front()); // DEFAULT, so the preset below loads
        ASSERT_TRUE(library->setPreset(preset));
        // Reads the entry again straight from the archive, so the expected numbers do not pass
        // through the loading code under test.
        const auto reals = realsOf(PresetFileReader::readZipEntry(*library->archive, preset->zipEntryIndex));
        const auto loaded = allPlainValues(*processor);
        // Stepped values reach the engine at its next render call.
        processor->processBlock(buffer, midi);
        // Compares three holders of each value: the host parameter, the processor's lookup by
        // engine index and the engine itself. The first two must match exactly; the engine gets a
        // tolerance that grows with the value, 0.06 for a value of 6000 and 0.00001 for values up
        // to 1.
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const juce::String id(list[i]->name);
            EXPECT_EQ(hosts[i]->get(), loaded[i]) << id;
            EXPECT_EQ(processor->getParameterValue(list[i]->index), loaded[i]) << id;
            // The engine holds value x ratio or a note number; reading it back converts again.
            EXPECT_NEAR(processor->kernel->getParameter(static_cast<unsigned long>(list[i]->index)), loaded[i],
                        1e-5f * std::max(1.0f, std::abs(loaded[i]))) << id;
            if (const auto found = reals.find(id); found != reals.end())
            {
                // The file may hold a number the parameter cannot, such as a fraction for a
                // stepped one, so it goes through the parameter's own legalValue before the exact
                // comparison.
                EXPECT_EQ(loaded[i], hosts[i]->legalValue(found->second)) << id;
                ++realsChecked;
            }
        }

        // The name is the same on each pass, so loading it must bring back this pass's values and
        // not those saved from the preset before.
        ASSERT_TRUE(library->savePresetAs("Round Trip", {}));
        ASSERT_TRUE(library->setPreset("Round Trip", true));
        expectSameValues(*processor, allPlainValues(*processor), loaded);
    }
    // Fails if no key of any preset matched a parameter name, since the comparison with the file
    // would then have been skipped throughout.
    EXPECT_GT(realsChecked, 0);
}

// Uses a recording kernel so that tests can look at what reaches the engine. The kernel member
// comes before the processor because the processor's initialiser takes it; the fixture keeps the
// pointer for inspection and does not delete it.
class ExactValuesTest : public ::testing::Test
{
protected:
    TemporaryHome home;
    RecordingKernel* kernel = new RecordingKernel();
    std::unique_ptr<KivoProcessor> processor = makeProcessor(kernel);
};

// Restores one document that mixes a plain value, duplicates, non-finite numbers, fractions,
// numbers out of range and unknown entries. It then follows the result through the parameters, the
// kernel and a fresh save.
TEST_F(ExactValuesTest, RestoreTakesOnlyTheProductsParametersAndMakesThemLegal)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters Extra=\"kept nowhere\">\n";
    text << "<PARAM id=\"FilterCutoff\" value=\"826.52\"/>\n"
         << "<PARAM id=\"Volume\" value=\"-3\"/><PARAM id=\"Volume\" value=\"5\"/>\n"
         << "<PARAM id=\"Glide\" value=\"nan\"/><PARAM id=\"AmpRelease\" value=\"inf\"/>\n"
         << "<PARAM id=\"AmpAttack\" value=\"-nan\"/><PARAM id=\"FilterType\" value=\"2.7\"/>\n"
         << "<PARAM id=\"Retrigger\" value=\"0.22\"/><PARAM id=\"DoubleFilter\" value=\"0.6\"/>\n"
         << "<PARAM id=\"FilterResonance\" value=\"1e30\"/><PARAM id=\"Osc1Octave\" value=\"-7\"/>\n"
         << "<PARAM value=\"1\"/><Other id=\"LfoWaveform\" value=\"3\"><Deeper/></Other>\n";
    // Each of these lines takes at least 33 bytes, so the 2000 come to more than 66,000. Writing
    // them back would break the size limit checked on the saved state.
    for (int i = 0; i < 2000; ++i)
        text << "<PARAM id=\"Unknown" << i << "\" value=\"" << i << "\"/>\n";
    text << "</Parameters>\n";
    restore(*processor, wrapText(text));

    // The first of the two Volume entries counts. The non-finite texts end at 0, 500 and 4.
    // Stepped values are rounded, 2.7 to 3, 0.22 to 0 and 0.6 to 1, while 1e30 and -7 are pulled
    // to the limits 24 and -2. LfoWaveform shows that an element with a different tag still counts
    // if it has an id.
    const std::vector<std::pair<const char*, float>> expected = {
        {"FilterCutoff", 826.52f}, {"Volume", -3.0f},        {"Glide", 0.0f},          {"AmpRelease", 500.0f},
        {"AmpAttack", 4.0f},       {"FilterType", 3.0f},     {"Retrigger", 0.0f},      {"DoubleFilter", 1.0f},
        {"FilterResonance", 24.0f}, {"Osc1Octave", -2.0f},   {"LfoWaveform", 3.0f},
    };
    for (const auto& [id, value] : expected)
    {
        EXPECT_EQ(plainValue(*processor, id), value) << id;
        // Volume is the first engine parameter, so the lookup by index must agree with the lookup
        // by name.
        EXPECT_EQ(processor->getParameterValue(processor->getParameters()->dspParameters[0]->index),
                  plainValue(*processor, "Volume"));
    }
    for (auto* host : hostParameters(*processor))
        EXPECT_TRUE(std::isfinite(host->getValue()) && std::isfinite(host->get())) << host->paramID;
    // Walks items instead of dspParameters, so the kernel is asked about each position of that
    // list and not just the parameters a host sees.
    for (std::size_t i = 0; i < processor->getParameters()->items.size(); ++i)
        EXPECT_TRUE(std::isfinite(kernel->getParameter(i))) << i;

    const auto saved = saveState(*processor);
    EXPECT_LT(saved.getSize(), 8000u);
    const auto xml = stateXml(saved);
    ASSERT_NE(xml, nullptr);
    // The restored document had no PresetName, and a save then writes this fallback.
    EXPECT_EQ(xml->getStringAttribute("PresetName"), "Default");
    EXPECT_FALSE(xml->hasAttribute("Extra"));
    // One child for each engine parameter. The unknown ids, the child without an id and the nested
    // element must not have become children of the saved state.
    ASSERT_EQ(xml->getNumChildElements(), 75);
    int i = 0;
    for (auto* child : xml->getChildIterator())
    {
        // Children are matched by position, so the saved order must be that of dspParameters.
        const auto* p = processor->getParameters()->dspParameters[static_cast<std::size_t>(i++)];
        EXPECT_EQ(child->getTagName(), "PARAM");
        EXPECT_EQ(child->getStringAttribute("id"), juce::String(p->name));
        // NaN as the fallback makes a missing value attribute fail the check; a fallback of 0
        // would hide it.
        EXPECT_TRUE(std::isfinite(child->getDoubleAttribute("value", std::nan("")))) << p->name;
    }
    // The attribute is read as a double, and 826.52 has no exact float, so it is narrowed before
    // the comparison.
    EXPECT_EQ(static_cast<float>(xml->getChildByAttribute("id", "FilterCutoff")->getDoubleAttribute("value")), 826.52f);
}

// Each document carries a Volume of 1 while the processor holds -17, so even a restore that gave
// up halfway would show as a changed value.
TEST_F(ExactValuesTest, HostileStatesAreRefusedWhole)
{
    setPlain(*processor, "Volume", -17.0f);
    const auto values = allPlainValues(*processor);
    const auto document = stateXml(saveState(*processor))->toString();

    // The Volume entry comes after 40,000 nested elements. A parser that recurses for each level
    // could run out of stack before it got there.
    const auto deep = "<Parameters>" + juce::String::repeatedString("<a>", 40000) + juce::String::repeatedString("</a>", 40000)
                      + "<PARAM id=\"Volume\" value=\"1\"/></Parameters>";
    // Built in a stream: appending to a juce::String copies the whole string every time.
    juce::MemoryOutputStream largeStream;
    largeStream << "<Parameters>";
    // Stops as soon as the text is longer than the limit, so the document is too large by little
    // more than its last elements. Its Volume entry stands at the very end.
    while (largeStream.getDataSize() <= static_cast<std::size_t>(PluginProcessor::maximumStateBytes))
        largeStream << "<PARAM id=\"Unknown\" value=\"1\"/>";
    largeStream << "<PARAM id=\"Volume\" value=\"1\"/></Parameters>";
    const auto large = largeStream.toString();
    // Here the 1 comes from an entity declared in the document itself, so Volume would change only
    // if the entity were expanded.
    const auto entity = juce::String("<!DOCTYPE Parameters [<!ENTITY v \"1\">]><Parameters><PARAM id=\"Volume\" value=\"&v;\"/></Parameters>");

    for (const auto& text : {deep, large, entity})
    {
        restore(*processor, wrapText(text));
        expectSameValues(*processor, allPlainValues(*processor), values);
        // Comparing the saved text also covers what the values do not show, such as the preset
        // name.
        EXPECT_EQ(stateXml(saveState(*processor))->toString(), document);
    }
}

TEST_F(ExactValuesTest, PresetNamesOfRestoredStates)
{
    // Each state also holds a valid Volume, so the cases differ only in the attributes of the
    // root.
    const auto stateNamed = [](const juce::String& attributes) {
        return wrapText("<Parameters " + attributes + "><PARAM id=\"Volume\" value=\"-4\"/></Parameters>");
    };
    // The name is read from a new save, which shows what a project would store after the restore.
    const auto savedName = [this] { return stateXml(saveState(*processor))->getStringAttribute("PresetName"); };

    restore(*processor, stateNamed(""));
    EXPECT_EQ(savedName(), "Default");
    restore(*processor, stateNamed("PresetName=\"\""));
    EXPECT_EQ(savedName(), "Default");
    // A name of 100,000 characters is treated like a missing one: the save says Default and no
    // restored name is kept in memory.
    restore(*processor, stateNamed("PresetName=\"" + juce::String::repeatedString("x", 100000) + "\""));
    EXPECT_EQ(savedName(), "Default");
    EXPECT_TRUE(processor->presetManager->restoredPresetName.isEmpty());
    restore(*processor, stateNamed("PresetName=\"Made In The Project\""));
    EXPECT_EQ(savedName(), "Made In The Project");
    // The comparison ignores case, so the saved name may have the spelling of the state or that of
    // the library.
    restore(*processor, stateNamed("PresetName=\"zen arp\""));
    EXPECT_TRUE(savedName().equalsIgnoreCase("Zen Arp"));
}

// What a host sets is snapped to what the parameter holds, so reading back gives a value it
// can set again without change; a NaN changes nothing, anywhere.
TEST_F(ExactValuesTest, HostValuesAreValuesTheParameterHolds)
{
    for (auto* host : hostParameters(*processor))
    {
        SCOPED_TRACE(host->paramID);
        // Besides the two ends and the middle, 0.22 and 0.6789 lie between the steps of many
        // stepped parameters and so need snapping.
        for (const float normalised : {0.0f, 0.22f, 0.5f, 0.6789f, 1.0f})
        {
            host->setValueNotifyingHost(normalised);
            const float reported = host->getValue();
            const float plain = host->get();
            if (host->getKind() == HostParameter::Kind::OnOff)
                EXPECT_TRUE(reported == 0.0f || reported == 1.0f) << reported;
            if (host->isDiscrete())
            {
                // A parameter with n steps has n - 1 intervals, so a snapped value times n - 1 is
                // a whole number. With 5 steps, 0.22 snaps to 0.25, and 0.25 x 4 = 1.
                const float steps = static_cast<float>(host->getNumSteps() - 1);
                EXPECT_NEAR(reported * steps, std::round(reported * steps), 1e-4f);
            }
            // Setting the reported value again must change nothing, to the last bit. Otherwise a
            // host that reads and writes back would make the value drift.
            host->setValueNotifyingHost(reported);
            EXPECT_EQ(host->get(), plain);
            EXPECT_EQ(host->getValue(), reported);
        }
        const float before = host->get();
        host->setValueNotifyingHost(std::nanf(""));
        EXPECT_EQ(host->get(), before);
        // A typed "nan" gives the current value, so a host that applies the result leaves the
        // parameter where it was.
        EXPECT_EQ(host->getValueForText("nan"), host->getValue());
        EXPECT_TRUE(std::isfinite(processor->getParameterValue(host->getEngineParameter().index)));
    }
    // Stepped values reach the kernel with a render call, so one block is rendered before the
    // recorded updates are looked at.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, 64);
    processor->prepareToPlay(48000, 64);
    processor->processBlock(buffer, midi);
    for (const auto& [index, value] : kernel->updates)
        EXPECT_TRUE(std::isfinite(value)) << index;
    const auto xml = stateXml(saveState(*processor));
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE(std::isfinite(child->getDoubleAttribute("value", std::nan("")))) << child->getStringAttribute("id");
}

// A text typed in a host reads in the units the parameter shows, for every parameter.
TEST_F(ExactValuesTest, TypedTextsReadTheUnitsShown)
{
    for (auto* host : hostParameters(*processor))
    {
        SCOPED_TRACE(host->paramID);
        // The round trip compares texts and not numbers, because a shown text is rounded and can
        // stand for a range of normalised values.
        for (const float normalised : {0.0f, 0.1f, 0.37f, 0.5f, 0.8f, 1.0f})
        {
            const auto text = host->getText(normalised, 0);
            EXPECT_EQ(host->getText(host->getValueForText(text), 0), text);
        }
        // Moves the parameter away from its lower end first, so that answering junk with the
        // current value can be told from answering with 0.
        host->setValueNotifyingHost(0.3f);
        const float current = host->getValue();
        for (const char* junk : {"nan", "-nan", "inf", "-inf", "", "loud", "1e999"})
            EXPECT_EQ(host->getValueForText(junk), current) << junk;
    }

    // The exact value a text stands for, and where the host's normalised value (in steps of
    // 0.001 for parameters with a conversion pair) lands.
    const std::vector<std::tuple<const char*, const char*, float, float>> typed = {
        {"VibratoSpeed", "125ms", 8.0f, 0.02f},         {"ArpeggiatorFreeRate", "1.0s", 1000.0f, 5.0f},
        {"LfoFreeRate", "250ms", 4.0f, 0.02f},          {"Volume", "-3dB", -3.0f, 0.05f},
        {"FilterCutoff", "826Hz", 826.0f, 5.0f},        {"AmpRelease", "2.5s", 2500.0f, 15.0f},
        {"UnisonDetune", "35%", 35.0f, 0.0f},           {"Retrigger", "On", 1.0f, 0.0f},
        {"FilterType", "2", 2.0f, 0.0f},                {"LfoSyncRate", "1/8", 15.0f, 0.0f},
        {"ModWheelDestination2", "FilterCutoff", 20.0f, 0.0f},
    };
    // The unit is read as each parameter uses it. VibratoSpeed holds a rate, so "125ms" is 1000 /
    // 125 = 8, and LfoFreeRate turns "250ms" into 4. ArpeggiatorFreeRate and AmpRelease hold
    // times, so "1.0s" is 1000 and "2.5s" is 2500. List texts give the entry's number.
    for (const auto& [id, text, value, tolerance] : typed)
    {
        // The cast to a reference throws if the parameter is of another class, which fails the
        // test instead of passing on a null pointer.
        auto& host = dynamic_cast<HostParameter&>(hostParameter(*processor, id));
        // An empty optional is unequal to any value, so a text that is not understood fails here.
        EXPECT_EQ(host.plainValueForText(text), std::optional<float>(value)) << id;
        // The same text now takes the host's way through the normalised value, which is where the
        // tolerance is needed. A tolerance of 0 asks for the exact value.
        host.setValueNotifyingHost(host.getValueForText(text));
        EXPECT_NEAR(host.get(), value, tolerance) << id;
    }
}
} // namespace
