/*
 * Holds the quick category reader against the full XML parse. The quick reader returns either a
 * list or no answer at all, and the rule under test is that a list must equal what the full parse
 * gives. A table of small documents fixes which inputs it answers, damaged variants of two layouts
 * look for disagreement, and two embedded archives check that it does answer for real presets. The
 * parser's own entry point, which gives a result in both situations, is tested as well.
 */
#include "PresetData.h"
#include "PresetTestData.h"
#include "Preset/PresetFileReader.h"
#include "Preset/PresetParser.h"
#include "Preset/QuickCategoryReader.h"
#include "PresetTestSupport.h"

using namespace quarzel::test;
using Names = std::vector<juce::String>;

namespace
{
// What the framework's parser and categoriesFromPreset make of a text.
Names fullParse(const juce::String& text)
{
    // Goes through a juce::XmlDocument and not through the quick reader, so it serves as an
    // independent reference.
    PresetParser parser;
    juce::XmlDocument document(text);
    return parser.categoriesFromPreset(&document);
}

// Wherever the quick reader answers, it must answer like the full parse.
void expectSameAsFullParse(const juce::String& text)
{
    // No answer passes without a comparison. Tests that need an answer have to ask for has_value()
    // themselves.
    if (const auto quick = QuickCategoryReader::read(text))
    {
        EXPECT_EQ(*quick, fullParse(text)) << text.quoted();
    }
}

// Windows line ends, indentation and mixed-case categories. The escaped ampersand sits in a value
// outside the category array.
const juce::String writerLayout =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist version=\"1.0\">\r\n  <dict>\r\n    <key>Categories</key>\r\n"
    "    <array>\r\n      <string>Bass</string>\r\n      <string>lead</string>\r\n    </array>\r\n    <key>Volume</key>\r\n"
    "    <real>-6</real>\r\n    <key>UnisonTarget</key>\r\n    <string>Osc 1 &amp; 2</string>\r\n  </dict>\r\n</plist>\r\n";

// Unix line ends, tabs and a DOCTYPE line, with an escaped, an empty and a padded category. The
// empty one is dropped and the padding is kept.
const juce::String toolLayout =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n\t<key>AmpSustain</key>\n"
    "\t<real>0.30000001192092896</real>\n\t<key>Categories</key>\n\t<array>\n\t\t<string>Drum &lt;1&gt;</string>\n"
    "\t\t<string/>\n\t\t<string>  spaced  </string>\n\t</array>\n\t<key>Osc1Octave</key>\n\t<real>-1.0</real>\n</dict>\n</plist>\n";
} // namespace

TEST(QuickCategoryReaderTest, AgreesWithTheFullParse)
{
    // The second column is the quick reader's own answer. std::nullopt means it declines, while an
    // empty Names means it read the document and found no categories. Text is joined across nested
    // tags, so "Cate<b>gor</b>ies" counts as the key, and a line break written as \r\n comes out
    // as \n. The literals are split after \x9f because a hex escape would take the following "e"
    // as another digit.
    const std::pair<juce::String, std::optional<Names>> cases[] = {
        {writerLayout, Names{"bass", "lead"}},
        {toolLayout, Names{"drum <1>", "  spaced  "}},
        {"<plist><dict><key>Categories</key><array><string>A&amp;B</string><string>x\r\ny</string></array></dict></plist>",
         Names{"a&b", "x\ny"}},
        {"<plist><dict><key>Cate<b>gor</b>ies</key><array><string>a</string></array></dict></plist>", Names{"a"}},
        {"<plist><dict><key>Categories</key><array><string>a<i>b</i>c</string></array></dict></plist>", Names{"abc"}},
        {"<plist a='1' b = \"2\"><dict><key>Categories</key><array x=\"&gt;\"><string>a</string></array></dict></plist>",
         std::nullopt},
        {"<plist><dict><key>Categories</key><array><string>a</string></array></dict></plist>trailing <junk", Names{"a"}},
        {"<plist><dict><key>Categories</key><array><string>a</strong></array></dict></plist>", Names{"a"}},
        {"<plist><dict><key>Categories</key><array><string>a</string></array></dict></plist", std::nullopt},
        {"<plist><dict><key>Categories</key><array><string>a</string></array>", std::nullopt},
        {"<plist/>", Names{}},
        {"<plist>text<dict><key>Categories</key><array><string>a</string></array></dict></plist>", Names{"a"}},
        {"<plist><dict/><dict><key>Categories</key><array><string>a</string></array></dict></plist>", Names{}},
        {"<!-- c --><?pi x?><plist><dict><key>Categories</key><array><string>a</string></array></dict></plist>", Names{"a"}},
        {"<plist><dict><!-- c --><key>Categories</key><array><string>a</string></array></dict></plist>", std::nullopt},
        {"<plist><dict><key>Categories</key><array><string><![CDATA[a]]></string></array></dict></plist>", std::nullopt},
        {"<plist><dict><key>Categories</key><array><string>&#65;</string></array></dict></plist>", std::nullopt},
        {"<plist><dict><key>Categories</key><array><string>&AMP;</string></array></dict></plist>", std::nullopt},
        {juce::String::fromUTF8("<plist><dict><key>Categories</key><array><string>Gr\xc3\xbc\xc3\x9f" "e</string></array></dict></plist>"),
         Names{juce::String::fromUTF8("gr\xc3\xbc\xc3\x9f" "e")}},
        {juce::String::fromUTF8("<plist><dict><key>Categories</key><array><string>\xe3\x80\x80</string></array></dict></plist>"),
         std::nullopt},
        {"hello", std::nullopt},
        {"", std::nullopt},
        // Only the root's first child counts; in it, the first array after the key.
        {"<plist><dict><key>X</key></dict><dict><key>Categories</key><array><string>a</string></array></dict></plist>",
         Names{}},
        {"<plist><dict><key>Categories</key><array><string>a</string></array><key>Categories</key>"
         "<array><string>b</string></array></dict></plist>",
         Names{"a"}},
        {"<plist><dict><key>Categories</key><key>Volume</key><array><string>a</string></array></dict></plist>", Names{}},
        {"<plist><dict><array><string>a</string></array><key>Categories</key><real>1</real>"
         "<array><string>B</string><string></string><string>c</string></array></dict></plist>",
         Names{"b", "c"}},
        {"<plist><dict><key>Categories</key><array><string>a</string><array><string>x</string></array></array></dict></plist>",
         Names{"a", "x"}},
        {"<plist><dict><key>Categories</key><array><string>a</string></array></dict><dict><key>Categories</key></plist>",
         std::nullopt},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text.quoted());
        const auto quick = QuickCategoryReader::read(text);
        // Compares the optionals themselves, so declining where a list is expected fails, and so
        // does the reverse.
        EXPECT_EQ(quick, expected);
        // Adds the full parse as a second witness, which keeps a wrong expectation in the table
        // from passing unnoticed.
        expectSameAsFullParse(text);
    }
}

