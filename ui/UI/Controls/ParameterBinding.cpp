#include "UI/Controls/ParameterBinding.h"

#include "DSPKernel.h"
#include "Parameters/Parameter.h"
#include "Processors/PluginProcessor.h"

bool ParameterEdit::bind(juce::AudioProcessorValueTreeState& newState, const juce::String& id)
{
    endEdit();
    state = &newState;
    hostParameter = newState.getParameter(id);
    return hostParameter != nullptr;
}

bool ParameterEdit::bindAndListen(juce::AudioProcessorValueTreeState& newState, const juce::String& id,
                                  juce::AudioProcessorValueTreeState::Listener& listener)
{
    if (!bind(newState, id))
        return false;
    newState.addParameterListener(id, &listener);
    listener.parameterChanged(id, getPlainValue());
    return true;
}

void ParameterEdit::stopListening(juce::AudioProcessorValueTreeState::Listener& listener)
{
    if (state != nullptr && hostParameter != nullptr)
        state->removeParameterListener(hostParameter->paramID, &listener);
}

void ParameterEdit::beginUndoStep(juce::AudioProcessorValueTreeState& state)
{
    if (state.undoManager == nullptr)
        return;
    // The processor's history may be cleared by a restore on the host's thread meanwhile.
    if (auto* processor = dynamic_cast<PluginProcessor*>(&state.processor))
    {
        processor->beginUndoTransaction();
        return;
    }
    // copyState writes every parameter's pending value into the tree first; the copy itself
    // is a few dozen small nodes.
    state.copyState();
    state.undoManager->beginNewTransaction();
}

void ParameterEdit::endUndoStep(juce::AudioProcessorValueTreeState& state)
{
    if (state.undoManager != nullptr)
        state.copyState();
}

void ParameterEdit::beginEdit()
{
    if (hostParameter == nullptr || editing)
        return;
    beginUndoStep(*state);
    hostParameter->beginChangeGesture();
    editing = true;
}

void ParameterEdit::setPlainValue(float value)
{
    if (hostParameter == nullptr)
        return;
    if (!editing)
    {
        beginEdit();
        setPlainValue(value);
        endEdit();
        return;
    }
    hostParameter->setValueNotifyingHost(hostParameter->convertTo0to1(value));
}

void ParameterEdit::endEdit()
{
    if (!editing)
        return;
    editing = false;
    hostParameter->endChangeGesture();
    endUndoStep(*state);
}

float ParameterEdit::getPlainValue() const
{
    if (hostParameter == nullptr)
        return 0.0f;
    return hostParameter->convertFrom0to1(hostParameter->getValue());
}

float ParameterEdit::getDefaultPlainValue() const
{
    if (hostParameter == nullptr)
        return 0.0f;
    return hostParameter->convertFrom0to1(hostParameter->getDefaultValue());
}

bool ParameterListener::attach(juce::AudioProcessorValueTreeState& newState, const juce::String& newId)
{
    detach();
    auto* raw = newState.getRawParameterValue(newId);
    if (raw == nullptr)
        return false;
    state = &newState;
    id = newId;
    state->addParameterListener(id, this);
    value_.store(raw->load());
    return true;
}

void ParameterListener::detach()
{
    if (state != nullptr)
        state->removeParameterListener(id, this);
    state = nullptr;
}

FeedbackCells FeedbackCells::find(juce::AudioProcessorValueTreeState& state, const ParameterBase& parameter, int slot)
{
    auto* processor = dynamic_cast<PluginProcessor*>(&state.processor);
    if (processor == nullptr || processor->kernel == nullptr || parameter.index < 0)
        return {};
    DSPKernel& kernel = *processor->kernel;
    const auto index = static_cast<std::size_t>(parameter.index);
    if (index >= kernel.feedbackSlots.size() || kernel.feedbackSlots[index] == nullptr || slot < 0 ||
        slot >= parameter.feedbackCount)
        return {};
    const std::atomic<bool>* flag = index < kernel.modulatedFlags.size() ? kernel.modulatedFlags[index] : nullptr;
    return {&kernel.feedbackSlots[index][slot], flag};
}

float FeedbackCells::takePositive()
{
    if (valueCell == nullptr)
        return 0.0f;
    float value = valueCell->load(std::memory_order_relaxed);
    while (value > 0.0f)
        if (valueCell->compare_exchange_weak(value, 0.0f, std::memory_order_relaxed))
            return value;
    return 0.0f;
}
