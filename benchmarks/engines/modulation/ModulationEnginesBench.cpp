#include "benchmarks/engines/EngineBench.h"
#include "shared/engines/modulation/ChorusEngine.h"
#include "shared/engines/modulation/PhaserEngine.h"
#include "shared/engines/modulation/TremoloEngine.h"
#include "shared/engines/modulation/tape/TapeEngine.h"

namespace
{
using namespace kestrune::bench;

// The Tape engine as it starts: saturation, flutter, wear and the stereo smear on, no hiss.
void BM_Tape (benchmark::State& state)
{
    qel::fx::TapeEngine tape;
    tape.saturation = 0.35f;
    tape.flutter = 0.25f;
    tape.wear = 0.3f;
    tape.stereo = 1.0f;
    tape.prepare (sampleRate);
    timeInPlace (state, tape);
}
BENCHMARK (BM_Tape);

// A triangle-ish tremolo with the tube stage and the onset ducking running.
void BM_Tremolo (benchmark::State& state)
{
    qel::fx::TremoloEngine tremolo;
    tremolo.amount = 0.5f;
    tremolo.shape = 0.5f;
    tremolo.tube = 0.5f;
    tremolo.period = 0.3f;
    tremolo.attack = 0.5f;
    tremolo.prepare (sampleRate);
    const qel::fx::TremoloSyncInfo freeRunning;
    timeInPlace (state, tremolo, freeRunning);
}
BENCHMARK (BM_Tremolo);

void BM_Chorus (benchmark::State& state)
{
    qel::fx::ChorusEngine chorus;
    chorus.rate = 0.6f;
    chorus.depth = 2.25f;
    chorus.phase = 0.2f;
    chorus.prepare (sampleRate);
    timeStereo (state, chorus);
}
BENCHMARK (BM_Chorus);

void BM_Phaser (benchmark::State& state)
{
    qel::fx::PhaserEngine phaser;
    phaser.rate = 0.35f;
    phaser.depth = 0.75f;
    phaser.prepare (sampleRate);
    timeStereo (state, phaser);
}
BENCHMARK (BM_Phaser);
} // namespace
