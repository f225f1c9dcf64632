/*
 * Checks the frozen loop of the grain engine from capture to playback in a second engine. A phrase
 * fills the ring, switching freeze on captures a loop from it, and that loop is copied into a
 * snapshot whose storage must be sized beforehand. The snapshot then goes through an XML element
 * and back, is resampled if the rate differs, and is applied to an engine that is prepared and has
 * freeze on. The last two tests follow the same copy made step by step by the handover, which
 * works beside the engine's blocks and also holds a restored loop.
 */
#include "plugins/kestrune-mirrel/freeze/FreezeLoop.h"

#include "plugins/kestrune-mirrel/freeze/FreezeHandover.h"
#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "tests/products/mirrel/GrainFixture.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <span>

namespace
{
using qel::mirrel::FreezeHandover;
using qel::mirrel::FreezeLoop;
using qel::mirrel::FreezeState;
using qel::mirrel::GrainEngine;
using qel::mirrel::GrainSpawn;
using qel::mirrel::GrainTransport;

// Besides being the rate, this is the loop length in samples wherever `freeRunning()` is used
// unchanged.
constexpr double fs = 48000.0;

// 120 BPM at 48 kHz: a stretch length of 2 beats is one second, the loop length a capture takes.
GrainTransport freeRunning()
{
    GrainTransport t;
    // Two beats a second spread over 48000 samples; 2 stretch beats divided by 2 / 48000 give a
    // loop of 48000 samples.
    t.beatsPerSample = 2.0 / fs;
    t.stretchBeats = 2.0;
    return t;
}

// The inner product divided by both magnitudes, so 1 means the same shape at whatever gain. The
// length comes from `a`, so `b` must be at least as long. Two silent spans give 0 / 0, a NaN,
// which fails a greater-than check as well as a less-than check.
double correlation (std::span<const float> a, std::span<const float> b)
{
    // The start value is a double, which makes the sum run in double; a float or int start would
    // round at each step.
    const double ab = std::inner_product (a.begin(), a.end(), b.begin(), 0.0);
    const double aa = std::inner_product (a.begin(), a.end(), a.begin(), 0.0);
    const double bb = std::inner_product (b.begin(), b.end(), b.begin(), 0.0);
    return ab / std::sqrt (aa * bb);
}

TEST (FreezeLoop, AFrozenLoopRepeatsAtItsLengthWhileTheInputChanges)
{
    GrainEngine engine;
    engine.prepare (fs);
    engine.rate = 25.0f;
    const int loopLength = int (fs);
    mirrel_test::run (engine, kestrune::test::pluckedPhrase (fs, 3.0), 512, freeRunning());

    engine.setFreeze (true);
    // Five seconds of new noise go in while the loop plays, so live input reaching the output
    // would make the passes differ. The spans compared below end at 4 x 48000 = 192000 samples,
    // inside the 240000 played.
    const auto out = mirrel_test::run (engine, kestrune::test::noise (int (fs * 5), 0.5f, 99), 512, freeRunning());
    ASSERT_EQ (engine.freezeState(), FreezeState::looping);
    EXPECT_EQ (engine.loopLength(), loopLength);
    EXPECT_EQ (engine.captureGeneration(), 1);

    // After the first pass (bank B starts empty) every pass is the same; half a loop away it is not.
    const auto second = std::span (out).subspan (size_t (loopLength * 2), size_t (loopLength));
    // The windows start at 96000 and 144000 samples, and the shifted one at 120000, so it
    // straddles the two passes.
    const auto third = std::span (out).subspan (size_t (loopLength * 3), size_t (loopLength));
    const auto shifted = std::span (out).subspan (size_t (loopLength * 3 - loopLength / 2), size_t (loopLength));
    // Shows that there is a signal to compare before the correlations are trusted to mean
    // anything.
    EXPECT_GT (kestrune::test::rms (second), 0.01);
    EXPECT_GT (correlation (second, third), 0.99);
    EXPECT_LT (std::abs (correlation (second, shifted)), 0.5);

    // Switching off fades the loop out and hands the live grains back; on again captures anew.
    engine.setFreeze (false);
    // The engine reaches idle only as audio runs through it, so 4800 samples are played before the
    // state is read.
    mirrel_test::run (engine, kestrune::test::noise (int (fs * 0.1)), 512, freeRunning());
    EXPECT_EQ (engine.freezeState(), FreezeState::idle);
    engine.setFreeze (true);
    mirrel_test::run (engine, kestrune::test::noise (int (fs * 0.1)), 512, freeRunning());
    // The generation counts captures, not passes of the loop: it stayed at 1 over the five seconds
    // above and rises to 2 with the second freeze.
    EXPECT_EQ (engine.captureGeneration(), 2);
}

/** A looping engine's snapshot, captured into reserved storage. */
FreezeLoop capturedLoop (GrainEngine& engine)
{
    // The order counts: the rate is set first, then two seconds of phrase fill the ring, and only
    // then is freeze switched on, so that the capture finds the phrase and not an empty ring.
    engine.prepare (fs);
    engine.rate = 40.0f;
    mirrel_test::run (engine, kestrune::test::pluckedPhrase (fs, 2.0), 512, freeRunning());
    engine.setFreeze (true);
    mirrel_test::run (engine, kestrune::test::noise (int (fs * 0.5)), 512, freeRunning());
    FreezeLoop snapshot;
    // All allocation happens here, outside the guard, because the capture itself has to run
    // without any.
    qel::mirrel::sizeFreezeSnapshot (snapshot, engine);
    bool captured = false;
    EXPECT_NO_ALLOCATION (captured = engine.captureFreezeLoop (snapshot));
    // A fatal assertion returns without a value and so cannot stand in a function that returns a
    // snapshot; after a failure the caller goes on with whatever was captured.
    EXPECT_TRUE (captured);
    return snapshot;
}

TEST (FreezeLoop, TheStoredFormRoundTrips)
{
    GrainEngine engine;
    const auto loop = capturedLoop (engine);
    // Makes sure that the record by record comparison below has records to compare, as an empty
    // list would pass it unnoticed.
    ASSERT_GT (loop.spawns.size(), 20u);

    const auto element = FreezeLoop::writeToState (loop, 1.25);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "FreezeLoop");
    EXPECT_EQ (element->getIntAttribute ("spawns"), int (loop.spawns.size()));

