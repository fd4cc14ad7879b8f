/*
 * Measures what a plug-in costs its host: the CPU time of render calls during a held note, and the
 * time and memory of one load. cost() builds a HeldNoteRenderer for each block size and bundle,
 * times them in interleaved runs and keeps the results in series[block][target], where target 0 is
 * the plug-in and the others are references. Its results are medians over the runs; ratios and
 * fits are worked out within each run first. loadCost() takes clock and memory readings between
 * the stages of a single load, so the order of its statements defines what each figure covers.
 */
#include "CostCommands.h"

#include "HostOptions.h"
#include "PluginHost.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace
{
// CPU time of the calling thread alone: time spent asleep or preempted is left out, and so is work
// a plug-in does on threads of its own. Only differences between two readings are used.
double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Resident memory of this process in MB from /proc/self/status: `field` is "VmRSS", "RssAnon"
// or "RssFile" (0 where there is none).
double residentMegabytes(const std::string& field = "VmRSS")
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        // The colon belongs to the match, so a field whose name merely starts the same way is not
        // taken.
        if (line.rfind(field + ":", 0) == 0)
        {
            std::istringstream fields(line.substr(field.size() + 1));
            double kilobytes = 0.0;
            // Extraction skips the padding and stops at the unit: a line "VmRSS:   20480 kB" gives
            // 20480, which is returned as 20 MB.
            fields >> kilobytes;
            return kilobytes / 1024.0;
        }
    }
    return 0.0;
}

// True when a library whose file name contains `name` is mapped into this process.
bool isLibraryMapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

// Takes a copy because sorting would destroy the run order that cost() relies on when it pairs
// runs by index. {4, 1, 3, 2} gives 2.5, the mean of the middle two; {5, 1, 3} gives 3; an empty
// list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// "64, 512" gives 64 and 512; spaces around an item are trimmed. The order is kept, which matters
// because cost() fits its line through the first and the last entry.
std::vector<int> parseBlockList(const juce::String& text)
{
    std::vector<int> blocks;
    for (const auto& item : juce::StringArray::fromTokens(text, ",", ""))
    {
        int n = 0;
        if (!parseInt(item.trim(), n) || n < 1 || n > 4096)
            throw UsageError { "--blocks expects block sizes from 1 to 4096, separated by commas" };
        blocks.push_back(n);
    }
    if (blocks.empty())
        throw UsageError { "--blocks names no block size" };
    return blocks;
}

// One prepared instance that renders a held note block after block, the way a DAW's audio
// thread calls it.
class HeldNoteRenderer
{
public:
    // The order decides who wins: the state comes first, then the declared defaults overwrite the
    // automatable parameters, and the explicit settings go on top. With a state and defaults
    // together, only what the defaults do not touch survives from the state.
    HeldNoteRenderer(const juce::String& bundle, const HostSettings& settings, bool declaredDefaults,
                     const std::optional<juce::MemoryBlock>& state, const ParameterSettings* parameters)
        : blockSize(settings.blockSize), playHead(transport, settings.sampleRate)
    {
        host = PluginHost::load(toFile(bundle), settings);
        if (state)
            host->restoreState(*state);
        host->prepare();
        auto& instance = host->getInstance();
        if (declaredDefaults)
        {
            // The bypass keeps the value it has. Where a plug-in has none this is null, which
            // matches no parameter.
            const auto* bypass = instance.getBypassParameter();
            for (auto* p : instance.getParameters())
                if (p->isAutomatable() && p != bypass)
                    p->setValue(p->getDefaultValue());
        }
        // Null for a reference that is to run as it loads.
        if (parameters != nullptr)
            parameters->applyTo(*host);
        name = host->getDescription().name;

        // processBlock() uses one buffer for input and output, so it needs the larger count: 2
        // inputs and 6 outputs make 6 channels.
        const int channels = juce::jmax(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        buffer.setSize(channels, blockSize);
        // Reserved ahead, so that adding the note does not have to allocate inside a render call.
        midi.ensureSize(256);
        instance.setPlayHead(&playHead);

        // Parameter glides settle on a stopped transport, then the note starts and its attack
        // passes before anything is timed.
        renderSeconds(0.5, settings.sampleRate);
        // The next render call sends the note-on. No note-off ever follows, so the note stays held
        // through all timed runs.
        pendingNoteOn = true;
        renderSeconds(0.5, settings.sampleRate);
    }

    // Detaches the play head before any member is destroyed, so the instance keeps no pointer to
    // it while it is torn down.
    ~HeldNoteRenderer() { host->getInstance().setPlayHead(nullptr); }

    // Thread CPU seconds spent in `calls` render calls.
    double renderCalls(int calls)
    {
        auto& instance = host->getInstance();
        const double start = threadSeconds();
        for (int i = 0; i < calls; ++i)
        {
            // The last output would otherwise come back as input, and MIDI left in the buffer
            // would be played again. This upkeep lies inside the timed span, the same for each
            // target.
            buffer.clear();
            midi.clear();
            if (pendingNoteOn)
            {
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
                pendingNoteOn = false;
            }
            // The frame count continues from one renderCalls() to the next, so the plug-in sees an
            // unbroken position even though other renderers take their turns in between.
            playHead.moveToFrame(frame);
            instance.processBlock(buffer, midi);
            frame += blockSize;
        }
        return threadSeconds() - start;
    }

    int blockSize;
    juce::String name;

private:
    // Rounds to whole calls, at least one: 0.5 s at 48000 Hz in blocks of 512 is 46.875, so 47
    // calls.
    void renderSeconds(double seconds, double sampleRate)
    {
        renderCalls(juce::jmax(1, (int)std::lround(seconds * sampleRate / blockSize)));
    }

    // Must stay ahead of playHead, which is constructed from it: members are initialised in the
    // order of declaration.
    TransportSettings transport;
    HostPlayHead playHead;
    std::unique_ptr<PluginHost> host;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 frame = 0;
    bool pendingNoteOn = false;
};

// Results of one target at one block size. Entry r of both vectors belongs to run r.
struct Series
{
    std::vector<double> microsecondsPerCall;
    std::vector<double> percentOfCore;
};

// Per-call cost c(n) = fixed + perFrame * n through two block sizes.
void fit(double n1, double c1, double n2, double c2, double& fixed, double& perFrame)
{
    // The two block sizes must differ. With 10 us at 64 frames and 38 us at 512, a frame costs 28
    // / 448 = 0.0625 us and the fixed part is 10 - 0.0625 * 64 = 6 us.
    perFrame = (c2 - c1) / (n2 - n1);
    fixed = c1 - perFrame * n1;
}
} // namespace

