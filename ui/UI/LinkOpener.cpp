#include "UI/LinkOpener.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Processors/WebService.h"

std::function<bool(const juce::String&)> LinkOpener::launcher = LinkOpener::launchDefaultBrowser;

bool LinkOpener::isOpenable(const juce::String& address)
{
    const auto makerHost = WebServiceRules::hostOf(makerSite);
    const auto host = WebServiceRules::hostOf(address);
    if (host.isEmpty())
        return false;
    // The same checks as a help link from the service, against the host the address names
    // once that host is known to be the maker's.
    if (host != makerHost && !host.endsWith("." + makerHost))
        return false;
    return WebServiceRules::isHelpLink(address, host);
}

bool LinkOpener::isOpenablePackPage(const juce::String& address)
{
    // The host the address names is the one it is checked against.
    const auto host = WebServiceRules::hostOf(address);
    return host.isNotEmpty() && WebServiceRules::isHelpLink(address, host);
}

bool LinkOpener::open(const juce::String& address)
{
    if (!isOpenable(address) || !launcher)
        return false;
    return launcher(address);
}

bool LinkOpener::openPackPage(const juce::String& address)
{
    if (!isOpenablePackPage(address) || !launcher)
        return false;
    return launcher(address);
}

bool LinkOpener::launchDefaultBrowser(const juce::String& address)
{
#if JUCE_WINDOWS
    // ShellExecute takes the address as one argument; no command line is built.
    return juce::URL(address).launchInDefaultBrowser();
#else
 #if JUCE_MAC
    const juce::String opener("/usr/bin/open");
 #else
    const juce::String opener("xdg-open");
 #endif
    // Started processes are kept until they have finished, so none is left unreaped.
    static std::vector<std::unique_ptr<juce::ChildProcess>> started;
    started.erase(std::remove_if(started.begin(), started.end(), [](auto& p) { return !p->isRunning(); }),
                  started.end());

    auto process = std::make_unique<juce::ChildProcess>();
    if (!process->start(juce::StringArray{opener, address}, 0))
        return false;
    started.push_back(std::move(process));
    return true;
#endif
}
