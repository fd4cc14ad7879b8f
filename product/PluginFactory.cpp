// The plug-in's factory function, called by the framework's VST3 client for every instance.
#include <juce_audio_processors/juce_audio_processors.h>

#include "KivoDSPKernel.h"
#include "KivoProcessor.h"
#include "PresetData.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Reading the factory archive needs nothing of the kernel: worker threads read it while
    // the kernel is built, and the library adds it when the processor starts it.
    auto library = KivoProcessor::createPresetLibrary({PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize});
    library->startReadingFactoryArchive();
    auto* kernel = createKivoDSPKernel();
    return KivoProcessor::create(kernel, std::move(library), KivoProcessor::webServiceSettings());
}