namespace CostCommands
{
int cost(CommandLine& cl)
{
    auto settings = takeHostSettings(cl);
    std::vector<int> blocks { settings.blockSize };
    if (auto text = cl.take("blocks"))
        blocks = parseBlockList(*text);
    const double seconds = cl.takeDouble("seconds").value_or(5.0);
    const int runs = cl.takeInt("runs").value_or(11);
    const auto references = cl.takeAll("reference");
    const bool declaredDefaults = cl.takeFlag("defaults");
    // References that are builds of the same plug-in get the same settings.
    const bool sameSettings = cl.takeFlag("same-settings");
    const auto statePath = cl.take("state");
    const auto parameters = ParameterSettings::take(cl);
    cl.expectDone(1);

    // Written as a negated range so that NaN, which fails both comparisons, is rejected as well.
    if (!(seconds > 0.0 && seconds <= 600.0))
        throw UsageError { "--seconds must be above 0 and at most 600" };
    if (runs < 1 || runs > 1000)
        throw UsageError { "--runs must be between 1 and 1000" };

    std::optional<juce::MemoryBlock> state;
    if (statePath)
        state = readStateFile(*statePath);

    // renderers[block][0] is the plug-in, [1...] the references.
    std::vector<std::vector<std::unique_ptr<HeldNoteRenderer>>> renderers;
    for (int block : blocks)
    {
        // A copy with only the block size changed, because both the loading of the plug-in and the
        // renderer take it from the settings.
        auto s = settings;
        s.blockSize = block;
        std::vector<std::unique_ptr<HeldNoteRenderer>> pair;
        // The plug-in has to go in first, since the ratios below treat index 0 as the plug-in.
        // Without --same-settings a reference gets no defaults, state or parameter settings, as
        // those are meant for the plug-in under test.
        pair.push_back(std::make_unique<HeldNoteRenderer>(cl.getPositional(0), s, declaredDefaults, state, &parameters));
        for (const auto& reference : references)
            pair.push_back(sameSettings
                               ? std::make_unique<HeldNoteRenderer>(reference, s, declaredDefaults, state, &parameters)
                               : std::make_unique<HeldNoteRenderer>(reference, s, false, std::nullopt, nullptr));
        renderers.push_back(std::move(pair));
    }

    const std::size_t targets = 1 + (std::size_t)references.size();
    std::vector<std::vector<Series>> series(blocks.size(), std::vector<Series>(targets));
    // Every run renders each block size with each target in turn, so slow phases of a shared
    // machine spread over all of them.
    for (int run = 0; run < runs; ++run)
    {
        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            // Each block size renders about the same length of audio: 5 s at 48000 Hz is 3750
            // calls of 64 frames, or 469 calls of 512 after rounding.
            const int calls = juce::jmax(1, (int)std::lround(seconds * settings.sampleRate / blocks[b]));
            // Taken from the calls really made, so the rounding does not distort the share of a
            // core: 469 calls of 512 frames are 5.0027 s, not 5.
            const double audioSeconds = (double)calls * blocks[b] / settings.sampleRate;
            for (std::size_t t = 0; t < targets; ++t)
            {
                const double cpu = renderers[b][t]->renderCalls(calls);
                series[b][t].microsecondsPerCall.push_back(cpu * 1e6 / calls);
                series[b][t].percentOfCore.push_back(100.0 * cpu / audioSeconds);
            }
        }
    }

