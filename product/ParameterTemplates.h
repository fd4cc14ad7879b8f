/*
 * Gathers the parameter templates specific to the product in one class, adding them to those
 * inherited from GenericTemplates, and declares two functions that turn an integer position into
 * display text.
 */
#pragma once

#include <string>

#include "Parameters/GenericTemplates.h"
#include "Parameters/ParameterTemplate.h"
#include "Parameters/SyncRateParameter.h"

// "Osc 1 & 2", "Osc 1", "Osc 2".
std::string unisonTargetIndexToString(int position);
std::string fmDestinationIndexToString(int position);

// The product's parameter shapes on top of the generic catalogue.
class ParameterTemplates : public GenericTemplates
{
public:
    ParameterTemplates();

    // Members are constructed in declaration order after the GenericTemplates base, so an
    // initialiser may read inherited templates and members above its own, but not those below.
    ParameterTemplate volume;
    ParameterTemplate vibratoSpeed;
    ParameterTemplate unisonTarget;
    ParameterTemplate oscillatorGain;
    ParameterTemplate glide;
    ParameterTemplate octaveShift;
    ParameterTemplate fineToUnit;
    ParameterTemplate drive;
    ParameterTemplate filterType;
    ParameterTemplate keyboardTracking;
    ParameterTemplate playMode;
    SyncRateParameterTemplate arpeggiatorSyncRates;
    ParameterTemplate arpeggiatorFreeRate;
    SyncRateParameterTemplate lfoSyncRates;
    ParameterTemplate lfoFreeRate;
    ParameterTemplate envelopeDestinations;
    ParameterTemplate lfoDestinations;
    ParameterTemplate modulatorDestinations;
    ParameterTemplate repeat;
    ParameterTemplate fmAmount;
    ParameterTemplate fmDestination;
    ParameterTemplate oscPulseWidth;
};
