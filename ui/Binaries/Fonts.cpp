/*
 * Turns the Oswald font data into two shared juce::Font objects. Each is built on the first call
 * of its function and lives until exit, so the returned references stay valid.
 */
#include "LookAndFeel/Varnik.h"

#include "FontData.h"

namespace
{
juce::Font fontFromData(const char* data, int size)
{
    return juce::Font(juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size)));
}
} // namespace

namespace Varnik
{
const juce::Font& getFontLight()
{
    static const juce::Font font = fontFromData(FontData::OswaldLight_ttf, FontData::OswaldLight_ttfSize);
    return font;
}

const juce::Font& getFontBold()
{
    static const juce::Font font = fontFromData(FontData::OswaldBold_ttf, FontData::OswaldBold_ttfSize);
    return font;
}
} // namespace Varnik
