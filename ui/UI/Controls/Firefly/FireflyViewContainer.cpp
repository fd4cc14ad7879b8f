/*
 * Turns four live engine values into wing positions and note labels. attach finds the values,
 * update polls them and touches the components when a number differs from the one last shown, and
 * layoutWings places the wings from the shown levels, so it also serves resized. A pair that
 * attach did not find stays null, and update skips that half of the display.
 */
#include "UI/Controls/Firefly/FireflyViewContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "UI/Performance/MusicUtils.h"
#include "UI/Controls/ParameterBinding.h"

FireflyViewContainer::FireflyViewContainer(ParameterUI* parameterToShow, std::string title)
    : UIContainer(parameterToShow, std::move(title)), leftLabel(std::make_unique<juce::Label>()),
      rightLabel(std::make_unique<juce::Label>()), font(Varnik::getFontLight())
{
    alwaysUpdate = true;
    leftLabel->setColour(juce::Label::textColourId, Varnik::green);
    rightLabel->setColour(juce::Label::textColourId, Varnik::blue);
    leftLabel->setJustificationType(juce::Justification::left);
    rightLabel->setJustificationType(juce::Justification::right);
    labels = {leftLabel.get(), rightLabel.get()};
    for (auto* label : labels)
        addAndMakeVisible(*label);
    for (int i = 0; i < 4; ++i)
    {
        auto wing = std::make_unique<FireflyWing>();
        wing->wingIndex = i;
        addAndMakeVisible(*wing);
        wings.push_back(std::move(wing));
    }
}

juce::String FireflyViewContainer::frequencyText(float f)
{
    // Semitones on the MIDI scale, 17.31234 being 12 / ln 2: 440 Hz gives 69, and 450 Hz gives
    // 69.39, shown as A4, +0.39 and 450.0Hz. Zero, negative and NaN inputs fail the comparison and
    // take -1500.
    float r = f > 0.0f ? 17.31234f * std::log(f * 0.1223122f) : -1500.0f;
    // An infinite frequency passes the comparison above, and casting its result to int would be
    // undefined.
    if (!std::isfinite(r))
        r = -1500.0f;
    const int t = static_cast<int>(std::round(r));
    const float d = r - static_cast<float>(t);
    char deviation[32];
    std::snprintf(deviation, sizeof(deviation), d > 0.0f ? "+%.2f" : "%.2f", static_cast<double>(d));
    return MusicUtils::noteNumberToNoteName(t) + "\n" + juce::String(deviation) + "\n" + juce::String(f, 1) + "Hz";
}

void FireflyViewContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    if (parameter == nullptr)
        return;
    // Each pair is read only when the parameter publishes both of its values.
    const auto pair = [&](int slot) -> const std::atomic<float>* {
        const auto first = FeedbackCells::find(state, *parameter, slot);
        const auto second = FeedbackCells::find(state, *parameter, slot + 1);
        // Only the first pointer is returned and update reads element 1 from it, so the two cells
        // have to lie next to each other in memory.
        return first.exists() && second.exists() ? first.valuePointer() : nullptr;
    };
    levels = pair(0);
    frequencies = pair(2);
}

void FireflyViewContainer::update()
{
    if (frequencies != nullptr)
        for (std::size_t i = 0; i < 2; ++i)
        {
            const float f = frequencies[i].load(std::memory_order_relaxed);
            if (f != shownFrequencies[i])
            {
                shownFrequencies[i] = f;
                labels[i]->setText(frequencyText(f), juce::dontSendNotification);
            }
        }
    if (levels == nullptr)
        return;
    bool changed = false;
    for (std::size_t i = 0; i < 2; ++i)
    {
        const float level = levels[i].load(std::memory_order_relaxed);
        if (level != shownLevels[i])
        {
            shownLevels[i] = level;
            changed = true;
        }
    }
    if (changed)
    {
        layoutWings();
        // A small change can leave the whole-pixel bounds as they were while the wing colour still
        // follows the level, so moving the wings does not replace the repaint.
        repaint();
    }
}

void FireflyViewContainer::layoutWings()
{
    const float q = static_cast<float>(getWidth()) / 4.0f;
    for (std::size_t i = 0; i < wings.size(); ++i)
    {
        auto& wing = *wings[i];
        const float level = shownLevels[i < 2 ? 0 : 1];
        wing.flap = level;
        wing.lit = false;
        const bool left = i == 0 || i == 2;
        // The inner edges stay near the middle and the outer ones move in as the level rises. At
        // width 400, level 0 gives 100 to 199 on the left and 200 to 300 on the right, level 0.5
        // gives 150 to 199 and 200 to 250. From level 1 on the left edges cross, hence min and abs
        // below.
        const auto from = static_cast<int>(left ? q * (1.0f + level) : 2.0f * q);
        const auto to = static_cast<int>(left ? 2.0f * q - 1.0f : q * (3.0f - level));
        wing.setBounds(std::min(from, to), 0, std::abs(to - from), getHeight());
    }
}

void FireflyViewContainer::resized()
{
    UIContainer::resized();
    const auto* parent = getParentComponent();
    const float s = parent != nullptr ? static_cast<float>(parent->getHeight()) * 0.18f : 0.0f;
    const int w = getWidth(), h = getHeight();
    const int strip = static_cast<int>(s);
    leftLabel->setBounds(0, static_cast<int>(static_cast<float>(h) - s), w / 4, strip);
    rightLabel->setBounds(w * 3 / 4, static_cast<int>(static_cast<float>(h) - s), w / 4, strip);
    // Three lines at 0.3 of the strip take 0.9 of its height: a parent 500 high gives a strip of
    // 90 and a font height of 27.
    font.setHeight(s * 0.3f);
    for (auto* label : labels)
        label->setFont(font);
    layoutWings();
}
