/*
 * Tests that turn preset property lists into parameter state and back, and that check which files
 * and documents are accepted at all. Preset text is opened as an XML document by PresetFileReader,
 * and PresetParser then lays the values it can use over the default state. Writing goes the other
 * way, from a state tree to a document whose text is read again or compared with stored files. The
 * tests with a fixture share one parameter list, default tree and parser, and change copies so
 * that the defaults stay a fixed reference. Comparing whole trees against the defaults plus a
 * short list of changes catches values altered by mistake as well as values that were missed.
 */
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include <sys/stat.h>

#include "PresetTestData.h"
#include "Preset/PresetFileReader.h"
#include "Preset/PresetParser.h"
#include "PresetTestSupport.h"

using namespace quarzel::test;

namespace
{
std::unique_ptr<juce::XmlDocument> documentOf(const juce::String& text)
{
    return PresetFileReader::openDocument(text);
}

// GoogleTest builds a new fixture for each test, so a state changed in one test cannot reach the
// next.
struct ParserFixture : ::testing::Test
{
    // Has to stay declared before `defaults`: members are initialised in declaration order, and
    // the default tree is built from this list.
    KivoParameterList parameters;
    juce::ValueTree defaults = makeDefaultState(parameters);
    PresetParser parser;

    // Takes text the whole way to a state tree. The document is held in a local because the parser
    // gets a bare pointer, which must stay valid during the call.
    juce::ValueTree read(const juce::String& text)
    {
        auto document = documentOf(text);
        return parser.valueTreeFromPreset(defaults, document.get(), &parameters).tree;
    }

