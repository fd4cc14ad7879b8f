/*
 * Judges rendered audio and hands every verdict, with a readable line of text, to a CheckList. The
 * option readers turn the command line into settings and throw UsageError for values out of range,
 * so the checks take their settings as given. The checks work in frames and linear gain: seconds
 * go through clampedFrame and dBFS through fromDecibels before anything is compared.
 * compareRenders first needs equal shapes, then compares levels window by window and finally the
 * onsets, while SoundExpectations::check runs whichever of the note and silence checks were asked
 * for.
 */
#include "RenderChecks.h"

#include "SignalStats.h"

#include <cmath>
#include <iostream>

namespace
{
// The inverse of toDecibels for amplitudes: -60 dBFS gives 0.001 and 0 dBFS gives 1.
double fromDecibels(double db)
{
    return std::pow(10.0, db / 20.0);
}

// Rounds to the nearest frame and limits the result to what an int holds before the cast, since
// converting a larger double would be undefined. At 48000 Hz, 0.5 s gives frame 24000, a negative
// time gives 0, and a time far too large gives the largest int, which the callers find to lie past
// the end of the audio.
int clampedFrame(double seconds, double sampleRate)
{
    return (int)juce::jlimit(0.0, (double)std::numeric_limits<int>::max(), std::round(seconds * sampleRate));
}
} // namespace

juce::String formatSeconds(double seconds)
{
    return juce::String(seconds, 6) + " s";
}

juce::String formatDecibels(double gain)
{
    const double db = toDecibels(gain);
    return std::isfinite(db) ? juce::String(db, 2) + " dBFS" : juce::String("-inf dBFS");
}

void checkRenderBasics(const RenderResult& result, CheckList& checks)
{
    const auto stats = SignalStats::measure(result.audio, (int)result.numFrames);
    checks.check(stats.isFinite(), "every output sample is finite");
    // The text is the label of the verdict, so it states the good case on a pass and the leftover
    // counts on a failure.
    checks.check(result.blocksWithMidiLeft == 0,
                 result.blocksWithMidiLeft == 0
                     ? juce::String("the MIDI buffer is empty after every block")
                     : "the MIDI buffer held " + juce::String(result.midiEventsLeft) + " event(s) after "
                           + juce::String(result.blocksWithMidiLeft) + " block(s), first after block "
                           + juce::String(result.firstBlockWithMidiLeft));
}

SoundExpectations SoundExpectations::take(CommandLine& cl)
{
    SoundExpectations e;
    e.notesSound = cl.takeFlag("expect-notes");
    if (auto floor = cl.takeDouble("sound-floor"))
    {
        // The negated range test also refuses NaN, for which both comparisons are false. The other
        // range tests on doubles in the option readers have the same form.
        if (!(*floor <= 0.0 && *floor >= -200.0))
            throw UsageError { "--sound-floor must be a level in dBFS between -200 and 0" };
        e.soundFloorDb = *floor;
    }
    e.silentAfter = cl.takeDouble("expect-silence-after");
    if (e.silentAfter && !(*e.silentAfter >= 0.0 && *e.silentAfter <= 600.0))
        throw UsageError { "--expect-silence-after must be between 0 and 600 seconds" };
    return e;
}

void SoundExpectations::check(const juce::AudioBuffer<float>& audio, double sampleRate,
                              const juce::MidiMessageSequence& events, CheckList& checks) const
{
    if (notesSound)
        checkNotesSound(audio, sampleRate, MidiPhrases::getNotes(events), soundFloorDb, checks);
    // The wait counts from the end time of the MIDI: events that end at 2.5 s and a wait of 1 s
    // demand silence from 3.5 s on.
    if (silentAfter)
        checkSilentFrom(audio, sampleRate, MidiPhrases::getEndTime(events) + *silentAfter, checks);
}

