#pragma once

// Told by a curve sequencer step, on the tick, that its value or mode changed.
class CurveSequencerStepDelegate
{
public:
    virtual ~CurveSequencerStepDelegate() = default;
    virtual void onValueSet(int index, float value) = 0;
};
