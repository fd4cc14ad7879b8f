/*
 * Polls one atomic feedback cell per light on each tick, keeps a brightness for it in levels, and
 * paints the lights as a column of circles. update() changes the levels and requests the repaint;
 * paint() only reads them. Both loop to the smaller of ledCount and the size of levels, since both
 * are public and can differ.
 */
#include "UI/Controls/Meters/LEDView.h"

#include <algorithm>
#include <cmath>

void LEDView::setLEDCount(int count)
{
    ledCount = count;
    levels.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
}

void LEDView::setValues(std::atomic<float>* first, int count)
{
    values = first;
    valueCount = first != nullptr ? std::max(count, 0) : 0;
}

// Falls slowly at first, then quickly: from 1 the successive ticks give 0.88, about 0.52, then 0.
float LEDView::decay(float level)
{
    // From 1 at most: above about 1.05 the fade would grow instead and never end.
    const float l = std::min(level, 1.0f);
    return std::max(0.0f, l - 0.6f * (1.2f - l * l * l * l));
}

void LEDView::update()
{
    const int n = std::min(ledCount, static_cast<int>(levels.size()));
    if (n < 1 || values == nullptr)
        return;
    bool changed = false;
    for (int i = 0; i < n; ++i)
    {
        float& level = levels[static_cast<std::size_t>(i)];
        // Lights beyond the published values stay dark.
        std::atomic<float>* cell = i < valueCount ? &values[i] : nullptr;
        float v = cell != nullptr ? cell->load(std::memory_order_relaxed) : 0.0f;
        if (!trigMode)
        {
            if (v != level)
                changed = true;
            level = v;
            continue;
        }
        // Written as negated comparisons so that a NaN counts as no report.
        if (!(v > 0.0f) && !(level > 0.0f))
            continue;
        // Taken in one step, so that each report lights the light once; only a positive value is
        // replaced.
        while (cell != nullptr && v > 0.0f && !cell->compare_exchange_weak(v, 0.0f, std::memory_order_relaxed))
        {
        }
        // A failed exchange reloads v, so this is the value actually taken.
        level = v > 0.0f ? v : decay(level);
        changed = true;
    }
    if (changed)
        repaint();
}

void LEDView::paint(juce::Graphics& g)
{
    const int n = std::min(ledCount, static_cast<int>(levels.size()));
    if (n < 1)
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float c = h / static_cast<float>(n);
    // The circle fits both its cell and 60% of the width: 20 by 100 with 4 lights gives cells of
    // 25 and a diameter of 12.
    const float d = std::min(c, 0.6f * w);
    const float o = (c - d) * 0.5f;
    const float x = (w - d) * 0.5f;
    for (int i = 0; i < n; ++i)
    {
        const float level = levels[static_cast<std::size_t>(i)];
        // A dark light keeps an alpha of 0.4; NaN is drawn the same way.
        const float alpha = std::isnan(level) ? 0.4f : std::clamp(0.4f + 0.6f * level, 0.0f, 1.0f);
        g.setColour(mainColor.withAlpha(alpha));
        g.fillEllipse(x, static_cast<float>(i) * c + o, d, d);
    }
}
