/*
 * Derives base sizes from the opening height and scales them by the current height on each query.
 * Drawing code reaches the right instance by walking up from the component being drawn.
 */
#include "LookAndFeel/UIMetrics.h"

#include <algorithm>

#include "LookAndFeel/Varnik.h"

void UIMetrics::initValues(float windowHeight, bool hasKeyboard, bool hasPageSelector)
{
    // The height must not be zero, as it divides here and in getCurrentRatio. A height of 720
    // gives a = 2 and a header of 70.
    const float a = windowHeight / 360.0f;
    initialWindowHeight = windowHeight;
    initialLineWidth = 1.5f * a;
    initialFontHeight = 20.0f * a;
    initialMargin = 2.2f * a;
    initialHeaderHeight = 35.0f * a;
    initialPageSelectorHeight = hasPageSelector ? 25.0f * a : 0.0f;
    initialKeyboardHeight = hasKeyboard ? 50.0f * a : 0.0f;
    // The share left for the controls: 720 with keyboard and page selector leaves 500, about 0.69.
    initialPluginRatio =
        (windowHeight - initialHeaderHeight - initialPageSelectorHeight - initialKeyboardHeight) / windowHeight;
}

float UIMetrics::getLineWidth() const
{
    const double scaled = static_cast<double>(getCurrentRatio() * initialLineWidth * initialPluginRatio);
    // Lines never get thinner than one unit, however small the editor.
    return static_cast<float>(std::max(1.0, scaled));
}

float UIMetrics::getHorizontalMargin() const
{
    const double scaled = static_cast<double>(getCurrentRatio() * initialMargin * initialPluginRatio);
    return static_cast<float>(std::max(1.0, scaled));
}

juce::Font UIMetrics::getValueFont() const
{
    return Varnik::getFontLight().withHeight(getValueFontHeight());
}

juce::Font UIMetrics::getTitleFont() const
{
    return Varnik::getFontLight().withHeight(1.5f * getValueFontHeight());
}

const UIMetrics& UIMetrics::of(const juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* provider = dynamic_cast<const UIMetricsProvider*>(c))
            return provider->getUIMetrics();
    return unset();
}

const UIMetrics& UIMetrics::unset()
{
    static const UIMetrics metrics;
    return metrics;
}
