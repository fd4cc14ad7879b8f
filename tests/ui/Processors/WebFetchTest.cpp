/*
 * Runs the processor's web fetch against a small HTTP server on the loopback interface and checks
 * what gets published. A test gives the stub a script that maps a path to an answer, builds a
 * processor whose settings point at the stub, lets the background tasks run, and then looks at the
 * ready flags, the values and the recorded request targets. The stub works on its own thread, so
 * its request list is behind a mutex and its stop flag and close counter are atomic. The last
 * tests call the address, version and link rules directly, without a server.
 */
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "ProcessorTestSupport.h"
#include "Processors/WebService.h"

using namespace quarzel::test;

namespace
{
// What the stub answers to one request.
struct StubResponse
{
    enum class Kind
    {
        Normal,  // status and body, then close
        Hang,    // accept and say nothing until the client goes
        Trickle  // headers, then one body byte every 100 ms until the client goes
    };
    Kind kind = Kind::Normal;
    int status = 200;
    std::string body;
};

// An HTTP server on 127.0.0.1 that answers requests one at a time from a script keyed by
// path, and records the request targets in order.
class LoopbackHttpStub
{
public:
    using Script = std::function<StubResponse(const std::string& path)>;

    explicit LoopbackHttpStub(Script s) : script(std::move(s))
    {
        // Port 0 lets the system pick a free port, so the real number has to be read back before
        // address() is of use.
        if (!listener.createListener(0, "127.0.0.1"))
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port = listener.getBoundPort();
        // Started in the constructor body, not in the initialiser list: stopping, closedByClient,
        // mutex and requests are declared after thread, and serve() must not touch them before
        // they exist.
        thread = std::thread([this] { serve(); });
    }

    ~LoopbackHttpStub()
    {
        // serve() uses the listener until the join, so the listener is closed after it. The idle
        // loop sees the flag at its next 50 ms poll, and waitForClose() checks it between its 100
        // ms waits.
        stopping = true;
        thread.join();
        listener.close();
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }

