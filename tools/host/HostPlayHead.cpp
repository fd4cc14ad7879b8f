/*
 * Turns a count of rendered frames into the musical position that a plug-in asks its play head
 * for. moveToFrame stores the count, and getPosition derives seconds, samples, quarter notes and
 * bars from it on each call, so the count must be set before the position is read.
 */
#include "HostPlayHead.h"

#include "CommandLine.h"

#include <cmath>

HostPlayHead::HostPlayHead(const TransportSettings& s, double rate)
    : settings(s)
    , sampleRate(rate)
{
}

void HostPlayHead::moveToFrame(juce::int64 f)
{
    frame = f;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    // A stopped transport stays where it was started; only a playing one advances.
    const auto elapsedFrames = settings.playing ? frame : juce::int64 { 0 };
    const double elapsedSeconds = (double)elapsedFrames / sampleRate;
    const double startSeconds = settings.startPpq * 60.0 / settings.tempo;
    const double ppq = settings.startPpq + elapsedSeconds * settings.tempo / 60.0;
    // A bar measured in quarter notes: 6/8 gives 6 * 4 / 8 = 3, so a ppq of 7 lies in bar 2,
    // counted from 0, which began at 6.
    const double barLength = settings.timeSigNumerator * 4.0 / settings.timeSigDenominator;

    PositionInfo info;
    info.setBpm(settings.tempo);
    info.setTimeSignature(juce::AudioPlayHead::TimeSignature { settings.timeSigNumerator, settings.timeSigDenominator });
    info.setTimeInSamples((juce::int64)std::llround(startSeconds * sampleRate) + elapsedFrames);
    info.setTimeInSeconds(startSeconds + elapsedSeconds);
    info.setPpqPosition(ppq);
    info.setPpqPositionOfLastBarStart(std::floor(ppq / barLength) * barLength);
    info.setBarCount((juce::int64)std::floor(ppq / barLength));
    info.setIsPlaying(settings.playing);
    info.setIsRecording(false);
    info.setIsLooping(false);
    return info;
}

bool parseTimeSignature(const juce::String& text, int& numerator, int& denominator)
{
    if (!text.containsChar('/'))
        return false;
    int n = 0;
    int d = 0;
    if (!parseInt(text.upToFirstOccurrenceOf("/", false, false), n)
        || !parseInt(text.fromFirstOccurrenceOf("/", false, false), d))
        return false;
    if (n < 1 || n > 64 || d < 1 || d > 64 || !juce::isPowerOfTwo(d))
        return false;
    // Written only after both numbers pass, so a failed parse leaves the caller's values alone.
    numerator = n;
    denominator = d;
    return true;
}
