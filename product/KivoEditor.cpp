/*
 * Keeps the filter display in step with two parameters, filter type and double filter. The
 * constructor looks the display up once; seeding then sets both from current values, and
 * parameterChanged applies later changes. Base-class handling runs first on both paths, and
 * without a display nothing more happens.
 */
#include "KivoEditor.h"

#include <cmath>

#include "KivoParameterList.h"
#include "KivoProcessor.h"
#include "UI/Controls/Filter/FilterContainer.h"

KivoEditor::KivoEditor(KivoProcessor& owner, PluginDesign* design, ContainerBuilder* builder)
    : InstrumentEditor(owner, design, builder),
      filterDisplay(dynamic_cast<FilterContainer*>(getControl(static_cast<int>(KivoParameterList::FilterCutoff))))
{
}

KivoEditor::~KivoEditor()
{
    // Ends callbacks while this class's members and its parameterChanged override still exist.
    stopListening();
}

int KivoEditor::filterTypeFor(float filterType)
{
    // Rounds to the nearest type, with 0 for results outside 1 to 3: 1.6 gives 2, but 3.5 rounds
    // to 4 and gives 0.
    const auto t = static_cast<int>(std::round(filterType));
    return (t >= 1 && t <= 3) ? t : 0;
}

int KivoEditor::filterOrderFor(float doubleFilter)
{
    // 0.5 rounds to 1 and gives order 2; 0.4 gives order 1.
    return std::round(doubleFilter) != 0.0f ? 2 : 1;
}

void KivoEditor::showCurrentFilter()
{
    if (filterDisplay == nullptr)
        return;
    filterDisplay->setType(static_cast<BiquadFilterType>(
        filterTypeFor(getParameterValue(static_cast<int>(KivoParameterList::FilterType)))));
    filterDisplay->setOrder(filterOrderFor(getParameterValue(static_cast<int>(KivoParameterList::DoubleFilter))));
}

void KivoEditor::seedFromCurrentValues()
{
    InstrumentEditor::seedFromCurrentValues();
    showCurrentFilter();
}

void KivoEditor::parameterChanged(const juce::String& id, float value)
{
    InstrumentEditor::parameterChanged(id, value);
    if (filterDisplay == nullptr)
        return;
    if (idMatchesParameter(id, static_cast<int>(KivoParameterList::FilterType)))
        filterDisplay->setType(static_cast<BiquadFilterType>(filterTypeFor(value)));
    else if (idMatchesParameter(id, static_cast<int>(KivoParameterList::DoubleFilter)))
        filterDisplay->setOrder(filterOrderFor(value));
}