TEST(QuickCategoryReaderTest, DamagedDocumentsNeverDisagree)
{
    // Every truncation, every single deletion and a few insertions at every position of the
    // two layouts: the quick reader either gives the full parse's answer or none.
    for (const auto& base : {writerLayout, toolLayout})
    {
        const int length = base.length();
        // Runs up to and including `length`, so the whole text is covered as well as insertions
        // after its last character.
        for (int i = 0; i <= length; ++i)
        {
            // Gives the empty text at 0 and the undamaged one at `length`.
            expectSameAsFullParse(base.substring(0, i));
            if (i < length)
                expectSameAsFullParse(base.substring(0, i) + base.substring(i + 1));
            // With the truncation and the deletion this makes 13 texts per position, and 12 at the
            // very end, where there is nothing left to delete. A reader that declined all of them
            // would pass here; the archive tests below rule that out.
            for (const char* insert : {"<", ">", "/", "&", "\"", "'", "\r", "=", "<!--", "]]>", "<x>"})
                expectSameAsFullParse(base.substring(0, i) + insert + base.substring(i));
        }
    }
}

TEST(QuickCategoryReaderTest, ReadsEveryWellFormedArchivePreset)
{
    // The last argument leaves the embedded bytes where they are instead of copying them. The
    // archive reads through this stream without owning it, so the stream is declared first and
    // outlives it.
    juce::MemoryInputStream stream(PresetTestData::TestPresets_zip, PresetTestData::TestPresets_zipSize, false);
    juce::ZipFile archive(&stream, false);
    int presets = 0;
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto name = archive.getEntry(i)->filename;
        if (!name.endsWith(".kvprs"))
            continue;
        // Counted before the broken preset is singled out, so the 11 expected below include it.
        ++presets;
        SCOPED_TRACE(name);
        const auto text = PresetFileReader::readZipEntry(archive, i);
        const auto quick = QuickCategoryReader::read(text);
        if (name.endsWith("Broken.kvprs"))
        {
            EXPECT_FALSE(quick.has_value());
            continue;
        }
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE(quick.has_value());
        EXPECT_EQ(*quick, fullParse(text));
    }
    // An exact count, as a loop that matched no entry would otherwise pass without checking
    // anything.
    EXPECT_EQ(presets, 11);
}

TEST(QuickCategoryReaderTest, CategoriesFromTextRefusesWhatTheReaderRefuses)
{
    PresetParser parser;
    EXPECT_EQ(parser.categoriesFromText(writerLayout), (Names{"bass", "lead"}));
    // The entity declared in the DOCTYPE is not expanded into a category: the result is empty and
    // not "bass".
    EXPECT_EQ(parser.categoriesFromText(
                  "<!DOCTYPE plist [<!ENTITY c \"bass\">]><plist><dict><key>Categories</key><array><string>&c;</string></array></dict></plist>"),
              Names{});
    // A string element that holds a tag but no text yields no category.
    EXPECT_EQ(parser.categoriesFromText("<plist><dict><key>Categories</key><array><string><x/></string></array></dict></plist>"),
              Names{});
    // Outside the quick reader's shape the full parse answers.
    EXPECT_EQ(parser.categoriesFromText(
                  "<plist><dict><!-- c --><key>Categories</key><array><string>&#65;</string></array></dict></plist>"),
              Names{"a"});
}

TEST(QuickCategoryReaderTest, ReadsTheShippedFactoryLibraryLikeTheFullParse)
{
    juce::MemoryInputStream stream(PresetData::FactoryPresets_zip, PresetData::FactoryPresets_zipSize, false);
    juce::ZipFile archive(&stream, false);
    int presets = 0, withCategories = 0;
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto name = archive.getEntry(i)->filename;
        if (!name.endsWith(".kvprs"))
            continue;
        ++presets;
        SCOPED_TRACE(name);
        const auto text = PresetFileReader::readZipEntry(archive, i);
        const auto quick = QuickCategoryReader::read(text);
        // No entry is exempt here, unlike in the test archive: each factory preset must be within
        // what the quick reader handles.
        ASSERT_TRUE(quick.has_value());
        EXPECT_EQ(*quick, fullParse(text));
        withCategories += quick->empty() ? 0 : 1;
    }
    // Tied to the embedded library, so adding or removing a factory preset means changing this
    // number.
    EXPECT_EQ(presets, 389);
    // Two readers that both found nothing would agree on every preset, so at least one list has to
    // be non-empty.
    EXPECT_GT(withCategories, 0);
}
