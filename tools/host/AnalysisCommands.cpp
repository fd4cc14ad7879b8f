#include "AnalysisCommands.h"

#include "AudioAnalysis.h"
#include "CheckList.h"
#include "HostOptions.h"
#include "RenderChecks.h"
#include "SignalStats.h"
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
using AudioAnalysis::toFrame;

// A span of a file in seconds, "FROM:TO", and what it is expected to hold after "=".
struct SpanExpectation
{
    double from = 0.0;
    double to = 0.0;
    juce::String value;
    juce::String text;

    juce::String describeSpan() const { return juce::String(from, 3) + " to " + juce::String(to, 3) + " s"; }
};

SpanExpectation parseSpanExpectation(const juce::String& option, const juce::String& text)
{
    SpanExpectation e;
    e.text = text;
    const auto span = text.upToFirstOccurrenceOf("=", false, false);
    e.value = text.fromFirstOccurrenceOf("=", false, false);
    if (!text.containsChar('=') || !span.containsChar(':')
        || !parseDouble(span.upToFirstOccurrenceOf(":", false, false), e.from)
        || !parseDouble(span.fromFirstOccurrenceOf(":", false, false), e.to) || !(e.from >= 0.0 && e.to > e.from))
        throw UsageError { "--" + option + " expects FROM:TO=VALUE with 0 <= FROM < TO in seconds, got \"" + text + "\"" };
    return e;
}

// A level in dBFS; "-inf" for silence.
bool parseDecibels(const juce::String& text, double& db)
{
    if (text.trim() == "-inf")
    {
        db = -std::numeric_limits<double>::infinity();
        return true;
    }
    return parseDouble(text, db);
}

WavData readWav(const juce::String& path)
{
    WavData wav;
    juce::String error;
    if (!WavFile::read(toFile(path), wav, error))
        throw HostFailure { error };
    return wav;
}

// "44100,48000" -> numbers, each checked against the range.
std::vector<double> parseRates(const juce::String& text)
{
    std::vector<double> rates;
    for (const auto& token : juce::StringArray::fromTokens(text, ",", ""))
    {
        double rate = 0.0;
        if (!parseDouble(token, rate) || !(rate >= 8000.0 && rate <= 384000.0))
            throw UsageError { "--rates expects sample rates between 8000 and 384000 Hz separated by commas, got \"" + text + "\"" };
        rates.push_back(rate);
    }
    return rates;
}

std::vector<int> parseBlockSizes(const juce::String& text)
{
    std::vector<int> blocks;
    for (const auto& token : juce::StringArray::fromTokens(text, ",", ""))
    {
        int block = 0;
        if (!parseInt(token, block) || block < 1 || block > 65536)
            throw UsageError { "--blocks expects block sizes between 1 and 65536 frames separated by commas, got \"" + text + "\"" };
        blocks.push_back(block);
    }
    return blocks;
}

void printOnsets(const std::vector<int>& onsets, double sampleRate)
{
    constexpr size_t listed = 64;
    std::cout << "onsets: " << onsets.size() << "\n";
    for (size_t i = 0; i < onsets.size() && i < listed; ++i)
        std::cout << "onset " << i << ": frame " << onsets[i] << " (" << formatSeconds(onsets[i] / sampleRate) << ")"
                  << (i > 0 ? ", " + juce::String(onsets[i] - onsets[i - 1]) + " frames after the one before" : juce::String())
                  << "\n";
    if (onsets.size() > listed)
        std::cout << "(" << onsets.size() - listed << " more)\n";
}
} // namespace

