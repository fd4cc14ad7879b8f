/*
 * Builds a row of sliders from a list of parameters and lays an envelope outline over the first
 * four. `parameters` and `sliders` run in parallel, so an index means the same column in both. A
 * change in one of the first four sliders calls valueDidChange(), which copies their positions
 * into the outline and repaints it. Attaching, colouring and updating are passed on to every
 * slider.
 */
#include "UI/Controls/ADSR/ADSRContainer.h"

#include "Parameters/Parameter.h"
#include "UI/Controls/ParameterBinding.h"

ADSRContainer::ADSRContainer(Parameter* first, std::vector<Parameter*> others, std::string t)
    : UIContainer(first, std::move(t)), outline(new ADSRShape())
{
    // The flag only; the editor switches the title back on where it wants one.
    displayTitle = false;
    parameters.push_back(first);
    parameters.insert(parameters.end(), others.begin(), others.end());
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        // Owned through the raw pointers in `sliders` and deleted in the destructor; adding a
        // child component does not transfer ownership.
        auto* slider = new SliderContainer(parameters[i], "", false, {});
        slider->setUseMargins(false, false);
        // Only the four stage columns drive the outline and hide their titles; later columns do
        // neither.
        if (i <= 3)
        {
            slider->setDisplayTitle(false);
            slider->slider->onValueChange = [this] { valueDidChange(); };
        }
        else if (parameters[i] != nullptr && parameters[i]->name.find("Velocity") != std::string::npos)
        {
            slider->setTitle("VELOCITY");
        }
        sliders.push_back(slider);
        addAndMakeVisible(slider);
    }
    // Added last, so it is drawn above the sliders.
    addAndMakeVisible(outline);
}

ADSRContainer::~ADSRContainer()
{
    for (auto* slider : sliders)
        delete slider;
    delete outline;
}

void ADSRContainer::resized()
{
    UIContainer::resized();
    const auto n = static_cast<float>(sliders.size());
    // Leaves before the divisions by n below.
    if (sliders.empty())
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
    const float lw = getMetrics().getLineWidth();
    const float top = displayTitle ? t + titleHeight : t;
    const float bottom = h - b;
    const float iw = w - (l + r);
    const float cw = iw / n;
    for (std::size_t i = 0; i < sliders.size(); ++i)
    {
        const float fi = static_cast<float>(i);
        if (i <= 3)
            sliders[i]->setBounds(static_cast<int>(l + fi * cw), static_cast<int>(top), static_cast<int>(cw),
                                  static_cast<int>(bottom - top));
        else
        {
            // With width 500, no side margins and five sliders, cw is 100 and inset is 15: the
            // fifth column starts at 407 and is 92 wide after truncation. It starts at t rather
            // than top, so the container's own title does not push it down.
            const float inset = 0.15f * (w / n);
            sliders[i]->setBounds(static_cast<int>(l + fi * cw + inset / 2.0f), static_cast<int>(t),
                                  static_cast<int>(cw - inset / 2.0f), static_cast<int>(bottom - t));
        }
        // setBounds calls resized only when the size changes; this call lays the slider out in any
        // case.
        sliders[i]->resized();
    }
    // Covers the four stage columns: 4 * 500 / 5 = 400 pixels in the same example.
    outline->setBounds(static_cast<int>(l), static_cast<int>(top + lw), static_cast<int>(4.0f * iw / n),
                       static_cast<int>(bottom - (top + lw)));
}

void ADSRContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    if (parameter != nullptr && FeedbackCells::find(state, *parameter).exists())
        alwaysUpdate = true;
    for (auto* slider : sliders)
        slider->attach(state);
    // The outline shows the attached values even where they equal the sliders' starting ones.
    valueDidChange();
}

void ADSRContainer::setMainColor(juce::Colour colour)
{
    UIContainer::setMainColor(colour);
    for (auto* slider : sliders)
        slider->setMainColor(colour);
}

void ADSRContainer::update()
{
    for (auto* slider : sliders)
        slider->update();
}

float ADSRContainer::getValueForParameter(int i) const
{
    if (i < 0 || i >= static_cast<int>(sliders.size()))
        return 0.0f;
    auto& s = *sliders[static_cast<std::size_t>(i)]->slider;
    // The proportion follows the slider's skew, so the outline matches the position on screen
    // rather than the raw value.
    return static_cast<float>(s.valueToProportionOfLength(s.getValue()));
}

void ADSRContainer::valueDidChange()
{
    // A stage without a slider reads as 0.
    outline->attack = getValueForParameter(0);
    outline->decay = getValueForParameter(1);
    outline->sustain = getValueForParameter(2);
    outline->release = getValueForParameter(3);
    outline->repaint();
}

std::vector<ControlParameter> ADSRContainer::getRightClickParameters(const juce::MouseEvent& event)
{
    const int n = static_cast<int>(sliders.size());
    const int x = event.getPosition().x;
    const float w = static_cast<float>(getWidth());
    // Finds the first column whose right edge lies beyond x, in equal slices of the full width,
    // margins included. With width 500 and five columns, x = 230 passes the edges 100 and 200 and
    // stops at 300, index 2. An x on an edge belongs to the column to its right; an x at or past
    // the width reports nothing.
    for (int i = 0; i < n; ++i)
        if (static_cast<float>(i + 1) * w / static_cast<float>(n) > static_cast<float>(x))
        {
            auto* p = parameters[static_cast<std::size_t>(i)];
            if (p == nullptr)
                return {};
            return {ControlParameter(juce::String(p->name), p)};
        }
    return {};
}
