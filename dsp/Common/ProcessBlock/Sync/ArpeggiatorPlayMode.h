#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VarnikDSP
{

// How the arpeggiator orders the held notes: an ordering algorithm, modifier flags and a parameter
// (the number of fixed notes of the trance figures), under a display name.
struct ArpeggiatorPlayMode
{
    enum Mode : int32_t
    {
        Played = 0,   // arrival order
        Pitch,        // ascending note number
        Converge,     // lowest, highest, second lowest, second highest, ...
        Walk,         // two forward, one back
        Climb,        // overlapping runs of three
        Pinky,        // each note followed by the highest
        Thumb,        // the lowest before each other note
        Trance,       // the first `parameter` notes, then a rising top note
        TranceUp,     // the lowest note, then a rising run of `parameter` notes
        Sandoreth,    // rising four-note figure: 0, +1, -1, -2 from a rising base
        Quillbeat,    // 0, 1, 0, 1, then steps of -2 and +3
        Continue,     // steps of +2, +2, -3
        Liravel,      // two forward, one back over all but the highest, the highest after each
        Gratitude,    // steps of +2, +1, -3, +1, -2, +2 from the second note
        Ternarium,    // steps of +1, +3, -1, -1, +2, -3 from the first note
        Random,       // a random note at every step
        RandomOther,  // a shuffled order, shuffled anew at every pass
        RandomOnce    // a shuffled order kept until the notes or settings change
    };

    enum PlayFlags : int32_t
    {
        Reverse = 1,       // play the ordering backwards
        ThereAndBack = 2,  // append the mirror image without repeating the two ends
        KeepEnds = 4       // with ThereAndBack, the mirror repeats the ends
    };

    ArpeggiatorPlayMode(std::string name, Mode mode, const std::vector<PlayFlags>& flags, int parameter);

    bool hasFlag(PlayFlags flag) const { return (flags & flag) != 0; }

    Mode mode;
    std::string name;
    int32_t flags = 0;
    int32_t parameter = 0;
};

using ArpeggiatorPlayModeList = std::vector<ArpeggiatorPlayMode>;

// The predefined play modes, in order of definition.
namespace ArpeggiatorPlayModes
{
using PlayMode = ArpeggiatorPlayMode;

inline const PlayMode Normal{"Normal", PlayMode::Played, {}, 0};
inline const PlayMode Reversed{"Reversed", PlayMode::Played, {PlayMode::Reverse}, 0};
inline const PlayMode Up{"Up", PlayMode::Pitch, {}, 0};
inline const PlayMode Down{"Down", PlayMode::Pitch, {PlayMode::Reverse}, 0};
inline const PlayMode UpAndDown{"Up & Down", PlayMode::Pitch, {PlayMode::ThereAndBack}, 0};
inline const PlayMode DownAndUp{"Down & Up", PlayMode::Pitch, {PlayMode::Reverse, PlayMode::ThereAndBack}, 0};
inline const PlayMode Walk{"Walk Up", PlayMode::Walk, {}, 0};
inline const PlayMode Climb{"Climb Up", PlayMode::Climb, {}, 0};
inline const PlayMode Converge{"Converge", PlayMode::Converge, {}, 0};
inline const PlayMode Diverge{"Diverge", PlayMode::Converge, {PlayMode::Reverse}, 0};
inline const PlayMode ConDiverge{"Converge & Diverge", PlayMode::Converge, {PlayMode::ThereAndBack}, 0};
inline const PlayMode Random{"Random", PlayMode::Random, {}, 0};
inline const PlayMode RandomOther{"Random Other", PlayMode::RandomOther, {}, 0};
inline const PlayMode RandomOnce{"Random Once", PlayMode::RandomOnce, {}, 0};
inline const PlayMode Pinky{"Pinky", PlayMode::Pinky, {}, 0};
inline const PlayMode Thumb{"Thumb", PlayMode::Thumb, {}, 0};
inline const PlayMode Trance3{"Trance 3", PlayMode::Trance, {}, 2};
inline const PlayMode Trance4{"Trance 4", PlayMode::Trance, {}, 3};
inline const PlayMode Trance3Up{"Trance 3 Up", PlayMode::TranceUp, {}, 2};
inline const PlayMode Trance4Up{"Trance 4 Up", PlayMode::TranceUp, {}, 3};
inline const PlayMode Sandoreth{"Sandoreth", PlayMode::Sandoreth, {}, 0};
inline const PlayMode Quillbeat{"Quillbeat", PlayMode::Quillbeat, {}, 0};
inline const PlayMode Continue{"Continue", PlayMode::Continue, {}, 0};
inline const PlayMode Liravel{"Liravel", PlayMode::Liravel, {}, 0};
inline const PlayMode Gratitude{"Gratitude", PlayMode::Gratitude, {}, 0};
inline const PlayMode Ternarium{"Ternarium", PlayMode::Ternarium, {}, 0};
} // namespace ArpeggiatorPlayModes

// Writes into `out` (cleared first) the indices of a list of n groups in the order `mode` plays them,
// before reversing and mirroring. A mode whose minimum size is not met keeps the list as it is.
// `out` should have room for about 8 x n entries reserved when this runs on the audio thread.
void arpeggiatorOrder(ArpeggiatorPlayMode::Mode mode, int parameter, int n, std::vector<int>& out);

} // namespace VarnikDSP