namespace AnalysisCommands
{
int analyse(CommandLine& cl)
{
    const auto onsetSettings = takeOnsetSettings(cl);
    const auto from = cl.takeDouble("from");
    const auto to = cl.takeDouble("to");
    const auto expectOnsets = cl.takeInt("expect-onsets");
    const auto expectSpacing = cl.takeInt("expect-onset-spacing");
    const auto expectFirst = cl.takeInt("expect-first-onset");
    const auto expectTimes = cl.take("expect-onset-times");
    const auto onsetTolerance = cl.takeInt("onset-tolerance").value_or(1);
    const auto pitchTolerance = cl.takeDouble("pitch-tolerance").value_or(10.0);
    std::vector<SpanExpectation> pitches, levels;
    for (const auto& text : cl.takeAll("expect-pitch"))
        pitches.push_back(parseSpanExpectation("expect-pitch", text));
    for (const auto& text : cl.takeAll("expect-rms"))
        levels.push_back(parseSpanExpectation("expect-rms", text));
    cl.expectDone(1);

    if (from && to && !(*to > *from))
        throw UsageError { "--to must lie after --from" };
    if (onsetTolerance < 0)
        throw UsageError { "--onset-tolerance must be >= 0 frames" };
    if (!(pitchTolerance > 0.0))
        throw UsageError { "--pitch-tolerance must be above 0 cents" };
    if (expectSpacing && *expectSpacing < 1)
        throw UsageError { "--expect-onset-spacing must be at least 1 frame" };
    std::vector<double> expectedTimes;
    if (expectTimes)
    {
        for (const auto& text : juce::StringArray::fromTokens(*expectTimes, ",", ""))
        {
            double seconds = 0.0;
            if (!parseDouble(text.trim(), seconds) || !(seconds >= 0.0))
                throw UsageError { "--expect-onset-times expects seconds separated by commas, got \"" + *expectTimes + "\"" };
            expectedTimes.push_back(seconds);
        }
    }

    std::vector<double> expectedPitches;
    for (const auto& p : pitches)
    {
        double hz = 0.0;
        if (!parseDouble(p.value, hz) || !(hz > 0.0))
            throw UsageError { "--expect-pitch expects FROM:TO=HZ, got \"" + p.text + "\"" };
        expectedPitches.push_back(hz);
    }
    std::vector<std::pair<double, double>> expectedLevels;
    for (const auto& l : levels)
    {
        double low = 0.0, high = 0.0;
        if (!l.value.containsChar(':') || !parseDecibels(l.value.upToFirstOccurrenceOf(":", false, false), low)
            || !parseDecibels(l.value.fromFirstOccurrenceOf(":", false, false), high) || !(low <= high))
            throw UsageError { "--expect-rms expects FROM:TO=LOW:HIGH in dBFS (LOW may be -inf), got \"" + l.text + "\"" };
        expectedLevels.emplace_back(low, high);
    }

    const auto wav = readWav(cl.getPositional(0));
    const double rate = wav.sampleRate;
    const int numFrames = wav.samples.getNumSamples();
    std::cout << "rate: " << rate << " Hz\nframes: " << numFrames << "\n";

    CheckList checks;
    const bool wantsOnsets = expectOnsets || expectSpacing || expectFirst || expectTimes;
    const int onsetStart = from ? toFrame(*from, rate) : 0;
    const int onsetEnd = to ? toFrame(*to, rate) : numFrames;
    const auto onsets = AudioAnalysis::findOnsets(wav.samples, onsetStart, onsetEnd, onsetSettings);
    if (wantsOnsets || from || to)
        printOnsets(onsets, rate);

    if (expectOnsets)
        checks.checkEqual("number of onsets", (juce::int64)onsets.size(), *expectOnsets);
    if (expectFirst)
    {
        const bool ok = !onsets.empty() && std::abs(onsets.front() - *expectFirst) <= onsetTolerance;
        checks.check(ok, onsets.empty() ? juce::String("an onset is found")
                                        : "the first onset is at frame " + juce::String(onsets.front()) + ", expected "
                                              + juce::String(*expectFirst) + " within " + juce::String(onsetTolerance));
    }
    if (expectTimes)
    {
        // One onset at each time and none elsewhere.
        std::vector<int> expectedFrames;
        for (const double seconds : expectedTimes)
            expectedFrames.push_back(toFrame(seconds, rate));
        juce::StringArray problems;
        for (const int frame : expectedFrames)
            if (std::none_of(onsets.begin(), onsets.end(), [&](int o) { return std::abs(o - frame) <= onsetTolerance; }))
                problems.add("none at " + formatSeconds(frame / rate));
        for (const int onset : onsets)
            if (std::none_of(expectedFrames.begin(), expectedFrames.end(), [&](int f) { return std::abs(onset - f) <= onsetTolerance; }))
                problems.add("one at " + formatSeconds(onset / rate) + " (frame " + juce::String(onset) + ")");
        checks.check(problems.isEmpty() && onsets.size() == expectedFrames.size(),
                     "the onsets lie at the " + juce::String((int)expectedFrames.size()) + " times given, within "
                         + juce::String(onsetTolerance) + " frame(s)"
                         + (problems.isEmpty() ? juce::String() : ": " + problems.joinIntoString(", ")));
    }
    if (expectSpacing)
    {
        if (onsets.size() < 2)
        {
            checks.check(false, "at least two onsets to measure the spacing (found " + juce::String((int)onsets.size()) + ")");
        }
        else
        {
            int shortest = std::numeric_limits<int>::max();
            int longest = 0;
            int firstOff = -1;
            for (size_t i = 1; i < onsets.size(); ++i)
            {
                const int spacing = onsets[i] - onsets[i - 1];
                shortest = std::min(shortest, spacing);
                longest = std::max(longest, spacing);
                if (std::abs(spacing - *expectSpacing) > onsetTolerance && firstOff < 0)
                    firstOff = onsets[i];
            }
            const double mean = (double)(onsets.back() - onsets.front()) / (double)(onsets.size() - 1);
            checks.check(firstOff < 0, "the onsets follow each other every " + juce::String(*expectSpacing) + " frames within "
                                           + juce::String(onsetTolerance) + " (" + juce::String(shortest) + " to "
                                           + juce::String(longest) + ", mean " + juce::String(mean, 2) + ")"
                                           + (firstOff < 0 ? juce::String() : "; off at frame " + juce::String(firstOff)));
        }
    }

    for (size_t i = 0; i < pitches.size(); ++i)
    {
        const auto& p = pitches[i];
        if (toFrame(p.to, rate) > numFrames)
        {
            checks.check(false, "the span " + p.describeSpan() + " lies within the file (" + formatSeconds(numFrames / rate) + ")");
            continue;
        }
        const auto hz = AudioAnalysis::estimatePitch(wav.samples, toFrame(p.from, rate), toFrame(p.to, rate), rate, 30.0, 5000.0);
        if (!hz)
        {
            checks.check(false, "a pitch is found from " + p.describeSpan() + " (expected " + juce::String(expectedPitches[i], 3) + " Hz)");
            continue;
        }
        const double cents = AudioAnalysis::toCents(*hz, expectedPitches[i]);
        checks.check(std::abs(cents) <= pitchTolerance, "pitch from " + p.describeSpan() + " is " + juce::String(*hz, 3) + " Hz, "
                                                            + juce::String(cents, 1) + " cents from " + juce::String(expectedPitches[i], 3)
                                                            + " Hz (tolerance " + juce::String(pitchTolerance, 1) + ")");
    }

    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto& l = levels[i];
        if (toFrame(l.to, rate) > numFrames)
        {
            // A span past the end would measure silence and could pass a "-inf" expectation.
            checks.check(false, "the span " + l.describeSpan() + " lies within the file (" + formatSeconds(numFrames / rate) + ")");
            continue;
        }
        const double rms = AudioAnalysis::getRms(wav.samples, toFrame(l.from, rate), toFrame(l.to, rate));
        const double db = toDecibels(rms);
        const auto [low, high] = expectedLevels[i];
        checks.check(db >= low && db <= high, "RMS from " + l.describeSpan() + " is " + formatDecibels(rms) + ", expected "
                                                  + juce::String(low, 1) + " to " + juce::String(high, 1) + " dBFS");
    }

