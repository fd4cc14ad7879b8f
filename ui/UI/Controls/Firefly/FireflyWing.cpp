/*
 * Builds, colours and fills one wing from its index, its size and its flap. Nothing is cached:
 * each paint makes the outline anew in design units, scales it to the current bounds and fills it,
 * so a change of size or flap needs a repaint and no other upkeep.
 */
#include "UI/Controls/Firefly/FireflyWing.h"

#include <cmath>

#include "LookAndFeel/Varnik.h"

namespace
{
bool isUpper(int wingIndex)
{
    return wingIndex == 0 || wingIndex == 1;
}

// Outlines in a 1000 x 1000 design box.
juce::Path upperWing()
{
    // The two outlines use different heights of the same box, this one roughly y 205 to 510 and
    // the lower one roughly 520 to 795, so all four wings can be given the full height of the
    // container.
    juce::Path p;
    p.startNewSubPath(0.0f, 410.6f);
    p.cubicTo(0.0f, 398.2f, 8.1f, 387.3f, 19.9f, 383.8f);
    p.cubicTo(117.5f, 354.4f, 543.5f, 226.5f, 624.5f, 211.7f);
    p.cubicTo(676.9f, 202.1f, 758.4f, 204.4f, 793.2f, 211.7f);
    p.cubicTo(839.3f, 221.4f, 880.7f, 247.3f, 911.1f, 271.5f);
    p.cubicTo(940.1f, 294.6f, 935.8f, 339.8f, 903.2f, 357.4f);
    p.cubicTo(832.4f, 395.5f, 703.0f, 455.4f, 532.5f, 492.8f);
    p.cubicTo(325.4f, 538.3f, 117.7f, 497.8f, 36.1f, 477.7f);
    p.cubicTo(14.9f, 472.5f, 0.0f, 453.5f, 0.0f, 431.6f);
    p.lineTo(0.0f, 410.6f);
    p.closeSubPath();
    return p;
}

juce::Path lowerWing()
{
    juce::Path p;
    p.startNewSubPath(3.2f, 547.2f);
    p.cubicTo(1.6f, 531.4f, 16.0f, 518.6f, 31.5f, 522.0f);
    p.cubicTo(55.6f, 527.3f, 114.9f, 539.1f, 154.7f, 546.9f);
    p.cubicTo(180.6f, 552.0f, 206.7f, 555.6f, 233.1f, 557.5f);
    p.lineTo(591.3f, 584.3f);
    p.cubicTo(649.8f, 588.7f, 706.3f, 607.8f, 755.4f, 639.9f);
    p.lineTo(755.4f, 639.9f);
    p.cubicTo(801.0f, 669.7f, 790.7f, 739.2f, 738.4f, 754.5f);
    p.cubicTo(676.4f, 772.6f, 606.7f, 789.7f, 564.8f, 789.7f);
    p.cubicTo(476.2f, 789.7f, 218.8f, 806.4f, 129.2f, 778.2f);
    p.cubicTo(39.6f, 750.0f, 13.5f, 651.5f, 13.5f, 651.5f);
    p.lineTo(3.2f, 547.2f);
    p.closeSubPath();
    return p;
}
} // namespace

juce::Path FireflyWing::outline(int wingIndex, float w, float h)
{
    juce::Path p = isUpper(wingIndex) ? upperWing() : lowerWing();
    p.applyTransform(juce::AffineTransform::scale(w * 0.001f, h * 0.001f).translated(w * 0.015f, 0.0f));
    // Mirrors with x' = w - x, after the scaling because w is in pixels: at w = 200 the design
    // edge x = 0 lands at 3 and then at 197, next to the middle of the display.
    if (wingIndex == 0 || wingIndex == 2)
        p.applyTransform(juce::AffineTransform(-1.0f, 0.0f, w, 0.0f, 1.0f, 0.0f));
    return p;
}

juce::Colour FireflyWing::fillColour() const
{
    const juce::Colour base = isUpper(wingIndex) ? (lit ? Varnik::green : Varnik::blue) : juce::Colours::white;
    // flap must not be negative, or the root is not a number. 0 leaves the colour as it is; 1
    // gives darker(0.46), which keeps about 69 % of each channel.
    return base.darker(1.0f - std::cos(std::sqrt(flap)));
}

void FireflyWing::paint(juce::Graphics& g)
{
    g.setColour(fillColour());
    g.fillPath(outline(wingIndex, static_cast<float>(getWidth()), static_cast<float>(getHeight())));
}
