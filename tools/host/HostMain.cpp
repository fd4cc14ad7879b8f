// QuarzelHost: loads a built VST3 bundle through JUCE's VST3 hosting code, the way a DAW
// does, and inspects, renders and saves it from the command line. Exit codes: 0 success,
// 1 a check failed or the plug-in could not be used, 2 a wrong command line.
#include "CommandLine.h"
#include "HostCommands.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    if (args.isEmpty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h")
    {
        if (args.isEmpty())
        {
            std::cerr << HostCommands::getUsage();
            return 2;
        }
        std::cout << HostCommands::getUsage();
        return 0;
    }

    // The main thread becomes JUCE's message thread: plug-in creation, state calls and
    // parameter changes all happen on it, as JUCE's VST3 host requires.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto command = args[0];
    args.remove(0);
    try
    {
        const int result = HostCommands::run(command, args);
        if (result < 0)
        {
            std::cerr << "error: unknown command \"" << command << "\"\n\n" << HostCommands::getUsage();
            return 2;
        }
        return result;
    }
    catch (const UsageError& e)
    {
        std::cerr << "error: " << e.message << "\n(run \"QuarzelHost help\" for the usage)\n";
        return 2;
    }
    catch (const HostFailure& e)
    {
        std::cerr << "error: " << e.message << "\n";
        return 1;
    }
    catch (const std::exception& e)
    {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