    if (!wantsOnsets && pitches.empty() && levels.empty() && !from && !to)
        printOnsets(onsets, rate);
    return checks.finish(cl.getPositional(0));
}

int compareWav(CommandLine& cl)
{
    const auto settings = ComparisonSettings::take(cl);
    cl.expectDone(2);

    const auto a = readWav(cl.getPositional(0));
    const auto b = readWav(cl.getPositional(1));
    CheckList checks;
    checks.check(a.sampleRate == b.sampleRate, "both files have the same sample rate (" + juce::String(a.sampleRate) + " and "
                                                   + juce::String(b.sampleRate) + " Hz)");
    if (a.sampleRate == b.sampleRate)
        compareRenders(a.samples, b.samples, a.sampleRate, settings, cl.getPositional(1) + " against " + cl.getPositional(0), checks);
    return checks.finish("the comparison");
}

int renderMatrix(CommandLine& cl)
{
    const auto rateList = cl.take("rates");
    const auto blockList = cl.take("blocks");
    const auto channels = cl.takeInt("channels");
    const auto keep = cl.take("keep");
    auto request = RenderRequest::take(cl);
    const auto comparison = ComparisonSettings::take(cl);
    const auto expectations = SoundExpectations::take(cl);
    cl.expectDone(1);

    const auto rates = parseRates(rateList.value_or("44100,48000,96000"));
    const auto blocks = parseBlockSizes(blockList.value_or("32,64,128,256,512,1024,2048,4096"));
    if (rates.empty() || blocks.empty())
        throw UsageError { "--rates and --blocks need at least one value each" };
    if (channels && (*channels < 1 || *channels > 2))
        throw UsageError { "--channels must be 1 (mono) or 2 (stereo)" };

    request.load();
    std::cout << "source: " << request.source << " (" << request.events.getNumEvents() << " events)\n";

    CheckList checks;
    for (const double rate : rates)
    {
        juce::AudioBuffer<float> reference;
        int referenceBlock = 0;
        for (const int block : blocks)
        {
            HostSettings settings;
            settings.sampleRate = rate;
            settings.blockSize = block;
            settings.outputChannels = channels.value_or(0);

            // A fresh instance for every render: nothing carries over from the one before.
            auto host = request.createHost(cl.getPositional(0), settings);
            const auto result =
                host->render(request.events, request.getNumFrames(rate), request.transport, request.getAutomation(*host));
            host.reset();

            const auto label = juce::String(rate) + " Hz, block " + juce::String(block);
            const auto stats = SignalStats::measure(result.audio, (int)result.numFrames);
            std::cout << label << ": " << result.numFrames << " frames in " << result.numBlocks << " blocks, peak "
                      << formatDecibels(stats.getPeak()) << ", rms " << formatDecibels(stats.getRms()) << "\n";
            if (result.eventsBeyondEnd > 0)
                std::cout << "warning: " << result.eventsBeyondEnd << " MIDI event(s) lie beyond the end of the render\n";

            if (keep)
            {
                juce::String error;
                const auto file = toFile(*keep).getChildFile("render-" + juce::String((int)rate) + "-" + juce::String(block) + ".wav");
                if (!WavFile::write(file, result.audio, (int)result.numFrames, rate, error))
                    throw HostFailure { error };
            }

            checks.setContext(label);
            checkRenderBasics(result, checks);
            expectations.check(result.audio, rate, request.events, checks);
            if (referenceBlock == 0)
            {
                reference.makeCopyOf(result.audio);
                referenceBlock = block;
            }
            else
            {
                compareRenders(reference, result.audio, rate, comparison, "against block " + juce::String(referenceBlock), checks);
            }
        }
    }
    checks.setContext({});
    return checks.finish("the render matrix");
}