    FreezeLoop read;
    double anchor = 0.0;
    ASSERT_TRUE (FreezeLoop::readFromState (*element, read, anchor));
    // 1.25 has an exact binary form, so equality is a fair test after the round trip.
    EXPECT_EQ (anchor, 1.25);
    EXPECT_EQ (read.sampleRate, loop.sampleRate);
    EXPECT_EQ (read.bufferSize, loop.bufferSize);
    EXPECT_EQ (read.length, loop.length);
    EXPECT_EQ (read.buffer, loop.buffer);
    EXPECT_EQ (read.envelope, loop.envelope);
    EXPECT_EQ (read.classes, loop.classes);
    // Fatal, since the loop below indexes both lists by the size of one.
    ASSERT_EQ (read.spawns.size(), loop.spawns.size());
    for (size_t i = 0; i < loop.spawns.size(); ++i)
    {
        const auto &a = read.spawns[i], &b = loop.spawns[i];
        EXPECT_EQ (a.time, b.time);
        EXPECT_EQ (a.randomState, b.randomState);
        EXPECT_EQ (a.writeIndex, b.writeIndex);
        EXPECT_EQ (a.onsetIndex, b.onsetIndex);
        EXPECT_EQ (a.sinceOnset, b.sinceOnset);
        EXPECT_EQ (a.onsetPending, b.onsetPending);
        EXPECT_EQ (a.inputLevel, b.inputLevel);
        EXPECT_EQ (a.modPhase, b.modPhase);
        EXPECT_EQ (a.stretchOffset, b.stretchOffset);
        EXPECT_EQ (a.beat, b.beat);
    }

