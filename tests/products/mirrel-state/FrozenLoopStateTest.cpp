/*
 * Follows a captured freeze loop through a saved plugin state: written as a FreezeLoop element
 * beside the parameters, handed to a new processor as a pending snapshot, and taken up by the
 * grain engine once it is prepared. The tests watch it through freezeHandover(), with its
 * snapshot, flags, generation and anchor beat. The order is capture, save, restore, prepare, play,
 * and the first test looks at the state on both sides of the prepare. The others cover when a save
 * leaves the loop out and how little a damaged one may affect.
 */
#include "tests/products/mirrel-state/StateFixture.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace mirrel_state_test;
using qel::mirrel::FreezeState;

using FrozenLoopState = StateTest;

TEST_F (FrozenLoopState, ComesBackInANewInstanceBeforeItsFirstPrepareAndAtAnotherRate)
{
    KestruneMirrelProcessor saving (maker);
    freezeALoop (saving, 44100.0);
    // With it travel the parameters, the LFO's shape and routes, the preset selection and the face.
    set (saving, "size", 0.8f);
    const juce::String shape = R"({"points":[{"x":0,"y":1},{"x":0.5,"y":-1}]})";
    ASSERT_TRUE (saving.setLfoBreakpointsJson (shape));
    ASSERT_TRUE (saving.setLfoRoutingJson (R"([{"paramId":"dmix","amount":0.5}])")); // the delay is off
    ASSERT_TRUE (saving.presetStore().saveUser ("Mine").wasOk());
    {
        auto& face = saving.faceState();
        // The inner block releases the lock before the state is saved. juce::SpinLock is not
        // re-entrant, so taking it again on this thread while it is held would hang.
        const juce::SpinLock::ScopedLockType hold (face.lock);
        face.width = 1188;
        face.height = 676;
        face.baseWidth = 990;
        face.baseHeight = 563;
        face.theme = "paper";
    }
    const auto chunk = saved (saving);
    const auto xml = xmlOf (chunk);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "FreezeLoop");

    KestruneMirrelProcessor restored (maker);
    restore (restored, chunk);
    EXPECT_FLOAT_EQ (plain (restored, "size"), 0.8f);
    EXPECT_EQ (restored.getLfoBreakpointsJson(), shape);
    EXPECT_EQ (restored.getLfoRoutingJson(), saving.getLfoRoutingJson());
    EXPECT_EQ (restored.presetStore().currentPresetName(), "Mine");
    EXPECT_EQ (restored.faceState().width, 1188);
    EXPECT_EQ (restored.faceState().baseHeight, 563);
    EXPECT_EQ (restored.faceState().theme, "paper");
    // Nothing has been prepared yet, so the loop can only wait: the snapshot is held and flagged
    // for the prepare that comes later.
    EXPECT_TRUE (restored.freezeHandover().snapshotValid);
    EXPECT_TRUE (restored.freezeHandover().restorePending.load());
    // The loop travels through the handover alone; the live parameter tree must not keep a second
    // copy of it.
    EXPECT_FALSE (restored.parameterState().state.getChildWithName ("FreezeLoop").isValid());

    // The first prepare keeps the loop and resamples it: 44100 samples at 44.1 kHz are 48000 at 48 kHz. It plays
    // whatever comes in; the chain after the grains (drive, compressor, limiter) follows it.
    restored.prepareToPlay (48000.0, block);
    const auto out = play (restored, kestrune::test::noise (48000 * 5, 0.5f, 77));
    ASSERT_EQ (restored.grainEngine().freezeState(), FreezeState::looping);
    constexpr int length = 48000;
    EXPECT_EQ (restored.grainEngine().loopLength(), length);
    // Five seconds are 240000 samples, so the passes used below, the last of which ends at 192000,
    // lie inside the output.
    const auto pass = [&] (int from) { return std::span (out).subspan (size_t (from), size_t (length)); };
    EXPECT_GT (kestrune::test::rms (pass (2 * length)), 0.01);
    EXPECT_GT (correlation (pass (2 * length), pass (3 * length)), 0.99);
    // Half a loop apart (from 96000 against from 120000) the match must vanish. Without this, a
    // steady tone or a loop that repeats twice as often would satisfy the check above.
    EXPECT_LT (std::abs (correlation (pass (2 * length), pass (3 * length - length / 2))), 0.5);

    // Freeze off and on again: the new capture fits the storage reserved at the prepare after the restore.
    set (restored, "freeze", 0.0f);
    play (restored, kestrune::test::noise (4800));
    set (restored, "freeze", 1.0f);
    // Read before the blocks that capture the new loop, so that a changed number proves a fresh
    // capture and not the restored loop playing on.
    const int generation = restored.grainEngine().captureGeneration();
    play (kestrune::test::noise (int (48000 * 1.5)), [&] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m)
          { EXPECT_NO_ALLOCATION (restored.processBlock (b, m)); });
    EXPECT_NE (restored.grainEngine().captureGeneration(), generation);
    EXPECT_TRUE (restored.freezeHandover().snapshotValid);
    // The snapshot must belong to the capture now playing; one left over from the restored loop
    // would carry an older generation.
    EXPECT_EQ (restored.freezeHandover().appliedGeneration, restored.grainEngine().captureGeneration());
}

