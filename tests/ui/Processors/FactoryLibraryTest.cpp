// The factory library as the plug-in ships it: its packs, and every preset loaded through the
// product processor and played with a phrase that suits its category.
//
// Loudness is K-weighted and gated the way broadcast loudness meters measure it (400 ms blocks
// with 75 % overlap, an absolute gate at -70 and a relative gate 10 below), on the mono output
// channel, in LUFS-like units. The library's levels themselves are set from the library report
// (tools/presets/library_report.py), which plays every preset through the built plug-in.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numeric>

#include "PresetData.h"
#include "ProcessorTestSupport.h"
#include "SoundMeasures.h"

using namespace quarzel::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

const std::vector<juce::String> packFolders{
    "Varnik Essentials", "Varnik Signature", "Basses", "Leads", "Mira Kessler", "Oskar Brandt",
    "Yuki Tanabe", "Rafael Okoro", "Hedda Lindqvist", "Marco Vitale", "Suri Anand"};
const std::vector<juce::String> tagList{"arpeggiator", "bass", "drum", "experimental", "fxs", "lead", "mpe"};

PresetManager::PresetsBinData factoryArchive()
{
    return {PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize};
}

// --- Measures -------------------------------------------------------------------------------

// K-weighted gated loudness of one channel at the test's rate; -inf when every block is below
// the absolute gate.
double loudness(const std::vector<float>& x)
{
    return SoundMeasures::integratedLoudness({x.data()}, x.size(), rate);
}

struct Stats
{
    bool finite = true;
    float peak = 0.0f;
    double mean = 0.0;
    double rms = 0.0;
};

Stats measure(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    Stats s;
    double sum = 0.0, squares = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        s.finite = s.finite && std::isfinite(x[i]);
        s.peak = std::max(s.peak, std::abs(x[i]));
        sum += x[i];
        squares += static_cast<double>(x[i]) * x[i];
    }
    const double n = static_cast<double>(std::max<std::size_t>(1, to - from));
    s.mean = sum / n;
    s.rms = std::sqrt(squares / n);
    return s;
}

// --- Phrases --------------------------------------------------------------------------------

struct Event
{
    double seconds;
    juce::MidiMessage message;
};

struct Phrase
{
    const char* kind;
    std::vector<Event> events;
    double lastRelease = 0.0; // seconds of the last note-off
};

Phrase notes(const char* kind, std::initializer_list<std::array<double, 3>> list)
{
    Phrase p{kind, {}, 0.0};
    for (const auto& [note, on, off] : list)
    {
        p.events.push_back({on, juce::MidiMessage::noteOn(1, static_cast<int>(note), static_cast<juce::uint8>(100))});
        p.events.push_back({off, juce::MidiMessage::noteOff(1, static_cast<int>(note))});
        p.lastRelease = std::max(p.lastRelease, off);
    }
    return p;
}

// One phrase per category, the most specific category first.
Phrase phraseFor(const std::vector<juce::String>& categories)
{
    auto has = [&](const char* word) { return std::find(categories.begin(), categories.end(), word) != categories.end(); };
    if (has("mpe"))
    {
        // One note on channel 2 pressed harder and slid while it sounds, bent a little at the end.
        Phrase p{"mpe", {}, 1.6};
        p.events.push_back({0.0, juce::MidiMessage::noteOn(2, 57, static_cast<juce::uint8>(90))});
        for (int i = 0; i <= 20; ++i)
        {
            const double t = 0.05 + i * 0.05;
            p.events.push_back({t, juce::MidiMessage::channelPressureChange(2, i * 6)});
            p.events.push_back({t, juce::MidiMessage::controllerEvent(2, 74, 64 + i * 3)});
        }
        p.events.push_back({1.2, juce::MidiMessage::pitchWheel(2, 8192 + 600)});
        p.events.push_back({1.6, juce::MidiMessage::noteOff(2, 57)});
        return p;
    }
    if (has("arpeggiator")) // a held chord
        return notes("arpeggio", {{48, 0.0, 2.0}, {52, 0.01, 2.0}, {55, 0.02, 2.0}});
    if (has("drum")) // single hits
        return notes("drum", {{36, 0.0, 0.15}, {38, 0.5, 0.65}, {42, 1.0, 1.1}, {45, 1.5, 1.65}});
    if (has("bass")) // a low riff
        return notes("bass", {{36, 0.0, 0.22}, {36, 0.25, 0.47}, {43, 0.5, 0.72}, {41, 0.75, 0.97}, {39, 1.0, 1.6}});
    if (has("lead")) // a melody, legato
        return notes("lead", {{64, 0.0, 0.42}, {67, 0.4, 0.82}, {69, 0.8, 1.22}, {72, 1.2, 1.9}});
    if (has("fxs") || has("experimental")) // one long note
        return notes("effect", {{60, 0.0, 2.0}});
    // Pads, keys, plucks and bells: three held notes.
    return notes("held", {{48, 0.0, 0.8}, {55, 0.8, 1.6}, {60, 1.6, 2.4}});
}

