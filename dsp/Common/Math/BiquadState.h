#pragma once

// History of one second-order filter section for one channel. The concrete form is whatever
// the biquad routine behind SignalProcessing::biquad wants; filters only hold it and ask it to
// forget or sanitise its history.
class BiquadState
{
public:
    virtual ~BiquadState() = default;

    // Forgets the whole history.
    virtual void clear() = 0;

    // Resets every carried history value that is NaN, tiny (denormal range) or blown up to 0,
    // so a filter recovers from a bad input instead of carrying it forever.
    virtual void clearBadStateValue() = 0;
};