juce::String getUsage()
{
    return R"(  analyse FILE.wav [--expect-pitch FROM:TO=HZ ...] [--pitch-tolerance CENTS]
                 [--expect-rms FROM:TO=LOW:HIGH ...] [--from S] [--to S] [--expect-onsets N]
                 [--expect-onset-spacing FRAMES] [--expect-first-onset FRAME]
                 [--expect-onset-times S,S,...]
                 [--onset-tolerance FRAMES] [--onset-threshold DB] [--onset-gap FRAMES]
                              measures a render: the fundamental (autocorrelation) and the
                              RMS in dBFS over spans given in seconds, and the onsets (a sound
                              above the threshold, -80 dBFS, after a gap of silence, 64 frames);
                              --expect-onset-times: one onset at each time (within --from and
                              --to) and none elsewhere
  compare-wav A.wav B.wav [--window FRAMES] [--level-tolerance T] [--level-floor DB]
                 [--compare-from S] [--levels-only | --onset-tolerance FRAMES] [--min-onsets N]
                 [--onset-threshold DB] [--onset-gap N]
                              fails unless the RMS of every window (256 frames) of B agrees
                              within T (0.05) with A's window or A's window moved by up to the
                              onset tolerance (1 frame), where either is above the floor (-60
                              dBFS), and the onsets lie at the same frames within that tolerance
  render-matrix BUNDLE [--rates HZ,HZ,...] [--blocks N,N,...] [--channels 1|2] [--keep FOLDER]
                 [the MIDI, transport, parameter and length options of render]
                 [--expect-notes] [--sound-floor DB] [--expect-silence-after S]
                 [the options of compare-wav]
                              renders the MIDI with a fresh instance at each rate (44100, 48000,
                              96000) and block size (32 to 4096), checks each render and
                              compares it with the first block size at its rate
)";
}
} // namespace AnalysisCommands
