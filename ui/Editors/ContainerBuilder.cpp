/*
 * Maps a control type to a newly allocated container, handing it the designed parameter and its
 * linked ones in the shape its constructor takes. The helpers above build() do the conversion:
 * they cast each ParameterBase to Parameter or ParameterUI, and turn a missing or mismatched one
 * into a null pointer instead of failing. Linked parameters are told apart by position, except for
 * the double filter, which sorts them by unit. An unsuitable parameter is therefore not reported
 * here; the container receives the null.
 */
#include "Editors/ContainerBuilder.h"

#include "Editors/UIControlType.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/ADSR/ADSRContainer.h"
#include "UI/Controls/Button/SimpleButtonContainer.h"
#include "UI/Controls/Compressor/CompressorViewContainer.h"
#include "UI/Controls/Compressor/DoubleCompressorViewContainer.h"
#include "UI/Controls/Compressor/MultibandCompressorContainer.h"
#include "UI/Controls/Curve/SimpleCurveContainer.h"
#include "UI/Controls/CurveSequencer/CurveSequencerContainer.h"
#include "UI/Controls/DropdownList/DropdownListContainer.h"
#include "UI/Controls/Filter/DoubleFilterContainer.h"
#include "UI/Controls/Filter/FilterContainer.h"
#include "UI/Controls/Firefly/FireflyViewContainer.h"
#include "UI/Controls/Granulizer/GranulizerViewContainer.h"
#include "UI/Controls/Knob/KnobContainer.h"
#include "UI/Controls/Meters/LEDContainer.h"
#include "UI/Controls/Meters/PeakMeterContainer.h"
#include "UI/Controls/MutableContainer/MutableContainer.h"
#include "UI/Controls/OnOff/BitFlagsGroupContainer.h"
#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Controls/OnOff/OnOffGroupContainer.h"
#include "UI/Controls/Oscilloscopes/MultiOscilloscopeContainer.h"
#include "UI/Controls/Phaser/PhaserViewContainer.h"
#include "UI/Controls/Radio/RadioContainer.h"
#include "UI/Controls/Sample/SampleViewContainer.h"
#include "UI/Controls/Slider/DoubleSliderContainer.h"
#include "UI/Controls/Slider/SliderContainer.h"
#include "UI/Controls/StepSequencer/StepSequencerContainer.h"
#include "UI/Controls/Waveshaper/TableWaveshaperViewContainer.h"
#include "UI/Controls/Waveshaper/WaveshaperViewContainer.h"
#include "UI/Controls/Wavetable/WavetableViewContainer.h"
#include "UI/Controls/XY/TimeStopXYControlContainer.h"
#include "UI/Controls/XY/XYControlContainer.h"
#include "UI/Controls/XY/XYMidiContainer.h"

