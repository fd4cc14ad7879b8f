/*
 * Assembles the product: a processor around a DSP kernel and a preset library, and the editor with
 * its controls set up. The create overloads form a chain: the one given an archive builds the
 * preset library and passes it to the other, which constructs the processor and hands over
 * ownership of kernel and library. Each createEditor call builds a new editor, adjusts its
 * controls by parameter index and only then lets it listen. The web service settings are passed in
 * by the caller, so create itself never looks at the environment.
 */
#include "KivoProcessor.h"

#include <cstdlib>

#include "Editors/ContainerBuilder.h"
#include "KivoDesign.h"
#include "KivoEditor.h"
#include "KivoParameterList.h"
#include "KivoWebService.h"
#include "UI/Controls/Filter/FilterContainer.h"
#include "UI/Controls/Icons/IconPath.h"
#include "UI/Controls/DropdownList/DropdownListContainer.h"
#include "UI/Controls/Meters/PeakMeterContainer.h"
#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Controls/Radio/RadioContainer.h"
#include "Preset/PresetParser.h"

// Kernel and library arrive as raw pointers and belong to the processor once construction has
// succeeded; until then the guards in create still hold them.
KivoProcessor::KivoProcessor(InstrumentDSPKernel* dspKernel, std::string code, PresetManager* library,
                             const juce::AudioProcessor::BusesProperties& buses, WebServiceSettings service)
    : InstrumentProcessor(dspKernel, std::move(code), library, buses, std::move(service))
{
}

KivoProcessor::~KivoProcessor() = default;

// The editor is returned as a raw pointer that the caller must delete, as JUCE expects of
// createEditor. Each adjustment first checks that its control exists and has the expected type, so
// a parameter without a matching control is skipped.
juce::AudioProcessorEditor* KivoProcessor::createEditor()
{
    using P = KivoParameterList;
    auto* editor = new KivoEditor(*this, new KivoDesign(), new ContainerBuilder());
    auto control = [editor](P::Index index) { return editor->getControl(static_cast<int>(index)); };
    // Takes ownership of the icon at once. With a control present, release passes the icon on;
    // without one, `owned` deletes it here, so a missing control does not leak its icon.
    auto setIcon = [&control](P::Index index, IconPath* icon) {
        std::unique_ptr<IconPath> owned(icon);
        if (auto* c = control(index))
            c->setIconPath(owned.release());
    };
    // A dynamic_cast of a null pointer gives null, so one test at the call site covers both a
    // missing control and one of another type.
    auto meter = [&control](P::Index index) { return dynamic_cast<PeakMeterContainer*>(control(index)); };

    setIcon(P::Osc1TriangleGain, new TriangleWaveformPath());
    setIcon(P::Osc1SawtoothGain, new SawtoothWaveformPath());
    setIcon(P::Osc1SquareGain, new SquareWaveformPath());
    setIcon(P::Osc1NoiseGain, new NoiseWaveformPath());
    setIcon(P::Osc1PulseWidth, new PulseWidthPath());

    auto radio = [&control](P::Index index) { return dynamic_cast<RadioContainer*>(control(index)); };
    if (auto* lfoWaveform = radio(P::LfoWaveform))
        lfoWaveform->setIsWaveform(true);
    if (auto* lfoMeter = meter(P::LfoMeter))
    {
        lfoMeter->setIsStereo(false);
        lfoMeter->setIsDecibel(false);
        lfoMeter->setIsSymmetric(true);
        lfoMeter->setIsUp(true);
    }
    // Two destination lists for each of the five modulators; a modulator added later needs its
    // pair here too.
    for (auto index : {P::ModWheelDestination1, P::ModWheelDestination2, P::SlideDestination1, P::SlideDestination2,
                       P::PressureDestination1, P::PressureDestination2, P::LfoDestination1, P::LfoDestination2,
                       P::EnvelopeDestination1, P::EnvelopeDestination2})
        if (auto* dropdown = dynamic_cast<DropdownListContainer*>(control(index)))
            dropdown->useArrows(false);
    for (auto index : {P::Retrigger, P::FilterState, P::ArpeggiatorState})
        if (auto* button = dynamic_cast<OnOffContainer*>(control(index)))
            button->setForceSquare(true);
    if (auto* peak = meter(P::Peak))
    {
        peak->setForceAdapt(true);
        peak->setIsStereo(false);
        peak->setIsUp(true);
    }

    if (auto* filterType = radio(P::FilterType))
    {
        filterType->setIsWaveform(true);
        filterType->setIsHorizontal(true);
    }
    for (auto index : {P::AmpAttack, P::EnvelopeAttack})
        if (auto* c = control(index))
            c->setDisplayTitle(true);
    for (auto index : {P::Peak, P::FilterType, P::DoubleFilter, P::LfoMeter, P::LfoWaveform, P::LfoSyncMode})
        if (auto* c = control(index))
            c->setDisplayTitle(false);

    for (auto index : {P::ArpeggiatorSyncMode, P::ArpeggiatorPlayMode})
        if (auto* choice = radio(index))
            choice->setForceAdapt(true);

    // Still part of the setup, so it stays ahead of startListening.
    editor->showCurrentFilter();
    // Built and adjusted: the editor may now hear parameter changes.
    editor->startListening();
    return editor;
}

WebServiceSettings KivoProcessor::webServiceSettings()
{
    // Only the presence of the variable counts, not its value: setting it to "0" disables the
    // service as well. The settings returned are then default-constructed, with none of the
    // addresses below.
    if (std::getenv(KivoWebService::disableVariable) != nullptr)
        return {};
    return {KivoWebService::address, KivoWebService::versionPath, KivoWebService::helpPath, KivoWebService::productKey};
}

juce::AudioProcessor::BusesProperties KivoProcessor::busesProperties()
{
    return juce::AudioProcessor::BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

std::unique_ptr<PresetManager> KivoProcessor::createPresetLibrary(PresetManager::PresetsBinData archive)
{
    return std::make_unique<PresetManager>("kvprs", archive, "Electricity", new PresetParser());
}

KivoProcessor* KivoProcessor::create(InstrumentDSPKernel* dspKernel, PresetManager::PresetsBinData archive,
                                     WebServiceSettings service)
{
    // Owns the kernel while the library is being made: if createPresetLibrary throws, the kernel
    // is deleted instead of leaked.
    std::unique_ptr<InstrumentDSPKernel> kernelGuard(dspKernel);
    auto library = createPresetLibrary(archive);
    // The unique_ptr argument selects the other overload, so this is no recursion. That overload
    // guards the kernel again as its first step.
    return create(kernelGuard.release(), std::move(library), std::move(service));
}

KivoProcessor* KivoProcessor::create(InstrumentDSPKernel* dspKernel, std::unique_ptr<PresetManager> library,
                                     WebServiceSettings service)
{
    // Kernel and library both stay guarded during construction. If the constructor throws, the
    // guards delete them, which is why it gets get() and the releases come afterwards.
    std::unique_ptr<InstrumentDSPKernel> kernelGuard(dspKernel);
    auto* processor = new KivoProcessor(kernelGuard.get(), KivoWebService::productCode, library.get(),
                                        busesProperties(), std::move(service));
    // The processor owns both from here on.
    kernelGuard.release();
    library.release();
    processor->currentPage = 1;
    return processor;
}
