#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

// Collects the results of a command's checks; every check is printed, and the command fails
// at the end when one of them did not hold.
class CheckList
{
public:
    void check(bool ok, const juce::String& what)
    {
        std::cout << (ok ? "ok: " : "FAILED: ") << (context.isEmpty() ? juce::String() : context + ": ") << what << "\n";
        if (!ok)
            ++failures;
    }

    // Names what the following checks are about (e.g. one render of several); "" for none.
    void setContext(const juce::String& newContext) { context = newContext; }

    void checkEqual(const juce::String& what, const juce::String& actual, const juce::String& expected)
    {
        check(actual == expected, what + " is \"" + actual + "\"" + (actual == expected ? "" : ", expected \"" + expected + "\""));
    }

    void checkEqual(const juce::String& what, juce::int64 actual, juce::int64 expected)
    {
        check(actual == expected, what + " is " + juce::String(actual) + (actual == expected ? "" : ", expected " + juce::String(expected)));
    }

    // Exit code: 0 when every check held.
    int finish(const juce::String& subject) const
    {
        if (failures == 0)
            return 0;
        std::cerr << "error: " << failures << " check(s) failed for " << subject << "\n";
        return 1;
    }

private:
    int failures = 0;
    juce::String context;
};
