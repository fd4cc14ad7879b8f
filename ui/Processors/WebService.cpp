/*
 * Fetches short texts over HTTP and decides whether a text is a usable version or help link. get()
 * publishes its stream in `active` under the mutex, starts a watchdog thread, reads the body on
 * the caller's thread, then withdraws the stream and joins the watchdog. stop() takes the same
 * mutex, so it can only cancel a stream that get() still owns. The rule functions work on their
 * arguments alone.
 */
#include "Processors/WebService.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

std::optional<juce::String> WebServiceClient::get(const juce::URL& url, int connectTimeoutMs, int requestTimeoutMs)
{
    // Zero and negative limits become 1 ms and a request limit of 20000 is cut to 10000, so the
    // stream is not handed a value outside the range.
    connectTimeoutMs = std::clamp(connectTimeoutMs, 1, maximumConnectTimeoutMs);
    requestTimeoutMs = std::clamp(requestTimeoutMs, 1, maximumRequestTimeoutMs);

    auto stream = std::make_unique<juce::WebInputStream>(url, false);
    // No redirects: a redirect could leave https or the service's host.
    stream->withConnectionTimeout(connectTimeoutMs).withNumRedirectsToFollow(0);

    {
        std::lock_guard<std::mutex> lock(mutex);
        // Checked under the lock that also publishes the stream: an earlier stop() is seen here, a
        // later one finds `active` and cancels it.
        if (stopped)
            return std::nullopt;
        active = stream.get();
    }

    // The stream's own time-outs only catch a stalled connection; the watchdog bounds the
    // whole request by cancelling it from its own thread.
    bool finished = false;
    std::thread watchdog;
    try
    {
        // The predicate covers spurious wake-ups and a notification sent before the wait begins.
        // wait_until gives false only when the deadline passes with neither flag set, and then the
        // stream is cancelled. The captured locals stay valid because get() joins this thread
        // before returning.
        watchdog = std::thread([this, &finished, &stream, requestTimeoutMs] {
            std::unique_lock<std::mutex> lock(mutex);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(requestTimeoutMs);
            if (!wake.wait_until(lock, deadline, [this, &finished] { return finished || stopped; }))
                stream->cancel();
        });
    }
    catch (const std::system_error&)
    {
        // Without a watchdog nothing would bound the request: skip it.
        std::lock_guard<std::mutex> lock(mutex);
        // The stream dies on return, so stop() must not find it any more.
        active = nullptr;
        return std::nullopt;
    }

    juce::MemoryBlock body;
    bool complete = false;
    if (stream->connect(nullptr) && stream->getStatusCode() == 200)
    {
        char chunk[512];
        complete = true;
        while (!stream->isExhausted())
        {
            const int got = stream->read(chunk, static_cast<int>(sizeof(chunk)));
            // Leaves `complete` set; the error test after the join decides whether the body
            // counts.
            if (got <= 0)
                break;
            body.append(chunk, static_cast<std::size_t>(got));
            // 4096 bytes pass, 4097 fail. Testing after each append keeps the buffer at 4096 + 512
            // = 4608 bytes or less.
            if (body.getSize() > maximumBodyBytes)
            {
                complete = false;
                break;
            }
        }
    }

    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        active = nullptr;
    }
    wake.notify_all();
    // Must come before any return: the thread refers to locals here, and destroying a joinable
    // std::thread ends the program.
    watchdog.join();

    // A cancelled stream (time limit or stop) reports an error, so a cut-off body never counts.
    if (!complete || stream->isError() || isStopped())
        return std::nullopt;
    return juce::String::fromUTF8(static_cast<const char*>(body.getData()), static_cast<int>(body.getSize()));
}

void WebServiceClient::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        if (active != nullptr)
            active->cancel();
    }
    // Lets the watchdog leave at once instead of sleeping until its deadline.
    wake.notify_all();
}

bool WebServiceClient::isStopped()
{
    std::lock_guard<std::mutex> lock(mutex);
    return stopped;
}

namespace WebServiceRules
{
namespace
{
// The authority of "scheme://authority/...": host[:port], no user part.
bool splitAuthority(const juce::String& afterScheme, juce::String& host)
{
    // "host.name:443/v" gives the authority "host.name:443", then host "host.name" and port "443".
    // A second colon fails, as it lands in the port text.
    const int end = afterScheme.indexOfAnyOf("/?#");
    const auto authority = end < 0 ? afterScheme : afterScheme.substring(0, end);
    if (authority.isEmpty() || authority.containsChar('@'))
        return false;
    const int colon = authority.indexOfChar(':');
    host = colon < 0 ? authority : authority.substring(0, colon);
    if (colon >= 0)
    {
        const auto port = authority.substring(colon + 1);
        // The length test comes before the conversion, so the number always fits an int; 65535
        // passes, 65536 does not.
        if (port.isEmpty() || port.length() > 5 || !port.containsOnly("0123456789") || port.getIntValue() > 65535)
            return false;
    }
    return host.isNotEmpty() && host.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-");
}
} // namespace

juce::String hostOf(const juce::String& address)
{
    juce::String rest;
    if (address.startsWithIgnoreCase("https://"))
        rest = address.substring(8);
    else if (address.startsWithIgnoreCase("http://"))
        rest = address.substring(7);
    else
        return {};
    juce::String host;
    if (!splitAuthority(rest, host))
        return {};
    return host.toLowerCase();
}

bool isVersionText(const juce::String& text)
{
    if (text.isEmpty() || text.length() > 32 || !text.containsOnly("0123456789."))
        return false;
    // "1.4.0" and "7" pass; ".5", "1." and "1..4" do not.
    return !text.startsWithChar('.') && !text.endsWithChar('.') && !text.contains("..");
}

bool isHelpLink(const juce::String& text, const juce::String& serviceHost)
{
    // Letters, digits and the URL characters no shell or quoting treats specially.
    static const juce::String allowed =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#%=+,@";
    if (serviceHost.isEmpty() || !text.startsWith("https://") || !text.containsOnly(allowed))
        return false;
    juce::String host;
    if (!splitAuthority(text.substring(8), host))
        return false;
    // The whole host must match: for the service host "a.b", both "x.a.b" and "a.b.c" are refused.
    return host.equalsIgnoreCase(serviceHost);
}
} // namespace WebServiceRules
