#pragma once

#include "Instrument/MidiKernel.h"

// Base of an instrument's product kernel; adds nothing to the MIDI kernel.
class InstrumentDSPKernel : public MidiKernel
{
public:
    InstrumentDSPKernel();
    ~InstrumentDSPKernel() override;
};
