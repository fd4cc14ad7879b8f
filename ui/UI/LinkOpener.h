#pragma once

#include <functional>

#include <juce_core/juce_core.h>

// Every web link of the interface (help, update notice, maker's site, pack pages, About) goes
// through here. Only https addresses made of plain URL characters are opened, and the desktop's
// opener is started directly, never through a shell. Addresses from the web service and the
// product's own must lie on the maker's hosts; a pack's page, which comes with the preset
// library, may lie on any host.
class LinkOpener
{
public:
    // The maker's web site and the page the update notice leads to (followed by the product
    // code).
    static constexpr const char* makerSite = "https://varnik.example";
    static constexpr const char* updateAddress = "https://varnik.example/update/";

    // An https address on the maker's site or one of its subdomains (the web service among
    // them), made only of characters no shell or quoting treats specially.
    static bool isOpenable(const juce::String& address);

    // An https address on any host, made of the same plain characters, with no user part.
    static bool isOpenablePackPage(const juce::String& address);

    // Opens an openable address in the default browser; false when it is refused or the
    // opener could not be started.
    static bool open(const juce::String& address);
    // The same for a pack's web page.
    static bool openPackPage(const juce::String& address);

    // What starts the browser for an address that passed the checks; tests put a recorder
    // here so nothing is ever launched.
    static std::function<bool(const juce::String&)> launcher;

    // Starts the platform's opener with the address as its single argument.
    static bool launchDefaultBrowser(const juce::String& address);
};
