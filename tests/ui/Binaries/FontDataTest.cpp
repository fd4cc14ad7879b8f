/*
 * Checks the resources embedded as FontData and the fonts built from them. The first tests go
 * through the lists and the lookup by name, comparing both with the symbols themselves. The later
 * ones open the bytes: the fonts are read by a small parser of the TrueType name table, the PNG
 * and SVG data by JUCE's own loaders. The last test asks Varnik for its shared fonts and measures
 * text with them.
 */
#include <cstring>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "FontData.h"
#include "LookAndFeel/Varnik.h"

namespace
{
juce::String resourceText(const char* name)
{
    // An unknown name gives a null pointer and so an empty string, which then shows up as a failed
    // parse in the caller.
    int size = 0;
    const char* data = FontData::getNamedResource(name, size);
    return data == nullptr ? juce::String() : juce::String::fromUTF8(data, size);
}

// A name a TrueType file declares (record `id` of its 'name' table, read as Windows UTF-16
// or Mac Roman): 1 family, 4 full name.
juce::String fontName(const char* data, int size, int id)
{
    // TrueType numbers are big-endian. The casts keep bytes above 0x7F from being sign-extended
    // where char is signed: 0x01 0x2C reads as 300.
    auto u16 = [&](int at) { return (static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]); };
    auto u32 = [&](int at) { return (u16(at) << 16) | u16(at + 2); };
    const int tables = u16(4);
    for (int t = 0; t < tables; ++t)
    {
        // The file header takes 12 bytes and each table record 16: a four-byte tag, a checksum, an
        // offset and a length. Record 2 therefore starts at byte 44.
        const int record = 12 + 16 * t;
        if (std::memcmp(data + record, "name", 4) != 0)
            continue;
        // The table's offset counts from the start of the file, while the offset of the string
        // storage read next counts from the start of the table.
        const int table = u32(record + 8);
        const int count = u16(table + 2), strings = table + u16(table + 4);
        for (int i = 0; i < count; ++i)
        {
            // Name records follow a 6-byte header and take 12 bytes each: platform at 0, name id
            // at 6, length at 8, string offset at 10. The first record with the wanted id decides
            // the result, whatever its platform or language.
            const int r = table + 6 + 12 * i;
            if (u16(r + 6) != id)
                continue;
            const int length = u16(r + 8), offset = strings + u16(r + 10);
            // The length is in bytes. A string that would run past the end of the data gives an
            // empty name instead of being read.
            if (offset + length > size)
                return {};
            juce::String name;
            // Platform 3 is Windows, with two bytes per character, so "Oswald" has length 12
            // there. Other platforms are read as one byte per character.
            if (u16(r) == 3)
                for (int k = 0; k < length; k += 2)
                    name << juce::String::charToString(static_cast<juce::juce_wchar>(u16(offset + k)));
            else
                name = juce::String(data + offset, static_cast<size_t>(length));
            return name;
        }
    }
    return {};
}
} // namespace

TEST(FontData, ResourcesAreListedInOrderWithTheirFileNames)
{
    const char* names[] = {"VARNIK_svg", "USER_png", "OswaldBold_ttf", "OswaldExtraLight_ttf",
                           "OswaldLight_ttf", "OswaldRegular_ttf", "HELP_svg"};
    const char* files[] = {"VARNIK.svg", "USER.png", "Oswald-Bold.ttf", "Oswald-ExtraLight.ttf",
                           "Oswald-Light.ttf", "Oswald-Regular.ttf", "HELP.svg"};
    // An assertion, since the loop below indexes both lists up to 6 and would read past the end of
    // shorter ones.
    ASSERT_EQ(FontData::namedResourceListSize, 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_STREQ(FontData::namedResourceList[i], names[i]);
        EXPECT_STREQ(FontData::originalFilenames[i], files[i]);
        EXPECT_STREQ(FontData::getNamedResourceOriginalFilename(FontData::namedResourceList[i]), files[i]);
    }
    EXPECT_STREQ(FontData::getNamedResourceOriginalFilename(FontData::namedResourceList[3]), "Oswald-ExtraLight.ttf");
}