// Gives one verdict for all notes together. The loop keeps the quietest note for the text of a
// pass, which shows the margin left, and the first quiet one for the text of a failure.
void checkNotesSound(const juce::AudioBuffer<float>& audio, double sampleRate,
                     const std::vector<MidiPhrases::NoteSpan>& notes, double floorDb, CheckList& checks)
{
    const int numFrames = audio.getNumSamples();
    const double floor = fromDecibels(floorDb);
    int counted = 0;
    int quiet = 0;
    double quietest = std::numeric_limits<double>::infinity();
    juce::String quietestNote;
    juce::String firstQuiet;
    for (const auto& note : notes)
    {
        const int start = clampedFrame(note.start, sampleRate);
        // A note whose end is not finite is measured to the end of the audio, and a later note-off
        // is cut there.
        const int end = std::isfinite(note.end) ? juce::jmin(numFrames, clampedFrame(note.end, sampleRate)) : numFrames;
        if (start >= numFrames)
            continue;
        ++counted;
        // At least one frame is measured, even when note-on and note-off round to the same frame.
        // That frame exists because start is below numFrames here.
        const double level = AudioAnalysis::getRms(audio, start, juce::jmax(end, start + 1));
        const auto name = "note " + juce::String(note.note) + " on channel " + juce::String(note.channel) + " at "
                          + formatSeconds(note.start) + " (" + formatDecibels(level) + ")";
        if (level < quietest)
        {
            quietest = level;
            quietestNote = name;
        }
        // The negated test counts a NaN level as quiet. The post-increment counts every quiet note
        // but lets only the first one set the name.
        if (!(level >= floor) && quiet++ == 0)
            firstQuiet = name;
    }

    // With no note counted nothing was measured, so this fails rather than passing without
    // evidence.
    if (counted == 0)
    {
        checks.check(false, "the MIDI holds notes within the render");
        return;
    }
    if (quiet == 0)
        checks.check(true, "each of the " + juce::String(counted) + " notes sounds above " + juce::String(floorDb, 1)
                               + " dBFS; the quietest is " + quietestNote);
    else
        checks.check(false, juce::String(quiet) + " of " + juce::String(counted) + " notes stay below "
                                + juce::String(floorDb, 1) + " dBFS, the first " + firstQuiet);
}

void checkSilentFrom(const juce::AudioBuffer<float>& audio, double sampleRate, double fromSeconds, CheckList& checks)
{
    const int numFrames = audio.getNumSamples();
    const int from = clampedFrame(fromSeconds, sampleRate);
    // A render that ends too early fails, because there would be no samples to show the silence.
    if (from >= numFrames)
    {
        checks.check(false, "the render reaches " + formatSeconds(fromSeconds) + ", where it should be silent (it ends at "
                                + formatSeconds(numFrames / sampleRate) + ")");
        return;
    }

    // The last sound anywhere, to show where the silence really begins.
    int lastSound = -1;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer(ch);
        // Scans backwards and stops at the latest sound found so far, so a further channel can
        // only move lastSound later. It ends as the latest non-zero sample of any channel, or -1
        // if there is none.
        for (int i = numFrames; --i > lastSound;)
            if (x[i] != 0.0f)
            {
                lastSound = i;
                break;
            }
    }
    const bool silent = lastSound < from;
    // The time shown is the end of the last non-zero sample, where the silence begins: frame 47999
    // at 48000 Hz shows as 1 s.
    checks.check(silent, "every sample from " + formatSeconds(fromSeconds) + " on is 0 ("
                             + (lastSound < 0 ? juce::String("the render is silent throughout")
                                              : "the last sound is at " + formatSeconds((lastSound + 1) / sampleRate))
                             + ")");
}

AudioAnalysis::OnsetSettings takeOnsetSettings(CommandLine& cl)
{
    AudioAnalysis::OnsetSettings s;
    if (auto threshold = cl.takeDouble("onset-threshold"))
    {
        // Unlike the sound floor, 0 dBFS itself is refused. The accepted level is stored as a
        // linear gain, so -80 becomes 0.0001, whereas the two floors stay in dB until a check uses
        // them.
        if (!(*threshold < 0.0 && *threshold >= -200.0))
            throw UsageError { "--onset-threshold must be a level in dBFS between -200 and 0" };
        s.threshold = (float)fromDecibels(*threshold);
    }
    if (auto gap = cl.takeInt("onset-gap"))
    {
        if (*gap < 1)
            throw UsageError { "--onset-gap must be at least 1 frame" };
        s.gap = *gap;
    }
    return s;
}

