#pragma once

#include "Processors/InstrumentProcessor.h"

// The product's processor: the instrument processor with the product's editor.
class KivoProcessor : public InstrumentProcessor
{
public:
    KivoProcessor(InstrumentDSPKernel* kernel, std::string productCode, PresetManager* presetManager,
                  const juce::AudioProcessor::BusesProperties& buses, WebServiceSettings webService = {});
    ~KivoProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;

    // The product's web service, or a disabled one when the environment asks for no network.
    static WebServiceSettings webServiceSettings();
    // The product's single output bus: "Output", stereo, enabled; no input.
    static juce::AudioProcessor::BusesProperties busesProperties();
    // Assembles the product around `kernel` with the factory presets given, as the plug-in's
    // factory does; `archive` must outlive the processor.
    static KivoProcessor* create(InstrumentDSPKernel* kernel, PresetManager::PresetsBinData archive,
                                 WebServiceSettings webService);
    // The same with a preset library made by createPresetLibrary.
    static KivoProcessor* create(InstrumentDSPKernel* kernel, std::unique_ptr<PresetManager> library,
                                 WebServiceSettings webService);
    // The product's preset library over the factory presets given (not started).
    static std::unique_ptr<PresetManager> createPresetLibrary(PresetManager::PresetsBinData archive);
};
