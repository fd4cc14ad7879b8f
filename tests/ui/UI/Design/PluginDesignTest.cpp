/*
 * Checks the settings record for a control and the base class from which a plugin's design is
 * derived. The design's build calls the virtual getters in a fixed order and stores their results
 * in pages, uiSettings and headerSettings. One test subclass logs its getter calls and changes its
 * answers between builds, which shows the order and that a second build replaces the first. The
 * other overrides only two getters, so the remaining answers come from the base class.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesignTestSupport.h"
#include "Editors/PluginDesign.h"
#include "LookAndFeel/Varnik.h"

using namespace quarzel::ui_test;

namespace
{
// A design that records the order of its getters and hands out a new page list each build.
class RecordingDesign : public PluginDesign
{
public:
    // The first build gets page A twice, later ones A and B. The counter goes up here, so the
    // settings getter, which runs afterwards, already sees the new value.
    std::vector<Page*> getUiStack() override
    {
        calls.push_back("stack");
        return {pageA.get(), builds++ == 0 ? pageA.get() : pageB.get()};
    }
    std::map<int, ParameterUISettings> getUiSettings() override
    {
        calls.push_back("settings");
        // Uses the build count as the key: 1 in the first build, 2 in the second. Asking for
        // settings before the stack would give key 0 and fail the test.
        return {{builds, ParameterUISettings("T", 2, {}, {}, {false, true}, {})}};
    }
    juce::XmlElement* getAppLogo() override
    {
        calls.push_back("logo");
        // Hands out the address of a member, so the design keeps ownership and build must not
        // delete or copy the element.
        return &logo;
    }
    juce::Image getSmallLogo() override
    {
        calls.push_back("small");
        // A valid image here and a null one from the transparent getter make it visible if the two
        // header fields were swapped.
        return juce::Image(juce::Image::ARGB, 2, 2, true);
    }
    juce::Image getTransparentLogo() override
    {
        calls.push_back("transparent");
        return {};
    }
    std::vector<juce::String> getCategories() override
    {
        calls.push_back("categories");
        return {"Bass"};
    }
    bool showPresetPackInfo() override
    {
        calls.push_back("packinfo");
        return true;
    }

    int builds = 0;
    std::vector<std::string> calls;
    juce::XmlElement logo{"svg"};
    // The design owns both pages; the lists it returns hold plain pointers that are good only
    // while it lives.
    std::unique_ptr<Page> pageA = std::make_unique<Page>(std::vector<UISection>{}, "A");
    std::unique_ptr<Page> pageB = std::make_unique<Page>(std::vector<UISection>{}, "B");
};

class BareDesign : public PluginDesign
{
public:
    std::vector<Page*> getUiStack() override { return {}; }
    std::map<int, ParameterUISettings> getUiSettings() override { return {}; }
};
} // namespace

TEST(ParameterUISettings, DefaultsCopiesAndTheSixValueConstructor)
{
    const ParameterUISettings plain;
    EXPECT_EQ(plain.title, "");
    EXPECT_EQ(plain.type, -1);
    EXPECT_EQ(plain.linkLines, (std::vector<bool>{false, false}));
    EXPECT_TRUE(plain.linkedParameters.empty());
    EXPECT_TRUE(plain.names.empty());
    EXPECT_TRUE(plain.colours.empty());
    EXPECT_EQ(plain.colour, juce::Colours::black);
    EXPECT_TRUE(plain.colour.isOpaque());
    EXPECT_EQ(plain.container, nullptr);

    // The arguments are title, type, linked parameters, names, link lines and colours. The single
    // colour and the container are not among them and keep their defaults.
    const ParameterUISettings six("CUTOFF", 11, {64}, {"a", "b"}, {true, false}, {Varnik::red});
    EXPECT_EQ(six.title, "CUTOFF");
    EXPECT_EQ(six.type, 11);
    EXPECT_EQ(six.linkedParameters, std::vector<int>{64});
    EXPECT_EQ(six.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(six.linkLines, (std::vector<bool>{true, false}));
    EXPECT_EQ(six.colours, std::vector<juce::Colour>{Varnik::red});
    EXPECT_EQ(six.colour, juce::Colours::black);
    EXPECT_EQ(six.container, nullptr);

    // The control lives on the stack, so the settings may only point at it. The copy below must
    // hold the same address.
    StandInControl control("x");
    ParameterUISettings placed = six;
    placed.colour = Varnik::green;
    placed.container = &control;
    const ParameterUISettings copy(placed);
    EXPECT_EQ(copy.colour, Varnik::green);
    EXPECT_EQ(copy.container, &control);
    EXPECT_EQ(copy.names, six.names);
    EXPECT_EQ(copy.linkedParameters, six.linkedParameters);
}

TEST(PluginDesign, DestinationColourIsTheBackgroundOnlyForNone)
{
    BareDesign design;
    // Only the exact spelling "None" gives the background colour. Another case, a trailing space
    // or an empty name counts as a destination and gives white.
    const std::pair<const char*, juce::Colour> cases[] = {
        {"None", Varnik::background}, {"none", Varnik::white},         {"NONE", Varnik::white},
        {"None ", Varnik::white},     {"", Varnik::white},             {"FilterCutoff", Varnik::white},
    };
    for (const auto& [name, colour] : cases)
        EXPECT_EQ(design.getCustomColorForModulationDestination(name), colour) << "'" << name << "'";
}

TEST(PluginDesign, BaseAnswers)
{
    BareDesign design;
    EXPECT_TRUE(design.getParameterGroups().empty());
    EXPECT_TRUE(design.getMutableGroups().empty());
    EXPECT_EQ(design.getRefreshRate(), 60);
    EXPECT_FALSE(design.getSmallLogo().isValid());
    EXPECT_FALSE(design.getTransparentLogo().isValid());
    EXPECT_EQ(design.getAppLogo(), nullptr);
    EXPECT_TRUE(design.getCategories().empty());
    EXPECT_FALSE(design.showPresetPackInfo());
    // Building from empty answers must work too: the lists stay empty and the header takes the
    // null logo.
    design.build("id");
    EXPECT_TRUE(design.pages.empty());
    EXPECT_TRUE(design.uiSettings.empty());
    EXPECT_EQ(design.headerSettings.logo, nullptr);
    EXPECT_FALSE(design.headerSettings.showPresetPackInfo);
}

TEST(PluginDesign, BuildFetchesEverythingOnceInOrderAndReplacesOnASecondCall)
{
    RecordingDesign design;
    design.build("QRZL");
    // Comparing the whole log checks the order and also that no getter ran twice.
    EXPECT_EQ(design.calls, (std::vector<std::string>{"stack", "settings", "logo", "small", "transparent",
                                                      "categories", "packinfo"}));
    // The same page twice is kept as two entries, so build does not remove duplicates.
    EXPECT_EQ(design.pages, (std::vector<Page*>{design.pageA.get(), design.pageA.get()}));
    ASSERT_EQ(design.uiSettings.size(), 1u);
    EXPECT_EQ(design.uiSettings.count(1), 1u);
    const auto& header = design.headerSettings;
    EXPECT_EQ(header.logo, &design.logo);
    EXPECT_TRUE(header.smallLogo.isValid());
    EXPECT_FALSE(header.transparentLogo.isValid());
    EXPECT_EQ(header.categories, std::vector<juce::String>{"Bass"});
    EXPECT_TRUE(header.showPresetPackInfo);
    EXPECT_EQ(header.identifier, "QRZL");

    design.build("other");
    // Seven getters per build, so two builds log 14 calls; nothing is cached from the first.
    EXPECT_EQ(design.calls.size(), 14u);
    EXPECT_EQ(design.pages, (std::vector<Page*>{design.pageA.get(), design.pageB.get()}));
    // Size 1 with key 2 means that key 1 is gone. Merging into the old map would leave two
    // entries.
    ASSERT_EQ(design.uiSettings.size(), 1u);
    EXPECT_EQ(design.uiSettings.count(2), 1u);
    EXPECT_EQ(design.headerSettings.identifier, "other");
}
