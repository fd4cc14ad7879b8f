#pragma once

#include <string>

#include <juce_core/juce_core.h>

// Reads the settings file whole before anything of it is used. The file is JUCE's compressed
// binary properties file ("CPRP", then a zlib stream of a 32-bit entry count and that many
// key and value strings, each ending in a zero byte; "PROP" for the same unpacked). Only a
// regular file of at most maxFileBytes whose stream ends where the file ends, with a valid
// checksum, at most maxContentBytes unpacked and exactly the entries it announces (at most
// maxEntries), is complete; a pipe, a device or a folder at the path is never opened for
// reading.
class SettingsFileReader
{
public:
    // 100,000 favourites take about 2.5 MB unpacked and a tenth of that packed.
    static constexpr juce::int64 maxFileBytes = 4 << 20;
    static constexpr size_t maxContentBytes = 16 << 20;
    // The file holds two entries; entries are looked up one by one, so their number is bounded too.
    static constexpr int maxEntries = 1024;

    enum class Result
    {
        missing,  // nothing at the path
        complete, // every entry read
        damaged,  // something there that cannot be read whole: not to be used, nor written over
    };

    // `values` receives the file's entries only when the result is complete.
    static Result read(const juce::File& file, juce::StringPairArray& values);

    // The two steps of read: the file's bytes (complete here means read, within bounds), and
    // the entries of those bytes (complete or damaged).
    static Result readBytes(const juce::File& file, std::string& bytes);
    static Result parse(const std::string& bytes, juce::StringPairArray& values);

    // The entries of unpacked content; false unless it holds exactly the entries it announces.
    static bool parseContent(const char* data, size_t size, juce::StringPairArray& values);
};