// How a plain keyboard plays every preset, which the library's levels are set by: C3 held for
// 6 s, then the headless host's demo line (an A-minor lead line at 120 BPM).
Phrase played()
{
    Phrase p{"played", {}, 0.0};
    auto add = [&](int note, int velocity, double on, double off) {
        p.events.push_back({on, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity))});
        p.events.push_back({off, juce::MidiMessage::noteOff(1, note)});
        p.lastRelease = std::max(p.lastRelease, off);
    };
    add(48, 100, 0.05, 6.05);
    const double demo[][4] = {{0.0, 1.0, 57, 100},  {1.0, 0.5, 60, 90},   {1.5, 0.5, 64, 90},   {2.0, 1.5, 69, 110},
                              {3.5, 0.5, 67, 80},   {4.0, 1.0, 65, 100},  {5.0, 0.5, 64, 90},   {5.5, 0.5, 62, 90},
                              {6.0, 2.0, 64, 105},  {8.0, 0.5, 60, 95},   {8.5, 0.5, 62, 85},   {9.0, 1.1, 64, 100},
                              {10.0, 1.1, 67, 100}, {11.0, 1.0, 69, 115}, {12.0, 0.5, 64, 95},  {12.5, 0.5, 62, 85},
                              {13.0, 0.5, 60, 90},  {13.5, 0.5, 59, 85},  {14.0, 2.0, 57, 100}};
    for (const auto& [beat, length, note, velocity] : demo)
        add(static_cast<int>(note), static_cast<int>(velocity), 7.5 + beat * 0.5, 7.5 + (beat + length) * 0.5);
    return p;
}

// --- The library through the processor ------------------------------------------------------

struct PresetInfo
{
    Preset* preset = nullptr;
    juce::String folder;
    juce::String name;
    std::vector<juce::String> categories;
};

class FactoryLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv(KivoWebService::disableVariable, "1", 1);
        // Noise and random shapes draw the same values on every run, so levels are repeatable.
        ::setenv("QUARZEL_RANDOM_SEED", "1", 1);
        processor.reset(KivoProcessor::create(createKivoDSPKernel(), factoryArchive(), {}));
        processor->prepareToPlay(rate, blockSize);
        std::lock_guard<std::recursive_mutex> lock(processor->presetManager->presetsLock);
        for (auto* p : processor->presetManager->presets)
            if (p->kind == PresetKind::ZipEntry)
                presets.push_back({p, p->directory->packInfo.name, p->name, p->categories});
    }

    std::vector<PresetInfo> presetsOf(const juce::String& folder) const
    {
        std::vector<PresetInfo> result;
        for (const auto& p : presets)
            if (p.folder == folder)
                result.push_back(p);
        return result;
    }

    float plain(const char* id) { return plainValue(*processor, id); }

    // Lets the loaded preset's values settle in silence, then plays the phrase and a tail.
    std::vector<float> play(const Phrase& phrase, double tail)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 10; ++i) // 0.1 s
        {
            midi.clear();
            processor->processBlock(buffer, midi);
        }

        const auto total = static_cast<std::size_t>((phrase.lastRelease + tail) * rate);
        std::vector<float> out;
        out.reserve(total + blockSize);
        std::size_t next = 0;
        std::vector<Event> events = phrase.events;
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.seconds < b.seconds; });
        for (std::size_t start = 0; start < total; start += blockSize)
        {
            midi.clear();
            while (next < events.size() && static_cast<std::size_t>(events[next].seconds * rate) < start + blockSize)
            {
                const auto at = static_cast<std::size_t>(events[next].seconds * rate);
                midi.addEvent(events[next].message, static_cast<int>(at - start));
                ++next;
            }
            processor->processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        out.resize(total);
        return out;
    }

    TemporaryHome home; // outlives the processor
    std::unique_ptr<KivoProcessor> processor;
    std::vector<PresetInfo> presets;
};

