#include "plugins/kestrune-mirrel/state/FrozenLoopState.h"

#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

namespace qel::mirrel
{
namespace
{
    /** The waiting side of the hand-over's lock; the audio thread only ever tries it. */
    struct HandoverLock
    {
        explicit HandoverLock (FreezeHandover& h)
            : handover (h)
        {
            handover.lock();
        }
        ~HandoverLock() { handover.unlock(); }
        HandoverLock (const HandoverLock&) = delete;
        HandoverLock& operator= (const HandoverLock&) = delete;
        FreezeHandover& handover;
    };
} // namespace

void FrozenLoopState::appendTo (juce::XmlElement& root, FreezeHandover& handover, bool freezeOn)
{
    if (! freezeOn)
        return;
    FreezeLoop loop;
    double anchor = -1.0;
    {
        // A copy, so that the audio thread's captures are not held up while the loop is compressed.
        const HandoverLock hold (handover);
        if (! handover.snapshotValid)
            return;
        loop = handover.snapshot;
        anchor = handover.anchorBeat.load();
    }
    // A loop the reader would refuse is not written: it could make the whole state too large to load.
    if (auto element = FreezeLoop::writeToState (loop, anchor))
        root.addChildElement (element.release());
}

void FrozenLoopState::takeFrom (juce::XmlElement& root, double currentSampleRate)
{
    taken = FreezeLoop::restore (root, currentSampleRate);
}

void FrozenLoopState::handTo (FreezeHandover& handover, const GrainEngine& engine)
{
    auto restored = std::move (taken);
    taken = {};

    const HandoverLock hold (handover);
    if (restored.ok)
    {
        handover.snapshot = std::move (restored.loop);
        sizeFreezeSnapshot (handover.snapshot, engine);
    }
    handover.snapshotValid = restored.ok;
    handover.anchorBeat.store (restored.ok ? restored.anchorBeat : -1.0);
    handover.savedLoopPhase.exchange (-1);
    handover.restorePending.store (restored.ok);
}
} // namespace qel::mirrel
