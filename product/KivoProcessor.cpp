#include "KivoProcessor.h"

#include <cstdlib>

#include "KivoWebService.h"
#include "Preset/PresetParser.h"

KivoProcessor::KivoProcessor(InstrumentDSPKernel* dspKernel, std::string code, PresetManager* library,
                             const juce::AudioProcessor::BusesProperties& buses, WebServiceSettings service)
    : InstrumentProcessor(dspKernel, std::move(code), library, buses, std::move(service))
{
}

KivoProcessor::~KivoProcessor() = default;

juce::AudioProcessorEditor* KivoProcessor::createEditor()
{
    // Stands in until the product's own editor is built.
    return new juce::GenericAudioProcessorEditor(*this);
}

WebServiceSettings KivoProcessor::webServiceSettings()
{
    if (std::getenv(KivoWebService::disableVariable) != nullptr)
        return {};
    return {KivoWebService::address, KivoWebService::versionPath, KivoWebService::helpPath, KivoWebService::productKey};
}

juce::AudioProcessor::BusesProperties KivoProcessor::busesProperties()
{
    return juce::AudioProcessor::BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

KivoProcessor* KivoProcessor::create(InstrumentDSPKernel* dspKernel, PresetManager::PresetsBinData archive,
                                     WebServiceSettings service)
{
    std::unique_ptr<InstrumentDSPKernel> kernelGuard(dspKernel);
    std::unique_ptr<PresetManager> library(new PresetManager("kvprs", archive, "Electricity", new PresetParser()));
    auto* processor = new KivoProcessor(kernelGuard.get(), KivoWebService::productCode, library.get(),
                                        busesProperties(), std::move(service));
    // The processor owns both from here on.
    kernelGuard.release();
    library.release();
    processor->currentPage = 1;
    return processor;
}