TEST_F (FrozenLoopState, IsSavedOnlyWhileFreezeIsOnAndOnlyWhenItCanBeReadBack)
{
    KestruneMirrelProcessor p (maker);
    freezeALoop (p, 44100.0);
    // Saves afresh on each call, so the answer follows the freeze parameter and the snapshot as
    // they are at that moment.
    const auto hasLoop = [&p] { return xmlOf (saved (p))->getChildByName ("FreezeLoop") != nullptr; };
    EXPECT_TRUE (hasLoop());

    set (p, "freeze", 0.0f);
    EXPECT_FALSE (hasLoop());

    // A loop above the rates a reader takes would make the whole state refuse to load elsewhere.
    set (p, "freeze", 1.0f);
    // Freeze is on again, so the rate, 1 Hz above the 400 kHz limit, is what has to keep the loop
    // out.
    p.freezeHandover().snapshot.sampleRate = 400001.0;
    EXPECT_FALSE (hasLoop());
}

TEST_F (FrozenLoopState, ADamagedLoopCostsOnlyTheLoop)
{
    KestruneMirrelProcessor saving (maker);
    freezeALoop (saving, 44100.0);
    set (saving, "size", 0.8f);
    const auto good = xmlOf (saved (saving));
    const auto data = good->getChildByName ("FreezeLoop")->getStringAttribute ("data");

    struct Damage
    {
        const char* what;
        const char* attribute;
        juce::String value;
    };
    // Each row spoils one attribute. The numeric rows sit just outside their limits, such as 7999
    // against 8 kHz, so a check that is off by a little shows up.
    const std::vector<Damage> damages{
        {"a later version", "version", "2"},
        {"a rate below 8 kHz", "sampleRate", "7999"},
        {"a rate above 400 kHz", "sampleRate", "400001"},
        {"a rate that is no number", "sampleRate", "inf"},
        {"more spawns than a loop holds", "spawns", "4097"},
        {"a payload cut short", "data", data.substring (0, data.length() / 2)},
        {"a payload that is not encoded", "data", "#!not a payload"},
        {"a ring of a negative size", "bufferSize", "-5"},
    };
    for (const auto& damage : damages)
    {
        // A fresh copy of the good state each time, so that damages do not pile up and each
        // failure has one cause.
        juce::XmlElement damaged (*good);
        damaged.getChildByName ("FreezeLoop")->setAttribute (damage.attribute, damage.value);

        // An instance that holds a loop already, restored from the damaged state.
        KestruneMirrelProcessor p (maker);
        p.prepareToPlay (44100.0, block);
        auto& handover = p.freezeHandover();
        // The loop is planted by hand, and the anchor set to 0.5, so that the cleared flag and the
        // -1.0 expected below can only come from the restore. An old loop left in place would
        // otherwise play under the new state's parameters.
        handover.snapshot = saving.freezeHandover().snapshot;
        handover.snapshotValid = true;
        handover.anchorBeat.store (0.5);
        restore (p, chunkOf (damaged));

        EXPECT_FLOAT_EQ (plain (p, "size"), 0.8f) << damage.what;
        // The freeze parameter is restored like the others: losing the loop does not switch it
        // off.
        EXPECT_FLOAT_EQ (plain (p, "freeze"), 1.0f) << damage.what;
        EXPECT_FALSE (handover.snapshotValid) << damage.what;
        EXPECT_FALSE (handover.restorePending.load()) << damage.what;
        EXPECT_EQ (handover.anchorBeat.load(), -1.0) << damage.what;
        EXPECT_FALSE (p.parameterState().state.getChildWithName ("FreezeLoop").isValid()) << damage.what;
    }
}
} // namespace