    // The read snapshot plays in a fresh engine at the same rate.
    GrainEngine other;
    other.prepare (fs);
    EXPECT_FALSE (other.applyFreezeLoop (read)); // freeze is off
    other.setFreeze (true);
    // No audio runs between switching freeze on and applying, so the applied loop itself puts the
    // engine into the looping state.
    EXPECT_TRUE (other.applyFreezeLoop (read));
    EXPECT_EQ (other.freezeState(), FreezeState::looping);
    EXPECT_EQ (other.loopLength(), loop.length);
}

/** A small loop written through the stored form, for damaging. */
FreezeLoop smallLoop()
{
    // The sizes are chosen for the damage cases: with 256 ring samples and 3 spawns stored, 257
    // and 4 each ask for one more than there is. The spawn times stay below the length of 100, as
    // a valid loop needs.
    FreezeLoop loop;
    loop.sampleRate = 44100.0;
    loop.bufferSize = 256;
    loop.length = 100;
    loop.buffer.assign (256, 0.25f);
    loop.envelope.assign (6, 0.5f);
    // One class for each envelope value, so the two lists have the same length.
    loop.classes.assign (6, std::int8_t (3));
    for (int t : {10, 50, 90})
    {
        GrainSpawn s;
        s.time = t;
        s.randomState = std::uint32_t (t * 7919);
        loop.spawns.push_back (s);
    }
    return loop;
}

// Each case spoils one attribute of an otherwise good element and expects the loop to be refused
// and removed, with the rest of the state left as it was.
TEST (FreezeLoop, ADamagedStoredFormCostsOnlyTheLoop)
{
    const auto good = FreezeLoop::writeToState (smallLoop(), 0.5);
    ASSERT_NE (good, nullptr);
    const auto data = good->getStringAttribute ("data");

    struct Case
    {
        const char* name;
        const char* attribute;
        juce::String value; // empty removes the attribute
    };
    // Several values lie one step outside a limit, such as 7999 and 400001 for the rate, so that a
    // limit moved by accident shows up here.
    const std::vector<Case> cases{
        {"version 2", "version", "2"},
        {"no version", "version", ""},
        {"rate 7999", "sampleRate", "7999"},
        {"rate 400001", "sampleRate", "400001"},
        {"rate not a number", "sampleRate", "nan"},
        {"4097 spawns", "spawns", "4097"},
        {"negative spawns", "spawns", "-1"},
        {"more spawns than stored", "spawns", "4"},
        {"buffer of 0", "bufferSize", "0"},
        {"buffer above 5000000", "bufferSize", "5000001"},
        {"buffer longer than stored", "bufferSize", "257"},
        {"envelope of 0", "envSize", "0"},
        {"envelope longer than the buffer", "envSize", "257"},
        {"length 0", "length", "0"},
        {"length beyond the buffer", "length", "257"},
        {"truncated data", "data", data.dropLastCharacters (data.length() / 3)},
        {"data not encoded", "data", "not base-64"},
        {"no data", "data", ""},
    };
    for (const auto& c : cases)
    {
        // The gain attribute and the PARAM child stand for the rest of a saved state; they are
        // checked after the restore.
        juce::XmlElement state ("PARAMETERS");
        state.setAttribute ("gain", 0.5);
        state.createNewChildElement ("PARAM")->setAttribute ("id", "size");
        // A fresh copy, so the damage of one case does not carry into the next. The state takes
        // ownership when the element is added, and nothing here deletes it.
        auto* loopElement = new juce::XmlElement (*good);
        if (c.value.isEmpty())
            loopElement->removeAttribute (c.attribute);
        else
            loopElement->setAttribute (c.attribute, c.value);
        state.addChildElement (loopElement);

        // The same rate as the stored loop, so resampling plays no part in the refusal.
        const auto restored = FreezeLoop::restore (state, 44100.0);
        EXPECT_FALSE (restored.ok) << c.name;
        EXPECT_EQ (restored.anchorBeat, -1.0) << c.name;
        EXPECT_EQ (state.getChildByName ("FreezeLoop"), nullptr) << c.name;
        EXPECT_NE (state.getChildByName ("PARAM"), nullptr) << c.name;
        EXPECT_EQ (state.getDoubleAttribute ("gain"), 0.5) << c.name;
    }

    // Everything but the tag name is still valid, so only the name can cause the refusal.
    juce::XmlElement wrongTag (*good);
    wrongTag.setTagName ("FrozenLoop");
    FreezeLoop out;
    double anchor = 0.0;
    EXPECT_FALSE (FreezeLoop::readFromState (wrongTag, out, anchor));
}

