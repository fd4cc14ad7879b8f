/*
 * Joins the keyboard and the two wheels into one strip and feeds them from a KeyboardMirror.
 * update() first compares the mirror with the state shown last and passes on only the differences,
 * then lets the children draw what waits, so a mirrored note appears in the same tick. The
 * remembered state lives in the shown fields, which followMirror() resets for a new source.
 */
#include "UI/Performance/PerformanceView.h"

PerformanceView::PerformanceView(KeyboardKeyDelegate* keys, WheelViewDelegate* wheels)
    : keyboard(new KeyboardView(keys)), pitchWheel(new WheelView(wheels, WheelViewDelegate::pitch)),
      modWheel(new WheelView(wheels, WheelViewDelegate::modulation))
{
    addAndMakeVisible(keyboard);
    addAndMakeVisible(pitchWheel);
    addAndMakeVisible(modWheel);
}

PerformanceView::~PerformanceView()
{
    delete keyboard;
    delete pitchWheel;
    delete modWheel;
}

void PerformanceView::followMirror(const KeyboardMirror* newMirror)
{
    mirror = newMirror;
    // The first tick shows whatever the mirror holds; wheels only once they move.
    shownNotes = {};
    if (mirror != nullptr)
    {
        shownPitchChanges = mirror->pitch.changes();
        shownModChanges = mirror->mod.changes();
    }
}

void PerformanceView::applyMirror()
{
    for (int layer = 0; layer < 2; ++layer)
    {
        const bool secondary = layer == 1;
        for (int w = 0; w < KeyboardMirror::wordCount; ++w)
        {
            const std::uint32_t now = mirror->noteWord(w, secondary);
            auto& shown = shownNotes[static_cast<std::size_t>(layer)][static_cast<std::size_t>(w)];
            // XOR leaves a 1 for each note that differs: now 0110 against shown 0011 gives 0101,
            // so bit 0 goes off and bit 2 goes on.
            const std::uint32_t changed = now ^ shown;
            if (changed == 0)
                continue;
            for (int bit = 0; bit < 32; ++bit)
            {
                if ((changed >> bit & 1u) == 0)
                    continue;
                // Word 1, bit 28 is note 60.
                const int note = w * 32 + bit;
                if ((now >> bit & 1u) != 0)
                    keyboard->noteOnMIDI(note, secondary);
                else
                    keyboard->noteOffMIDI(note, secondary);
            }
            // Keeps the value read above and does not read again, so a note that changed meanwhile
            // still differs on the next tick.
            shown = now;
        }
    }

    // Read before the position: if the count rises between the two reads, the stored one is out of
    // date and the next tick fetches the position again.
    const std::uint32_t pitchChanges = mirror->pitch.changes();
    if (pitchChanges != shownPitchChanges)
    {
        shownPitchChanges = pitchChanges;
        pitchWheel->setValue(mirror->pitch.position());
    }
    const std::uint32_t modChanges = mirror->mod.changes();
    if (modChanges != shownModChanges)
    {
        shownModChanges = modChanges;
        modWheel->setValue(mirror->mod.position());
    }
}

void PerformanceView::update()
{
    if (mirror != nullptr)
        applyMirror();
    keyboard->update();
    pitchWheel->update();
    modWheel->update();
}

void PerformanceView::releaseHeldInput()
{
    // Keys the mouse does not hold return at once. The modulation wheel is left out because
    // releaseHeldInput() acts on a pitch wheel only.
    for (auto* key : keyboard->keys)
        key->releaseMousePress();
    pitchWheel->releaseHeldInput();
}

void PerformanceView::setSpecialKeys(std::vector<int>& keys)
{
    keyboard->setSpecialKeys(keys);
}

void PerformanceView::setSpecialKeys(std::vector<std::pair<std::vector<int>, juce::Colour>>& groups)
{
    keyboard->setSpecialKeys(groups);
}

void PerformanceView::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int m = margin;
    // At width 1000 wheelWidth is 20: the wheels are 16 wide at x = 2 and x = 22, and the keyboard
    // runs from 42 to 998, one margin before the right edge.
    wheelWidth = static_cast<int>(static_cast<float>(w) * 0.02f);
    pitchWheel->setBounds(m, 2 * m, wheelWidth - 2 * m, h - 3 * m);
    modWheel->setBounds(m + wheelWidth, 2 * m, wheelWidth - 2 * m, h - 3 * m);
    keyboard->setBounds(m + 2 * wheelWidth, 2 * m, w - 2 * (m + wheelWidth), h - 3 * m);
}
