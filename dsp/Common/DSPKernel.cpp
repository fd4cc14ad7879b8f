/*
 * Keeps the engine's parameter list and carries values between its callers and the render call. A
 * subclass runs allocParameters, which sizes the per-index tables, and then initParameters; init
 * aborts unless both have run. setParameter starts a ramp at once for a continuous parameter but
 * only queues a stepped one, and process applies that queue through startRamp before the list
 * prepares its parameters. getParameter turns stored values back into the caller's units, while
 * fillModulationFeedbacks publishes values and flags for getFeedback and isModulated.
 */
#include "DSPKernel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Math/SignalProcessing.h"
#include "Parameters/ModulationDestination.h"
#include "Parameters/SyncRateParameter.h"

namespace
{
// Clamp that sends a NaN to the upper bound.
float clampOrHigh(float value, float low, float high)
{
    // Without this test a NaN would come out as low, because std::min hands it on and std::max
    // then keeps its first argument.
    if (std::isnan(value))
        return high;
    return std::max(low, std::min(value, high));
}
} // namespace

[[noreturn]] void kernelContractFailure(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

DSPKernel::DSPKernel()
{
    // Before the subclass builds its blocks: until the kernels are chosen, every vector call asks
    // Highway, which probes the CPU each time.
    SignalProcessing::chooseVectorTarget();
    seedRandom();
}

DSPKernel::~DSPKernel()
{
    // Shared destination lists must not keep pointing at parameters about to be deleted.
    if (parameterList != nullptr)
    {
        for (Parameter* selector : destinationSelectors)
        {
            // The lists are shared, so an entry bound to a parameter outside this kernel's list is
            // left alone. This has to run before parameterList is deleted, since it searches that
            // list.
            for (ModulationDestination& destination : selector->destinations->entries)
            {
                const Parameter* bound = destination.parameter;
                if (bound != nullptr && std::find(parameterList->dspParameters.begin(),
                                                  parameterList->dspParameters.end(),
                                                  bound) != parameterList->dspParameters.end())
                    destination.parameter = nullptr;
            }
        }
    }
    for (auto* slot : feedbackSlots)
        delete[] slot;
    for (auto* flag : modulatedFlags)
        delete flag;
    // The kernel owns the list from allocParameters on, so the caller must not delete it.
    delete parameterList;
}

// Mixing in the object's address gives kernels created at the same clock reading different seed
// inputs. Runs in the constructor and again in each init, so the random sequence restarts there.
void DSPKernel::seedRandom()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    randomGenerator.seed(engineSeed(static_cast<uint64_t>(now) ^ reinterpret_cast<uintptr_t>(this), 5));
}

// ---------------------------------------------------------------------------------------------
// Virtual defaults

float DSPKernel::getFineTunedRandomize(const std::map<int, float>&, int, float value)
{
    // Hook for randomize: the map holds the values already drawn in this round, by parameter
    // index, so an override can make one parameter depend on earlier ones.
    return value;
}

// Called from allocParameters. When that runs inside a constructor, virtual dispatch stops at the
// class under construction, so an override in a further derived class is not reached.
std::string DSPKernel::destinationNameToParameter(const std::string& name)
{
    return name;
}

// init calls this last, when the channel count, sample rate, Nyquist values and ramp length are
// already set.
void DSPKernel::setup()
{
}

void DSPKernel::midiPanic()
{
}

void DSPKernel::setBypassed(bool)
{
}

void DSPKernel::handleMIDIEvent(const unsigned char*, std::size_t, long long, long long)
{
}