TEST (FreezeLoop, ReadingRepairsRecordsAndSamples)
{
    auto loop = smallLoop();
    loop.spawns[0].time = 100; // at the length: dropped
    loop.spawns[1].time = -1;  // negative: dropped
    loop.spawns[2].time = 40;
    for (int t : {70, 20}) // out of order: sorted
    {
        GrainSpawn s;
        s.time = t;
        s.writeIndex = 9999; // beyond the buffer: clamped
        s.onsetIndex = -7;
        s.sinceOnset = -5;
        s.modPhase = 7.25; // a phase: kept inside 0..1
        s.stretchOffset = 1.0e12;
        s.inputLevel = std::numeric_limits<float>::infinity();
        s.beat = std::numeric_limits<double>::quiet_NaN();
        loop.spawns.push_back (s);
    }
    // A NaN sample becomes 0, and 1000 is limited to 64, as checked below.
    loop.buffer[3] = std::numeric_limits<float>::quiet_NaN();
    loop.buffer[4] = 1000.0f;
    loop.envelope[1] = -2.0f;
    loop.classes[2] = 12;
    loop.classes[3] = -4;

    const auto element = FreezeLoop::writeToState (loop, -3.0);
    FreezeLoop read;
    double anchor = 0.0;
    ASSERT_TRUE (FreezeLoop::readFromState (*element, read, anchor));
    EXPECT_EQ (anchor, -1.0);
    // Five records went in, with times 100, -1, 40, 70 and 20; the first two are dropped and the
    // others come back as 20, 40, 70.
    ASSERT_EQ (read.spawns.size(), 3u);
    EXPECT_EQ (read.spawns[0].time, 20);
    EXPECT_EQ (read.spawns[1].time, 40);
    EXPECT_EQ (read.spawns[2].time, 70);
    // Time 20 sorts to the front, so this is one of the two records with the bad fields.
    const auto& repaired = read.spawns[0];
    // 9999 is brought to the last index of a ring of 256 samples.
    EXPECT_EQ (repaired.writeIndex, 255);
    EXPECT_EQ (repaired.onsetIndex, -1);
    EXPECT_EQ (repaired.sinceOnset, 0);
    // Whole turns are taken off, so 7.25 becomes 0.25 and is not clamped to 1.
    EXPECT_DOUBLE_EQ (repaired.modPhase, 0.25);
    EXPECT_LE (repaired.stretchOffset, 256.0);
    EXPECT_EQ (repaired.inputLevel, 0.0f);
    EXPECT_EQ (repaired.beat, 0.0);
    EXPECT_EQ (read.buffer[3], 0.0f);
    EXPECT_EQ (read.buffer[4], 64.0f);
    EXPECT_EQ (read.envelope[1], 0.0f);
    // Both 12 and -4 come back as -1, while the neighbouring 3 is kept.
    EXPECT_EQ (read.classes[2], -1);
    EXPECT_EQ (read.classes[3], -1);
    EXPECT_EQ (read.classes[4], 3);

    // A loop that the reader would refuse is not written.
    loop.sampleRate = 400001.0;
    EXPECT_EQ (FreezeLoop::writeToState (loop, 0.0), nullptr);
}

