/*
 * Checks the on-screen keyboard: which notes are black, how the 128 keys are stacked and laid out,
 * and how they light up. A key is lit in two ways. Mirrored notes may come from another thread;
 * they change the key's state straight away but leave it waiting until update() runs on the tick.
 * A mouse press lights the key at once, with no wait, and reports the note to the delegate. Tests
 * that paint or click place the view in a TestFrame first.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Performance/KeyboardView.h"
#include "UI/Performance/MusicUtils.h"

using namespace quarzel::ui_test;

namespace
{
struct RecordingKeys : KeyboardKeyDelegate
{
    void noteOnUI(int note) override { events.push_back(note); }
    // Plain negation would make note 0 look the same on and off. With this form its release is -1,
    // and the release of 60 is -61.
    void noteOffUI(int note) override { events.push_back(-1 - note); }
    // Note-ons as the note, note-offs as -1 - note.
    std::vector<int> events;
};

// Reads the pixel 17/20 of the way down a white key. On a key 60 high that is row 51, while black
// keys end at 65 percent, row 39, so a neighbouring black key can't be hit by mistake.
juce::Colour centreColour(const juce::Image& image, const KeyboardKey& key)
{
    // Below the black keys.
    const auto b = key.getBounds();
    return image.getPixelAt(b.getCentreX(), b.getY() + b.getHeight() * 17 / 20);
}
} // namespace

TEST(MusicUtils, AccidentalNotes)
{
    // An octave starts at each multiple of 12, so 61 is step 1 and 70 is step 10, both black, and
    // 71 is step 11, white. -1 lies outside the MIDI range and must still get a plain false.
    const std::pair<int, bool> cases[] = {{60, false}, {61, true}, {70, true}, {71, false}, {-1, false},
                                          {0, false},  {1, true},  {127, false}, {66, true}, {64, false}};
    for (const auto& [note, accidental] : cases)
        EXPECT_EQ(MusicUtils::isNoteAccidental(note), accidental) << note;
}

TEST(KeyboardView, BuildsOneKeyPerNoteWithBlackKeysOnTop)
{
    RecordingKeys delegate;
    KeyboardView view(&delegate);
    ASSERT_EQ(view.keys.size(), 128u);
    // Ten full octaves give 70 white and 50 black keys. The remaining eight notes, 120 to 127, add
    // 5 white and 3 black, which makes 75 and the 53 checked below.
    EXPECT_EQ(view.whiteKeyCount, 75.0f);
    int black = 0;
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ(view.keys[static_cast<std::size_t>(i)]->note, i);
        EXPECT_EQ(view.keys[static_cast<std::size_t>(i)]->delegate, &delegate);
        black += view.keys[static_cast<std::size_t>(i)]->isAccidental ? 1 : 0;
    }
    EXPECT_EQ(black, 53);
    // Every black key lies above every white key.
    int lastWhite = -1, firstBlack = 1000;
    // The index among the children is the stacking order: JUCE paints higher indices later and
    // offers them the mouse first. A black key below a white one would be painted over and lose
    // its clicks. The starting values lie outside the 128 possible indices, so the first key of
    // each kind replaces them.
    for (auto* key : view.keys)
    {
        const int z = view.getIndexOfChildComponent(key);
        if (key->isAccidental)
            firstBlack = std::min(firstBlack, z);
        else
            lastWhite = std::max(lastWhite, z);
    }
    EXPECT_LT(lastWhite, firstBlack);
}

// The keyboard fills the editor width less the wheels, the keyboard strip's height less its margins.
TEST(KeyboardView, LaysOutKeysAcrossTheWidthAtEveryEditorHeight)
{
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        const float unit = height / 360.0f;
        const int w = static_cast<int>(600.0f * unit);
        const int h = static_cast<int>(metricsAt(height).getKeyboardHeight()) - 6;
        KeyboardView view(nullptr);
        view.setSize(w, h);
        // All 75 white keys share the width equally. At a height of 360 the unit is 1, the width
        // 600, and each white key is 8 pixels wide.
        const float white = static_cast<float>(w) / 75.0f;
        const auto bounds = [&](int note) { return view.keys[static_cast<std::size_t>(note)]->getBounds(); };
        EXPECT_EQ(bounds(0), juce::Rectangle<int>(0, 0, static_cast<int>(white), h));
        // Note 1 straddles the boundary of the first two white keys.
        EXPECT_EQ(bounds(1).getX(), static_cast<int>(0.5f / 75.0f * w));
        // At a width of 600, note 1 runs from 4 to 12: half a white key on each side of the
        // boundary at 8.
        EXPECT_NEAR(bounds(1).getRight(), 1.5f * white, 1.0f);
        EXPECT_EQ(bounds(1).getHeight(), static_cast<int>(0.65f * h));
        // Note 127 (a G) is the last white key, at the right edge.
        EXPECT_FALSE(view.keys[127]->isAccidental);
        EXPECT_NEAR(bounds(127).getRight(), w, 1.0f);
        // White keys in order; truncation may shift a boundary by a pixel.
        int previousRight = 0;
        for (auto* key : view.keys)
            if (!key->isAccidental)
            {
                // Each white key must start where the previous one ended, give or take the pixel
                // lost to truncation, so there is neither a visible gap nor an overlap.
                EXPECT_GE(key->getX(), previousRight - 1);
                EXPECT_LE(key->getX(), previousRight + 1);
                previousRight = key->getRight();
            }
    }
}

TEST(KeyboardView, MirroredNotesShowAtTheNextTickOnly)
{
    TestFrame frame;
    KeyboardView view(nullptr);
    // 750 pixels over 75 white keys makes each exactly 10 wide, which keeps the sampled and
    // clicked positions easy to work out.
    frame.hold(view, {0, 0, 750, 60});
    auto& key = *view.keys[60];

    // From another thread, as the audio thread mirrors incoming notes.
    std::thread([&] {
        view.noteOnMIDI(60, false);
        // The second argument selects the secondary light, kept apart from the normal one: 60 is
        // painted blue and 64 orange.
        view.noteOnMIDI(64, true);
    }).join();
    // The state is already set before the tick. What waits for update() is showing it, as the
    // waiting mark tells.
    EXPECT_TRUE(key.isLit());
    EXPECT_TRUE(view.keys[64]->isSecondaryLit());
    EXPECT_TRUE(key.isWaitingForTick());
    view.update();
    EXPECT_FALSE(key.isWaitingForTick());
    EXPECT_FALSE(view.keys[64]->isWaitingForTick());

    auto image = paint(view);
    EXPECT_TRUE(near(centreColour(image, key), Varnik::blue));
    EXPECT_TRUE(near(centreColour(image, *view.keys[64]), Varnik::orange));
    // A key nobody touched, to show that lighting two notes leaves the others white.
    EXPECT_TRUE(near(centreColour(image, *view.keys[62]), Varnik::white));

    view.noteOffMIDI(60, false);
    view.update();
    image = paint(view);
    EXPECT_TRUE(near(centreColour(image, key), Varnik::white));

    // Notes outside the keyboard change nothing.
    for (const int note : {128, -1, 1000})
    {
        view.noteOnMIDI(note, false);
        view.noteOnMIDI(note, true);
    }
    // Valid notes are 0 to 127. Had one of the outside notes been wrapped or clamped onto a real
    // key, that key would now be waiting for a tick.
    for (auto* k : view.keys)
        EXPECT_FALSE(k->isWaitingForTick() && k->note != 64) << k->note;
}

TEST(KeyboardView, SpecialKeysAreReplacedByEachCall)
{
    KeyboardView view(nullptr);
    // 200 and -3 have no key and must be skipped without disturbing the two valid notes. A plain
    // list of notes gets the default red.
    std::vector<int> notes{36, 37, 200, -3};
    view.setSpecialKeys(notes);
    EXPECT_TRUE(view.keys[36]->isSpecialKey());
    EXPECT_TRUE(view.keys[37]->isSpecialKey());
    EXPECT_EQ(view.keys[36]->getSpecialColour(), Varnik::red);

    // The second form gives each group its own colour. Note 50 is in both groups, so it tells
    // which one is applied last.
    std::vector<std::pair<std::vector<int>, juce::Colour>> groups{{{48, 50}, Varnik::green}, {{50}, Varnik::mauve}};
    view.setSpecialKeys(groups);
    EXPECT_FALSE(view.keys[36]->isSpecialKey());
    EXPECT_EQ(view.keys[48]->getSpecialColour(), Varnik::green);
    // The later group wins.
    EXPECT_EQ(view.keys[50]->getSpecialColour(), Varnik::mauve);

    // A named, typed list picks the plain form of the call; a bare pair of braces would fit either
    // form.
    std::vector<int> none;
    view.setSpecialKeys(none);
    for (auto* key : view.keys)
        EXPECT_FALSE(key->isSpecialKey()) << key->note;
}

TEST(KeyboardKey, ColoursByState)
{
    TestFrame frame;
    KeyboardView view(nullptr);
    frame.hold(view, {0, 0, 750, 60});
    std::vector<std::pair<std::vector<int>, juce::Colour>> groups{{{48, 49}, Varnik::green}};
    view.setSpecialKeys(groups);
    // 49 is both special and pressed, while 48 is only special and 51 only pressed, so each state
    // can be told from the combination.
    view.noteOnMIDI(49, false);
    view.noteOnMIDI(51, false);
    view.update();
    const auto image = paint(view);
    const std::pair<int, juce::Colour> cases[] = {
        {47, Varnik::white},
        {46, juce::Colours::black},
        {48, Varnik::green},
        // A pressed special key darkens its own colour instead of turning blue.
        {49, Varnik::green.darker(0.35f)},
        {51, Varnik::blue},
    };
    for (const auto& [note, colour] : cases)
    {
        const auto& key = *view.keys[static_cast<std::size_t>(note)];
        // Compares the colour the key works out for itself; the pixel check further down shows
        // that it also reaches the screen and isn't covered by another key.
        EXPECT_TRUE(near(key.currentColour(), colour)) << note;
        // Below the black keys for white keys, inside the black key otherwise.
        const auto b = key.getBounds();
        const auto at = key.isAccidental ? b.getCentre() : juce::Point<int>(b.getCentreX(), b.getBottom() - b.getHeight() / 5);
        EXPECT_TRUE(near(image.getPixelAt(at.x, at.y), colour)) << note;
    }
}

TEST(KeyboardKey, MousePressLightsAtOnceAndReportsTheNote)
{
    TestFrame frame;
    // The view keeps a pointer to the delegate, so the delegate is declared first and outlives it.
    RecordingKeys delegate;
    KeyboardView view(&delegate);
    frame.hold(view, {0, 0, 750, 60});
    frame.enableMouse();
    Mouse mouse(frame);
    auto& key = *view.keys[60];
    mouse.move(key, {5.0f, 50.0f});
    // The middle of a key 10 pixels wide, and at row 50 below the black keys, which end at row 39.
    mouse.press(key, {5.0f, 50.0f});
    EXPECT_TRUE(key.isLit());
    EXPECT_FALSE(key.isWaitingForTick());
    EXPECT_EQ(delegate.events, std::vector<int>({60}));
    // Dragging onto another key keeps the note.
    mouse.drag(key, {-20.0f, 50.0f});
    // Released 20 pixels to the left of the key, two white keys away. The note-off must still be
    // for 60, recorded as -61, or the note would hang.
    mouse.release(key, {-20.0f, 50.0f});
    EXPECT_FALSE(key.isLit());
    EXPECT_EQ(delegate.events, std::vector<int>({60, -61}));
    // Any button plays the key.
    mouse.press(*view.keys[61], {3.0f, 5.0f}, true);
    mouse.release(*view.keys[61], {3.0f, 5.0f});
    EXPECT_EQ(delegate.events, std::vector<int>({60, -61, 61, -62}));
}
