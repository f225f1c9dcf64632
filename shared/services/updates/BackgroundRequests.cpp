#include "BackgroundRequests.h"

#include "shared/services/state/SafeParsing.h"

namespace qel::plugin
{
class BackgroundRequests::Job : public juce::Thread
{
public:
    Job (BackgroundRequests& o, juce::URL address, bool post, juce::String headers, int timeout, Callback done)
        : juce::Thread ("Kestrune request")
        , owner (&o)
        , url (std::move (address))
        , usePost (post)
        , extraHeaders (std::move (headers))
        , timeoutMs (juce::jmax (1, timeout))
        , callback (std::move (done))
    {
        noteProgress();
    }

    ~Job() override = default;

    void run() override
    {
        {
            const juce::ScopedLock hold (lock);
            if (cancelled)
            {
                finished = true;
                return;
            }
            stream = std::make_unique<juce::WebInputStream> (url, usePost);
            stream->withExtraHeaders (extraHeaders);
            stream->withConnectionTimeout (0);
        }

        int answerStatus = 0;
        juce::String answerBody;
        if (stream->connect (nullptr))
        {
            noteProgress();
            const int code = stream->getStatusCode();
            juce::MemoryBlock data;
            if (readWhole (data))
            {
                answerStatus = code;
                answerBody = juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize()));
            }
        }

        const juce::ScopedLock hold (lock);
        if (! cancelled)
        {
            status = answerStatus;
            body = answerBody;
        }
        finished = true;
        // A cancelled job's owner may be gone: it is told nothing.
        if (! cancelled)
            owner->triggerAsyncUpdate();
    }

    /** Called by the owner's destructor: the worker stores nothing more and its connection is closed. */
    void cancel()
    {
        const juce::ScopedLock hold (lock);
        cancelled = true;
        if (stream != nullptr)
            stream->cancel();
    }

    /** Cancels the connection when the answer has made no progress within the time-out. */
    void cancelIfOverdue()
    {
        if (finished ||
            juce::Time::getMillisecondCounter() - lastProgressMs.load() <= static_cast<juce::uint32> (timeoutMs))
            return;
        const juce::ScopedLock hold (lock);
        overdue = true;
        if (stream != nullptr)
            stream->cancel();
    }

    bool isFinished() const noexcept { return finished; }

    void deliver()
    {
        if (callback)
            callback (status, body);
    }

private:
    // Reads to the end of the stream; false when it breaks off, is cancelled, or passes the size limit.
    bool readWhole (juce::MemoryBlock& data)
    {
        constexpr int chunkBytes = 65536;
        juce::HeapBlock<char> chunk (chunkBytes);
        while (! stream->isExhausted())
        {
            const int got = stream->read (chunk.get(), chunkBytes);
            if (overdueNow() || threadShouldExit())
                return false;
            if (got <= 0)
                break;
            if (data.getSize() + static_cast<size_t> (got) > maxParsedBytes)
                return false;
            data.append (chunk.get(), static_cast<size_t> (got));
            noteProgress();
        }
        return ! stream->isError() && ! overdueNow();
    }

    bool overdueNow()
    {
        const juce::ScopedLock hold (lock);
        return overdue || cancelled;
    }

    void noteProgress() noexcept { lastProgressMs = juce::Time::getMillisecondCounter(); }

    BackgroundRequests* const owner;
    const juce::URL url;
    const bool usePost;
    const juce::String extraHeaders;
    const int timeoutMs;
    const Callback callback;

    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream; // written under the lock, read by the worker alone
    bool cancelled = false;                       // under the lock
    bool overdue = false;                         // under the lock
    std::atomic<bool> finished{false};
    std::atomic<juce::uint32> lastProgressMs{0};
    int status = 0;    // under the lock
    juce::String body; // under the lock
};

BackgroundRequests::BackgroundRequests() = default;

BackgroundRequests::~BackgroundRequests()
{
    watch.stopTimer();
    cancelPendingUpdate();

    for (auto& job : jobs)
        job->cancel();

    constexpr int stopWaitMs = 5000;
    for (auto& job : jobs)
    {
        // A worker that outlives the wait would touch its own object after deletion: it is let go instead,
        // and touches nothing else, since a cancelled job never calls its owner.
        if (! job->stopThread (stopWaitMs))
            job.release();
    }
    jobs.clear();
}

void BackgroundRequests::post (const juce::URL& url, bool usePost, const juce::String& extraHeaders, int timeoutMs,
                               Callback callback)
{
    constexpr size_t purgeAtJobs = 16;
    if (jobs.size() >= purgeAtJobs)
        deliverFinished();

    jobs.push_back (std::make_unique<Job> (*this, url, usePost, extraHeaders, timeoutMs, std::move (callback)));
    jobs.back()->startThread();

    constexpr int watchIntervalMs = 100;
    if (! watch.isTimerRunning())
        watch.startTimer (watchIntervalMs);
}

void BackgroundRequests::deliverFinished()
{
    for (size_t i = 0; i < jobs.size();)
    {
        if (! jobs[i]->isFinished())
        {
            ++i;
            continue;
        }
        auto job = std::move (jobs[i]);
        jobs.erase (jobs.begin() + static_cast<std::ptrdiff_t> (i));

        // The worker is past its last step, so the stop returns at once; the results are stored either way.
        constexpr int stopWaitMs = 5000;
        const bool stopped = job->stopThread (stopWaitMs);
        job->deliver();
        if (! stopped)
            job.release(); // see the destructor
    }

    if (jobs.empty())
        watch.stopTimer();
}

void BackgroundRequests::handleAsyncUpdate()
{
    deliverFinished();
}

void BackgroundRequests::cancelOverdueJobs()
{
    for (auto& job : jobs)
        job->cancelIfOverdue();
}
} // namespace qel::plugin