TEST (FreezeLoop, ALoopTakenAt44100PlaysAt48000)
{
    GrainEngine engine;
    engine.prepare (44100.0);
    engine.rate = 40.0f;
    GrainTransport t = freeRunning();
    // Recomputed for this rate so that two beats still last one second, now 44100 samples; the
    // value from `freeRunning()` belongs to 48 kHz.
    t.beatsPerSample = 2.0 / 44100.0;
    mirrel_test::run (engine, kestrune::test::pluckedPhrase (44100.0, 2.0), 512, t);
    engine.setFreeze (true);
    mirrel_test::run (engine, kestrune::test::noise (22050), 512, t);
    FreezeLoop loop;
    qel::mirrel::sizeFreezeSnapshot (loop, engine);
    ASSERT_TRUE (engine.captureFreezeLoop (loop));

    juce::XmlElement state ("PARAMETERS");
    state.addChildElement (FreezeLoop::writeToState (loop, 0.0).release());
    const auto restored = FreezeLoop::restore (state, 48000.0);
    ASSERT_TRUE (restored.ok);
    // About 1.0884: a spawn at sample 1000 moves to 1088.44 and is rounded to 1088, and the length
    // of 44100 becomes 48000.
    const double r = 48000.0 / 44100.0;
    // The restored ring has the size used at the new rate, 4 + 504000 = 504004 samples, rather
    // than the old size times r.
    EXPECT_EQ (restored.loop.bufferSize, 4 + int (10.5 * 48000.0));
    EXPECT_EQ (restored.loop.buffer.size(), size_t (4 + int (10.5 * 48000.0)));
    EXPECT_EQ (restored.loop.length, std::lround (44100 * r));
    ASSERT_EQ (restored.loop.spawns.size(), loop.spawns.size());
    for (size_t i = 0; i < loop.spawns.size(); ++i)
        EXPECT_EQ (restored.loop.spawns[i].time, std::llround (double (loop.spawns[i].time) * r));
    // The ring is resampled, not copied: a sample at 44.1 kHz position j lands near 48 kHz position j r.
    EXPECT_NEAR (restored.loop.buffer[size_t (std::lround (1000 * r))], loop.buffer[1000], 0.1f);

    GrainEngine other;
    other.prepare (48000.0);
    other.setFreeze (true);
    EXPECT_TRUE (other.applyFreezeLoop (restored.loop));
}