ComparisonSettings ComparisonSettings::take(CommandLine& cl)
{
    ComparisonSettings s;
    if (auto window = cl.takeInt("window"))
    {
        if (*window < 1)
            throw UsageError { "--window must be at least 1 frame" };
        s.window = *window;
    }
    if (auto tolerance = cl.takeDouble("level-tolerance"))
    {
        // The deviation in compareRenders reaches at most 1, for sound against silence, so a
        // tolerance of 1 would accept any pair of levels.
        if (!(*tolerance >= 0.0 && *tolerance < 1.0))
            throw UsageError { "--level-tolerance must be in 0..1 (a fraction of the level)" };
        s.levelTolerance = *tolerance;
    }
    if (auto floor = cl.takeDouble("level-floor"))
    {
        if (!(*floor <= 0.0 && *floor >= -200.0))
            throw UsageError { "--level-floor must be a level in dBFS between -200 and 0" };
        s.levelFloorDb = *floor;
    }
    if (auto tolerance = cl.takeInt("onset-tolerance"))
    {
        if (*tolerance < 0)
            throw UsageError { "--onset-tolerance must be >= 0 frames" };
        s.onsetTolerance = *tolerance;
    }
    if (auto minOnsets = cl.takeInt("min-onsets"))
    {
        if (*minOnsets < 0)
            throw UsageError { "--min-onsets must be >= 0" };
        s.minOnsets = *minOnsets;
    }
    s.levelsOnly = cl.takeFlag("levels-only");
    if (auto from = cl.takeDouble("compare-from"))
    {
        if (!(*from >= 0.0 && *from <= 600.0))
            throw UsageError { "--compare-from must be between 0 and 600 seconds" };
        s.fromSeconds = *from;
    }
    s.onsets = takeOnsetSettings(cl);
    // compareRenders returns before it looks for onsets when only levels are wanted, so a minimum
    // would go unchecked; the combination is refused instead.
    if (s.levelsOnly && s.minOnsets > 0)
        throw UsageError { "--levels-only compares no onsets; --min-onsets has no use with it" };
    return s;
}

