#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Transport the host reports to the plug-in: tempo, time signature, position and playing flag.
struct TransportSettings
{
    double tempo = 120.0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    double startPpq = 0.0;  // position of the first rendered frame, in quarter notes
    bool playing = true;    // a stopped transport keeps its position while blocks go on
};

// The play head of the headless host. The renderer moves it to the start of each block
// before calling the plug-in; while playing, the position follows the rendered frames.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    HostPlayHead(const TransportSettings& settings, double sampleRate);

    // `frame` counts the frames rendered since the start of the render.
    void moveToFrame(juce::int64 frame);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    TransportSettings settings;
    double sampleRate;
    juce::int64 frame = 0;
};

// Parses "N/D" with N in 1..64 and D a power of two in 1..64.
bool parseTimeSignature(const juce::String& text, int& numerator, int& denominator);
