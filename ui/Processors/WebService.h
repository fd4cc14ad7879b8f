#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

// Where the maker's web service answers the two start-up requests. An empty address turns
// the requests off.
struct WebServiceSettings
{
    std::string address;      // scheme and host, e.g. "https://api.example.com"
    std::string versionPath;  // path of the latest-version request
    std::string helpPath;     // path of the help-link request
    std::string productKey;   // query key carrying the product code
    // Limits of each request; values above the client's maxima are cut to them.
    int connectTimeoutMs = 5000;
    int requestTimeoutMs = 10000;

    bool isEnabled() const { return !address.empty(); }
};

// Blocking GET requests with hard limits, cancellable from another thread. A request gives a
// text only for status 200 and a body of at most maximumBodyBytes, within the time limits;
// everything else gives nothing.
class WebServiceClient
{
public:
    static constexpr int maximumConnectTimeoutMs = 5000;
    static constexpr int maximumRequestTimeoutMs = 10000;
    static constexpr std::size_t maximumBodyBytes = 4096;

    WebServiceClient() = default;
    WebServiceClient(const WebServiceClient&) = delete;
    WebServiceClient& operator=(const WebServiceClient&) = delete;

    // Runs on the calling thread until the body is read, the request fails, the time limit
    // passes or stop() is called.
    std::optional<juce::String> get(const juce::URL& url, int connectTimeoutMs = maximumConnectTimeoutMs,
                                    int requestTimeoutMs = maximumRequestTimeoutMs);

    // Any thread: cancels the request under way and refuses every later one.
    void stop();
    bool isStopped();

private:
    std::mutex mutex;
    std::condition_variable wake;
    juce::WebInputStream* active = nullptr;
    bool stopped = false;
};

// The response rules: a version is digits separated by single dots ("1.4.0"); a help link is
// an https address on the service's own host, made only of plain URL characters.
namespace WebServiceRules
{
// Host part of an http or https address, lower-cased; empty when the address has none.
juce::String hostOf(const juce::String& address);
bool isVersionText(const juce::String& text);
bool isHelpLink(const juce::String& text, const juce::String& serviceHost);
} // namespace WebServiceRules
