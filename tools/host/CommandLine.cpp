/*
 * Splits command-line arguments into options and positionals, then lets each command claim the
 * options it knows. Claiming marks an option as consumed, so a later take of the same name finds
 * nothing, and the final check can name whatever was left over. Commands therefore take everything
 * first and call that check last. Bad input is reported by throwing UsageError, while the two
 * number parsers return false and leave the wording to their callers.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstdlib>

// Accepts the text only when all of it is a number; the result is left untouched on failure.
bool parseDouble(const juce::String& text, double& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    const double value = std::strtod(utf8.c_str(), &end);
    // Three refusals: 1e999 overflows and sets errno, "abc" leaves end at the start, and "12x"
    // stops at the x.
    if (errno != 0 || end == utf8.c_str() || *end != '\0')
        return false;
    result = value;
    return true;
}

bool parseInt(const juce::String& text, int& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(utf8.c_str(), &end, 10);
    // long can be wider than int, so 3000000000 may parse without error and has to be caught
    // before the cast.
    if (errno != 0 || end == utf8.c_str() || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return false;
    result = (int)value;
    return true;
}

CommandLine::CommandLine(const juce::StringArray& args, const juce::StringArray& flags)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // A bare "--" and anything with a single dash, such as -5, count as positionals.
        if (!arg.startsWith("--") || arg == "--")
        {
            positionals.add(arg);
            continue;
        }

        Option option;
        // "--key=value" and "--key value" are both accepted.
        if (arg.containsChar('='))
        {
            // Splits at the first equals sign, so --key=a=b has the value "a=b".
            option.name = arg.substring(2).upToFirstOccurrenceOf("=", false, false);
            option.value = arg.fromFirstOccurrenceOf("=", false, false);
            option.hasValue = true;
        }
        else
        {
            option.name = arg.substring(2);
            if (!flags.contains(option.name))
            {
                if (i + 1 >= args.size())
                    throw UsageError { "option --" + option.name + " needs a value" };
                // The next argument is taken whatever it looks like, which lets a negative number
                // be a value; advancing i keeps it from being read again.
                option.value = args[++i];
                option.hasValue = true;
            }
        }
        options.push_back(option);
    }
}

bool CommandLine::takeFlag(const juce::String& name)
{
    bool found = false;
    for (auto& option : options)
    {
        if (option.name != name || option.consumed)
            continue;
        // Reached by --name=value, which the constructor stores with a value even for a listed
        // flag. Repeating a plain flag is harmless.
        if (option.hasValue)
            throw UsageError { "option --" + name + " takes no value" };
        option.consumed = true;
        found = true;
    }
    return found;
}

std::optional<juce::String> CommandLine::take(const juce::String& name)
{
    std::optional<juce::String> result;
    for (auto& option : options)
    {
        if (option.name != name || option.consumed)
            continue;
        // A repeat is an error rather than a silent choice between two values; takeAll is the way
        // to allow several.
        if (result.has_value())
            throw UsageError { "option --" + name + " given more than once" };
        option.consumed = true;
        result = option.value;
    }
    return result;
}

juce::StringArray CommandLine::takeAll(const juce::String& name)
{
    juce::StringArray result;
    for (auto& option : options)
    {
        if (option.name != name || option.consumed)
            continue;
        option.consumed = true;
        result.add(option.value);
    }
    return result;
}

std::optional<double> CommandLine::takeDouble(const juce::String& name)
{
    const auto text = take(name);
    // An absent option gives an empty result, so the caller can supply a default, while a
    // malformed one throws.
    if (!text.has_value())
        return std::nullopt;
    double value = 0.0;
    if (!parseDouble(*text, value))
        throw UsageError { "option --" + name + " expects a number, got \"" + *text + "\"" };
    return value;
}

std::optional<int> CommandLine::takeInt(const juce::String& name)
{
    const auto text = take(name);
    if (!text.has_value())
        return std::nullopt;
    int value = 0;
    if (!parseInt(*text, value))
        throw UsageError { "option --" + name + " expects an integer, got \"" + *text + "\"" };
    return value;
}

void CommandLine::expectDone(int numPositionals) const
{
    juce::StringArray unknown;
    for (const auto& option : options)
        if (!option.consumed)
            unknown.add("--" + option.name);
    // Leftover options are reported before the positional count, because an unknown option written
    // without an equals sign has swallowed the next argument and would make that count misleading.
    if (!unknown.isEmpty())
        throw UsageError { "unknown or unused option(s): " + unknown.joinIntoString(" ") };
    if (positionals.size() != numPositionals)
        throw UsageError { "expected " + juce::String(numPositionals) + " argument(s), got "
                           + juce::String(positionals.size())
                           + (positionals.isEmpty() ? juce::String() : ": " + positionals.joinIntoString(" ")) };
}
