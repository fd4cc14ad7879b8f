// Composes the registered sheet entries, sorted by name, into one picture per sheet at the
// default editor height: build/screenshots/controls.png and library-controls.png.
#include <cmath>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"

using namespace quarzel::ui_test;

namespace
{
// Draws each entry's name under its cell.
class SheetPage : public TestFrame
{
public:
    using TestFrame::TestFrame;

    void paint(juce::Graphics& g) override
    {
        g.fillAll(Varnik::background);
        g.setColour(Varnik::white);
        g.setFont(Varnik::getFontLight().withHeight(labelHeight * 0.8f));
        for (const auto& [name, area] : labels)
            g.drawFittedText(name, area, juce::Justification::centred, 1);
    }

    std::vector<std::pair<juce::String, juce::Rectangle<int>>> labels;
    float labelHeight = 14.0f;
};
} // namespace

class ControlsSheetTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(ControlsSheetTest, ComposesEveryEntryIntoOnePicture)
{
    const auto entries = ControlsSheet::entries(GetParam());
    if (entries.empty())
        GTEST_SKIP() << "no control registered an entry in " << GetParam();

    ProductFixture fixture;
    SheetPage page(defaultEditorHeight);
    const float unit = defaultEditorHeight / 360.0f;
    const int pageWidth = static_cast<int>(std::round(640.0f * unit));
    const int gap = static_cast<int>(std::round(6.0f * unit));
    page.labelHeight = std::round(12.0f * unit);

    std::vector<std::unique_ptr<juce::Component>> components;
    int x = gap, y = gap, rowHeight = 0;
    for (const auto& entry : entries)
    {
        auto component = entry.make(fixture);
        ASSERT_NE(component, nullptr) << entry.name;
        const int w = static_cast<int>(std::round(entry.widthUnits * unit));
        const int h = static_cast<int>(std::round(entry.heightUnits * unit));
        if (x > gap && x + w > pageWidth)
        {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        page.hold(*component, {x, y, w, h});
        const int labelHeight = static_cast<int>(page.labelHeight);
        page.labels.push_back({juce::String(entry.name), {x - gap / 2, y + h, w + gap, labelHeight}});
        rowHeight = std::max(rowHeight, h + labelHeight);
        x += w + gap;
        components.push_back(std::move(component));
    }
    page.setSize(pageWidth, y + rowHeight + gap);

    const auto image = paint(page);
    const juce::File folder(QUARZEL_SCREENSHOT_DIR);
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile(juce::String(GetParam()) + ".png");
    file.deleteFile();
    {
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    EXPECT_GT(file.getSize(), 0);
    // Every cell shows something besides the page's background.
    for (std::size_t i = 0; i < components.size(); ++i)
        EXPECT_LT(shareOf(image, components[i]->getBounds(), Varnik::background, 2), 1.0f) << entries[i].name;

    for (auto& c : components)
        page.removeChildComponent(c.get());
}

INSTANTIATE_TEST_SUITE_P(Sheets, ControlsSheetTest, ::testing::Values("controls", "library-controls"),
                         [](const auto& info) { return info.param == "controls" ? std::string("Controls") : std::string("Library"); });