TEST_F(FactoryLibrary, HoldsElevenPacksOf389Presets)
{
    EXPECT_EQ(presets.size(), 389u);
    std::map<juce::String, int> counts;
    for (const auto& p : presets)
    {
        ++counts[p.folder];
        EXPECT_LE(p.categories.size(), 4u) << p.name;
        for (const auto& c : p.categories)
            EXPECT_TRUE(std::find(tagList.begin(), tagList.end(), c) != tagList.end()) << p.name << ": " << c;
    }
    EXPECT_EQ(counts.size(), 11u);
    for (const auto& folder : packFolders)
        EXPECT_GE(counts[folder], 30) << folder;

    std::lock_guard<std::recursive_mutex> lock(processor->presetManager->presetsLock);
    std::vector<juce::String> makerPacks;
    for (auto* d : processor->presetManager->directories)
    {
        if (d->packInfo.directoryType != PackInfo::Pack)
            continue;
        EXPECT_TRUE(d->image.isValid()) << d->name;
        EXPECT_FALSE(d->packInfo.description.isEmpty()) << d->name;
        if (d->packInfo.isVarnikPack)
            makerPacks.push_back(d->packInfo.name);
    }
    EXPECT_EQ(makerPacks, (std::vector<juce::String>{"Varnik Essentials", "Varnik Signature"}));
    ASSERT_NE(processor->presetManager->currentPreset, nullptr);
    EXPECT_EQ(processor->presetManager->currentPreset->name, "ELECTRICITY");
    EXPECT_EQ(processor->presetManager->currentPreset->directory->packInfo.name, "Varnik Essentials");
}

// A filter by category finds every preset: each carries a word, the arpeggiator's word goes with
// exactly the presets that play the arpeggiator, and the MPE word with presets that route
// pressure or slide somewhere.
TEST_F(FactoryLibrary, EveryPresetCanBeFoundByItsCategories)
{
    auto has = [](const PresetInfo& p, const char* word) {
        return std::find(p.categories.begin(), p.categories.end(), word) != p.categories.end();
    };
    for (const auto& p : presets)
    {
        SCOPED_TRACE((p.folder + "/" + p.name).toStdString());
        EXPECT_FALSE(p.categories.empty());
        ASSERT_TRUE(processor->presetManager->setPreset(p.preset));
        EXPECT_EQ(plain("ArpeggiatorState") != 0.0f, has(p, "arpeggiator"));
        if (has(p, "mpe"))
        {
            bool routed = false;
            for (const auto& [destination, amount] : {std::pair{"PressureDestination1", "PressureAmount1"},
                                                      std::pair{"PressureDestination2", "PressureAmount2"},
                                                      std::pair{"SlideDestination1", "SlideAmount1"},
                                                      std::pair{"SlideDestination2", "SlideAmount2"}})
                routed = routed || (plain(destination) != 0.0f && plain(amount) != 0.0f);
            EXPECT_TRUE(routed);
        }
    }
}

// Both layouts are in the archive: those of other property-list tools carry a document type.
TEST_F(FactoryLibrary, HoldsBothFileLayouts)
{
    juce::MemoryInputStream stream(PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize, false);
    juce::ZipFile zip(stream);
    int tool = 0, writer = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry(i);
        if (!entry->filename.endsWith(".kvprs"))
            continue;
        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
        const auto text = in->readEntireStreamAsString();
        if (text.contains("<!DOCTYPE plist"))
            ++tool;
        else if (text.contains("\r\n  <dict>"))
            ++writer;
    }
    EXPECT_EQ(tool, 250);
    EXPECT_EQ(writer, 139);
}

// The shipped presets sound the same whether the render calls skip the settled parameter work
// or do all of it: a second instance does the full work, and both play every fifth preset with
// a held note under a moving wheel and pressure, sample for sample.
TEST_F(FactoryLibrary, SkippingSettledParameterWorkChangesNoPresetsSound)
{
    std::unique_ptr<KivoProcessor> full(KivoProcessor::create(createKivoDSPKernel(), factoryArchive(), {}));
    full->prepareToPlay(rate, blockSize);
    auto* fullKernel = dynamic_cast<KivoDSPKernel*>(full->kernel);
    auto* kernel = dynamic_cast<KivoDSPKernel*>(processor->kernel);
    ASSERT_NE(fullKernel, nullptr);
    ASSERT_NE(kernel, nullptr);
    fullKernel->parameterBuffers.refreshEveryCall = true;
    fullKernel->getParameters()->deliverEveryCall = true;

    std::vector<Preset*> fullPresets;
    {
        std::lock_guard<std::recursive_mutex> lock(full->presetManager->presetsLock);
        for (auto* p : full->presetManager->presets)
            if (p->kind == PresetKind::ZipEntry)
                fullPresets.push_back(p);
    }
    ASSERT_EQ(fullPresets.size(), presets.size());

    juce::AudioBuffer<float> a(2, blockSize), b(2, blockSize);
    int compared = 0;
    for (std::size_t i = 0; i < presets.size(); i += 5)
    {
        SCOPED_TRACE((presets[i].folder + "/" + presets[i].name).toStdString());
        ASSERT_EQ(fullPresets[i]->name, presets[i].name);
        ASSERT_TRUE(processor->presetManager->setPreset(presets[i].preset));
        ASSERT_TRUE(full->presetManager->setPreset(fullPresets[i]));
        // The random sources draw the same numbers in both.
        for (auto* k : {kernel, fullKernel})
        {
            k->synth->voices.front()->lfo->random.seed(3);
            k->arpStage->arpeggiator->random.seed(4);
        }
        bool same = true;
        float heard = 0.0f;
        for (int block = 0; block < 60 && same; ++block)
        {
            // Calls of changing lengths, as MIDI cuts a host block.
            const int length = block % 3 == 0 ? 100 : blockSize;
            a.setSize(2, length, false, false, true);
            b.setSize(2, length, false, false, true);
            juce::MidiBuffer midiA;
            if (block == 0)
                midiA.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
            if (block % 4 == 1)
                midiA.addEvent(juce::MidiMessage::controllerEvent(1, 1, (block * 9) % 128), 0);
            if (block % 6 == 2)
                midiA.addEvent(juce::MidiMessage::channelPressureChange(1, (block * 5) % 128), 0);
            if (block == 50)
                midiA.addEvent(juce::MidiMessage::noteOff(1, 48), 0);
            juce::MidiBuffer midiB(midiA);
            processor->processBlock(a, midiA);
            full->processBlock(b, midiB);
            for (int c = 0; c < 2 && same; ++c)
                for (int s = 0; s < length; ++s)
                {
                    heard = std::max(heard, std::abs(a.getSample(c, s)));
                    if (a.getSample(c, s) != b.getSample(c, s))
                    {
                        ADD_FAILURE() << "differs in block " << block << " at sample " << s;
                        same = false;
                        break;
                    }
                }
        }
        EXPECT_GT(heard, 0.0f);
        ++compared;
    }
    EXPECT_GE(compared, 70);
}

