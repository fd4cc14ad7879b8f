#include "Editors/ContainerBuilder.h"

#include "Editors/UIControlType.h"
#include "Parameters/Parameter.h"
#include "UI/Controls/ADSR/ADSRContainer.h"
#include "UI/Controls/CurveSequencer/CurveSequencerContainer.h"
#include "UI/Controls/DropdownList/DropdownListContainer.h"
#include "UI/Controls/Filter/FilterContainer.h"
#include "UI/Controls/Knob/KnobContainer.h"
#include "UI/Controls/Meters/PeakMeterContainer.h"
#include "UI/Controls/MutableContainer/MutableContainer.h"
#include "UI/Controls/OnOff/OnOffContainer.h"
#include "UI/Controls/Radio/RadioContainer.h"
#include "UI/Controls/Slider/SliderContainer.h"
#include "UI/Controls/StepSequencer/StepSequencerContainer.h"
#include "UI/Controls/XY/XYControlContainer.h"

namespace
{
Parameter* asParameter(ParameterBase* p)
{
    return dynamic_cast<Parameter*>(p);
}

ParameterUI* asDisplay(ParameterBase* p)
{
    return dynamic_cast<ParameterUI*>(p);
}

ParameterBase* linkedAt(const std::vector<ParameterBase*>& linked, std::size_t i)
{
    return i < linked.size() ? linked[i] : nullptr;
}

std::vector<Parameter*> allAsParameters(const std::vector<ParameterBase*>& linked)
{
    std::vector<Parameter*> result;
    result.reserve(linked.size());
    for (auto* p : linked)
        result.push_back(asParameter(p));
    return result;
}
} // namespace

UIContainer* ContainerBuilder::build(ParameterBase* p, std::string title, int type, std::vector<ParameterBase*> linked,
                                     std::vector<std::string> names, std::vector<juce::Colour> colours)
{
    switch (type)
    {
        case UISlider:
            return new SliderContainer(asParameter(p), title, false, names);
        case UIKnob:
            if (linked.empty())
                return new KnobContainer(asParameter(p), title, false, names);
            return new KnobContainer(asParameter(p), asDisplay(linked[0]), title, false, names);
        case UIWaveformKnob:
            return new WaveformKnobContainer(asParameter(p), title, false, names.empty() ? std::string() : names[0]);
        case UIOnOff:
            return new OnOffContainer(asParameter(p), title, names);
        case UIXYControl:
            return new XYControlContainer<XYControlView>(asParameter(p), asParameter(linkedAt(linked, 0)), title);
        case UIFilter:
            return new FilterContainer(asParameter(p), asParameter(linkedAt(linked, 0)), title);
        case UIRadio:
            return new RadioContainer(asParameter(p), title, names);
        case UIPeakMeter:
            return new PeakMeterContainer(asDisplay(p), title);
        case UIDropdownList:
            return new DropdownListContainer(p, title, names, colours);
        case UIStepSequencer:
            return new StepSequencerContainer(asParameter(p), allAsParameters(linked), title);
        case UICurveSequencer:
            return new CurveSequencerContainer(asParameter(p), allAsParameters(linked), title);
        case UIMutable:
        {
            auto parameters = allAsParameters(linked);
            parameters.insert(parameters.begin(), asParameter(p));
            return new MutableContainer(parameters, title);
        }
        case UIADSR:
            return new ADSRContainer(asParameter(p), allAsParameters(linked), title);
        default:
            return nullptr;
    }
}
