// Stars favourites one after another as a plug-in instance does, through the settings file of
// the HOME (or XDG_CONFIG_HOME) it is given, so tests can run several of them at once.
//
//   quarzel_favourites_writer FOLDER COUNT READY START
//
// Opens the settings file, makes the file READY, waits until the file START exists, then
// COUNT times stars "FOLDER/STAR <n>": the list it last read with the new line added is saved,
// then the list is read again, and it pauses as between two quick clicks. Exit code 0 when
// done, 1 when READY cannot be made, 2 for a wrong command line.

#include <iostream>

#include <juce_events/juce_events.h>

#include "Processors/AppProperties.h"

namespace
{
constexpr int clickPauseMs = 200;

juce::StringArray linesOf(const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens(text, "\n", "");
    lines.removeEmptyStrings();
    return lines;
}
} // namespace

int main(int argc, char* argv[])
{
    const auto usage = [] {
        std::cerr << "usage: quarzel_favourites_writer FOLDER COUNT READY START\n";
        return 2;
    };
    if (argc != 5)
        return usage();
    const juce::String folder = juce::String::fromUTF8(argv[1]);
    const int count = juce::String(argv[2]).getIntValue();
    const juce::String ready = juce::String::fromUTF8(argv[3]);
    const juce::String start = juce::String::fromUTF8(argv[4]);
    if (folder.isEmpty() || count <= 0 || !juce::File::isAbsolutePath(ready) || !juce::File::isAbsolutePath(start))
        return usage();

    // The settings object's framework parts expect a message manager.
    juce::MessageManager::getInstance();
    int code = 0;
    {
        AppProperties properties;
        auto favourites = linesOf(properties.retrieveFavoritePresets());
        if (juce::File(ready).create())
        {
            // The test that started us makes it once every writer is ready.
            while (!juce::File(start).exists())
                juce::Thread::sleep(1);
            for (int n = 0; n < count; ++n)
            {
                favourites.add(folder + "/STAR " + juce::String(n));
                properties.saveFavoritePresets(favourites.joinIntoString("\n") + "\n");
                favourites = linesOf(properties.retrieveFavoritePresets());
                // Writers that never pause would keep the lock busy for longer than any instance
                // waits for it.
                juce::Thread::sleep(clickPauseMs);
            }
        }
        else
            code = 1;
    }
    juce::MessageManager::deleteInstance();
    return code;
}
