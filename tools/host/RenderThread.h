#pragma once

#include "PluginHost.h"

#include <juce_core/juce_core.h>

#include <atomic>

// Renders through the plug-in on a thread of its own, the way a DAW's audio thread does while
// the message thread opens and closes the editor: a phrase in a loop on a playing transport,
// one block per call, as fast as it goes. With automation, a few random parameters get random
// values (setValueNotifyingHost) before every block.
class RenderThread : private juce::Thread
{
public:
    struct Settings
    {
        juce::MidiMessageSequence phrase;  // played again and again, `loopSeconds` apart
        double loopSeconds = 1.0;
        bool automate = false;
        int parametersPerBlock = 4;
        juce::int64 seed = 1;
    };

    // What the renders gave, read after stop().
    struct Summary
    {
        juce::int64 frames = 0;
        int blocks = 0;
        int nonFiniteBlocks = 0;
        int blocksWithMidiLeft = 0;
        int parameterChanges = 0;
        float peak = 0.0f;
        juce::String error;  // a render that threw
    };

    // The host must be prepared; it must outlive the thread.
    RenderThread(PluginHost& host, double sampleRate, int blockSize, Settings settings);
    ~RenderThread() override;

    void start();
    void stop();

    // Frames rendered so far; safe to read while the thread runs.
    juce::int64 getFramesRendered() const { return framesRendered.load(); }
    // False once stopped, or when a render failed.
    bool isRendering() const { return isThreadRunning(); }
    Summary getSummary() const { return summary; }

private:
    void run() override;
    void renderBlock(juce::Random& random, const juce::Array<juce::AudioProcessorParameter*>& automated);

    PluginHost& host;
    const double sampleRate;
    const int blockSize;
    const Settings settings;
    Summary summary;
    std::atomic<juce::int64> framesRendered { 0 };
};
