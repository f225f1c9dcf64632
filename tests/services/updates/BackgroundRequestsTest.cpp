/*
 * Sends real HTTP requests to servers on the loopback address and checks when, how often and with
 * what the callbacks are called. A post returns before its answer is there; the answer arrives
 * through the message loop, which the tests run with pumpUntil until their callback has been
 * called. Two tests keep that loop still and have finished jobs delivered by deliverFinished or by
 * a further post. A request without a usable answer ends with status 0 and an empty body.
 */
#include "shared/services/updates/BackgroundRequests.h"

#include "LoopbackServer.h"
#include "shared/services/state/SafeParsing.h"

#include <gtest/gtest.h>

#include <vector>

namespace qel::plugin
{
using updatestest::LoopbackServer;
using updatestest::pumpUntil;

namespace
{
    // The status starts at -1 so that an untouched record differs from a failed request, which
    // delivers 0. The count of calls shows a second delivery that status and body would hide.
    struct Answer
    {
        int status = -1;
        juce::String body;
        int calls = 0;
    };

    // The callback keeps a reference, so the Answer must still exist whenever the callback runs.
    BackgroundRequests::Callback recordInto (Answer& answer)
    {
        return [&answer] (int status, const juce::String& body)
        {
            answer.status = status;
            answer.body = body;
            ++answer.calls;
        };
    }

