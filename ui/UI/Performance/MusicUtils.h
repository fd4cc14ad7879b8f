#pragma once

namespace MusicUtils
{
// A black key: note modulo 12 is 1, 3, 6, 8 or 10 (negative notes are not).
inline bool isNoteAccidental(int note)
{
    const int n = note % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}
} // namespace MusicUtils