    std::cout << std::fixed;
    std::cout << std::setprecision(0) << "rate: " << settings.sampleRate << " Hz, one held note, " << runs
              << " runs of " << std::setprecision(2) << seconds << " s per block size (medians)\n";
    std::cout << "target\tblock\tus_per_call\tpercent_of_core\n";
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::size_t t = 0; t < targets; ++t)
            std::cout << renderers[b][t]->name << "\t" << blocks[b] << "\t" << std::setprecision(3)
                      << median(series[b][t].microsecondsPerCall) << "\t" << std::setprecision(4)
                      << median(series[b][t].percentOfCore) << "\n";

    for (std::size_t t = 1; t < targets; ++t)
    {
        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            // Both sides of a ratio come from the same run, so a slow phase of the machine tends
            // to hit both. The result can differ from dividing the medians in the table: 10, 20,
            // 12 against 5, 10, 8 gives ratios 2, 2, 1.5 and a median of 2, while the medians 12
            // and 8 would give 1.5.
            std::vector<double> ratios, beyond;
            for (int run = 0; run < runs; ++run)
            {
                const auto r = (std::size_t)run;
                ratios.push_back(series[b][0].microsecondsPerCall[r] / series[b][t].microsecondsPerCall[r]);
                beyond.push_back(series[b][0].microsecondsPerCall[r] - series[b][t].microsecondsPerCall[r]);
            }
            std::cout << "ratio to " << renderers[b][t]->name << ", block " << blocks[b] << ": " << std::setprecision(2)
                      << median(ratios) << " (plug-in minus it: " << std::setprecision(3) << median(beyond)
                      << " us per call)\n";
        }
    }

    // A line needs two points. With three or more block sizes the ones in between do not enter the
    // fit.
    if (blocks.size() >= 2)
    {
        const auto first = 0;
        const auto last = blocks.size() - 1;
        for (std::size_t t = 0; t < targets; ++t)
        {
            std::vector<double> fixedCosts, perFrameCosts;
            for (int run = 0; run < runs; ++run)
            {
                double fixed = 0.0, perFrame = 0.0;
                fit(blocks[first], series[first][t].microsecondsPerCall[(std::size_t)run], blocks[last],
                    series[last][t].microsecondsPerCall[(std::size_t)run], fixed, perFrame);
                fixedCosts.push_back(fixed);
                perFrameCosts.push_back(perFrame);
            }
            // The slope is in microseconds per frame; the factor 1000 turns 0.0625 us into 62.5
            // ns.
            std::cout << "fit " << renderers[0][t]->name << " (blocks " << blocks[first] << ", " << blocks[last]
                      << "): fixed " << std::setprecision(3) << median(fixedCosts) << " us per call, "
                      << std::setprecision(2) << median(perFrameCosts) * 1000.0 << " ns per frame\n";
        }
    }
    return 0;
}