    // Every value of `tree` equals the default except those listed.
    void expectDefaultsExcept(const juce::ValueTree& tree, const std::map<juce::String, float>& changed)
    {
        // The loop below walks the defaults, so without this count extra children in `tree` would
        // go unnoticed. A failed ASSERT returns from this helper, not from the calling test, so a
        // loop over cases carries on with the next one.
        ASSERT_EQ(tree.getNumChildren(), defaults.getNumChildren());
        for (const auto& child : defaults)
        {
            const auto id = child.getProperty("id").toString();
            const auto it = changed.find(id);
            // Ids in `changed` must be ids of the defaults, since the lookup starts from the
            // default children and would not notice another name.
            const float expected = it != changed.end() ? it->second : static_cast<float>(child.getProperty("value"));
            EXPECT_EQ(valueOf(tree, id), expected) << id;
        }
    }
};

// Puts `body` in as raw XML, so it must already be escaped. The wrapper adds two levels of
// nesting, plist and dict, which the depth cases near the end count on.
juce::String plist(const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Writing and reading back

struct RoundTripCase
{
    const char* id;
    float value;
    const char* element; // "real", "string", or "" when the key is left out
    const char* text;
    // Differs from `value` where writing loses something: 1.9 for UnisonTarget is cut to position
    // 1, written as "Osc 1" and read back as 1.
    float readBack;
};

// Sets one value at a time, checks the element written for it, then reads the document's text
// again to check the value that comes back.
TEST_F(ParserFixture, WritesEachKindOfValueAndReadsItBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The text for Glide looks off by one digit but is right: the float nearest to 1234.5678 is
    // about 1234.567749, which lies closer to 1234.5677 than to 1234.5678. Both texts read back to
    // the same float.
    const RoundTripCase cases[] = {
        {"Volume", -7.25f, "real", "-7.25", -7.25f},
        {"FilterCutoff", 826.52f, "real", "826.52", 826.52f},
        {"MasterDetune", 0.1f, "real", "0.1", 0.1f},
        {"Glide", 1234.5678f, "real", "1234.5677", 1234.5678f},
        {"AmpRelease", 1234567.0f, "real", "1234567", 1234567.0f},
        {"AmpAttack", 16000.0f, "real", "16000", 16000.0f},
        {"LfoFreeRate", 0.015625f, "real", "0.015625", 0.015625f},
        {"FilterResonance", -0.4f, "real", "-0.4", -0.4f},
        {"Osc1PulseWidth", 0.35f, "real", "0.35", 0.35f},
        {"FilterState", 1.0f, "real", "1", 1.0f},
        // Destinations by name, text lists by display text (values truncated to a position).
        {"ModWheelDestination1", 20.0f, "string", "FilterCutoff", 20.0f},
        {"LfoDestination1", 2.0f, "string", "Pitch", 2.0f},
        {"EnvelopeDestination2", 23.0f, "string", "LfoFreeRate", 23.0f},
        {"SlideDestination2", 0.0f, "string", "None", 0.0f},
        {"UnisonTarget", 1.9f, "string", "Osc 1", 1.0f},
        {"FmDestination", 0.0f, "string", "Osc 1 & 2", 0.0f},
        {"ArpeggiatorSyncRate", 7.0f, "string", "3/16", 7.0f},
        {"ArpeggiatorSyncRate", 13.0f, "string", "1bar", 13.0f},
        {"ArpeggiatorSyncRate", 15.0f, "string", "4bars", 15.0f},
        {"LfoSyncRate", 0.0f, "string", "128bars", 0.0f},
        {"LfoSyncRate", 20.0f, "string", "1/64", 20.0f},
        // Positions outside the list stay numbers rather than naming a wrong entry.
        {"ModWheelDestination1", 30.0f, "real", "30", 30.0f},
        {"UnisonTarget", -1.0f, "real", "-1", -1.0f},
        // A value that is no number is left out, so the default applies on reading.
        {"Volume", nan, "", "", -6.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " = " + juce::String(c.value));
        // A ValueTree is a handle to shared data, so a plain assignment would let setValueOf
        // change `defaults` itself. The deep copy also keeps one case's value out of the next.
        auto state = defaults.createCopy();
        setValueOf(state, c.id, c.value);

        // The empty category list keeps the Categories key out, so the dictionary holds parameter
        // entries alone.
        const auto document = parser.presetFromValueTree(state, &parameters, {});
        ASSERT_NE(document, nullptr);
        auto* dictionary = document->getFirstChildElement();
        ASSERT_NE(dictionary, nullptr);

        // Points into `document`, which owns the element. It stays null when no matching key is
        // found, which is what the NaN case expects.
        juce::XmlElement* valueElement = nullptr;
        // A property list dictionary is flat: a key element is followed by its value as the next
        // sibling. Stopping at i + 1 keeps the lookup of that sibling in range.
        for (int i = 0; i + 1 < dictionary->getNumChildElements(); ++i)
            if (dictionary->getChildElement(i)->hasTagName("key")
                && dictionary->getChildElement(i)->getAllSubText() == c.id)
                valueElement = dictionary->getChildElement(i + 1);

        if (juce::String(c.element).isEmpty())
        {
            EXPECT_EQ(valueElement, nullptr);
        }
        else
        {
            ASSERT_NE(valueElement, nullptr);
            EXPECT_EQ(valueElement->getTagName(), juce::String(c.element));
            EXPECT_EQ(valueElement->getAllSubText(), juce::String::fromUTF8(c.text));
        }

        // Reading from text and not from the element tree brings escaping into the test: the
        // ampersand in "Osc 1 & 2" has to be escaped in the file and come back as a single
        // character.
        const auto back = read(document->toString());
        EXPECT_EQ(valueOf(back, c.id), c.readBack);
    }
}

TEST_F(ParserFixture, FullStateRoundTripsExactly)
{
    // Every host parameter at a value of its own: reals and positions come back unchanged.
    auto state = defaults.createCopy();
    for (auto* p : parameters.dspParameters)
    {
        // Such a parameter holds a position in a list, written as the name of the entry, so a
        // fraction would be lost on the way.
        const bool isPosition = p->destinations != nullptr || (p->flags & FlagTextList) != 0;
        const float span = p->maximum - p->minimum;
        // A range of 0 to 7 gives 4.2 for a position, floored to 4 so that it names an entry and
        // can come back equal. A plain parameter from 0 to 10 gets about 3.7 and keeps its
        // fraction.
        const float value = isPosition ? std::floor(p->minimum + span * 0.6f) : p->minimum + span * 0.37f;
        setValueOf(state, p->name, value);
    }
    // The two categories put an array in front of the parameters, so reading also has to get past
    // an entry that is no parameter.
    const auto document = parser.presetFromValueTree(state, &parameters, {"Bass", "lead"});
    const auto back = read(document->toString());
    // Walks the state and not the parameter list, so children that the loop above did not set are
    // compared too. The comparison is exact, with no tolerance.
    for (const auto& child : state)
    {
        const auto id = child.getProperty("id").toString();
        EXPECT_EQ(valueOf(back, id), static_cast<float>(child.getProperty("value"))) << id;
    }
}

TEST_F(ParserFixture, WriterLayoutPutsCategoriesFirstAndFollowsTheStateOrder)
{
    const auto document = parser.presetFromValueTree(defaults, &parameters, {"Bass", "MPE"});
    EXPECT_EQ(document->getTagName(), "plist");
    EXPECT_EQ(document->getStringAttribute("version"), "1.0");
    auto* dictionary = document->getFirstChildElement();
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->getTagName(), "dict");

    // Categories, its array, then one key and value per state child in the state's order.
    ASSERT_EQ(dictionary->getNumChildElements(), 2 + 2 * defaults.getNumChildren());
    EXPECT_EQ(dictionary->getChildElement(0)->getAllSubText(), "Categories");
    auto* array = dictionary->getChildElement(1);
    ASSERT_TRUE(array->hasTagName("array"));
    ASSERT_EQ(array->getNumChildElements(), 2);
    // The categories went in as "Bass" and "MPE"; the writer puts them in lower case and keeps
    // their order.
    EXPECT_EQ(array->getChildElement(0)->getAllSubText(), "bass");
    EXPECT_EQ(array->getChildElement(1)->getAllSubText(), "mpe");
    // Two elements for the categories come first, then two per child, so the child at i = 2 has
    // its key at 6 and its value at 7.
    for (int i = 0; i < defaults.getNumChildren(); ++i)
        EXPECT_EQ(dictionary->getChildElement(2 + 2 * i)->getAllSubText(),
                  defaults.getChild(i).getProperty("id").toString());

    const auto text = document->toString();
    // Pins the line ends, the blank line after the declaration and the indent. The archive test
    // further down compares whole files byte for byte, so a change in layout breaks both.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist version=\"1.0\">\r\n  <dict>\r\n"));
    EXPECT_FALSE(text.contains("DOCTYPE"));

    // Without categories there is no Categories key at all.
    const auto plain = parser.presetFromValueTree(defaults, &parameters, {});
    EXPECT_EQ(plain->getFirstChildElement()->getChildElement(0)->getAllSubText(), "Volume");
    // The temporary document lives until the end of the full expression, long enough for the
    // parser to use the bare pointer.
    EXPECT_EQ(parser.categoriesFromPreset(documentOf(plain->toString()).get()), std::vector<juce::String>{});
}

// C++ streams and C functions take their decimal point from separate settings, so both are
// switched to a comma before numbers are converted.
TEST_F(ParserFixture, RealsIgnoreTheProcessLocale)
{
    // A facet made here gives a comma without needing a suitable locale installed on the machine.
    struct CommaPoint : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // The locale counts references to the facet and deletes it, so there is no delete here. The
    // old global locale is kept for restoring at the end.
    const auto previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    // Copied into a string because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    // Takes the first name the system knows. If none is installed the C locale stays as it was,
    // and the test still covers the C++ side.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            break;

    // The checks are EXPECT and not ASSERT, because an early return would skip the restoring below
    // and leave the comma in place for later tests in the process.
    EXPECT_EQ(PresetParser::realToText(0.5f), "0.5");
    EXPECT_EQ(PresetParser::realToText(-1234.25f), "-1234.25");
    float value = 0.0f;
    EXPECT_TRUE(PresetParser::textToReal("0.5", value));
    EXPECT_EQ(value, 0.5f);
    EXPECT_TRUE(PresetParser::textToReal("1.5e3", value));
    EXPECT_EQ(value, 1500.0f);

    // Both settings belong to the whole process, so both have to be put back.
    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
}

TEST(PresetParserReals, ShortestTextThatReadsBackToTheSameFloat)
{
    // Some literals are not the number they seem: 16777217 does not fit a float's 24-bit precision
    // and is already 16777216 when the parser sees it, while 0.1f + 0.2f is the same float as
    // 0.3f.
    const std::pair<float, const char*> cases[] = {
        {4.0f, "4"}, {0.5f, "0.5"}, {826.52f, "826.52"}, {11.0425f, "11.0425"},
        {1.0e6f, "1e+06"}, {0.85f, "0.85"}, {-0.0f, "-0"}, {3.4028235e38f, "3.4028235e+38"},
        {1.0e-7f, "1e-07"}, {0.1f + 0.2f, "0.3"}, {16777217.0f, "16777216"},
    };
    for (const auto& [value, text] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(PresetParser::realToText(value), text);
        // Starts at a value that no case uses, so a conversion that reports success without
        // storing a result fails the comparison.
        float back = 1.0f;
        EXPECT_TRUE(PresetParser::textToReal(PresetParser::realToText(value), back));
        // Negative and positive zero compare equal, so the sign of -0 is checked by the text
        // comparison above and not here.
        EXPECT_EQ(back, value);
    }
}

TEST(PresetParserReals, TextsThatAreNoFiniteNumber)
{
    struct Case
    {
        const char* text;
        // The expected return value. It is false for NaN, infinity and overflow, but true for text
        // without a number, which reads as 0.
        bool finite;
        float value;
    };
    // The range that counts is that of a float: -3.5e38 would fit a double but is refused, as is
    // 1e999. A number too small, such as 1e-999, is accepted as 0. Reading stops at the first
    // character that does not belong to a number, so "12abc" gives 12 and "0,5" gives 0.
    const Case cases[] = {
        {"nan", false, 0}, {"NaN", false, 0}, {"-nan", false, 0}, {"inf", false, 0},
        {"-Infinity", false, 0}, {"1e999", false, 0}, {"-3.5e38", false, 0}, {"1e-999", true, 0.0f},
        {" 2.5 ", true, 2.5f}, {"+1.5", true, 1.5f}, {"abc", true, 0.0f}, {"12abc", true, 12.0f},
        {"0,5", true, 0.0f}, {"4.0", true, 4.0f}, {"0.30000001192092896", true, 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A marker outside the expected results, so an accepted text that stores nothing is
        // noticed. For refused texts the variable is not checked.
        float value = -99.0f;
        EXPECT_EQ(PresetParser::textToReal(c.text, value), c.finite);
        if (c.finite)
        {
            EXPECT_EQ(value, c.value);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reading documents, well-formed and not

struct ReadCase
{
    const char* name;
    // A juce::String and not a character pointer, because many of the texts are put together at
    // run time by plist() or repeatedString().
    juce::String text;
    std::map<juce::String, float> changed; // every other value keeps its default
};

TEST_F(ParserFixture, ReadsDocumentsAndRefusesMalformedOnes)
{
    // A hundred thousand elements opened and not closed. Code that recursed into each level could
    // run out of stack, so this has to end in plain defaults and not in a crash.
    const auto deep = "<plist><dict>" + juce::String::repeatedString("<a>", 100000);

    // Each entity repeats the one before: a is 10 characters, b is 8 times a or 80, and c is 8
    // times b or 640. The document also holds a readable Volume of -1, yet the defaults are
    // expected, so the document is refused as a whole.
    const juce::String laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><plist><dict><key>Volume</key><real>-1</real>"
        "<key>Glide</key><string>&c;</string></dict></plist>";

    // An empty map means that the document was refused or that no entry in it could be used. An
    // unknown destination name keeps the default, while an unknown sync rate text selects position
    // 0. Lists differ between parameters: "1bar" is position 7 for LfoSyncRate but 13 for
    // ArpeggiatorSyncRate, and "LfoAmount2" is position 25 for EnvelopeDestination1 but not in the
    // list of LfoDestination2.
    const ReadCase cases[] = {
        {"empty", "", {}},
        {"not xml", "hello, world", {}},
        {"truncated", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>Volume</key><real>-1", {}},
        {"root without child", "<plist version=\"1.0\"/>", {}},
        {"entity declaration",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY v \"-3\">]><plist><dict><key>Volume</key>"
         "<real>&v;</real><key>Glide</key><real>100</real></dict></plist>",
         {}},
        {"nested entities", laughs, {}},
        {"nesting deeper than a property list is skipped",
         plist("<key>Volume</key><real>-1</real><key>Extra</key><array><dict><key>a</key><array><dict><key>b</key>"
               "<real>2</real></dict></array></dict></array><key>Glide</key><real>5</real>"),
         {{"Volume", -1.0f}, {"Glide", 5.0f}}},
        {"very deep nesting", deep, {}},
        {"plain values", plist("<key>Volume</key><real>-1.5</real><key>Glide</key><integer>250</integer>"),
         {{"Volume", -1.5f}, {"Glide", 250.0f}}},
        {"tool layout", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
                        "\t<key>AmpSustain</key>\n\t<real>0.30000001192092896</real>\n\t<key>Osc1Octave</key>\n\t<real>-1.0</real>\n</dict>\n</plist>\n",
         {{"AmpSustain", 0.3f}, {"Osc1Octave", -1.0f}}},
        {"NaN and infinities keep their defaults",
         plist("<key>Volume</key><real>nan</real><key>Glide</key><real>inf</real><key>AmpAttack</key><real>1e999</real>"
               "<key>AmpDecay</key><real>-inf</real><key>AmpRelease</key><real>300</real>"),
         {{"AmpRelease", 300.0f}}},
        {"unknown key between known ones",
         plist("<key>AmpAttack</key><real>10</real><key>LegacyKnob</key><real>3</real><key>Volume</key><real>-1</real>"),
         {{"AmpAttack", 10.0f}, {"Volume", -1.0f}}},
        {"unknown destination name keeps the default",
         plist("<key>ModWheelDestination1</key><string>Wobble</string><key>LfoDestination1</key><string>FilterCutoff</string>"),
         {{"LfoDestination1", 20.0f}}},
        {"destination of the longer list", plist("<key>EnvelopeDestination1</key><string>LfoAmount2</string>"),
         {{"EnvelopeDestination1", 25.0f}}},
        {"destination missing from the base list", plist("<key>LfoDestination2</key><string>LfoAmount2</string>"), {}},
        {"unknown sync rate text selects the first rate",
         plist("<key>ArpeggiatorSyncRate</key><string>1/7</string><key>LfoSyncRate</key><string>1bar</string>"),
         {{"ArpeggiatorSyncRate", 0.0f}, {"LfoSyncRate", 7.0f}}},
        {"text lists by display text",
         plist("<key>UnisonTarget</key><string>Osc 2</string><key>FmDestination</key><string>Osc 1</string>"
               "<key>ArpeggiatorSyncRate</key><string>1/3</string>"),
         {{"UnisonTarget", 2.0f}, {"FmDestination", 1.0f}, {"ArpeggiatorSyncRate", 10.0f}}},
        {"a number for a destination", plist("<key>ModWheelDestination1</key><real>5</real>"),
         {{"ModWheelDestination1", 5.0f}}},
        {"a string for a plain parameter is ignored", plist("<key>Volume</key><string>loud</string>"), {}},
        {"text that is no number reads as 0", plist("<key>Volume</key><real>loud</real>"), {{"Volume", 0.0f}}},
        {"empty elements are skipped", plist("<key>Volume</key><real></real><key>UnisonTarget</key><string/>"), {}},
        {"a second value after one key applies to it again",
         plist("<key>Volume</key><real>-1</real><real>-2</real>"), {{"Volume", -2.0f}}},
        {"key without value then another key", plist("<key>Volume</key><key>Glide</key><real>5</real>"), {{"Glide", 5.0f}}},
        {"other elements are skipped",
         plist("<key>Volume</key><true/><key>Glide</key><array><string>1</string></array><key>AmpAttack</key><real>7</real>"),
         {{"AmpAttack", 7.0f}}},
        {"only categories", plist("<key>Categories</key><array><string>fxs</string></array>"), {}},
        {"display-only parameter", plist("<key>Peak</key><real>0.5</real><key>LfoMeter</key><real>1</real>"), {}},
    };

    for (const auto& c : cases)
    {
        // Traces the short name and not the text, since the deeply nested case alone is about
        // 300,000 characters long.
        SCOPED_TRACE(c.name);
        expectDefaultsExcept(read(c.text), c.changed);
    }

    // A null document is the defaults too.
    expectDefaultsExcept(parser.valueTreeFromPreset(defaults, nullptr, &parameters).tree, {});
}

TEST_F(ParserFixture, ReadingLeavesTheDefaultsUntouched)
{
    // Needs a deep copy, because a second handle to the same tree would change along with it and
    // compare equal whatever happened.
    const auto before = defaults.createCopy();
    const auto tree = read(plist("<key>Volume</key><real>-1</real>"));
    // Shows that the read did change something; without it the next check would also pass if the
    // document had been ignored.
    EXPECT_EQ(valueOf(tree, "Volume"), -1.0f);
    EXPECT_TRUE(defaults.isEquivalentTo(before));
}

TEST_F(ParserFixture, BothArchiveLayoutsReadToTheSameValues)
{
    // Passing false makes the stream read the embedded data in place without copying it.
    juce::MemoryInputStream stream(PresetTestData::TestPresets_zip, PresetTestData::TestPresets_zipSize, false);
    // Passing false leaves the stream owned by this function. It is declared before the archive,
    // so it is destroyed after it.
    juce::ZipFile archive(&stream, false);
    const int tool = archive.getIndexOfFileName("Presets/Anna Sound/Same Values Tool.kvprs");
    const int writer = archive.getIndexOfFileName("Presets/Anna Sound/Same Values Writer.kvprs");
    // The lookup gives -1 for a name that is not in the archive, which must not be passed on as an
    // entry index.
    ASSERT_GE(tool, 0);
    ASSERT_GE(writer, 0);

    const auto toolText = PresetFileReader::readZipEntry(archive, tool);
    const auto writerText = PresetFileReader::readZipEntry(archive, writer);
    // These three checks make sure that the two files really differ in layout. One has a DOCTYPE,
    // tabs and 0.1 written out to double precision, the other has CRLF line ends and the short
    // "0.1". Both numbers are the same float.
    ASSERT_TRUE(toolText.contains("<!DOCTYPE plist"));
    ASSERT_TRUE(toolText.contains("\t<real>0.10000000149011612</real>"));
    ASSERT_TRUE(writerText.contains("\r\n    <real>0.1</real>"));

    const auto fromTool = read(toolText);
    const auto fromWriter = read(writerText);
    const std::map<juce::String, float> expected = {
        {"Volume", -7.25f}, {"MasterDetune", 0.1f}, {"Glide", 1234.5678f}, {"UnisonTarget", 2.0f},
        {"UnisonVoiceCount", 5.0f}, {"ArpeggiatorSyncRate", 14.0f}, {"LfoSyncRate", 20.0f},
        {"LfoFreeRate", 0.015625f}, {"LfoDestination2", 21.0f}, {"LfoAmount2", -33.3f},
        {"EnvelopeDestination2", 22.0f}, {"FilterCutoff", 11025.5f}, {"AmpSustain", 0.3f}, {"Osc1PulseWidth", 0.99f},
    };
    // Each layout is compared with the same list and not just with the other, so an error common
    // to both reads is found too.
    expectDefaultsExcept(fromTool, expected);
    expectDefaultsExcept(fromWriter, expected);

    const std::vector<juce::String> categories = {"experimental", "drum"};
    EXPECT_EQ(parser.categoriesFromPreset(documentOf(toolText).get()), categories);
    EXPECT_EQ(parser.categoriesFromPreset(documentOf(writerText).get()), categories);
}

TEST_F(ParserFixture, ArchiveWriterLayoutIsWhatTheWriterWrites)
{
    // The generator's writer layout, byte for byte: a state holding just the file's keys, in
    // the file's order, written back gives the same text.
    juce::MemoryInputStream stream(PresetTestData::TestPresets_zip, PresetTestData::TestPresets_zipSize, false);
    juce::ZipFile archive(&stream, false);
    for (const char* entry : {"Presets/Varnik Essentials/Electricity.kvprs", "Presets/Anna Sound/Same Values Writer.kvprs",
                              "Presets/Varnik Signature/Zen Arp.kvprs"})
    {
        SCOPED_TRACE(entry);
        const int index = archive.getIndexOfFileName(entry);
        ASSERT_GE(index, 0);
        const auto text = PresetFileReader::readZipEntry(archive, index);
        // Holds a value for each default parameter, including those absent from the file, so it
        // cannot be written back directly: the result would have extra keys.
        const auto full = read(text);

        juce::ValueTree state("Parameters");
        auto document = documentOf(text);
        // The caller owns the returned root, and the elements visited below belong to it, so it is
        // kept for the whole loop.
        const auto root = document->getDocumentElement();
        ASSERT_NE(root, nullptr);
        for (auto* element : root->getFirstChildElement()->getChildIterator())
        {
            const auto key = element->getAllSubText();
            // Categories is no child of the state and reaches the writer as a separate argument.
            // The child is copied because a tree node can have just one parent, and `full` should
            // keep its own.
            if (element->hasTagName("key") && key != "Categories")
                state.appendChild(full.getChildWithProperty("id", key).createCopy(), nullptr);
        }
        const auto written = parser.presetFromValueTree(state, &parameters, parser.categoriesFromPreset(documentOf(text).get()));
        // Exact equality covers the order of keys, the text of numbers, the indent and the line
        // ends together.
        EXPECT_EQ(written->toString(), text);
    }
}

// ---------------------------------------------------------------------------------------------
// Categories and pack descriptions

TEST_F(ParserFixture, ReadsCategories)
{
    // Names come back in lower case and empty strings are dropped. With two Categories keys the
    // first one counts, and a text that is no document gives an empty list.
    const std::pair<juce::String, std::vector<juce::String>> cases[] = {
        {plist("<key>Categories</key><array><string>Bass</string><string>MPE</string></array>"), {"bass", "mpe"}},
        {plist("<key>Volume</key><real>1</real><key>Categories</key><array><string>lead</string></array>"), {"lead"}},
        {plist("<key>Categories</key><array><string></string></array>"), {}},
        {plist("<key>Categories</key><array><string>a</string><string/><string>b</string></array>"), {"a", "b"}},
        {plist("<key>Categories</key><array><string>a</string></array><key>Categories</key><array><string>b</string></array>"), {"a"}},
        {plist("<key>Tags</key><array><string>a</string></array>"), {}},
        {plist(""), {}},
        {"broken <plist", {}},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(parser.categoriesFromPreset(documentOf(text).get()), expected);
    }
    EXPECT_TRUE(parser.categoriesFromPreset(nullptr).empty());
}

TEST(PresetParserPackInfo, ReadsPackDescriptions)
{
    struct Case
    {
        const char* name;
        juce::String body;
        const char* packName;
        const char* description;
        const char* url;
        // Expected to follow the presence of the VarnikPack key and not the value after it.
        bool varnik;
    };
    // The desktop description wins in either order, so a later plain one must not overwrite it.
    // The maker key counts even when followed by false or by nothing.
    const Case cases[] = {
        {"all keys", "<key>PackName</key><string>Basses</string><key>PackDescription</key><string>Low end</string>"
                     "<key>WebURL</key><string>https://example.com/p</string><key>VarnikPack</key><true/>",
         "Basses", "Low end", "https://example.com/p", true},
        {"desktop text first", "<key>PackDescription_desktop</key><string>Desk</string><key>PackDescription</key><string>Plain</string>",
         "", "Desk", "", false},
        {"desktop text last", "<key>PackDescription</key><string>Plain</string><key>PackDescription_desktop</key><string>Desk</string>",
         "", "Desk", "", false},
        {"maker key followed by false", "<key>VarnikPack</key><false/>", "", "", "", true},
        {"maker key alone at the end", "<key>PackName</key><string>X</string><key>VarnikPack</key>", "X", "", "", true},
        {"unknown keys and empty strings", "<key>Other</key><string>x</string><key>PackName</key><string/>", "", "", "", false},
    };
    // Pack descriptions need no parameter list or default state, so a bare parser will do in place
    // of the fixture.
    PresetParser parser;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto info = parser.packInfoFromPlist(documentOf(plist(c.body)).get());
        // The type is Pack whatever the description holds, even for the null document below.
        EXPECT_EQ(info.directoryType, PackInfo::Pack);
        EXPECT_EQ(info.name, c.packName);
        EXPECT_EQ(info.description, c.description);
        EXPECT_EQ(info.webURL.toString(false), c.url);
        EXPECT_EQ(info.isVarnikPack, c.varnik);
    }

    const auto none = parser.packInfoFromPlist(nullptr);
    EXPECT_EQ(none.directoryType, PackInfo::Pack);
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_FALSE(none.isVarnikPack);
}

// ---------------------------------------------------------------------------------------------
// Reading files

TEST(PresetFileReaderFiles, ReadsOnlyRegularFilesUpToTheLimit)
{
    TemporaryDocuments folders;
    const auto small = folders.root.getChildFile("small.kvprs");
    writeFile(small, plist("<key>Volume</key><real>-1</real>"));
    EXPECT_TRUE(PresetFileReader::readFile(small).contains("<real>-1</real>"));

    // A valid document padded with a comment to just under and just over the limit.
    const auto body = plist("<key>Volume</key><real>-1</real>");
    // Builds a text of exactly `total` characters. The 8 stands for the four characters of the
    // opening comment mark plus the closing mark and its line break. The text is plain ASCII, so
    // characters and bytes are the same count.
    const auto padded = [&](juce::int64 total)
    {
        juce::String comment = "<!--";
        comment << juce::String::repeatedString("x", static_cast<int>(total - body.length() - 8)) << "-->\n";
        return comment + body;
    };
    const auto atLimit = folders.root.getChildFile("at-limit.kvprs");
    const auto overLimit = folders.root.getChildFile("over-limit.kvprs");
    writeFile(atLimit, padded(PresetFileReader::maxBytes));
    writeFile(overLimit, padded(PresetFileReader::maxBytes + 1));
    // Checks the sizes on disk, so a write that changed the length would stop the test here and
    // not make the limit checks meaningless.
    ASSERT_LE(atLimit.getSize(), PresetFileReader::maxBytes);
    ASSERT_GT(overLimit.getSize(), PresetFileReader::maxBytes);
    // Looking at the end of the text shows that a file of the largest size is read completely; one
    // byte more gives an empty result and not a shortened one.
    EXPECT_TRUE(PresetFileReader::readFile(atLimit).endsWith("</plist>"));
    EXPECT_TRUE(PresetFileReader::readFile(overLimit).isEmpty());

    EXPECT_TRUE(PresetFileReader::readFile(folders.root).isEmpty());
    EXPECT_TRUE(PresetFileReader::readFile(folders.root.getChildFile("missing.kvprs")).isEmpty());
    EXPECT_TRUE(PresetFileReader::readFile(juce::File()).isEmpty());
    // This device has no end, so code that read until the end of the file would not return.
    EXPECT_TRUE(PresetFileReader::readFile(juce::File("/dev/zero")).isEmpty());

    // A pipe with no writer would block a plain open and read.
    const auto fifo = folders.root.getChildFile("pipe.kvprs");
    // Must succeed for the next check to mean anything, because a path that does not exist gives
    // an empty text as well.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE(PresetFileReader::readFile(fifo).isEmpty());
}

TEST(PresetFileReaderDocuments, AcceptsPropertyListsOnly)
{
    // The check looks at structure and not at names, so unknown keys and elements pass. Tags
    // inside comments, attribute values and CDATA do not count as nesting. As plist() adds two
    // levels, maxDepth - 2 arrays reach the limit exactly and pass, and one more is refused. A
    // DOCTYPE naming an external DTD passes, but one declaring an entity is refused in upper or
    // lower case, as is a DOCTYPE inside the root element.
    const std::pair<juce::String, bool> cases[] = {
        {plist("<key>Volume</key><real>1</real>"), true},
        {plist("<key>Categories</key><array><string>a</string></array><key>X</key><true/>"), true},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict/></plist>", true},
        {"<!-- <a><b><c><d><e> --><plist><dict><key a=\"<x>/\">k</key></dict></plist>", true},
        {"<plist><dict><key><![CDATA[<a><b><c>]]></key></dict></plist>", true},
        {plist("<array><string><x/></string></array>"), true},
        {plist(juce::String::repeatedString("<array>", PresetFileReader::maxDepth - 2)
               + juce::String::repeatedString("</array>", PresetFileReader::maxDepth - 2)), true},
        {plist(juce::String::repeatedString("<array>", PresetFileReader::maxDepth - 1)
               + juce::String::repeatedString("</array>", PresetFileReader::maxDepth - 1)), false},
        {"<!DOCTYPE plist [<!ENTITY x \"y\">]><plist/>", false},
        {"<!DOCTYPE plist [<!entity x \"y\">]><plist/>", false},
        {"<plist><dict><!DOCTYPE x></dict></plist>", false},
        {"<plist><dict></dict></plist></plist>", false},
        {"<plist><dict><key", false},
        {"<plist><!-- never closed", false},
    };
    for (const auto& [text, acceptable] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(PresetFileReader::isAcceptableDocument(text), acceptable);
    }
}
