/*
 * Turns per-channel expression values into smooth runs of samples. A setter bends its values and
 * hands those that differ from the stored target to that channel's ramp; the matching getter later
 * takes the target over and returns the ramp's next n values. A ramp therefore moves on only when
 * its getter is called.
 */
#include "MPEBuffers.h"

#include "BendCurve.h"

MPEBuffers::MPEChannelBuffers::MPEChannelBuffers()
    : noteOffVelocity(std::make_unique<ParameterRamper>()),
      pitchBend(std::make_unique<ParameterRamper>()),
      pressure(std::make_unique<ParameterRamper>()),
      timbre(std::make_unique<ParameterRamper>()),
      extraModulation(std::make_unique<ParameterRamper>())
{
}

MPEBuffers::MPEBuffers() = default;

void MPEBuffers::init(double rate)
{
    // Glide lengths are worked out from the rate on each getter call, so nothing else needs
    // refreshing here.
    sampleRate = rate;
}

// The member pointer picks the ramp, so one loop serves all five kinds of expression.
void MPEBuffers::setAll(RamperField field, const float* values, float c)
{
    for (int ch = 0; ch < channelCount; ++ch)
    {
        ParameterRamper& ramper = *(channelBuffers[ch].*field);
        // The bent value is what gets stored and compared, so a new c alone can start a glide: 0.5
        // with c = 0.5 becomes 0.25 / 1.0 = 0.25.
        const float y = BendCurve::apply(values[ch], c);
        // An equal value changes nothing; a NaN never compares equal and is handed over.
        if (y == ramper.target.load(std::memory_order_relaxed))
            continue;
        ramper.setTarget(y);
    }
}

void MPEBuffers::setNoteOffVelocities(const float* values, float c)
{
    setAll(&MPEChannelBuffers::noteOffVelocity, values, c);
}

void MPEBuffers::setPitchBendPositions(const float* values, float c)
{
    setAll(&MPEChannelBuffers::pitchBend, values, c);
}

void MPEBuffers::setPressures(const float* values, float c)
{
    setAll(&MPEChannelBuffers::pressure, values, c);
}

void MPEBuffers::setTimbres(const float* values, float c)
{
    setAll(&MPEChannelBuffers::timbre, values, c);
}

void MPEBuffers::setExtraModulations(const float* values, float c)
{
    setAll(&MPEChannelBuffers::extraModulation, values, c);
}

unsigned long MPEBuffers::framesFor(double seconds) const
{
    // The cast drops the fraction: 0.0125 s at 44100 Hz is 551.25, so 551 frames. Zero seconds
    // gives 0 frames, which makes a jump.
    return static_cast<unsigned long>(sampleRate * seconds);
}

float* MPEBuffers::glide(ParameterRamper& ramper, double seconds, unsigned long n)
{
    // prepare takes a handed-over target (a jump for 0 frames) and continues from wherever
    // the running ramp stands, so a stream of changes makes one continuous glide.
    ramper.prepare(framesFor(seconds));
    // getAndStep requires this flag, but the getters pass on only the buffer.
    bool changed = false;
    return ramper.getAndStep(n, changed);
}

float* MPEBuffers::getNoteOffVelocity(unsigned long channel, unsigned long n)
{
    return glide(*channelBuffers[channel].noteOffVelocity, noteOffVelocityTime, n);
}

float* MPEBuffers::getPitchBendPosition(unsigned long channel, unsigned long n)
{
    return glide(*channelBuffers[channel].pitchBend, pitchBendTime, n);
}

float* MPEBuffers::getPressure(unsigned long channel, unsigned long n)
{
    return glide(*channelBuffers[channel].pressure, pressureTime, n);
}

float* MPEBuffers::getTimbre(unsigned long channel, unsigned long n)
{
    return glide(*channelBuffers[channel].timbre, timbreTime, n);
}

float* MPEBuffers::getExtraModulation(unsigned long channel, unsigned long n)
{
    return glide(*channelBuffers[channel].extraModulation, 0.0, n);
}