namespace
{
// Null when `p` is null or of another type, so calls can be nested around linkedAt() without a
// check between.
Parameter* asParameter(ParameterBase* p)
{
    return dynamic_cast<Parameter*>(p);
}

// The counterpart of asParameter() for the containers that take a ParameterUI; the same null rule
// holds.
ParameterUI* asDisplay(ParameterBase* p)
{
    return dynamic_cast<ParameterUI*>(p);
}

// Past the end gives null, which lets build() ask for a second linked parameter when the design
// names one or none.
ParameterBase* linkedAt(const std::vector<ParameterBase*>& linked, std::size_t i)
{
    return i < linked.size() ? linked[i] : nullptr;
}

// Keeps length and order: an entry that is not a Parameter stays as a null in its place, so index
// i here still means linked[i]. Dropping the nulls would shift every later parameter.
std::vector<Parameter*> allAsParameters(const std::vector<ParameterBase*>& linked)
{
    std::vector<Parameter*> result;
    result.reserve(linked.size());
    for (auto* p : linked)
        result.push_back(asParameter(p));
    return result;
}

// The designed parameter and its linked ones sorted into two filters by unit: the first of
// each kind goes to the first filter, the second to the second, further ones are ignored.
std::pair<FilterParameterGroup, FilterParameterGroup> filterGroups(ParameterBase* p,
                                                                   const std::vector<ParameterBase*>& linked)
{
    // A slot counts as free while its member is null, so the groups have to start out with null
    // members.
    FilterParameterGroup groups[2];
    // The pointer to member selects the kind of slot, so one search serves all four kinds. When
    // both groups have that slot filled, the loop ends and the parameter is dropped.
    const auto place = [&](Parameter* FilterParameterGroup::*member, Parameter* parameter) {
        for (auto& group : groups)
            if (group.*member == nullptr)
            {
                group.*member = parameter;
                return;
            }
    };
    // The designed parameter goes first, which gives it the first filter's slot for its kind.
    std::vector<ParameterBase*> all{p};
    all.insert(all.end(), linked.begin(), linked.end());
    // Each kind is counted on its own, whatever stands next to it. Two frequencies followed by one
    // resonance give the first filter a frequency and the resonance, and the second filter a
    // frequency alone.
    for (auto* entry : all)
    {
        auto* parameter = asParameter(entry);
        if (parameter == nullptr)
            continue;
        // Gain and resonance share the decibel unit, so the name decides: one containing "Res",
        // matched with its case, is a resonance, and any other is a gain. Parameters with other
        // units are left out, so changing a unit or a name can move a control or remove it.
        if (parameter->unit == UnitHertz)
            place(&FilterParameterGroup::frequency, parameter);
        else if (parameter->unit == UnitOnOff)
            place(&FilterParameterGroup::onOff, parameter);
        else if (parameter->unit == UnitDecibels)
            place(parameter->name.find("Res") != std::string::npos ? &FilterParameterGroup::resonance
                                                                   : &FilterParameterGroup::gain,
                  parameter);
    }
    return {groups[0], groups[1]};
}
} // namespace

