// One plug-in instance in a process of its own, as a host makes it: created through the
// plug-in's factory, it stars its current preset and saves the favourites as a click on the
// star does, then closes. The settings tests run it while the settings file cannot be locked.
//
//   quarzel_plugin_instance
//
// Prints "record locks: yes" or "no" (whether this process can lock any file), then
// "created", "saved" and "closed", each with the step's milliseconds, "starred" with the
// favourite's line and, where a library that takes record locks away is preloaded, "lock
// attempts" with the number it saw. Exit code 0 when done, 1 when the instance has no current
// preset.

#include <iostream>
#include <memory>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <juce_events/juce_events.h>

#include "Processors/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
bool recordLocksWork()
{
    const auto file = juce::File::createTempFile(".lock");
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &region) == 0;
    if (fd >= 0)
        ::close(fd);
    file.deleteFile();
    return locked;
}

class Stopwatch
{
public:
    // The milliseconds since the last call (or since it was made).
    double lap()
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto elapsed = now - last;
        last = now;
        return elapsed;
    }

private:
    double last = juce::Time::getMillisecondCounterHiRes();
};
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI framework;
    std::cout << "record locks: " << (recordLocksWork() ? "yes" : "no") << std::endl;

    Stopwatch stopwatch;
    std::unique_ptr<juce::AudioProcessor> instance(createPluginFilter());
    std::cout << "created " << stopwatch.lap() << std::endl;

    auto* library = dynamic_cast<PluginProcessor&>(*instance).presetManager;
    juce::String line;
    {
        std::lock_guard<std::recursive_mutex> lock(library->presetsLock);
        auto* preset = library->currentPreset;
        if (preset == nullptr)
            return 1;
        preset->setIsFavorite(true);
        line = (preset->directory != nullptr ? preset->directory->name : juce::String("ALL")) + "/" + preset->name;
    }
    stopwatch.lap();
    library->saveFavoritePresets();
    std::cout << "saved " << stopwatch.lap() << std::endl;

    instance.reset();
    std::cout << "closed " << stopwatch.lap() << std::endl;
    std::cout << "starred " << line << std::endl;
    using Count = int (*)();
    if (const auto attempts = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "quarzel_record_lock_attempts")))
        std::cout << "lock attempts " << attempts() << std::endl;
    return 0;
}