    std::vector<std::string> targets()
    {
        // The copy is made under the lock, so a test can poll while the stub is still adding
        // requests.
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    // Connections the client closed while the stub was still waiting on them.
    int clientCloses() const { return closedByClient.load(); }

private:
    void serve()
    {
        while (!stopping)
        {
            if (listener.waitUntilReady(true, 50) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> client(listener.waitForNextConnection());
            if (client != nullptr)
                handle(*client);
        }
    }

    void handle(juce::StreamingSocket& client)
    {
        std::string request;
        char c = 0;
        // Reads byte by byte up to the blank line that ends the HTTP headers. A client that stays
        // silent for 5 s or closes early is dropped before its request is recorded.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192)
        {
            if (client.waitUntilReady(true, 5000) != 1 || client.read(&c, 1, true) != 1)
                return;
            request.push_back(c);
        }
        // The target is the second word of the request line: GET /help?product=X HTTP/1.1 gives
        // /help?product=X. That whole text is recorded, but the script is asked only with the part
        // before the question mark, /help.
        const auto firstSpace = request.find(' ');
        const auto secondSpace = request.find(' ', firstSpace + 1);
        const std::string target = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        {
            // Recorded before the answer, so a test can see a request that is left hanging. The
            // lock ends here and is not held while the script or the answer runs.
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(target);
        }
        const auto response = script(target.substr(0, target.find('?')));

        if (response.kind == StubResponse::Kind::Hang)
        {
            waitForClose(client, [] { return true; });
            return;
        }
        if (response.kind == StubResponse::Kind::Trickle)
        {
            // At one byte per 100 ms the promised 100000 bytes would take nearly three hours, so
            // the body can't be completed within the one-minute wait.
            send(client, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
            waitForClose(client, [&] { return send(client, "1"); });
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Stub\r\nContent-Length: "
                           + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        send(client, head + response.body);
        // Let the client read everything before the socket goes.
        client.waitUntilReady(true, 2000);
    }

    bool send(juce::StreamingSocket& client, const std::string& text)
    {
        // An error or a partial write gives a different count and so returns false, which ends a
        // trickle.
        return client.write(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    }

    // Waits up to a minute for the client to close the connection, calling `tick` every 100 ms.
    template <typename Tick>
    void waitForClose(juce::StreamingSocket& client, Tick tick)
    {
        for (int i = 0; i < 600 && !stopping; ++i)
        {
            const int ready = client.waitUntilReady(true, 100);
            char c = 0;
            // waitUntilReady gives -1 on error, 0 on timeout and 1 when readable. Readable without
            // a byte to read means the client has closed; a byte that does arrive is thrown away.
            // Running out of rounds or being stopped is not counted as a close.
            if (ready < 0 || (ready == 1 && client.read(&c, 1, false) <= 0) || !tick())
            {
                ++closedByClient;
                return;
            }
        }
    }

    Script script;
    juce::StreamingSocket listener;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<int> closedByClient{0};
    std::mutex mutex;
    std::vector<std::string> requests;
};

// The scripts and expected targets rely on these values: path, key and product code join to
// /latest?product=QUARZEL-VST. The stub has to outlive a processor that uses the settings, which
// is why the tests declare the stub first.
WebServiceSettings settingsFor(const LoopbackHttpStub& stub)
{
    WebServiceSettings s;
    s.address = stub.address();
    s.versionPath = "/latest";
    s.helpPath = "/help";
    s.productKey = "product";
    s.connectTimeoutMs = 2000;
    s.requestTimeoutMs = 2000;
    return s;
}

void waitForFetch(PluginProcessor& processor)
{
    // After this the tests can read the results without racing the fetch. With no tasks it returns
    // at once.
    for (auto& task : processor.backgroundTasks)
        task.wait();
}

class WebFetchTest : public ::testing::Test
{
protected:
    TemporaryHome home;
};

TEST_F(WebFetchTest, AsksForVersionThenHelpLinkWithTheProductCode)
{
    LoopbackHttpStub stub([](const std::string& path) {
        if (path == "/latest")
            return StubResponse{StubResponse::Kind::Normal, 200, "1.5.2\n"};
        return StubResponse{StubResponse::Kind::Normal, 200, "https://127.0.0.1/help/quarzel?lang=en"};
    });
    auto processor = makeProcessor(new RecordingKernel(), settingsFor(stub));
    waitForFetch(*processor);

    EXPECT_EQ(stub.targets(), (std::vector<std::string>{"/latest?product=QUARZEL-VST", "/help?product=QUARZEL-VST"}));
    ASSERT_TRUE(processor->isLatestVersionReady());
    // The body ended in a newline, which isVersionText refuses, so the fetch has to strip it
    // before the check.
    EXPECT_EQ(processor->latestVersion, "1.5.2");
    ASSERT_TRUE(processor->isHelpLinkReady());
    EXPECT_EQ(processor->helpLink, "https://127.0.0.1/help/quarzel?lang=en");
}

// Each case pairs a bad version with a bad help link, so one run covers both. Two requests are
// expected every time: a refused or timed-out first answer must not stop the second.
TEST_F(WebFetchTest, BadAnswersPublishNothing)
{
    using K = StubResponse::Kind;
    // 5000 bytes is above the 4096 limit. Being all digits, the text has the shape of a version,
    // so its length is what is wrong with it.
    const std::string huge(5000, '1');
    struct Case
    {
        const char* name;
        StubResponse version;
        StubResponse help;
    };
    const std::vector<Case> cases = {
        {"not found", {K::Normal, 404, "1.5.0"}, {K::Normal, 404, "https://127.0.0.1/help"}},
        {"server error", {K::Normal, 500, "1.5.0"}, {K::Normal, 503, "https://127.0.0.1/help"}},
        {"redirect", {K::Normal, 302, "1.5.0"}, {K::Normal, 301, "https://127.0.0.1/help"}},
        {"empty bodies", {K::Normal, 200, ""}, {K::Normal, 200, ""}},
        {"bodies above 4 KiB", {K::Normal, 200, huge}, {K::Normal, 200, "https://127.0.0.1/" + huge}},
        {"silent server", {K::Hang, 0, {}}, {K::Hang, 0, {}}},
        {"endless trickle", {K::Trickle, 0, {}}, {K::Trickle, 0, {}}},
        {"not a version, plain http link", {K::Normal, 200, "1.5.0-beta"}, {K::Normal, 200, "http://127.0.0.1/help"}},
        {"markup, another host", {K::Normal, 200, "<b>1.5</b>"}, {K::Normal, 200, "https://evil.example/help"}},
        {"shell characters", {K::Normal, 200, "1.5;rm -rf ~"}, {K::Normal, 200, "https://127.0.0.1/help;rm -rf ~"}},
        {"quotes and backticks", {K::Normal, 200, "1..5"}, {K::Normal, 200, "https://127.0.0.1/`id`\"x\""}},
        {"user part hiding the host", {K::Normal, 200, ".1.5"}, {K::Normal, 200, "https://127.0.0.1@evil.example/help"}},
        {"host as prefix", {K::Normal, 200, "1.5."}, {K::Normal, 200, "https://127.0.0.1.evil.example/help"}},
        {"other scheme", {K::Normal, 200, "v1.5"}, {K::Normal, 200, "javascript:alert(1)"}},
        {"two lines", {K::Normal, 200, "1.5\n1.6"}, {K::Normal, 200, "https://127.0.0.1/a\nhttps://127.0.0.1/b"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoopbackHttpStub stub([&c](const std::string& path) { return path == "/latest" ? c.version : c.help; });
        auto settings = settingsFor(stub);
        // A server that never finishes is cut off by the limits, which need not be long here.
        if (c.version.kind != K::Normal)
            settings.connectTimeoutMs = settings.requestTimeoutMs = 250;
        auto processor = makeProcessor(new RecordingKernel(), settings);
        waitForFetch(*processor);
        EXPECT_EQ(stub.targets().size(), 2u);
        EXPECT_FALSE(processor->isLatestVersionReady());
        EXPECT_FALSE(processor->isHelpLinkReady());
        EXPECT_TRUE(processor->latestVersion.isEmpty());
        EXPECT_TRUE(processor->helpLink.isEmpty());
    }
}

TEST_F(WebFetchTest, FailedFirstRequestStillPublishesTheHelpLink)
{
    LoopbackHttpStub stub([](const std::string& path) {
        if (path == "/latest")
            return StubResponse{StubResponse::Kind::Normal, 404, "nope"};
        // The port differs from the stub's and the link is still accepted: the host has to match,
        // not the port.
        return StubResponse{StubResponse::Kind::Normal, 200, "https://127.0.0.1:8443/help"};
    });
    auto processor = makeProcessor(new RecordingKernel(), settingsFor(stub));
    waitForFetch(*processor);
    EXPECT_FALSE(processor->isLatestVersionReady());
    ASSERT_TRUE(processor->isHelpLinkReady());
    EXPECT_EQ(processor->helpLink, "https://127.0.0.1:8443/help");
}

TEST_F(WebFetchTest, NoServiceMeansNoRequest)
{
    // Default settings name no service, so no background task is even started.
    auto processor = makeProcessor(new RecordingKernel(), {});
    EXPECT_TRUE(processor->backgroundTasks.empty());
    EXPECT_FALSE(processor->isLatestVersionReady());
    EXPECT_FALSE(processor->isHelpLinkReady());

    // Nobody listens here: the connection is refused and nothing is published.
    juce::StreamingSocket probe;
    ASSERT_TRUE(probe.createListener(0, "127.0.0.1"));
    const int port = probe.getBoundPort();
    // Closing the probe frees the port while its number is kept, which gives an address with no
    // listener behind it.
    probe.close();
    WebServiceSettings closed;
    closed.address = "http://127.0.0.1:" + std::to_string(port);
    closed.versionPath = "/latest";
    closed.helpPath = "/help";
    closed.productKey = "product";
    auto refused = makeProcessor(new RecordingKernel(), closed);
    waitForFetch(*refused);
    EXPECT_FALSE(refused->isLatestVersionReady());
    EXPECT_FALSE(refused->isHelpLinkReady());
}

TEST_F(WebFetchTest, ClosingCancelsAHangingRequest)
{
    LoopbackHttpStub stub([](const std::string&) { return StubResponse{StubResponse::Kind::Hang, 0, {}}; });
    auto settings = settingsFor(stub);
    // The full limits: closing must not wait for them.
    settings.connectTimeoutMs = WebServiceClient::maximumConnectTimeoutMs;
    settings.requestTimeoutMs = WebServiceClient::maximumRequestTimeoutMs;
    auto processor = makeProcessor(new RecordingKernel(), settings);
    // The processor must be destroyed during the request, not before it, so wait until the stub
    // has recorded the target.
    while (stub.targets().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    processor.reset();
    // The plug-in dropped the connection and made no second request: closing stopped the
    // fetch instead of waiting it out (which would have gone on to the help link).
    for (int i = 0; i < 6000 && stub.clientCloses() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The stub would also give up by itself after a minute, but without raising the count, so 1
    // means that the client closed the connection.
    EXPECT_EQ(stub.clientCloses(), 1);
    EXPECT_EQ(stub.targets().size(), 1u);
}

TEST(WebServiceRules, AcceptsOnlyPlainVersionsAndLinksOnTheServiceHost)
{
    using namespace WebServiceRules;
    // hostOf lower-cases the host and leaves out port and path. For an address it refuses, such as
    // another scheme or one with a user part, it returns an empty string.
    EXPECT_EQ(hostOf("https://API.Varnik.example"), "api.varnik.example");
    EXPECT_EQ(hostOf("http://127.0.0.1:8080/x"), "127.0.0.1");
    EXPECT_EQ(hostOf("ftp://host"), "");
    EXPECT_EQ(hostOf("https://user@host"), "");

    for (const char* v : {"1", "1.4.0", "10.20.30.40"})
        EXPECT_TRUE(isVersionText(v)) << v;
    // A version is groups of digits with single dots between them; spaces and line ends are not
    // trimmed here.
    for (const char* v : {"", ".", "1.", ".1", "1..2", "1.4.0b", " 1.4", "1,4", "1.4.0\n"})
        EXPECT_FALSE(isVersionText(v)) << v;

    const juce::String host = "api.varnik.example";
    for (const char* link : {"https://api.varnik.example", "https://API.varnik.example/help",
                             "https://api.varnik.example:443/a/b?x=1#top", "https://api.varnik.example/%20docs"})
        EXPECT_TRUE(isHelpLink(link, host)) << link;
    // The host must be equal to the service's, not just contain it or start with it, and it is
    // what follows an @ that counts as the host. A port has to be present after a colon and in
    // range: 443 passes above, 99999 does not.
    for (const char* link : {"http://api.varnik.example/help", "https://varnik.example/help",
                             "https://api.varnik.example.evil.example/", "https://api.varnik.example@evil.example/",
                             "https://evil.example/?https://api.varnik.example", "https://api.varnik.example/a b",
                             "https://api.varnik.example/$(id)", "https://api.varnik.example/a&b", "https://api.varnik.example/'",
                             "https://api.varnik.example:99999/", "https://api.varnik.example:/", "https:///path", ""})
        EXPECT_FALSE(isHelpLink(link, host)) << link;
    // hostOf gives an empty host for a bad service address, and no link may match that.
    EXPECT_FALSE(isHelpLink("https://api.varnik.example/", ""));
}

TEST(WebServiceRules, ShippedServiceIsHttps)
{
    // A variable already set in the environment would switch the service off and hide the shipped
    // settings from the checks.
    unsetenv(KivoWebService::disableVariable);
    const auto shipped = KivoProcessor::webServiceSettings();
    EXPECT_TRUE(juce::String(shipped.address).startsWith("https://"));
    EXPECT_FALSE(WebServiceRules::hostOf(shipped.address).isEmpty());
    EXPECT_LE(shipped.connectTimeoutMs, 5000);
    EXPECT_LE(shipped.requestTimeoutMs, 10000);
    EXPECT_EQ(std::string(KivoWebService::productCode).size(), 11u);

    // The settings are asked for again after this, so the variable has to be read on each call and
    // not remembered from the first one.
    setenv(KivoWebService::disableVariable, "1", 1);
    EXPECT_FALSE(KivoProcessor::webServiceSettings().isEnabled());
}
} // namespace
