/*
 * Plays a looped phrase through the plug-in on a separate thread, one block per host.render call,
 * until told to stop or a render throws HostFailure. run gathers the parameters to automate and
 * then repeats renderBlock, which picks the events of the block, renders them and adds the result
 * to the summary. Only framesRendered is atomic; the summary is plain data and must be read after
 * stop().
 */
#include "RenderThread.h"

#include "CommandLine.h"
#include "SignalStats.h"

#include <cmath>

RenderThread::RenderThread(PluginHost& h, double rate, int block, Settings s)
    : juce::Thread("QuarzelHost render"), host(h), sampleRate(rate), blockSize(block), settings(std::move(s))
{
}

RenderThread::~RenderThread()
{
    stop();
}

void RenderThread::start()
{
    startThread();
}

void RenderThread::stop()
{
    signalThreadShouldExit();
    // A timeout of -1 waits as long as it takes. The exit flag is looked at between blocks, so a
    // block under way is finished first.
    stopThread(-1);
}

void RenderThread::run()
{
    juce::Random random(settings.seed);
    juce::Array<juce::AudioProcessorParameter*> automated;
    // Bypass is left out so that random values cannot switch the processing off.
    const auto* bypass = host.getInstance().getBypassParameter();
    for (auto* p : host.getInstance().getParameters())
        if (p->isAutomatable() && p != bypass)
            automated.add(p);

    try
    {
        while (!threadShouldExit())
            renderBlock(random, automated);
    }
    catch (const HostFailure& e)
    {
        summary.error = e.message;
    }
}

void RenderThread::renderBlock(juce::Random& random, const juce::Array<juce::AudioProcessorParameter*>& automated)
{
    if (settings.automate && !automated.isEmpty())
        for (int i = 0; i < settings.parametersPerBlock; ++i)
        {
            automated[random.nextInt(automated.size())]->setValueNotifyingHost(random.nextFloat());
            ++summary.parameterChanges;
        }

    // The phrase's events that fall into this block, at their frames in the endless loop.
    const auto start = framesRendered.load();
    const auto loopFrames = juce::jmax((juce::int64)1, (juce::int64)std::llround(settings.loopSeconds * sampleRate));
    juce::MidiMessageSequence events;
    // Goes through each pass of the loop that touches the block. With a loop of 48000 frames and a
    // block of 256 from frame 47872, the passes at 0 and 48000 are both searched, and an event at
    // time 0 lands at frame 128 of the block.
    for (auto loopStart = (start / loopFrames) * loopFrames; loopStart < start + blockSize; loopStart += loopFrames)
        for (const auto* e : settings.phrase)
        {
            const auto frame = loopStart + (juce::int64)std::llround(e->message.getTimeStamp() * sampleRate);
            // addEvent adds its second argument to the event's own timestamp, so subtracting that
            // timestamp leaves the time from the start of the block.
            if (frame >= start && frame < start + blockSize)
                events.addEvent(e->message, (double)(frame - start) / sampleRate - e->message.getTimeStamp());
        }

    TransportSettings transport;
    transport.startPpq = (double)start / sampleRate * transport.tempo / 60.0;
    const auto result = host.render(events, blockSize, transport);

    const auto stats = SignalStats::measure(result.audio, (int)result.numFrames);
    if (!stats.isFinite())
        ++summary.nonFiniteBlocks;
    if (result.blocksWithMidiLeft > 0)
        ++summary.blocksWithMidiLeft;
    summary.peak = juce::jmax(summary.peak, stats.getPeak());
    ++summary.blocks;
    summary.frames += result.numFrames;
    framesRendered.store(start + result.numFrames);
}
