#pragma once

#include <vector>

#include "ProcessBlock/ProcessBlock.h"

struct PhaseCurverParameters
{
    float width = 0.5f; // 0 ... 1
    float* widthBuffer = nullptr;
    bool useWidthBuffer = false;
};

// Bends a 0..1 phase into two straight segments meeting at (w, 1 - w): 0 -> 0, w -> 1 - w, 1 -> 1.
// Gives the square wave its pulse width. The width is clamped to 0.01 ... 0.99.
class PhaseCurver : public MonoProcessBlock<PhaseCurverParameters>
{
public:
    PhaseCurver();

    // A varying width buffer is clamped in place (the caller's buffer changes).
    void process(float* phase, unsigned long n, PhaseCurverParameters parameters) override;

private:
    std::vector<float> slopes;
    std::vector<float> lower;
    std::vector<float> upper;
};