int loadCost(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto descriptionPath = cl.take("description");
    cl.expectDone(1);

    const auto bundle = PluginHost::findBundle(toFile(cl.getPositional(0)));
    if (bundle == juce::File())
        throw HostFailure { "not a .vst3 bundle (nor inside one): " + cl.getPositional(0) };

    // The host's own footprint first, so that what follows is the plug-in's share.
    juce::VST3PluginFormat format;
    PluginHost::idle(10);
    using Clock = std::chrono::steady_clock;
    // Elapsed time on a steady clock, so waiting for the disk counts here, unlike in the CPU time
    // that cost() measures.
    auto milliseconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    const double residentBefore = residentMegabytes();
    // Anonymous pages are memory such as the heap; file-backed ones come from mapped files such as
    // library code, which the kernel can share between processes.
    const double anonymousBefore = residentMegabytes("RssAnon");
    const double fileBefore = residentMegabytes("RssFile");

    // What a DAW does once per plug-in and keeps: load the module, read its classes. With a
    // description saved by an earlier run, this process skips it, as a DAW opening a project.
    const auto t0 = Clock::now();
    juce::OwnedArray<juce::PluginDescription> types;
    const auto descriptionFile = descriptionPath ? toFile(*descriptionPath) : juce::File();
    bool scanned = false;
    // A path whose file does not exist yet leads to the scan, and the description is saved
    // afterwards; `scanned` remembers which way was taken.
    if (descriptionPath && descriptionFile.existsAsFile())
    {
        auto description = std::make_unique<juce::PluginDescription>();
        const auto xml = juce::parseXML(descriptionFile);
        if (xml == nullptr || !description->loadFromXml(*xml))
            throw HostFailure { "not a plug-in description: " + descriptionFile.getFullPathName() };
        // The array takes over ownership, as it does for the descriptions a scan adds.
        types.add(description.release());
    }
    else
    {
        format.findAllTypesForFile(types, bundle.getFullPathName());
        scanned = true;
    }
    const auto t1 = Clock::now();
    if (types.isEmpty())
        throw HostFailure { "no VST3 plug-in class could be loaded from " + bundle.getFullPathName() };
    // The write is part of the condition and happens only after a scan with a path given, so a
    // description that was read is not written back.
    if (scanned && descriptionPath && !types[0]->createXml()->writeTo(descriptionFile))
        throw HostFailure { "could not write " + descriptionFile.getFullPathName() };
    const double residentScanned = residentMegabytes();

    // What it does for every instance: create it and prepare it.
    juce::String error;
    // After a skipped scan the module is not loaded until this call, so its loading time then
    // shows up under "create".
    auto instance = format.createInstanceFromDescription(*types[0], settings.sampleRate, settings.blockSize, error);
    if (instance == nullptr)
        throw HostFailure { "creating the plug-in instance failed: " + error };
    const auto t2 = Clock::now();
    // Needed before prepareToPlay(), which does not itself store the rate and block size that the
    // processor reports.
    instance->setRateAndBufferSizeDetails(settings.sampleRate, settings.blockSize);
    instance->prepareToPlay(settings.sampleRate, settings.blockSize);
    const auto t3 = Clock::now();
    const double residentAfter = residentMegabytes();

    std::cout << std::fixed << std::setprecision(2);
    if (scanned)
        std::cout << "scan (load module, read classes): " << milliseconds(t0, t1) << " ms\n";
    else
        std::cout << "scan skipped: description read from " << descriptionFile.getFullPathName() << "\n";
    std::cout << "create: " << milliseconds(t1, t2) << " ms, prepare: " << milliseconds(t2, t3) << " ms\n";
    std::cout << "load, create, prepare: " << milliseconds(t0, t3) << " ms\n";
    std::cout << "resident before: " << residentBefore << " MB, after the scan: " << residentScanned
              << " MB, after: " << residentAfter << " MB, added: " << residentAfter - residentBefore << " MB\n";
    std::cout << "added anonymous: " << residentMegabytes("RssAnon") - anonymousBefore
              << " MB, added file-backed: " << residentMegabytes("RssFile") - fileBefore << " MB\n";

    // Asked while the instance is still alive, so a library it brought in is still mapped.
    std::cout << "libcurl mapped: " << (isLibraryMapped("libcurl") ? "yes" : "no") << "\n";

    // Counterpart of prepareToPlay(); it needs the instance and so precedes the reset.
    instance->releaseResources();
    instance.reset();
    PluginHost::idle(10);
    return 0;
}

juce::String getUsage()
{
    return R"(  cost BUNDLE [--blocks N,N,...] [--seconds S] [--runs N] [--reference BUNDLE ...] [--defaults]
                 [--same-settings]
                 [--state FILE] [--param NAME=VALUE ...] [--param-text NAME=TEXT ...]
                              renders one held note with a fresh instance per block size
                              (default: --block) and measures the thread CPU time of the render
                              calls: S seconds (5) per block size per run, N runs (11),
                              interleaved with each reference bundle's; prints the medians in
                              us per call and % of one core, the ratio to each reference, and
                              with two or more block sizes the fixed cost per call fitted
                              through the first and last; --defaults sets every parameter to
                              its declared default before the settings; --same-settings
                              gives the references the same defaults, state and settings (for
                              two builds of one plug-in)
  load-cost BUNDLE [--description FILE]
                              milliseconds and added resident memory of loading the bundle,
                              creating the instance and preparing it (one load per process);
                              JUCE's scan instantiates the plug-in once more to describe it:
                              with FILE, the first run saves the description and later runs
                              start from it, as a DAW opening a project does; also tells
                              whether libcurl was mapped by then
)";
}
} // namespace CostCommands
