/*
 * Declares the shared state of one dice of the note lane. A builder fills a Candidate with hits
 * and degrees, keeping the old content of locked steps, and scoreCandidate rates the result.
 * LineBuilder keeps references to the settings, stream and old pattern, so these must outlive it,
 * and the pattern must stay unchanged until the candidates are built, or locked steps would be
 * filled from new notes.
 */
#pragma once

// The builders and the score of the note-lane dice, shared by the files that implement them.

#include "Dice.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace qel::pasquin::line
{
// A line under trial, kept apart from the pattern so that it can be dropped. A step that is off
// still carries a degree.
struct Candidate
{
    StepArray<bool> on{};
    StepArray<std::uint8_t> degree{};
};

inline std::size_t at (int step) noexcept
{
    return static_cast<std::size_t> (step);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
inline int roundHalfAway (float x) noexcept
{
    return static_cast<int> (std::round (x));
}

/** One dice of the note lane: the settings, the stream and the line as it was before. */
class LineBuilder
{
public:
    LineBuilder (GenerateSettings& settingsToUse, RandomStream& streamToUse, const Pattern& oldPattern) noexcept
        : s (settingsToUse)
        , style (*settingsToUse.style)
        , stream (streamToUse)
        , old (oldPattern)
        , n (settingsToUse.scaleSize)
    {
    }

    void buildPhrases (Candidate& c, int len, int hits) noexcept;
    void buildShuffledLine (Candidate& c, int len, int hits) noexcept;
    void buildArpeggio (Candidate& c, int len, int hits) noexcept;
    [[nodiscard]] float scoreCandidate (const Candidate& c, int len) const noexcept;

private:
    enum class PhraseKind
    {
        fresh,
        repeat,
        variedRepeat
    };

    [[nodiscard]] bool locked (int step) const noexcept { return old.stepLocked[notesLane][at (step)]; }
    // Copies both the hit and the degree, so that a locked rest stays a rest.
    void takeOld (Candidate& c, int step) const noexcept
    {
        c.on[at (step)] = old.on[at (step)];
        c.degree[at (step)] = old.degree[at (step)];
    }

    const StepWeights& pickTemplate() noexcept;
    void placeHits (Candidate& c, int pos, int length, int count, const StepWeights& weights) noexcept;
    void adjustHitCount (Candidate& c, int len, int wanted, const StepWeights& weights) noexcept;
    void phraseMelody (Candidate& c, MelodicState& m, int pos, int length, int cadence, int contour,
                       float target) noexcept;
    // Takes the melodic state by value, so the caller's copy doesn't move on with the varied
    // notes.
    void varyPhraseMelody (Candidate& c, MelodicState m, int pos, int length, int cadence, int contour) noexcept;
    void recordNotes (const Candidate& c, MelodicState& m, int from, int to) const noexcept;

    /** At most six chord tones, ascending and distinct. */
    struct Tones
    {
        std::array<int, 6> degrees{};
        int count = 0;

        // Finds the place from the bottom, drops a duplicate or a tone beyond the sixth, and
        // shifts the higher tones up. Inserting 3 into 1, 4, 6 moves 4 and 6 and gives 1, 3, 4, 6.
        void insertSorted (int degree) noexcept
        {
            int k = 0;
            while (k < count && degrees[at (k)] < degree)
                ++k;
            if (count == 6 || (k < count && degrees[at (k)] == degree))
                return;
            // Runs from the top down so that no tone is overwritten before it has been moved.
            for (int j = count; j > k; --j)
                degrees[at (j)] = degrees[at (j - 1)];
            degrees[at (k)] = degree;
            ++count;
        }
    };
    [[nodiscard]] int nearestDegree (int semitones) const noexcept;
    Tones chordTones (int degree) noexcept;

    GenerateSettings& s;
    const GeneratorStyle& style;
    RandomStream& stream;
    const Pattern& old;
    // The scale's size, copied at construction; degree n is the root an octave up.
    const int n;
};

/** Marks a phrase melody without a target. */
inline constexpr float noTarget = -1.0f;
} // namespace qel::pasquin::line
