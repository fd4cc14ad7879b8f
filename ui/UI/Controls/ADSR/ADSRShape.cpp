#include "UI/Controls/ADSR/ADSRShape.h"

#include "LookAndFeel/UIMetrics.h"
#include "LookAndFeel/Varnik.h"

ADSRShape::ADSRShape()
{
    setInterceptsMouseClicks(false, false);
}

juce::Path ADSRShape::outline(float w, float h) const
{
    // Attack and decay take up to a quarter each, the plateau always a quarter, the release its
    // share of what is left.
    const float q = w / 4.0f;
    const float x1 = attack * q;
    const float x2 = x1 + decay * q;
    const float y2 = (1.0f - sustain) * h;
    const float x3 = x2 + q;
    juce::Path path;
    path.startNewSubPath(0.0f, h);
    path.lineTo(x1, 0.0f);
    path.lineTo(x2, y2);
    path.lineTo(x3, y2);
    path.lineTo(x3 + (w - x3) * release, h);
    path.closeSubPath();
    return path;
}

void ADSRShape::paint(juce::Graphics& g)
{
    const auto path = outline(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    g.setColour(Varnik::white.withAlpha(0.2f));
    g.fillPath(path);
    g.setColour(Varnik::white.darker(0.3f));
    g.strokePath(path, juce::PathStrokeType(UIMetrics::of(this).getLineWidth(), juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
}