TEST (FreezeHandover, CopiesTheLoopOutAndKeepsARestoredOneUntilItIsApplied)
{
    GrainEngine engine;
    engine.prepare (fs);
    engine.rate = 40.0f;
    FreezeHandover handover;
    handover.prepare (engine, fs);
    mirrel_test::run (engine, kestrune::test::pluckedPhrase (fs, 2.0), 512, freeRunning());
    engine.setFreeze (true);
    mirrel_test::run (engine, kestrune::test::noise (int (fs * 0.1)), 512, freeRunning());
    ASSERT_EQ (engine.freezeState(), FreezeState::looping);

    EXPECT_NO_ALLOCATION (handover.captureStep (engine, true, false, 0.0, 2.0 / fs));
    EXPECT_TRUE (handover.snapshotValid);
    EXPECT_FALSE (handover.applied); // the frozen ring still takes input for a second
    // Together with the 0.1 s played since the freeze this passes the second for which the ring
    // still takes input, so the next step can make the final copy.
    mirrel_test::run (engine, kestrune::test::noise (int (fs * 1.1)), 512, freeRunning());
    handover.captureStep (engine, true, true, 10.0, 2.0 / fs);
    EXPECT_TRUE (handover.applied);
    // The anchor is kept within one loop, here 48000 x 2 / 48000 = 2 beats, although the step was
    // given beat 10.
    EXPECT_GE (handover.anchorBeat.load(), 0.0);
    EXPECT_LT (handover.anchorBeat.load(), engine.loopLength() * 2.0 / fs);

    // A loop restored before the first prepare survives the reservation for an unprepared engine.
    FreezeLoop kept = handover.snapshot;
    GrainEngine unprepared;
    qel::mirrel::sizeFreezeSnapshot (kept, unprepared);
    EXPECT_EQ (kept.buffer.size(), size_t (engine.ringLength()));
    EXPECT_EQ (kept.spawns.size(), handover.snapshot.spawns.size());

    // Freeze off drops the copy; preparing at another rate resamples a held one and asks for it to be applied.
    FreezeHandover restoredOne;
    // The snapshot and its flag are set by hand before the first prepare, which is how a held loop
    // looks to `prepare`.
    restoredOne.snapshot = handover.snapshot;
    restoredOne.snapshotValid = true;
    GrainEngine at96;
    at96.prepare (96000.0);
    restoredOne.prepare (at96, 96000.0);
    EXPECT_TRUE (restoredOne.restorePending.load());
    EXPECT_EQ (restoredOne.snapshot.sampleRate, 96000.0);
    EXPECT_EQ (restoredOne.snapshot.bufferSize, at96.ringLength());
    // The argument alone drops the copy; the engine itself still has freeze on at this point.
    handover.captureStep (engine, false, false, 0.0, 0.0);
    EXPECT_FALSE (handover.snapshotValid);
}
TEST (FreezeHandover, CopiesACaptureOutInPiecesOverTheBlocksAfterTheOneThatMadeIt)
{
    // The block that captures copies the whole ring into the loop; the copy out of the loop begins a block later and
    // goes a piece a block, the ring in 40 ms of audio (1920 samples: four blocks of 512), so that no one block
    // carries a whole copy. The snapshot changes only once the copy is whole.
    GrainEngine engine;
    engine.prepare (fs);
    FreezeHandover handover;
    handover.prepare (engine, fs);
    const auto block = kestrune::test::noise (512);
    // One block of the engine followed by one step of the handover, in that order, so the step
    // sees the state the block has just left. No step may allocate.
    const auto play = [&] (bool freezeOn)
    {
        mirrel_test::run (engine, block, 512, freeRunning());
        EXPECT_NO_ALLOCATION (handover.captureStep (engine, freezeOn, false, 0.0, 0.0));
    };
    // 51200 samples, a little more than the 48000 the loop needs, so the capture has a full loop
    // of input behind it.
    for (int b = 0; b < 100; ++b)
        play (false);
    engine.setFreeze (true);
    play (true);
    ASSERT_EQ (engine.freezeState(), FreezeState::looping);
    // 1920 / 512 is 3.75, so the fourth step finishes the copy. The flag is read before each step
    // and must still be false before the last one.
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_FALSE (handover.snapshotValid) << "block " << b;
        play (true);
    }
    EXPECT_TRUE (handover.snapshotValid);
    EXPECT_EQ (handover.appliedGeneration, engine.captureGeneration());
    EXPECT_FALSE (handover.applied); // the frozen ring still takes input for a second

    // Once the frozen ring has stopped taking input, the second copy is the ring as it stands, whole.
    const FreezeLoop first = handover.snapshot;
    while (engine.samplesStillToCopy() > 0)
        play (true);
    // Stops as soon as the copy is applied, and after four blocks at the latest, so a copy that
    // never ends fails the assertion below instead of hanging the test.
    for (int b = 0; b < 4 && ! handover.applied; ++b)
    {
        EXPECT_EQ (handover.snapshot.buffer, first.buffer) << "a half-made copy took the snapshot's place";
        play (true);
    }
    ASSERT_TRUE (handover.applied);
    // A copy taken in one go serves as the reference; the ring no longer changes, so both must
    // hold the same samples.
    FreezeLoop whole;
    qel::mirrel::sizeFreezeSnapshot (whole, engine);
    ASSERT_TRUE (engine.captureFreezeLoop (whole));
    EXPECT_EQ (handover.snapshot.buffer, whole.buffer);
    EXPECT_EQ (handover.snapshot.spawns.size(), whole.spawns.size());
    EXPECT_EQ (handover.snapshot.length, whole.length);
}
} // namespace