void compareRenders(const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& candidate, double sampleRate,
                    const ComparisonSettings& settings, const juce::String& what, CheckList& checks)
{
    const int numFrames = reference.getNumSamples();
    const bool sameShape = reference.getNumChannels() == candidate.getNumChannels() && numFrames == candidate.getNumSamples();
    checks.check(sameShape, what + ": same length and channels (" + juce::String(candidate.getNumSamples()) + " frames, "
                                + juce::String(candidate.getNumChannels()) + " channel(s); reference "
                                + juce::String(numFrames) + ", " + juce::String(reference.getNumChannels()) + ")");
    // The loops below index both buffers with the channel and frame counts of the reference, so
    // unequal shapes must stop here.
    if (!sameShape)
        return;

    // Sample differences are reported only: the renders need not be bit-exact.
    float largestDifference = 0.0f;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int i = 0; i < numFrames; ++i)
            largestDifference = std::max(largestDifference, std::abs(reference.getSample(ch, i) - candidate.getSample(ch, i)));
    std::cout << what << ": largest sample difference " << juce::String(largestDifference, 9) << "\n";

    const int firstFrame = clampedFrame(settings.fromSeconds, sampleRate);
    const double floor = fromDecibels(settings.levelFloorDb);
    // A window that holds only the first frames of a note changes a lot when the note moves by
    // a frame, which the onsets may: each window is also compared with the reference window
    // moved by up to the onset tolerance, and the closest one counts.
    const int shift = settings.onsetTolerance;
    // Rounded up so that a shorter last window is kept: 1000 frames in windows of 256 give 4
    // windows, the last with 232 frames.
    const int numWindows = (numFrames + settings.window - 1) / settings.window;
    int compared = 0;
    int outside = 0;
    double worst = 0.0;
    int worstWindow = -1;
    int firstOutside = -1;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
    {
        const AudioAnalysis::EnergyProfile a(reference, ch);
        const AudioAnalysis::EnergyProfile b(candidate, ch);
        for (int w = 0; w < numWindows; ++w)
        {
            const int start = w * settings.window;
            const int end = juce::jmin(numFrames, start + settings.window);
            // A window counts only if it starts at or after the first frame. With a first frame of
            // 300 and windows of 256, the first one compared starts at 512.
            if (start < firstFrame)
                continue;
            const double level = b.getRms(start, end);
            double deviation = std::numeric_limits<double>::infinity();
            double larger = level;
            for (int d = -shift; d <= shift; ++d)
            {
                const double referenceLevel = a.getRms(start + d, end + d);
                const double pairLarger = std::max(referenceLevel, level);
                larger = std::max(larger, referenceLevel);
                // The difference is relative to the louder of the two, which keeps it the same
                // when the renders are swapped. Levels of 0.1 and 0.096 differ by 0.04, sound
                // against silence by 1, and two silent windows by 0 without a division by zero.
                deviation = std::min(deviation, pairLarger > 0.0 ? std::abs(referenceLevel - level) / pairLarger : 0.0);
            }
            // A window is skipped only if the candidate and the reference at every shift are below
            // the floor. A note missing from one render is therefore still compared, because the
            // other render holds its level.
            if (larger < floor)
                continue;
            ++compared;
            if (deviation > worst)
            {
                worst = deviation;
                worstWindow = w;
            }
            if (deviation > settings.levelTolerance && outside++ == 0)
                firstOutside = w;
        }
    }
    const auto windowTime = [&](int w) { return formatSeconds((double)w * settings.window / sampleRate); };
    juce::String levelText = what + ": from " + formatSeconds(settings.fromSeconds) + " the levels of "
                             + juce::String(compared) + " windows of " + juce::String(settings.window)
                             + " frames agree within " + juce::String(settings.levelTolerance * 100.0, 1) + " %";
    if (shift > 0)
        levelText << ", the reference moved by up to " << shift << " frame(s)";
    if (worstWindow >= 0)
        levelText << " (largest difference " << juce::String(worst * 100.0, 2) << " % at " << windowTime(worstWindow) << ")";
    if (outside > 0)
        levelText << "; " << outside << " window(s) differ more, the first at " << windowTime(firstOutside);
    // Zero compared windows is a failure too, so two renders below the floor throughout do not
    // count as agreeing.
    checks.check(outside == 0 && compared > 0, levelText + (compared == 0 ? " (no window above the floor)" : ""));

    if (settings.levelsOnly)
        return;
    const auto onsetsA = AudioAnalysis::findOnsets(reference, firstFrame, numFrames, settings.onsets);
    const auto onsetsB = AudioAnalysis::findOnsets(candidate, firstFrame, numFrames, settings.onsets);
    // Only the reference is held to the minimum; the candidate is covered by the comparison of the
    // counts that follows.
    if (settings.minOnsets > 0)
        checks.check((int)onsetsA.size() >= settings.minOnsets, what + ": the reference has " + juce::String((int)onsetsA.size())
                                                                    + " onsets, at least " + juce::String(settings.minOnsets) + " expected");
    if (onsetsA.size() != onsetsB.size())
    {
        // Name the first onset that has no partner, which is where a note went missing or moved.
        size_t i = 0;
        while (i < onsetsA.size() && i < onsetsB.size() && std::abs(onsetsA[i] - onsetsB[i]) <= settings.onsetTolerance)
            ++i;
        // The lists differ in length, so i cannot be at the end of both, and onsetsB[i] exists
        // once onsetsA is used up. Onsets at 100, 500, 900 against 100, 900 stop the loop at i = 1
        // and name frame 500.
        const int frame = i < onsetsA.size() ? onsetsA[i] : onsetsB[i];
        checks.check(false, what + ": " + juce::String((int)onsetsB.size()) + " onsets, the reference has "
                                + juce::String((int)onsetsA.size()) + "; they part at frame " + juce::String(frame));
        return;
    }
    int largestShift = 0;
    int shiftedAt = -1;
    // With equal counts the onsets are paired by position, and the largest distance within a pair
    // decides. shiftedAt stays -1 when no onset moved, which leaves the frame out of the text.
    for (size_t i = 0; i < onsetsA.size(); ++i)
    {
        const int moved = std::abs(onsetsA[i] - onsetsB[i]);
        if (moved > largestShift)
        {
            largestShift = moved;
            shiftedAt = onsetsA[i];
        }
    }
    checks.check(largestShift <= settings.onsetTolerance,
                 what + ": the " + juce::String((int)onsetsA.size()) + " onsets lie at the same frames within "
                     + juce::String(settings.onsetTolerance) + " (largest shift " + juce::String(largestShift)
                     + (shiftedAt >= 0 ? " at frame " + juce::String(shiftedAt) : juce::String()) + ")");
}
