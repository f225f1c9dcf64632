#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qel::plugin
{
/** Runs HTTP requests away from the message thread, each on a worker thread of its own, and hands status and
    body back to a callback on the message thread. Status 0 with an empty body means no answer: no connection,
    a time-out, or a body beyond the parser's size limit. Post, deliver and destroy on the message thread only;
    no callback runs once destruction has begun. */
class BackgroundRequests : private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (int status, const juce::String& body)>;

    BackgroundRequests();
    ~BackgroundRequests() override;

    BackgroundRequests (const BackgroundRequests&) = delete;
    BackgroundRequests& operator= (const BackgroundRequests&) = delete;

    /** Starts the request at once. timeoutMs bounds the connection and every pause in the answer. */
    void post (const juce::URL& url, bool usePost, const juce::String& extraHeaders, int timeoutMs, Callback callback);

    /** Delivers and removes every finished job, in posting order. */
    void deliverFinished();

    /** Jobs posted and not yet delivered. */
    [[nodiscard]] int pendingCount() const noexcept { return static_cast<int> (jobs.size()); }

private:
    class Job;

    void handleAsyncUpdate() override;
    void cancelOverdueJobs();

    // Streams are opened without a time-out of their own, because cancelling ends only such a connect
    // promptly; this watch on the message thread keeps each job's deadline instead.
    struct Watch : juce::Timer
    {
        explicit Watch (BackgroundRequests& o)
            : owner (o)
        {
        }
        void timerCallback() override { owner.cancelOverdueJobs(); }
        BackgroundRequests& owner;
    };

    std::vector<std::unique_ptr<Job>> jobs;
    Watch watch{*this};
};
} // namespace qel::plugin
