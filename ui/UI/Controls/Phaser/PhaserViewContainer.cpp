#include "UI/Controls/Phaser/PhaserViewContainer.h"

#include <algorithm>
#include <cmath>

#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"

PhaserViewContainer::PhaserViewContainer(Parameter* p, Parameter* frequency, std::string t)
    : UIContainer(p, std::move(t)), frequencyParameter(frequency)
{
    // The display runs under the title: a drag may start there too.
    titleLabel.setInterceptsMouseClicks(false, false);
}

float PhaserViewContainer::noteOfFrequency(float frequency)
{
    return frequency > 0.0f ? 17.31234f * std::log(frequency * 0.1223122f) : -1500.0f;
}

float PhaserViewContainer::frequencyOfNote(float note)
{
    return note <= -1500.0f ? 0.0f : 8.175799f * std::exp(0.0577623f * std::min(note, 1499.0f));
}

float PhaserViewContainer::notePosition(float note)
{
    return (note - 13.0f) / 125.0f;
}

float PhaserViewContainer::notchNote(int i, int n, float centre, float spread)
{
    const float u = 2.0f * (static_cast<float>(i) - static_cast<float>(n - 1) * 0.5f) / static_cast<float>(n);
    const float s = std::atanh(u);
    const float factor = std::pow(10.0f, (spread - 24.0f) * 0.05f * 0.8f);
    return centre - 1.3f * s / factor;
}

void PhaserViewContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    treeState = &state;
    if (frequencyParameter != nullptr)
        frequencyHostParameter.bind(state, juce::String(frequencyParameter->name));
}

void PhaserViewContainer::setNotchesCount(int count)
{
    if (count == notchesCount)
        return;
    notchesCount = count;
    repaint();
}

void PhaserViewContainer::setFeedback(float feedback)
{
    notchWidth = std::abs(feedback) * 2.0f / 100.0f + 3.0f;
    repaint();
}

void PhaserViewContainer::setDepth(float depthPercent)
{
    depth = depthPercent / 100.0f;
    repaint();
}

void PhaserViewContainer::setValues(const std::atomic<float>* centres, const std::atomic<float>* spreads)
{
    centreNotes = centres;
    spreadValues = spreads;
    repaint();
}

void PhaserViewContainer::resized()
{
    UIContainer::resized();
    borderPath.clear();
}

void PhaserViewContainer::drawBorder(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (borderPath.isEmpty())
    {
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        borderPath.startNewSubPath(1.0f, 1.0f);
        borderPath.lineTo(1.0f, fh - 1.0f);
        borderPath.quadraticTo(static_cast<float>(w / 2), static_cast<float>((2 * h) / 3), fw - 1.0f, fh - 1.0f);
        borderPath.lineTo(fw - 1.0f, 1.0f);
        borderPath.quadraticTo(static_cast<float>(w / 2), static_cast<float>(h / 3), 1.0f, 1.0f);
        borderPath.closeSubPath();
    }
    g.reduceClipRegion(borderPath);
}

void PhaserViewContainer::drawGrid(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float lw = getMetrics().getLineWidth();
    auto lines = [&](const std::vector<int>& frequencies, float alpha) {
        juce::Path path;
        for (const int f : frequencies)
        {
            const float note = 12.0f * std::log2(static_cast<float>(f) / 440.0f) + 69.0f;
            const float x = w * std::clamp(notePosition(note), 0.0f, 1.0f);
            path.startNewSubPath(x, 0.0f);
            path.lineTo(x, h);
        }
        g.setColour(juce::Colours::white.withAlpha(alpha));
        g.strokePath(path, juce::PathStrokeType(lw));
    };
    lines(minorFrequencies, 0.1f);
    lines(majorFrequencies, 0.4f);
    juce::Path middle;
    const float y = static_cast<float>(getHeight() / 2);
    middle.startNewSubPath(0.0f, y);
    middle.lineTo(w, y);
    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.strokePath(middle, juce::PathStrokeType(lw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PhaserViewContainer::drawNotches(juce::Graphics& g)
{
    if (centreNotes == nullptr || spreadValues == nullptr)
        return;
    const float w = static_cast<float>(getWidth());
    const float half = static_cast<float>(getHeight() / 2);
    const float alpha = std::clamp(depth, 0.0f, 1.0f);
    juce::ColourGradient gradient(Varnik::mauve.withAlpha(alpha), 0.0f, 0.0f, Varnik::red.withAlpha(alpha), w, 0.0f,
                                  false);
    gradient.addColour(0.2, Varnik::blue.withAlpha(alpha));
    gradient.addColour(0.4, Varnik::green.withAlpha(alpha));
    gradient.addColour(0.6, Varnik::yellow.withAlpha(alpha));
    gradient.addColour(0.8, Varnik::orange.withAlpha(alpha));

    const float halfWidth = notchWidth * 0.5f * w * 0.0022f;
    juce::Path notches;
    for (int row = 0; row < 2; ++row)
    {
        const float centre = centreNotes[row].load(std::memory_order_relaxed);
        const float spread = spreadValues[row].load(std::memory_order_relaxed);
        for (int i = 0; i < notchesCount; ++i)
        {
            const float p = notePosition(notchNote(i, notchesCount, centre, spread));
            if (!(p >= 0.0f && p <= 1.0f))
                continue;
            const float y = static_cast<float>(row) * half;
            notches.addRectangle(p * w - halfWidth, y, 2.0f * halfWidth, half);
        }
    }
    g.setGradientFill(gradient);
    g.fillPath(notches);
}

void PhaserViewContainer::paint(juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState clip(g);
    drawBorder(g);
    drawGrid(g);
    drawNotches(g);
    g.setColour(juce::Colours::white);
    g.strokePath(borderPath, juce::PathStrokeType(3.0f * getMetrics().getLineWidth()));
}

void PhaserViewContainer::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || !frequencyHostParameter.isBound())
        return;
    frequencyHostParameter.beginEdit();
    mouseDownPosition = event.getPosition();
    mouseDownNote = noteOfFrequency(frequencyHostParameter.getPlainValue());
}

void PhaserViewContainer::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || !frequencyHostParameter.isEditing() || getWidth() <= 0)
        return;
    const float dx = static_cast<float>(event.getPosition().x - mouseDownPosition.x);
    const float note = mouseDownNote + dx / static_cast<float>(getWidth()) * 127.0f;
    frequencyHostParameter.setPlainValue(frequencyOfNote(note));
}

void PhaserViewContainer::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    frequencyHostParameter.endEdit();
}
