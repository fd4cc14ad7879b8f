#pragma once

#include <vector>

#include "ProcessBlock/Filters/BiquadFilter.h"
#include "ProcessBlock/ProcessBlock.h"

struct WaveshaperParameters
{
    float amount = 0.0f;           // curve shape (curves 2, 3, 9, 10, 11), knee half-width in dB (curve 12)
    float* amountBuffer = nullptr;
    bool useAmountBuffer = false;
    float sineLevel = 0.0f;        // sine fold level; only the buffer is read
    float* sineLevelBuffer = nullptr;
    bool useSineLevelBuffer = false;
    float sineFrequency = 0.0f;    // sine fold frequency factor; only the buffer is read
    float* sineFrequencyBuffer = nullptr;
    bool useSineFrequencyBuffer = false;
    float offset = 0.0f;           // percent of full scale, added before the curve
    float* offsetBuffer = nullptr;
    bool useOffsetBuffer = false;
};

// Transfer-curve block: offset, one of thirteen curves, an optional sine fold and an optional 20 Hz
// high-pass that removes the DC the offset and the asymmetric curves leave.
class Waveshaper : public MultiChannelProcessBlock<WaveshaperParameters>
{
public:
    enum Algorithm : int
    {
        hardClip = 0,
        softClip = 1,
        tanhCurve = 2,
        expCurve = 3,
        sinCurve = 4,
        polynomialOrder2 = 5,
        polynomialOrder3 = 6,
        polynomialOrder4 = 7,
        polynomialOrder5 = 8,
        sigmoid = 9,
        power = 10,
        asym1 = 11,
        kneedLimiter = 12
    };

    explicit Waveshaper(bool dcFilter);

    void init(int channels, double sampleRate) override;
    void clear() override;

    // channel only selects the DC filter's state. With addSin set, both sine buffers must hold n values.
    void process(float* buffer, unsigned long n, unsigned long channel, WaveshaperParameters p) override;

    // Settles the DC filter on the output that silence produces under p, so a constant offset does not
    // start with a step.
    void prepare(WaveshaperParameters p);

    // The curves, each in place over n samples.
    void processHardClip(float* buffer, unsigned long n, WaveshaperParameters p);
    void processSoftClip(float* buffer, unsigned long n, WaveshaperParameters p);
    void processTanh(float* buffer, unsigned long n, WaveshaperParameters p);
    void processExp(float* buffer, unsigned long n, WaveshaperParameters p);
    void processSin(float* buffer, unsigned long n, WaveshaperParameters p);
    void processPolynomialOrder2(float* buffer, unsigned long n, WaveshaperParameters p);
    void processPolynomialOrder3(float* buffer, unsigned long n, WaveshaperParameters p);
    void processPolynomialOrder4(float* buffer, unsigned long n, WaveshaperParameters p);
    void processPolynomialOrder5(float* buffer, unsigned long n, WaveshaperParameters p);
    void processSigmoid(float* buffer, unsigned long n, WaveshaperParameters p);
    void processPow(float* buffer, unsigned long n, WaveshaperParameters p);
    void processAsym1(float* buffer, unsigned long n, WaveshaperParameters p);
    void processKneedLimiter(float* buffer, unsigned long n, WaveshaperParameters p);
    void processAddSin(float* buffer, unsigned long n, WaveshaperParameters p);

    int algorithm = hardClip;
    bool addSin = false;
    bool dcFilter;
    bool positiveSigmoid = false;

private:
    static constexpr int kWorkBuffers = 6;

    // The amount per sample: the caller's buffer or `work` filled with the value.
    float* amountFor(unsigned long n, const WaveshaperParameters& p, float* work);

    std::vector<float> work[kWorkBuffers];
    BiquadFilter dcBlocker { BiquadFilterType::highPass, 1, 1 };
};
