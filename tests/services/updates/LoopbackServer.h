#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace juce::detail
{
// The framework's own step of its message loop; modal loops are switched off in these builds.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace updatestest
{
/** Runs the message loop until the condition holds or the time is up; true when it holds. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::detail::dispatchNextMessageOnSystemQueue (true);
        juce::Thread::sleep (1);
    }
    return true;
}

/** Runs the message loop for a while. */
inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

/** A tiny HTTP server on a free loopback port that answers every request the same way. */
class LoopbackServer : private juce::Thread
{
public:
    enum class Mode
    {
        answer,      // the status and body given
        streamBytes, // status 200 and a body of the given number of bytes, without a length header
        hang         // reads the request and then never answers
    };

    LoopbackServer (Mode m, int statusCode = 200, juce::String answerBody = {}, size_t bytes = 0, int delayMs = 0)
        : juce::Thread ("test server")
        , mode (m)
        , status (statusCode)
        , body (std::move (answerBody))
        , streamedBytes (bytes)
        , answerDelayMs (delayMs)
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    juce::String address() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }
    int requestCount() const noexcept { return requests; }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr || threadShouldExit())
                return;
            readRequest (*client);
            ++requests;
            if (answerDelayMs > 0)
                wait (answerDelayMs);
            respond (*client);
        }
    }

    void readRequest (juce::StreamingSocket& client)
    {
        juce::String received;
        char c = 0;
        while (! received.endsWith ("\r\n\r\n") && client.waitUntilReady (true, 2000) == 1 &&
               client.read (&c, 1, true) == 1)
            received += c;
    }

    void respond (juce::StreamingSocket& client)
    {
        if (mode == Mode::hang)
        {
            while (! threadShouldExit())
                wait (20);
            return;
        }
        if (mode == Mode::answer)
        {
            const auto text = "HTTP/1.1 " + juce::String (status) +
                              " Whatever\r\nContent-Length: " + juce::String (body.getNumBytesAsUTF8()) +
                              "\r\nConnection: close\r\n\r\n" + body;
            client.write (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));
            return;
        }
        const juce::String head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        client.write (head.toRawUTF8(), static_cast<int> (head.getNumBytesAsUTF8()));
        juce::HeapBlock<char> chunk (65536);
        std::fill (chunk.get(), chunk.get() + 65536, ' ');
        for (size_t sent = 0; sent < streamedBytes && ! threadShouldExit();)
        {
            const int n = static_cast<int> (std::min<size_t> (65536, streamedBytes - sent));
            if (client.write (chunk.get(), n) != n)
                return;
            sent += static_cast<size_t> (n);
        }
    }

    const Mode mode;
    const int status;
    const juce::String body;
    const size_t streamedBytes;
    const int answerDelayMs;
    juce::StreamingSocket listener;
    std::atomic<int> requests{0};
};
} // namespace updatestest
