// The frozen loop's stored form: the "FreezeLoop" child of a saved state, read back and resampled to another rate
// as a restore does.

#include "FuzzTarget.h"
#include "plugins/kestrune-mirrel/freeze/FreezeLoop.h"
#include "shared/services/state/SafeParsing.h"

#include <cmath>

using qel::mirrel::FreezeLoop;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto state = qel::plugin::parseXmlSafely (kestrune::fuzz::textOf (data, size));
    if (state == nullptr)
        return 0;
    // Read at the stored rate as well as resampled, so that both paths see every input.
    auto copy = std::make_unique<juce::XmlElement> (*state);
    juce::ignoreUnused (FreezeLoop::restore (*state, 0.0));
    const auto restored = FreezeLoop::restore (*copy, 48000.0);
    if (restored.ok)
        juce::ignoreUnused (FreezeLoop::writeToState (restored.loop, restored.anchorBeat));
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File& folder)
{
    // A short loop at 44.1 kHz: a sine in the ring, three spawns, an envelope block per 16 samples.
    FreezeLoop loop;
    loop.sampleRate = 44100.0;
    loop.bufferSize = 256;
    loop.length = 200;
    for (int i = 0; i < loop.bufferSize; ++i)
        loop.buffer.push_back (0.5f *
                               std::sin (2.0f * juce::MathConstants<float>::pi * static_cast<float> (i) / 32.0f));
    loop.envelope.assign (16, 0.25f);
    loop.classes.assign (16, std::int8_t (3));
    for (int t : {0, 50, 120})
    {
        qel::mirrel::GrainSpawn spawn;
        spawn.time = t;
        spawn.writeIndex = t;
        loop.spawns.push_back (spawn);
    }
    juce::XmlElement state ("STATE");
    state.addChildElement (FreezeLoop::writeToState (loop, 2.0).release());
    folder.getChildFile ("loop.xml").replaceWithText (state.toString());
}
