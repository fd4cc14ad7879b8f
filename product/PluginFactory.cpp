// The plug-in's factory function, called by the framework's VST3 client for every instance.
#include <juce_audio_processors/juce_audio_processors.h>

#include "KivoDSPKernel.h"
#include "KivoProcessor.h"
#include "PresetData.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return KivoProcessor::create(createKivoDSPKernel(),
                                 {PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize},
                                 KivoProcessor::webServiceSettings());
}