long DSPKernel::getLatency()
{
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void DSPKernel::allocParameters(ParameterList* list)
{
    // A second call changes nothing, and the list passed to it is neither kept nor deleted here.
    if (parametersAllocated)
        return;
    parameterList = list;

    const std::size_t count = list->items.size();
    feedbackSlots.assign(count, nullptr);
    modulatedFlags.assign(count, nullptr);
    engineParameters.assign(count, nullptr);
    for (std::size_t i = 0; i < count; ++i)
    {
        ParameterBase* entry = list->items[i];
        if (entry == nullptr)
            kernelContractFailure("Parameter not setted.");
        // An entry that is not a Parameter leaves null here, yet it still gets a modulated flag
        // and any feedback slots it asks for.
        engineParameters[i] = dynamic_cast<Parameter*>(entry);
        modulatedFlags[i] = new std::atomic<bool>(false);
        if (entry->feedbackCount >= 1)
        {
            feedbackSlots[i] = new std::atomic<float>[static_cast<std::size_t>(entry->feedbackCount)];
            for (int s = 0; s < entry->feedbackCount; ++s)
                feedbackSlots[i][s].store(0.0f, std::memory_order_relaxed);
        }
    }

    pendingStepCount = count;
    pendingSteps = std::make_unique<PendingStep[]>(count);

    // Bind every destination to the first engine parameter, in engine-list order, of its name.
    destinationSelectors.clear();
    selectorTargets.clear();
    for (Parameter* selector : list->dspParameters)
    {
        if (selector->destinations == nullptr)
            continue;
        // destinationSelectors and selectorTargets grow together, so the same position in both
        // belongs to one selector.
        destinationSelectors.push_back(selector);
        std::vector<int> targets;
        targets.reserve(selector->destinations->entries.size());
        for (ModulationDestination& destination : selector->destinations->entries)
        {
            const std::string wanted = destinationNameToParameter(destination.name);
            int target = -1;
            for (Parameter* candidate : list->dspParameters)
            {
                if (candidate->name == wanted)
                {
                    destination.parameter = candidate;
                    target = candidate->index;
                    break;
                }
            }
            // Pushed even when it is -1: fillModulationFeedbacks uses the selector's value as a
            // position in this list, so skipping an unmatched name would shift the later ones.
            targets.push_back(target);
        }
        selectorTargets.push_back(std::move(targets));
    }

    parametersAllocated = true;
}

void DSPKernel::initParameters()
{
    if (parametersInitialised)
        return;
    for (Parameter* p : parameterList->dspParameters)
    {
        // Sending the default through startRamp clamps and converts it just like a value set
        // later.
        startRamp(static_cast<unsigned long>(p->index), p->defaultValue, rampFrames.load(std::memory_order_relaxed));
        p->init();
    }
    parametersInitialised = true;
}

void DSPKernel::init(int channelCount, double rate)
{
    if (!(parametersAllocated && parametersInitialised))
        kernelContractFailure("You should call allocParameters() at the beginning of child constructor and "
                              "initParameters() at the end of child constructor.");

    SignalProcessing::init();
    seedRandom();

    channels = channelCount;
    const float singleRate = static_cast<float>(rate);
    // The rate is narrowed to float first, so the sample rate, Nyquist and ramp length all derive
    // from the same number.
    sampleRate = static_cast<double>(singleRate);

    const float half = singleRate * 0.5f;
    if (half != nyquist)
    {
        nyquist = half;
        inverseNyquist = 1.0f / half;
    }

    // The constant is the single-precision 0.02 (0.019999999552965164): 881 frames at 44100 Hz.
    const unsigned long frames =
        static_cast<unsigned long>(std::floor(static_cast<double>(singleRate) * static_cast<double>(0.02f)));
    rampFrames.store(frames, std::memory_order_relaxed);
    parameterList->rampFrames = frames;

    setup();
}

// ---------------------------------------------------------------------------------------------
// Values

void DSPKernel::setParameter(unsigned long index, float value)
{
    Parameter* p = engineParameter(index);
    if (p == nullptr)
        return;
    if (p->isStepped())
    {
        // The value is stored before the counters rise, and the total rises last. With release
        // here and acquire in applyPendingSteps, a render call that sees the total also sees the
        // counter and the value. Several sets between two render calls collapse into the last one.
        PendingStep& step = pendingSteps[index];
        step.pendingValue.store(value, std::memory_order_relaxed);
        step.pendingCounter.fetch_add(1, std::memory_order_release);
        pendingStepChanges.fetch_add(1, std::memory_order_release);
        return;
    }
    startRamp(index, value, rampFrames.load(std::memory_order_relaxed));
}

// Takes a value in the caller's units and stores it in engine units. Stepped parameters jump at
// once; the others ramp to their target.
void DSPKernel::startRamp(unsigned long index, float value, unsigned long frames)
{
    Parameter* p = engineParameter(index);
    if (p == nullptr)
        return;
    const float r = p->ratio;

    if (p->isStepped())
    {
        p->setValue(clampOrHigh(value * r, p->minimum * r, p->maximum * r), 0);
        // For a synced rate the value is a position, so updateParameter gets the rate that the
        // position stands for. The position is read back from the parameter, which is why setValue
        // comes first.
        if (auto* syncRate = dynamic_cast<SyncRateParameter*>(p))
        {
            updateParameter(index, syncRate->rateAt(p->getDSPValue()).getValue());
            return;
        }
        // The engine only ever sees values inside the range (a default below the minimum
        // included).
        updateParameter(index, clampOrHigh(value, p->minimum, p->maximum));
        return;
    }

    // frames can only lengthen the ramp: with rampFrames at 881, a request for 64 still takes 881.
    const unsigned long n = std::max(frames, rampFrames.load(std::memory_order_relaxed));
    float target = 0.0f;
    if (p->hasValueTable())
    {
        // Keeps the clamped but unrounded position for getParameter. With a maximum of 10 and a
        // table of 8 entries, 3.6 is stored as 3.6 and targets valueTable[4], while 9 is stored as
        // 9 and targets the last entry, valueTable[7].
        p->tablePosition.store(clampOrHigh(value, 0.0f, p->maximum), std::memory_order_relaxed);
        // Clamped before rounding, so huge values cannot overflow the rounding.
        const long last =
            std::max(0L, std::min(static_cast<long>(p->maximum), static_cast<long>(p->valueTable.size()) - 1));
        const long k = std::lround(clampOrHigh(value, 0.0f, static_cast<float>(last)));
        target = p->valueTable[static_cast<std::size_t>(k)];
    }
    else if (p->unit == UnitHertz && (p->flags & FlagLinearHertz) == 0)
    {
        // The target is a note number, so the bounds are converted too and the clamp compares like
        // with like.
        target = clampOrHigh(noteFromFrequency(value), noteFromFrequency(p->minimum), noteFromFrequency(p->maximum));
    }
    else
    {
        // With a ratio of 0.01, a value of 50 becomes 0.5, and getParameter divides it back to 50.
        target = clampOrHigh(value * r, p->minimum * r, p->maximum * r);
    }
    p->setValue(target, n);
}

float DSPKernel::getParameter(unsigned long index) const
{
    const Parameter* p = engineParameter(index);
    if (p == nullptr)
        return 0.0f;
    if (p->hasValueTable())
        return p->tablePosition.load(std::memory_order_relaxed);
    // Has to mirror the branches in startRamp: a stepped frequency was scaled by ratio there, not
    // turned into a note, so it falls through to the division below.
    if (!p->isStepped() && p->unit == UnitHertz && (p->flags & FlagLinearHertz) == 0)
        return frequencyFromNote(p->getUIValue());
    return p->getUIValue() / p->ratio;
}

void DSPKernel::requestClear()
{
    clearRequested.store(true, std::memory_order_release);
}

// Draws values without setting them; the caller gets the pairs to apply. The clear it requests
// happens in a later process call.
std::vector<std::pair<Parameter*, float>> DSPKernel::randomize()
{
    clearRequested.store(true, std::memory_order_release);

    std::vector<std::pair<Parameter*, float>> result;
    if (parameterList == nullptr)
        return result;

    const std::vector<unsigned long> skip = parameterList->getUnrandomizable();
    std::map<int, float> drawn;
    result.reserve(parameterList->dspParameters.size());

    for (Parameter* p : parameterList->dspParameters)
    {
        const auto index = static_cast<unsigned long>(p->index);
        if (std::find(skip.begin(), skip.end(), index) != skip.end())
            continue;

        float v = 0.0f;
        if (p->unit == UnitOnOff)
        {
            // Remainders from 501 to 999 switch the parameter on.
            v = randomGenerator.nextInt() % 1000 >= 501 ? 1.0f : 0.0f;
        }
        else
        {
            float x = randomGenerator.nextUnit();
            if (p->fromNormalised != nullptr)
            {
                p->fromNormalised(p->minimum, p->maximum, &x, 1);
                v = x;
            }
            else
            {
                // Linear spread: x = 0.25 in a range from -10 to 10 gives -5.
                v = x * (p->maximum - p->minimum) + p->minimum;
            }
            if (p->unit == UnitInteger)
                v = std::round(v);
        }
        v = getFineTunedRandomize(drawn, p->index, v);
        // Recorded after the fine tuning, so later parameters see the final value.
        drawn[p->index] = v;
        result.emplace_back(p, v);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Feedback

float DSPKernel::getFeedback(unsigned long index, int slot) const
{
    // The size test comes first: before allocParameters the table is empty, so parameterList is
    // not touched while it is still null.
    if (index >= feedbackSlots.size() || feedbackSlots[index] == nullptr || slot < 0 ||
        slot >= parameterList->items[index]->feedbackCount)
        return 0.0f;
    return feedbackSlots[index][slot].load(std::memory_order_relaxed);
}

void DSPKernel::setFeedback(unsigned long index, float value, int slot)
{
    if (index >= feedbackSlots.size() || feedbackSlots[index] == nullptr || slot < 0 ||
        slot >= parameterList->items[index]->feedbackCount)
        return;
    feedbackSlots[index][slot].store(value, std::memory_order_relaxed);
}

bool DSPKernel::isModulated(unsigned long index) const
{
    if (index >= modulatedFlags.size())
        return false;
    return modulatedFlags[index]->load(std::memory_order_relaxed);
}

// Works in two passes: the first lowers the flags and publishes values, the second raises the flag
// of each target a selector currently points to. Reversed, the first pass would wipe those flags.
void DSPKernel::fillModulationFeedbacks(ParameterBufferList* buffers, const std::vector<ParameterElement>& elements)
{
    if (!modulationFeedbackOn.load(std::memory_order_relaxed) || buffers == nullptr)
        return;

    for (const ParameterElement& element : elements)
    {
        if (element.index >= feedbackSlots.size() || feedbackSlots[element.index] == nullptr)
            continue;
        Parameter* p = engineParameter(element.index);
        if (p == nullptr)
            continue;
        modulatedFlags[element.index]->store(false, std::memory_order_relaxed);

        // The element's buffer as the last played voice sees it; a parameter that never
        // delivered a buffer has nothing to publish.
        const unsigned long voice = element.perVoice ? buffers->lastPlayedVoice : 0;
        const float* buffer = buffers->readBuffer(voice, element.index);
        if (buffer == nullptr)
            continue;

        // Only the first sample of the buffer is published.
        float v = p->convertValueForUI(buffer[0]);
        if ((p->flags & FlagRawFeedback) == 0)
        {
            // A parameter with its own curve uses it; otherwise the mapping is linear, so 5 in a
            // range from -10 to 10 gives 0.75.
            if (p->toNormalised != nullptr)
                p->toNormalised(p->minimum, p->maximum, &v, 1);
            else
                v = (v - p->minimum) / (p->maximum - p->minimum);
        }
        feedbackSlots[element.index][0].store(v, std::memory_order_relaxed);
    }

    for (std::size_t s = 0; s < destinationSelectors.size(); ++s)
    {
        const float position = getParameter(static_cast<unsigned long>(destinationSelectors[s]->index));
        // Written as a negation so that a NaN is rejected along with negatives; converting either
        // to an unsigned index would be undefined.
        if (!(position >= 0.0f))
            continue;
        const auto d = static_cast<std::size_t>(position);
        const std::vector<int>& targets = selectorTargets[s];
        if (d >= targets.size())
            continue;
        const int bound = targets[d];
        if (bound >= 0 && static_cast<std::size_t>(bound) < modulatedFlags.size())
            modulatedFlags[static_cast<std::size_t>(bound)]->store(true, std::memory_order_relaxed);
    }
}

// ---------------------------------------------------------------------------------------------
// Render

void DSPKernel::applyPendingSteps()
{
    // One shared total spares the scan over all parameters when nothing was set. It is noted
    // before the scan, so a change arriving meanwhile triggers another scan on the next call.
    const unsigned changes = pendingStepChanges.load(std::memory_order_acquire);
    if (changes == appliedStepChanges)
        return;
    appliedStepChanges = changes;
    for (std::size_t i = 0; i < pendingStepCount; ++i)
    {
        PendingStep& step = pendingSteps[i];
        // Tested for inequality rather than order, so a counter that wraps round still shows as
        // changed.
        const int counter = step.pendingCounter.load(std::memory_order_acquire);
        if (counter == step.appliedCounter)
            continue;
        step.appliedCounter = counter;
        // Read after the counter: a value stored later comes with a further increment that the
        // next render call sees, so the last value always arrives.
        startRamp(static_cast<unsigned long>(i), step.pendingValue.load(std::memory_order_relaxed),
                  rampFrames.load(std::memory_order_relaxed));
    }
}

void DSPKernel::process(unsigned long, unsigned long, long third)
{
    if (parameterList == nullptr)
        return;
    // Steps go in before clear and before prepareParameters, so both run with the new values.
    // Calls with a non-zero third skip the steps and the preparation but still honour a clear
    // request.
    if (third == 0)
        applyPendingSteps();
    // Reading and lowering the flag in one step means a request made during clear stays raised for
    // the next call, while several earlier ones merge into a single clear.
    if (clearRequested.exchange(false, std::memory_order_acq_rel))
        clear();
    if (third == 0)
        parameterList->prepareParameters();
}
