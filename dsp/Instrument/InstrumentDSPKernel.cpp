/*
 * Defines the constructor and destructor out of line, both defaulted.
 */
#include "Instrument/InstrumentDSPKernel.h"

InstrumentDSPKernel::InstrumentDSPKernel() = default;

InstrumentDSPKernel::~InstrumentDSPKernel() = default;