// The container comes from plain new and no pointer to it is kept here, so releasing it is up to
// the code that receives it. `linked`, `names` and `colours` may be empty; types that have no use
// for them ignore them.
UIContainer* ContainerBuilder::build(ParameterBase* p, std::string title, int type, std::vector<ParameterBase*> linked,
                                     std::vector<std::string> names, std::vector<juce::Colour> colours)
{
    switch (type)
    {
        case UISlider:
            return new SliderContainer(asParameter(p), title, false, names);
        case UIDoubleSlider:
            return new DoubleSliderContainer(asParameter(p), asParameter(linkedAt(linked, 0)), title, colours);
        case UIKnob:
            // The count of linked parameters picks the constructor, not their type: a linked one
            // that is no ParameterUI still selects the second form, with a null.
            if (linked.empty())
                return new KnobContainer(asParameter(p), title, false, names);
            return new KnobContainer(asParameter(p), asDisplay(linked[0]), title, false, names);
        case UIWaveformKnob:
            // This knob takes a single name rather than the list; an empty list becomes an empty
            // string, since names[0] would not exist.
            return new WaveformKnobContainer(asParameter(p), title, false, names.empty() ? std::string() : names[0]);
        case UIOnOff:
            return new OnOffContainer(asParameter(p), title, names);
        case UIOnOffGroup:
        {
            // The group takes one list with the designed parameter at index 0, so linked[i] ends
            // up at index i + 1. `names` is passed on without such a shift.
            auto parameters = allAsParameters(linked);
            parameters.insert(parameters.begin(), asParameter(p));
            return new OnOffGroupContainer(parameters, title, names);
        }
        case UIBitFlagsGroup:
            return new BitFlagsGroupContainer(asParameter(p), title, names);
        case UISimpleButton:
            return new SimpleButtonContainer(asParameter(p), title);
        case UIXYControl:
            return new XYControlContainer<XYControlView>(asParameter(p), asParameter(linkedAt(linked, 0)), title);
        case UITimeStopXYControl:
            return new TimeStopXYControlContainer(asParameter(p), asParameter(linkedAt(linked, 0)),
                                                  asParameter(linkedAt(linked, 1)), title);
        case UIXYMidi:
            // Two linked parameters select the three-parameter form and further ones are ignored;
            // with one or none the shorter form is used, its second parameter null if missing.
            if (linked.size() >= 2)
                return new XYMidiContainer(asParameter(p), asParameter(linked[0]), asParameter(linked[1]), title);
            return new XYMidiContainer(asParameter(p), asParameter(linkedAt(linked, 0)), title);
        case UIFilter:
            return new FilterContainer(asParameter(p), asParameter(linkedAt(linked, 0)), title);
        case UIDoubleFilter:
        {
            // Order within `linked` matters here just among parameters of the same kind.
            const auto [first, second] = filterGroups(p, linked);
            return new DoubleFilterContainer(first, second, title);
        }
        case UIRadio:
            return new RadioContainer(asParameter(p), title, names);
        case UIPeakMeter:
            return new PeakMeterContainer(asDisplay(p), title);
        case UIGranulizerView:
            return new GranulizerViewContainer(asDisplay(p), title);
        case UILED:
            return new LEDContainer(asDisplay(p), title);
        case UIDropdownList:
            // The list receives the ParameterBase itself, uncast, so it accepts parameters that
            // asParameter() would turn into null.
            return new DropdownListContainer(p, title, names, colours);
        case UIStepSequencer:
            // Unlike the on/off group, the designed parameter is passed apart from the list, so
            // index 0 of the list is linked[0].
            return new StepSequencerContainer(asParameter(p), allAsParameters(linked), title);
        case UICurveSequencer:
            return new CurveSequencerContainer(asParameter(p), allAsParameters(linked), title);
        case UIMutable:
        {
            // Same layout as the on/off group: designed parameter first, linked ones after it.
            auto parameters = allAsParameters(linked);
            parameters.insert(parameters.begin(), asParameter(p));
            return new MutableContainer(parameters, title);
        }
        case UIADSR:
            return new ADSRContainer(asParameter(p), allAsParameters(linked), title);
        case UIMultiOscilloscope:
            return new MultiOscilloscopeContainer(asDisplay(p), title);
        case UIWaveshaperView:
            // A single linked parameter already selects the longer form, whose last parameter is
            // then null.
            if (linked.empty())
                return new WaveshaperViewContainer(asParameter(p), title);
            return new WaveshaperViewContainer(asParameter(p), asParameter(linkedAt(linked, 0)),
                                               asParameter(linkedAt(linked, 1)), title);
        case UIFireflyView:
            return new FireflyViewContainer(asDisplay(p), title);
        case UIWavetableView:
            return new WavetableViewContainer(asParameter(p), asParameter(linkedAt(linked, 0)), title);
        case UITableWaveshaperView:
            return new TableWaveshaperViewContainer(asParameter(p), asParameter(linkedAt(linked, 0)),
                                                    asParameter(linkedAt(linked, 1)), title);
        // The two linked positions differ in type: the first is cast to ParameterUI, the second to
        // Parameter, so swapping them in a design can turn both into null.
        case UISimpleCurve:
            // Linked parameters beyond the second are ignored.
            return new SimpleCurveContainer(asParameter(p), title, asDisplay(linkedAt(linked, 0)),
                                            asParameter(linkedAt(linked, 1)));
        case UISampleView:
            return new SampleViewContainer(asDisplay(p), allAsParameters(linked), title);
        case UIPhaserView:
            return new PhaserViewContainer(asParameter(p), asParameter(linkedAt(linked, 0)), title);
        case UICompressorView:
            return new CompressorViewContainer(asDisplay(p), asParameter(linkedAt(linked, 0)),
                                               asParameter(linkedAt(linked, 1)), title);
        case UIMultibandCompressor:
            return new MultibandCompressorContainer(asDisplay(p), allAsParameters(linked), title);
        case UIDoubleCompressorView:
            return new DoubleCompressorViewContainer(asDisplay(p), asParameter(linkedAt(linked, 0)),
                                                     asParameter(linkedAt(linked, 1)), title);
        // A type without a case gives null, so the result needs a check before use; a new control
        // type needs its case added above.
        default:
            return nullptr;
    }
}