TEST(FontData, LookupByNameFindsTheData)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size;
    };
    const Case cases[] = {
        {"OswaldLight_ttf", FontData::OswaldLight_ttf, FontData::OswaldLight_ttfSize},
        {"OswaldBold_ttf", FontData::OswaldBold_ttf, FontData::OswaldBold_ttfSize},
        {"USER_png", FontData::USER_png, FontData::USER_pngSize},
        {"HELP_svg", FontData::HELP_svg, FontData::HELP_svgSize},
    };
    for (const auto& c : cases)
    {
        // Starts at a value no resource can have, so a lookup that leaves the size untouched
        // fails.
        int size = -1;
        // EXPECT_EQ on two char pointers compares addresses, so the lookup has to return the
        // embedded array itself, not a copy with equal contents.
        EXPECT_EQ(FontData::getNamedResource(c.name, size), c.data) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_GT(size, 0) << c.name;
    }
    for (const char* unknown : {"Oswald-Light.ttf", "", "oswaldlight_ttf"})
    {
        // Starts away from zero to show that a failed lookup resets the size. The names tried
        // include a file name and a wrongly cased identifier.
        int size = 7;
        EXPECT_EQ(FontData::getNamedResource(unknown, size), nullptr) << unknown;
        EXPECT_EQ(size, 0) << unknown;
    }
}

TEST(FontData, FontsAreTheFourOswaldWeights)
{
    struct Case
    {
        const char* data;
        int size;
        const char* fullName;
    };
    for (const auto& c : {Case{FontData::OswaldBold_ttf, FontData::OswaldBold_ttfSize, "Oswald Bold"},
                          Case{FontData::OswaldExtraLight_ttf, FontData::OswaldExtraLight_ttfSize, "Oswald ExtraLight"},
                          Case{FontData::OswaldLight_ttf, FontData::OswaldLight_ttfSize, "Oswald Light"},
                          Case{FontData::OswaldRegular_ttf, FontData::OswaldRegular_ttfSize, "Oswald Regular"}})
    {
        // The family record may carry the weight as well, so just its beginning is checked. The
        // full name has to match exactly.
        EXPECT_TRUE(fontName(c.data, c.size, 1).startsWith("Oswald")) << c.fullName;
        EXPECT_EQ(fontName(c.data, c.size, 4), c.fullName);
    }
    // Four different files, not one copied four times.
    EXPECT_NE(FontData::OswaldLight_ttfSize, FontData::OswaldBold_ttfSize);
    // Comparing no more than the smaller size keeps memcmp inside both arrays.
    EXPECT_NE(0, std::memcmp(FontData::OswaldLight_ttf, FontData::OswaldRegular_ttf,
                             static_cast<size_t>(std::min(FontData::OswaldLight_ttfSize, FontData::OswaldRegular_ttfSize))));
}

TEST(FontData, PicturesDecode)
{
    const auto user = juce::ImageFileFormat::loadFrom(FontData::USER_png, static_cast<size_t>(FontData::USER_pngSize));
    EXPECT_TRUE(user.isValid());
    for (const char* name : {"VARNIK_svg", "HELP_svg"})
    {
        const auto text = resourceText(name);
        auto xml = juce::XmlDocument::parse(text);
        // These two checks must stop the test, because the next statement dereferences the
        // pointer.
        ASSERT_NE(xml, nullptr) << name;
        auto drawable = juce::Drawable::createFromSVG(*xml);
        ASSERT_NE(drawable, nullptr) << name;
        EXPECT_FALSE(drawable->getDrawableBounds().isEmpty()) << name;
    }
    // The help symbol is white on a 24 x 24 view box.
    auto help = juce::XmlDocument::parse(resourceText("HELP_svg"));
    // The pointer is not checked here: the loop above has already parsed the same text and would
    // have ended the test on failure.
    EXPECT_EQ(help->getStringAttribute("viewBox"), "0 0 24 24");
    // SVG texts end with a zero byte.
    EXPECT_EQ(FontData::HELP_svg[FontData::HELP_svgSize], '\0');
}

TEST(Fonts, SharedFontsAreMadeOnceFromTheEmbeddedOswald)
{
    // Equal addresses show that both calls return one shared object and not a new font each time.
    EXPECT_EQ(&Varnik::getFontLight(), &Varnik::getFontLight());
    EXPECT_EQ(&Varnik::getFontBold(), &Varnik::getFontBold());
    EXPECT_EQ(Varnik::getFontLight().getTypefaceName(), "Oswald");
    EXPECT_EQ(Varnik::getFontBold().getTypefaceName(), "Oswald");
    // Light and Bold are different faces: the same text is wider in Bold.
    const auto light = Varnik::getFontLight().withHeight(40.0f);
    // withHeight returns a changed copy, so the shared fonts keep their height for other tests.
    const auto bold = Varnik::getFontBold().withHeight(40.0f);
    EXPECT_LT(light.getStringWidthFloat("QUARZEL"), bold.getStringWidthFloat("QUARZEL"));
}
