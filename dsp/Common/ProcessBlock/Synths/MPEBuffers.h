#pragma once

#include <memory>

#include "Parameters/ParameterValue.h"

// Per-channel MPE expression (16 channels), each value as a ramp so changes do not click.
// Setters may run on any thread: they only store a target and bump its counter. Getters run on
// the audio thread and are the only code that moves a ramp.
class MPEBuffers
{
public:
    static constexpr int channelCount = 16;

    // Glide times in seconds; extra modulation jumps.
    static constexpr double noteOffVelocityTime = 0.0125;
    static constexpr double pitchBendTime = 0.0125;
    static constexpr double pressureTime = 0.08;
    static constexpr double timbreTime = 0.0245;

    struct MPEChannelBuffers
    {
        MPEChannelBuffers();

        std::unique_ptr<ParameterRamper> noteOffVelocity;
        std::unique_ptr<ParameterRamper> pitchBend;
        std::unique_ptr<ParameterRamper> pressure;
        std::unique_ptr<ParameterRamper> timbre;
        std::unique_ptr<ParameterRamper> extraModulation;
    };

    MPEBuffers();

    void init(double sampleRate);

    // Each takes one value per channel (16) and a curve amount c (0: values pass unbent).
    void setNoteOffVelocities(const float* values, float c);
    void setPitchBendPositions(const float* values, float c);
    void setPressures(const float* values, float c);
    void setTimbres(const float* values, float c);
    void setExtraModulations(const float* values, float c);

    // The channel's next n values (n <= 4096); channel 0..15.
    float* getNoteOffVelocity(unsigned long channel, unsigned long n);
    float* getPitchBendPosition(unsigned long channel, unsigned long n);
    float* getPressure(unsigned long channel, unsigned long n);
    float* getTimbre(unsigned long channel, unsigned long n);
    float* getExtraModulation(unsigned long channel, unsigned long n);

    double sampleRate = 44100.0;
    MPEChannelBuffers channelBuffers[channelCount];

private:
    using RamperField = std::unique_ptr<ParameterRamper> MPEChannelBuffers::*;

    void setAll(RamperField field, const float* values, float c);
    float* glide(ParameterRamper& ramper, double seconds, unsigned long n);
    unsigned long framesFor(double seconds) const;
};
