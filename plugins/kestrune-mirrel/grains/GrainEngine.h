#pragma once

#include "plugins/kestrune-mirrel/grains/GrainTypes.h"
#include "plugins/kestrune-mirrel/grains/LadderFilter.h"
#include "plugins/kestrune-mirrel/grains/PitchTracker.h"
#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/modulation/EnvelopeFollower.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace qel::mirrel
{
struct FreezeLoop;

/** One playing grain: where it reads, how fast, and its envelope, pan, band layer and tilt. */
struct GrainVoice
{
    double position = 0.0;
    double rate = 1.0; // negative plays backwards
    int attack = 1;
    float punch = 0.0f;
    float inverseRest = 1.0f;
    float holdFraction = 1.0f;
    float inverseRelease = 1.0e6f; // 1 / (1 - holdFraction): the slope of the line after the hold
    float decayGain = 1.0f;
    float decayMultiplier = 1.0f;
    float expSteepness = 0.0f;
    float inverseDecayRange = 1.0f;
    int family = 0;
    float windowParameter = 0.0f;
    float leftGain = 0.0f, rightGain = 0.0f;
    int age = 0, length = 1;
    bool active = false;
    int holdCounter = 0;
    float heldValue = 0.0f;
    int layer = 3; // 0 low, 1 mid, 2 high, 3 full
    float lowState = 0.0f, midState = 0.0f;
    float sendGain = 0.0f, feedbackGain = 0.0f; // mono, into the send and (from the live bank) the feedback
    float tiltAmount = 0.0f, tiltCoefficient = 0.0f, tiltNormaliser = 1.0f, tiltState = 0.0f;
    int renderFrom = 0; // first sample of the current chunk not yet rendered
};

/** The recorded input: a mono ring with the fast envelope and the pitch class of every 64-sample block. */
struct RecordRing
{
    static constexpr int blockLength = 64;
    std::vector<float> samples;
    std::vector<float> envelope;
    std::vector<std::int8_t> classes;

    void resize (int length);
    void swap (RecordRing& other) noexcept;
    [[nodiscard]] int length() const noexcept { return static_cast<int> (samples.size()); }
    [[nodiscard]] int blocks() const noexcept { return static_cast<int> (envelope.size()); }
};

/** A bank of 96 grain voices. */
struct VoiceBank
{
    static constexpr int size = 96;
    std::array<GrainVoice, size> voices{};

    GrainVoice& allocate() noexcept;
    void stop() noexcept;
    [[nodiscard]] int activeCount() const noexcept;
};

/** Records its input (plus its own filtered output as feedback) and replays it through up to 96 grain voices, spawned
    by a free-running or beat-locked clock, snapped to onsets, pitched by layers and scales, filtered by a resonant
    ladder on the grain bus. Freezing keeps the last loop of spawn decisions with a copy of the ring and replays them
    for ever through a second bank. */
class GrainEngine
{
public:
    // Settings written by the processor before each process call.
    float sizeMs = 120.0f;
    float rate = 12.0f; // grains per second
    float readDelayMs = 300.0f;
    float feedback = 0.0f;
    float onsetWindow = 3.5f; // seconds
    float stretch = 0.0f;
    float shape = 0.55f;
    int shapeFamily = 0; // 0 Triangle, 1 Gaussian, 2 Sinc, 3 Spike
    float scatter = 0.25f;
    float reverse = 0.25f;
    float width = 0.85f;
    float chance = 1.0f;
    float pitchMix = 0.0f;
    float randomMod = 0.0f;
    int holdFactor = 1;
    float pitchLow = 0.0f, pitchUnison = 100.0f, pitchHigh = 0.0f;
    bool loopHold = false;

    static constexpr int spawnHistoryLength = 4096;
    static constexpr int displayLength = 256;

    GrainEngine();

    void prepare (double sampleRate);
    void reset() noexcept;
    void process (float* left, float* right, float* send, int numSamples, const GrainTransport& transport) noexcept;
    /** Any thread: the tail as of the last process call (or setFreeze, or prepare). */
    [[nodiscard]] float tailSeconds() const noexcept { return tail.load (std::memory_order_relaxed); }

    void setFilter (float value) noexcept;
    void setResonance (float value) noexcept;
    void setPunch (float value) noexcept;
    void setScale (int scale, int root) noexcept;
    void setFreeze (bool on) noexcept;
    void setLoopPhase (int phase) noexcept;

    void updateShape() noexcept;
    void updatePitchNormalisation() noexcept;
    void updateReadDelay() noexcept;

    /** Copies the frozen loop into out, or all of it but the ring's samples without withSamples (copyFrozenSamples
        then takes those in pieces); false where the room reserved in out is too small. Never allocates. */
    bool captureFreezeLoop (FreezeLoop& out, bool withSamples = true) const noexcept;
    /** Copies up to count of the frozen ring's samples, from index from on, into a loop that captureFreezeLoop has
        sized; returns the index after the last one copied. */
    int copyFrozenSamples (FreezeLoop& out, int from, int count) const noexcept;
    bool applyFreezeLoop (const FreezeLoop& snapshot) noexcept;
    static bool restoreFreezeLoop (const FreezeLoop& source, double newSampleRate, FreezeLoop& out);

    [[nodiscard]] FreezeState freezeState() const noexcept { return freeze.load (std::memory_order_relaxed); }
    [[nodiscard]] int loopLength() const noexcept { return loop.length; }
    [[nodiscard]] int loopPhase() const noexcept { return loop.phase; }
    [[nodiscard]] int captureGeneration() const noexcept { return loop.generation; }
    [[nodiscard]] int samplesStillToCopy() const noexcept { return loop.stillToCopy; }
    /** The engine's sample count: samples processed since the last reset. */
    [[nodiscard]] std::int64_t samplesProcessed() const noexcept { return sampleCounter; }
    /** The sample count of the sample at which the current loop was captured (for a loop put in from a snapshot,
        its length). */
    [[nodiscard]] std::int64_t captureSample() const noexcept { return loop.base + loop.length; }
    [[nodiscard]] double sampleRate() const noexcept { return fs; }
    [[nodiscard]] int ringLength() const noexcept { return live.length(); }
    [[nodiscard]] int blockCount() const noexcept { return live.blocks(); }
    [[nodiscard]] std::uint32_t displayCounter() const noexcept
    {
        return displayWritten.load (std::memory_order_acquire);
    }
    [[nodiscard]] const GrainDisplayRecord& displayRecord (std::uint32_t counter) const noexcept
    {
        return display[counter & (displayLength - 1)];
    }
    [[nodiscard]] int activeVoices() const noexcept { return banks[0].activeCount() + banks[1].activeCount(); }
    [[nodiscard]] std::uint32_t randomState() const noexcept { return random.state; }
    [[nodiscard]] std::uint32_t spawnCount() const noexcept { return spawnsWritten; }
    [[nodiscard]] const GrainSpawn& spawnRecord (std::uint32_t counter) const noexcept
    {
        return spawnHistory[counter & (spawnHistoryLength - 1)];
    }
    /** The pitch class of the block a distance behind the write head, 20 ms earlier. */
    [[nodiscard]] int pitchClassAt (int distance) const noexcept;
    /** Runs a recorded spawn decision again on the live ring and bank, as the loop replay does on its own; the
        engine's running state is left as it was. */
    void replaySpawn (const GrainSpawn& spawn) noexcept;

private:
    struct ShapeCache
    {
        int family = -1;
        float parameter = -1.0f;
        float rms = 1.0f;
        float punch = -1.0f, steepness = -1.0f, sizeSamples = -1.0f, punchRms = 1.0f;
    };

    struct SpawnClock
    {
        double countdown = 1.0;
        double phase = 0.0;
        bool lastSynced = false, lastPlaying = false;
        double expectedBeat = 0.0;
        double stretchCounter = 0.0;
        bool gridOn = false;
        double gridDistance = -1.0;
        bool atGridStart = false;
        double samplesPerSixteenth = 1.0;
    };

    struct Onsets
    {
        fx::EnvelopeFollower detector;
        int index = -1;
        int sinceOnset = 0;
        bool pending = false;
        int segmentStart = 0;
    };

    struct GrainBus
    {
        float filter = 1.0f, resonance = 0.0f, filterTarget = 1.0f, resonanceTarget = 0.0f;
        float glide = 1.0f;
        int refreshCountdown = 0;
        float bypass = 1.0f;
        float dcCoefficient = 0.99f;
        LadderCoefficients ladder;
        DcBlockerLanes dc; // the lanes: left, right, send, feedback
        LadderFilter ladders;
        float gain = 1.0f, gainTarget = 1.0f;

        void update (double sampleRate) noexcept;
        /** The four buses' samples through their DC blockers and ladders; an idle lane's state stays as it was. */
        fx::FloatLanes process (fx::FloatLanes x, RunningLanes running) noexcept;
        void reset() noexcept;
    };

    struct Loop
    {
        int length = 0;
        std::int64_t base = 0;
        int phase = 0;
        int next = 0;
        int count = 0;
        int generation = 0;
        int stillToCopy = 0;
        float fade = 0.0f;
        float fadeStep = 1.0f;
        bool replaying = false;
        std::vector<GrainSpawn> spawns;
    };

    // Spawn decisions.
    float uniform() noexcept;
    void captureSpawn (std::int64_t time, double beat) noexcept;
    void spawnGrain() noexcept;
    void spawnOnsetBurst() noexcept;
    void spawnNormalGrain() noexcept;
    void syncSpawnPosition (double beat, bool synced) noexcept;
    void launchGrain (double start, double ratio, int length, float pan, float gain, int distance,
                      bool reversed) noexcept;
    [[nodiscard]] int maxGrainLength (int length, double ratio, int distance, bool reversed) const noexcept;
    [[nodiscard]] int grainLength() noexcept;
    [[nodiscard]] int onsetJitter (float& draw) noexcept;
    [[nodiscard]] float randomPan() noexcept;

    // Pitch.
    [[nodiscard]] float drawPitchMix() noexcept;
    [[nodiscard]] float scaleShift (int pitchClass, float r, float p) const noexcept;
    void keepPitchInSegment (float r, float p0, int distance, bool reversed, float& p, double& ratio,
                             int& length) const noexcept;
    [[nodiscard]] double pitchRatio (float semitones) const noexcept;
    [[nodiscard]] static float pitchGain (float octaves) noexcept;

    // Voices.
    void startVoice (GrainVoice& voice, double start, double ratio, int length, float pan, float gain, int layer,
                     float layerGain, float sendFactor) noexcept;
    [[nodiscard]] bool startsInsideSound (double start, double ratio) const noexcept;
    [[nodiscard]] float blockPeak (int position, int step, int from, int to) const noexcept;
    void renderVoice (GrainVoice& voice, int bank, int to) noexcept;
    void renderBank (int bank, int n) noexcept;
    /** Up to four voices that play through the whole chunk, a voice a lane: read, coloured, windowed and added into
        the chunk's sums one after the other, as renderVoice would. */
    void renderVoiceGroup (int bank, const int* indices, int lanes, int n) noexcept;
    void readVoice (GrainVoice& voice, int bank, int count, float* out) const noexcept;
    /** The ring a bank's voices read: while a loop spawn is replayed the live and frozen rings are swapped, so the
        loop bank's ring is then the live one. */
    [[nodiscard]] const std::vector<float>& voiceRing (int bank) const noexcept
    {
        return (bank == 1) != loop.replaying ? frozen.samples : live.samples;
    }
    void colourVoice (GrainVoice& voice, int count, float* samples) const noexcept;
    static void voiceEnvelope (GrainVoice& voice, int count, float* out) noexcept;
    /** Adds a voice's samples, times its window, into the chunk's sums. */
    void mixVoice (const GrainVoice& voice, int bank, int from, int count, const float* samples,
                   const float* window) noexcept;
    GrainVoice& allocateVoice() noexcept;
    void stopBank (int bank) noexcept;
    [[nodiscard]] float windowParameter() const noexcept;
    [[nodiscard]] static float windowValue (int family, float k, float u) noexcept;

    // Freeze loop.
    void captureLoop (int length) noexcept;
    void runStoredSpawn (const GrainSpawn& spawn, bool intoLoopBank) noexcept;
    void replayLoop() noexcept;

    void updateFilter() noexcept;
    void updateTail() noexcept;
    void recordSample (float x) noexcept;
    /** Up to most samples as one chunk; returns how many it took. */
    int processChunk (float* left, float* right, float* send, int most, double increment, bool forcedSpawn,
                      int captureLength) noexcept;
    /** With feedback, after the first sample of a chunk that began with the write head at head: how far the chunk may
        run (at most most) with no spawn after its first sample and no live voice reading a sample the chunk writes;
        0 where the frozen ring or the loop may take the chunk's samples. */
    [[nodiscard]] int feedbackChunkReach (int most, int head, double increment) const noexcept;

    // Voices render a chunk at a time, after the chunk's recording and spawns. They read at least 6 samples behind
    // the write head, so a chunk of 4 never reads what the feedback of the same chunk is still to complete; with
    // feedback a chunk runs longer, in steps of 4, while the voices then playing are far enough from the write head.
    static constexpr int chunkLength = 64;
    static constexpr int feedbackChunkLength = 4;
    /** A chunk's samples of four voices, a voice a lane. */
    using LaneRows = std::array<std::array<float, fx::FloatLanes::size>, chunkLength>;
    static void voiceEnvelopeGroup (std::array<GrainVoice, VoiceBank::size>& voices, const int* indices, int lanes,
                                    int n, LaneRows& samples) noexcept;
    struct Chunk
    {
        std::array<float, chunkLength> input{};
        std::array<int, chunkLength> writeAt{};
        std::array<bool, chunkLength> copyToFrozen{};
        std::array<bool, chunkLength> looping{};
        std::array<std::array<float, chunkLength>, 2> left{}, right{}, send{};
        std::array<float, chunkLength> feedback{};
        int offset = 0;
        int capturedAt = -1;
    };
    Chunk chunk;

    double fs = 44100.0;
    RecordRing live, frozen;
    int writeIndex = 0;
    float fastEnvelope = 0.0f, slowEnvelope = 0.0f;
    float fastRelease = 0.0f, slowRelease = 0.0f;
    int minGrainLength = 1, maxGrainLengthSamples = 1;
    int segmentLag = 0;
    int snapNear = 1, snapFar = 1;
    int readDelaySamples = 9;
    std::int64_t sampleCounter = 0;
    float feedbackSample = 0.0f;
    double vibratoPhase = 0.0;
    double stretchOffset = 0.0;
    float scatterPosition = 0.0f;
    std::int64_t spawnTime = 0;

    fx::Xorshift32 random{seedState};
    static constexpr std::uint32_t seedState = 0x9E3779B9u;

    std::vector<GrainSpawn> spawnHistory;
    std::uint32_t spawnsWritten = 0;
    std::array<GrainDisplayRecord, displayLength> display{};
    std::atomic<std::uint32_t> displayWritten{0};

    std::array<VoiceBank, 2> banks{};
    int activeBank = 0;

    SpawnClock clock;
    Onsets onsets;
    PitchTracker tracker;
    GrainBus bus;
    Loop loop;
    const GrainTransport* transport = nullptr;
    int sampleInCall = 0;
    double stretchLengthSamples = 0.0;

    std::atomic<FreezeState> freeze{FreezeState::idle};
    std::atomic<float> tail{4.624f}; // the tail of the constructed settings
    bool freezeSwitch = false;
    bool processing = false;
    bool punchProcessing = false;
    float punch = 0.0f, punchTarget = 0.0f;

    // Shape.
    float attackMs = 1.9f, steepness = 4.85f;
    float voiceNormalisation = 1.0f;
    std::array<float, 3> bandFactors{1.0f, 1.0f, 1.0f};
    std::array<float, 3> bandGains{1.0f, 1.0f, 1.0f};
    float lowCrossover = 0.0f, highCrossover = 0.0f;
    ShapeCache shapeCache;

    // Scales.
    int scaleIndex = -1, rootClass = -1;
    bool requiresClass = true;
    std::array<std::array<float, 20>, 12> shiftTables{};
    std::array<int, 12> shiftCounts{};
    float pitchNormalisation = 1.0f;
};
} // namespace qel::mirrel
