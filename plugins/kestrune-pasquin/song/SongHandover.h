#pragma once

#include "Song.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace qel::pasquin
{
/** Passes a committed song from the message thread to the audio thread. The message thread spins for the lock
    (20 immediate retries, then yielding between tries) just long enough to copy one record; the audio thread tries
    once per block and never waits, so a song committed while it holds the lock is taken a block later. */
class SongHandover
{
public:
    /** Message thread: the song is copied as it stands (lifts applied by the caller). */
    void publish (const Song& engineSong) noexcept
    {
        acquire();
        pendingSong = engineSong;
        pendingFlag.exchange (1, std::memory_order_acq_rel);
        pendingLock.exchange (0, std::memory_order_release);
    }

    /** Any thread: the waiting song is to be taken again (after a new prepare). */
    void requestRetake() noexcept { pendingFlag.exchange (1, std::memory_order_acq_rel); }

    /** Audio thread: copies a waiting song into the destination when the lock is free at the first try. */
    bool tryTake (Song& destination) noexcept
    {
        if (pendingFlag.load (std::memory_order_acquire) == 0)
            return false;
        int expected = 0;
        if (! pendingLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
            return false;
        const bool waiting = pendingFlag.exchange (0, std::memory_order_acq_rel) != 0;
        if (waiting)
            destination = pendingSong;
        pendingLock.store (0, std::memory_order_release);
        return waiting;
    }

private:
    static constexpr int immediateRetries = 20;

    void acquire() noexcept
    {
        for (int attempt = 0;; ++attempt)
        {
            int expected = 0;
            if (pendingLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
                return;
            if (attempt >= immediateRetries)
                std::this_thread::yield();
        }
    }

    std::atomic<std::int32_t> pendingLock{0}; // 0 free, 1 held
    std::atomic<std::uint8_t> pendingFlag{1}; // the default song waits for the first block
    Song pendingSong = defaultSong();
};
} // namespace qel::pasquin
