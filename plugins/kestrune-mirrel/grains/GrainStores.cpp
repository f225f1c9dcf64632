/*
 * Keeps the record ring's samples and per-block arrays matched in size, and hands out voices from
 * a fixed bank.
 */
#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include <algorithm>

// The engine's fixed stores: the record ring with its block arrays, and the voice banks.

namespace qel::mirrel
{
void RecordRing::resize (int length)
{
    samples.assign (static_cast<size_t> (length), 0.0f);
    // The division drops a partial last block; the two extra entries cover it.
    const int count = length / blockLength + 2;
    envelope.assign (static_cast<size_t> (count), 0.0f);
    classes.assign (static_cast<size_t> (count), std::int8_t (-1));
}

void RecordRing::swap (RecordRing& other) noexcept
{
    samples.swap (other.samples);
    envelope.swap (other.envelope);
    classes.swap (other.classes);
}

// Takes the first idle voice, otherwise the one furthest through its length: 900 of 1000 samples
// beats 2000 of 4000. The result may still be active, so the caller must deal with the grain it
// holds.
GrainVoice& VoiceBank::allocate() noexcept
{
    int oldest = 0;
    float largestShare = -1.0f;
    for (int i = 0; i < size; ++i)
    {
        auto& v = voices[static_cast<size_t> (i)];
        if (! v.active)
            return v;
        const float share = static_cast<float> (v.age) / static_cast<float> (std::max (v.length, 1));
        if (share > largestShare)
        {
            largestShare = share;
            oldest = i;
        }
    }
    return voices[static_cast<size_t> (oldest)];
}

void VoiceBank::stop() noexcept
{
    for (auto& v : voices)
        v.active = false;
}

int VoiceBank::activeCount() const noexcept
{
    return static_cast<int> (std::count_if (voices.begin(), voices.end(), [] (const auto& v) { return v.active; }));
}
} // namespace qel::mirrel