class FactoryPack : public FactoryLibrary, public ::testing::WithParamInterface<const char*>
{
};

// Every preset of the pack, with a phrase of its category: audible, finite, peaks at most
// 0 dBFS, no DC offset (the mean 20 dB or more below the RMS level: waves whose halves differ keep
// a little), silent after its release (arpeggios may keep their last step). Played as a plain
// keyboard plays it (C3 held, then a melody), every preset lies within 6 LU of the pack's median
// loudness and nine in ten within 3 LU, as the library report asks of the whole library.
TEST_P(FactoryPack, EveryPresetPlays)
{
    const auto pack = presetsOf(GetParam());
    ASSERT_FALSE(pack.empty());
    std::vector<double> levels;

    for (const auto& info : pack)
    {
        SCOPED_TRACE((info.folder + "/" + info.name).toStdString());
        const Phrase phrase = phraseFor(info.categories);
        ASSERT_TRUE(processor->presetManager->setPreset(info.preset));
        const double release = plain("AmpRelease") / 1000.0;
        const double tail = release + 0.3;
        const auto out = play(phrase, tail);

        const auto releaseEnd = static_cast<std::size_t>((phrase.lastRelease + release + 0.1) * rate);
        const Stats all = measure(out, 0, out.size());
        const double level = loudness(out);

        EXPECT_TRUE(all.finite);
        EXPECT_LE(all.peak, 1.0f) << phrase.kind;
        EXPECT_GT(level, -40.0) << phrase.kind << ": barely audible";
        EXPECT_LT(std::abs(all.mean), 0.1 * all.rms) << phrase.kind << ": DC offset " << all.mean;
        if (std::string(phrase.kind) != "arpeggio")
        {
            const Stats after = measure(out, std::min(releaseEnd, out.size()), out.size());
            EXPECT_LT(after.peak, 1e-4f) << phrase.kind << ": sounds after its release";
        }

        const auto keyboard = play(played(), 1.5);
        const Stats keyboardStats = measure(keyboard, 0, keyboard.size());
        EXPECT_TRUE(keyboardStats.finite);
        EXPECT_LE(keyboardStats.peak, 1.0f) << "played";
        levels.push_back(loudness(keyboard));
    }

    auto sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::size_t near = 0;
    for (std::size_t i = 0; i < pack.size(); ++i)
    {
        EXPECT_NEAR(levels[i], median, 6.0) << pack[i].name << " against the pack's median " << median;
        near += std::abs(levels[i] - median) <= 3.0 ? 1 : 0;
    }
    EXPECT_GE(static_cast<double>(near), 0.9 * static_cast<double>(pack.size())) << "presets within 3 LU of the median";
    std::cout << GetParam() << ": loudness " << sorted.front() << " .. " << sorted.back() << ", median " << median
              << "\n";
}

std::string packTestName(const ::testing::TestParamInfo<const char*>& info)
{
    return juce::String(info.param).removeCharacters(" ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Packs, FactoryPack,
                         ::testing::Values("Varnik Essentials", "Varnik Signature", "Basses", "Leads",
                                           "Mira Kessler", "Oskar Brandt", "Yuki Tanabe", "Rafael Okoro",
                                           "Hedda Lindqvist", "Marco Vitale", "Suri Anand"),
                         packTestName);
} // namespace