    juce::URL at (const LoopbackServer& server)
    {
        return juce::URL (server.address() + "/updates.json");
    }
} // namespace

// The member sets up the message manager for each test and makes the test's own thread the message
// thread.
class BackgroundRequestsTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Error pages count as answers: 404 and 500 arrive with their own status and body, even when that
// body is empty.
TEST_F (BackgroundRequestsTest, DeliversStatusAndBodyOnTheMessageThread)
{
    struct Case
    {
        int status;
        const char* body;
    };
    for (const Case c : {Case{200, "{\"a\":1}"}, Case{404, "no such page"}, Case{500, ""}})
    {
        LoopbackServer server (LoopbackServer::Mode::answer, c.status, c.body);
        BackgroundRequests requests;
        Answer answer;
        bool onMessageThread = false;
        requests.post (at (server), false, {}, 5000,
                       [&] (int status, const juce::String& body)
                       {
                           onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                           recordInto (answer) (status, body);
                       });
        ASSERT_TRUE (pumpUntil ([&] { return answer.calls > 0; })) << c.status;
        EXPECT_EQ (answer.status, c.status);
        EXPECT_EQ (answer.body, c.body);
        EXPECT_TRUE (onMessageThread);
        // Keeps the loop running a little longer, so that a repeated delivery would be counted.
        updatestest::pumpFor (50);
        EXPECT_EQ (answer.calls, 1);
        EXPECT_EQ (requests.pendingCount(), 0);
    }
}

TEST_F (BackgroundRequestsTest, NoAnswerWithinTheTimeOutDeliversStatusZero)
{
    LoopbackServer server (LoopbackServer::Mode::hang);
    BackgroundRequests requests;
    Answer answer;
    const auto start = juce::Time::getMillisecondCounter();
    requests.post (at (server), false, {}, 300, recordInto (answer));
    ASSERT_TRUE (pumpUntil ([&] { return answer.calls > 0; }, 4000));
    // Both readings are unsigned, so the difference stays right even if the counter wraps around
    // in between.
    const auto elapsedMs = juce::Time::getMillisecondCounter() - start;
    EXPECT_EQ (answer.status, 0);
    EXPECT_TRUE (answer.body.isEmpty());
    EXPECT_GE (elapsedMs, 300u);
    EXPECT_LT (elapsedMs, 2500u); // the time-out plus at most the second a cancelled connection takes
}

TEST_F (BackgroundRequestsTest, RefusedConnectionDeliversStatusZero)
{
    int freePort = 0;
    {
        juce::StreamingSocket probe;
        // Port 0 lets the system choose a free port. The probe closes at the end of this block,
        // which leaves the port with no listener to accept the connection.
        probe.createListener (0, "127.0.0.1");
        freePort = probe.getBoundPort();
    }
    BackgroundRequests requests;
    Answer answer;
    requests.post (juce::URL ("http://127.0.0.1:" + juce::String (freePort) + "/"), false, {}, 2000,
                   recordInto (answer));
    ASSERT_TRUE (pumpUntil ([&] { return answer.calls > 0; }));
    EXPECT_EQ (answer.status, 0);
    EXPECT_TRUE (answer.body.isEmpty());
}

TEST_F (BackgroundRequestsTest, BodyBeyondTheParserLimitCountsAsNoAnswer)
{
    for (const size_t bytes : {maxParsedBytes, maxParsedBytes + 1})
    {
        // This mode sends no length header, so the size can only be found by counting what
        // arrives. Exactly maxParsedBytes is still delivered; one byte more is not.
        LoopbackServer server (LoopbackServer::Mode::streamBytes, 200, {}, bytes);
        BackgroundRequests requests;
        Answer answer;
        requests.post (at (server), false, {}, 5000, recordInto (answer));
        ASSERT_TRUE (pumpUntil ([&] { return answer.calls > 0; }, 20000)) << bytes;
        const bool withinLimit = bytes <= maxParsedBytes;
        EXPECT_EQ (answer.status, withinLimit ? 200 : 0) << bytes;
        // The streamed body is all spaces, one byte each, so its length in characters equals the
        // number of bytes.
        EXPECT_EQ (static_cast<size_t> (answer.body.length()), withinLimit ? bytes : 0) << bytes;
    }
}

TEST_F (BackgroundRequestsTest, DestroyingTheOwnerCancelsAHangingRequestPromptlyWithoutACallback)
{
    LoopbackServer server (LoopbackServer::Mode::hang);
    Answer answer;
    auto requests = std::make_unique<BackgroundRequests>();
    requests->post (at (server), false, {}, 10000, recordInto (answer));
    // Waits until the server has read the request, so that the owner is destroyed while the
    // connection is truly waiting for an answer.
    ASSERT_TRUE (pumpUntil ([&] { return server.requestCount() > 0; }));

    const auto start = juce::Time::getMillisecondCounter();
    requests.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
    // A callback still queued for the message loop would run now and be counted.
    updatestest::pumpFor (100);
    EXPECT_EQ (answer.calls, 0);
}

TEST_F (BackgroundRequestsTest, FinishedJobsAreDeliveredInPostingOrder)
{
    // The first request is answered late, the second at once: both are finished before the message loop runs.
    LoopbackServer slow (LoopbackServer::Mode::answer, 200, "first", 0, 300);
    LoopbackServer fast (LoopbackServer::Mode::answer, 200, "second");
    BackgroundRequests requests;
    std::vector<juce::String> order;
    auto record = [&order] (int, const juce::String& body) { order.push_back (body); };
    requests.post (at (slow), false, {}, 5000, record);
    requests.post (at (fast), false, {}, 5000, record);
    // Sleeping instead of pumping keeps the loop from delivering the second answer by itself; one
    // second leaves ample time for the 300 ms delay of the first.
    juce::Thread::sleep (1000);
    requests.deliverFinished();
    ASSERT_EQ (order.size(), 2u);
    EXPECT_EQ (order[0], "first");
    EXPECT_EQ (order[1], "second");
}

TEST_F (BackgroundRequestsTest, PostingBeyondSixteenHeldJobsDeliversTheFinishedOnesFirst)
{
    LoopbackServer server (LoopbackServer::Mode::answer, 200, "done");
    LoopbackServer hanging (LoopbackServer::Mode::hang);
    BackgroundRequests requests;
    int delivered = 0;
    auto count = [&delivered] (int, const juce::String&) { ++delivered; };
    // The hanging job is posted first, so the delivery of the fifteen behind it must not wait for
    // it. Together they make the sixteen held jobs.
    requests.post (at (hanging), false, {}, 10000, count);
    for (int i = 0; i < 15; ++i)
        requests.post (at (server), false, {}, 5000, count);
    // Without the message loop nothing is delivered yet, however long the answers take.
    for (int i = 0; i < 200 && server.requestCount() < 15; ++i)
        juce::Thread::sleep (10);
    // The server counts a request before it answers, so the last answers may still be on their
    // way.
    juce::Thread::sleep (300);
    ASSERT_EQ (delivered, 0);

    requests.post (at (server), false, {}, 5000, count);
    EXPECT_EQ (delivered, 15);              // inside the post call
    EXPECT_EQ (requests.pendingCount(), 2); // the hanging one and the new one
}
} // namespace qel::plugin
