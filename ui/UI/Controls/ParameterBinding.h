#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

class ParameterBase;

// The ways a control binds to its parameter, besides the framework's slider attachment.

// A user's edits of one host parameter. Each edit (a click, or a whole drag from press to
// release) is one undo step of the state's undo manager and one change gesture to the host.
// Values are written in the parameter's plain units through convertTo0to1, whatever the
// parameter's kind. Message thread only.
class ParameterEdit
{
public:
    // Binds to the host parameter whose id is `id`; false (and unbound) when there is none.
    bool bind(juce::AudioProcessorValueTreeState& state, const juce::String& id);
    // Binds as bind does, registers `listener` for the parameter and hands it the current plain
    // value; false, with nothing registered, when the state has no such parameter.
    bool bindAndListen(juce::AudioProcessorValueTreeState& state, const juce::String& id,
                       juce::AudioProcessorValueTreeState::Listener& listener);
    // Unregisters a listener that bindAndListen registered; nothing when unbound.
    void stopListening(juce::AudioProcessorValueTreeState::Listener& listener);
    bool isBound() const { return hostParameter != nullptr; }
    juce::RangedAudioParameter* getHostParameter() const { return hostParameter; }
    juce::AudioProcessorValueTreeState* getState() const { return state; }

    // Opens an undo step and a change gesture; a second begin while editing does nothing.
    void beginEdit();
    // Inside an edit, or as an edit of its own when none is open.
    void setPlainValue(float value);
    // Closes the gesture and records the edit in its undo step.
    void endEdit();
    bool isEditing() const { return editing; }

    float getPlainValue() const;
    float getDefaultPlainValue() const;

    ~ParameterEdit() { endEdit(); }

    // Undo steps for edits whose gestures another object sends (the framework's slider
    // attachment): begin when the drag starts, end when it ends. The state's pending values
    // are written into its tree at both ends, so each edit lands in its own step (the
    // framework otherwise copies them on a timer, merging quick edits).
    static void beginUndoStep(juce::AudioProcessorValueTreeState& state);
    static void endUndoStep(juce::AudioProcessorValueTreeState& state);

private:

    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::RangedAudioParameter* hostParameter = nullptr;
    bool editing = false;
};

// A value handed from a parameter listener (any thread) to the editor's tick: the writer stores
// the value, then raises the flag; the reader lowers the flag before it reads the value, so a
// value that arrives during a read is applied on the next tick.
class PendingValue
{
public:
    void store(float value)
    {
        latest.store(value, std::memory_order_relaxed);
        pending.store(true, std::memory_order_release);
    }

    // True with the latest value when one arrived since the last take.
    bool take(float& value)
    {
        if (!pending.exchange(false, std::memory_order_acq_rel))
            return false;
        value = latest.load(std::memory_order_relaxed);
        return true;
    }

    bool isPending() const { return pending.load(std::memory_order_acquire); }

private:
    std::atomic<float> latest{0.0f};
    std::atomic<bool> pending{false};
};

// Listens to one parameter of a state and keeps its latest plain value for the tick. Attached
// once; removes itself when destroyed.
class ParameterListener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    ~ParameterListener() override { detach(); }

    // Registers for `id` and stores its current plain value as pending; false when the state
    // has no such parameter.
    bool attach(juce::AudioProcessorValueTreeState& state, const juce::String& id);
    void detach();
    bool take(float& value) { return value_.take(value); }

    void parameterChanged(const juce::String& parameterID, float newValue) override { value_.store(newValue); }

private:
    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::String id;
    PendingValue value_;
};

// The engine's live value of a parameter and its modulation flag, published by the kernel as
// single atomic words and polled by the tick. Empty when the parameter has no feedback slot or
// the state's processor has no kernel.
class FeedbackCells
{
public:
    FeedbackCells() = default;
    FeedbackCells(std::atomic<float>* value, const std::atomic<bool>* modulated)
        : valueCell(value), modulatedCell(modulated) {}

    // Slot `slot` of the parameter's feedback values in the kernel of the state's processor.
    static FeedbackCells find(juce::AudioProcessorValueTreeState& state, const ParameterBase& parameter, int slot = 0);

    bool exists() const { return valueCell != nullptr; }
    float value() const { return valueCell != nullptr ? valueCell->load(std::memory_order_relaxed) : 0.0f; }
    bool isModulated() const { return modulatedCell != nullptr && modulatedCell->load(std::memory_order_relaxed); }
    const std::atomic<float>* valuePointer() const { return valueCell; }
    // For values the engine reports once (activity dots, triggers): a positive value is taken
    // and replaced by 0 in one atomic step; 0 when there is none.
    float takePositive();

private:
    std::atomic<float>* valueCell = nullptr;
    const std::atomic<bool>* modulatedCell = nullptr;
};
