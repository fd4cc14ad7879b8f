#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Arguments of one subcommand: positional values and "--key value" / "--flag" options.
// Every option a command reads is consumed; whatever is left over is reported as an error,
// so a misspelt option never goes unnoticed in a test.
class CommandLine
{
public:
    // `flags` names the options that take no value.
    CommandLine(const juce::StringArray& args, const juce::StringArray& flags);

    int getNumPositionals() const { return positionals.size(); }
    juce::String getPositional(int index) const { return positionals[index]; }

    bool takeFlag(const juce::String& name);
    std::optional<juce::String> take(const juce::String& name);
    juce::StringArray takeAll(const juce::String& name);

    // Numeric options; a value that does not parse completely throws UsageError.
    std::optional<double> takeDouble(const juce::String& name);
    std::optional<int> takeInt(const juce::String& name);

    // Throws UsageError naming every option that no one consumed, or when the number of
    // positional arguments is not the expected one.
    void expectDone(int numPositionals) const;

private:
    struct Option
    {
        juce::String name;
        juce::String value;
        bool hasValue = false;
        bool consumed = false;
    };

    juce::StringArray positionals;
    std::vector<Option> options;
};

// A wrong command line: reported with the usage hint, exit code 2.
struct UsageError
{
    juce::String message;
};

// A check that did not hold, or something that could not be done: exit code 1.
struct HostFailure
{
    juce::String message;
};

bool parseDouble(const juce::String& text, double& result);
bool parseInt(const juce::String& text, int& result);
