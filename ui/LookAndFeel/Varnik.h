#pragma once

#include <juce_graphics/juce_graphics.h>

// The product's palette and shared fonts.
namespace Varnik
{
inline const juce::Colour blue{0xff00b8f8};
inline const juce::Colour orange{0xffffa600};
inline const juce::Colour yellow{0xffffcc00};
inline const juce::Colour green{0xff54bd61};
inline const juce::Colour red{0xffff6759};
inline const juce::Colour mauve{0xff977be4};
inline const juce::Colour background{0xff1d1d1d};
// Not the framework's pure white.
inline const juce::Colour white{0xffeee2df};
inline const juce::Colour blackScreen{0xff000000};

// Oswald Light and Oswald Bold from the embedded data, each made once (thread-safe) and kept for
// the life of the module. Callers copy the font and set their own height.
const juce::Font& getFontLight();
const juce::Font& getFontBold();
} // namespace Varnik
