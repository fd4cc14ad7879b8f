// The version comparison behind the update notice and the rules of the one link helper.

#include <gtest/gtest.h>

#include "HeaderTestSupport.h"
#include "UI/LinkOpener.h"
#include "UI/VersionHelper.h"

using namespace quarzel::ui_test;

namespace
{
// One comparison: less is the expected answer to whether a is an older version than b.
struct VersionCase
{
    const char* a;
    const char* b;
    bool less;
};

TEST(VersionHelper, ComparesThreeNumbersMostSignificantFirst)
{
    // The first number that differs decides: 2.0.0 is not below 1.99.99, however large the later
    // parts are. Equal versions give false, so the comparison is strict and the running version
    // doesn't count as newer than itself.
    const VersionCase cases[] = {
        {"1.4.0", "1.4.1", true},  {"1.4.0", "1.5.0", true},  {"1.4.0", "2.0.0", true},
        {"1.4.0", "1.10.0", true}, {"1.4.0", "1.4.0", false}, {"1.4.0", "1.3.9", false},
        {"1.4.0", "0.9.9", false}, {"1.4.1", "1.4.0", false}, {"2.0.0", "1.99.99", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionHelper::lessThanVersion(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(VersionHelper, NumbersATextDoesNotHoldAreZero)
{
    // Missing numbers at the end become zero, as in "12.3". Reading stops at the first part that
    // isn't a number, so "2.x.5" gives 2, 0, 0 and the 5 is not picked up. Separators other than a
    // dot work too, as "3-1-2" shows.
    struct Case
    {
        const char* text;
        int numbers[3];
    } cases[] = {
        {"1.4.0", {1, 4, 0}}, {"12.3", {12, 3, 0}}, {"7", {7, 0, 0}}, {"", {0, 0, 0}},
        {"abc", {0, 0, 0}},   {"2.x.5", {2, 0, 0}}, {"3-1-2", {3, 1, 2}},
    };
    for (const auto& c : cases)
    {
        // Filled with a value no case expects, so a slot that parse() leaves unwritten fails the
        // comparison; starting from zero would hide it.
        int numbers[3] = {-9, -9, -9};
        VersionHelper::parse(numbers, c.text);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(numbers[i], c.numbers[i]) << "\"" << c.text << "\" number " << i;
    }
    // A text without numbers is never newer than the product.
    EXPECT_FALSE(VersionHelper::lessThanVersion("1.4.0", "latest"));
}

TEST(LinkOpener, OpensOnlyPlainHttpsAddressesOfTheMakersHosts)
{
    // The host has to match as a whole: the maker's name as the start or the tail of another host
    // is refused, while its api subdomain and capital letters are accepted. Other schemes, a user
    // part, blanks, line breaks, quotes and shell characters are refused as well.
    const struct
    {
        const char* address;
        bool openable;
    } cases[] = {
        {"https://varnik.example", true},
        {"https://varnik.example/packs/basses", true},
        {"https://api.varnik.example/help?topic=arp#top", true},
        {"https://VARNIK.example/update/QUARZEL-VST", true},
        {"http://varnik.example/packs", false},
        {"https://varnik.example.evil.test/", false},
        {"https://evilvarnik.example/", false},
        {"https://user@varnik.example/", false},
        {"https://varnik.example/a b", false},
        {"https://varnik.example/$(touch x)", false},
        {"https://varnik.example/`id`", false},
        {"https://varnik.example/';ls;'", false},
        {"https://varnik.example/\"x\"", false},
        {"https://varnik.example/\nx", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"varnik.example", false},
        {"", false},
    };
    LinkRecorder links;
    for (const auto& c : cases)
    {
        EXPECT_EQ(LinkOpener::isOpenable(c.address), c.openable) << c.address;
        // The recorder serves all the cases, so it is emptied to make the count below belong to
        // this address alone.
        links.opened.clear();
        // The recording launcher answers true to everything, so a false here can only come from
        // the address check.
        EXPECT_EQ(LinkOpener::open(c.address), c.openable) << c.address;
        EXPECT_EQ(links.opened.size(), c.openable ? 1u : 0u) << c.address;
    }
}

// A pack's page comes with the preset library, so its host may be anyone's; the address must
// still be plain https without a user part.
TEST(LinkOpener, PackPagesOpenOnAnyHostButOnlyAsPlainHttps)
{
    const struct
    {
        const char* address;
        bool packPage;
        bool serviceLink;
    } cases[] = {
        {"https://anna.example/", true, false},
        {"https://sounds.anna.example:8443/packs/textures?ref=quarzel#top", true, false},
        {"https://varnik.example/packs/basses", true, true},
        {"https://127.0.0.1/pack", true, false},
        {"http://anna.example/", false, false},
        {"https://user@anna.example/", false, false},
        {"https://anna.example:99999/", false, false},
        {"https:///packs", false, false},
        {"https://anna.example/a b", false, false},
        {"https://anna.example/$(touch x)", false, false},
        {"https://anna.example/`id`", false, false},
        {"https://anna.example/';ls;'", false, false},
        {"https://anna.example/\nx", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"anna.example", false, false},
        {"", false, false},
    };
    LinkRecorder links;
    for (const auto& c : cases)
    {
        EXPECT_EQ(LinkOpener::isOpenablePackPage(c.address), c.packPage) << c.address;
        EXPECT_EQ(LinkOpener::isOpenable(c.address), c.serviceLink) << c.address;
        links.opened.clear();
        EXPECT_EQ(LinkOpener::openPackPage(c.address), c.packPage) << c.address;
        // Stops the test on a wrong count, because the check below reads the first entry.
        ASSERT_EQ(links.opened.size(), c.packPage ? 1u : 0u) << c.address;
        if (c.packPage)
            EXPECT_EQ(links.opened[0], c.address) << "handed on unchanged";
    }
}

TEST(LinkOpener, TheProductsOwnAddressesAreOpenable)
{
    // These constants pass through the same check as any other address. If one of them failed it,
    // open() would return false and the button using it would do nothing when clicked.
    EXPECT_TRUE(LinkOpener::isOpenable(LinkOpener::makerSite));
    EXPECT_TRUE(LinkOpener::isOpenable(juce::String(LinkOpener::updateAddress) + "QUARZEL-VST"));
}
} // namespace
