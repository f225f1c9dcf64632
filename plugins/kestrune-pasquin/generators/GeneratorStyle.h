/*
 * Holds the constant tables that set the generators' styles apart. A run points at one entry of
 * styleTable, and the code that picks degrees, rolls the phrase shape and mutates lines reads its
 * coefficients from there. The entries are initialised by position, so a field that is added,
 * removed or moved here needs the same change in each row of the table.
 */
#pragma once

#include <array>

namespace qel::pasquin
{
using StepWeights = std::array<float, 16>;

/** One generator style: rhythm templates, interval preferences and the coefficients that make a line sound like
    acid, techno, a bass line, an arpeggio or a melody. */
struct GeneratorStyle
{
    const char* name;
    float fill; // at the middle of the Fill control
    // Alternative rhythms, each with one weight for each of the 16 steps of a bar.
    std::array<StepWeights, 3> templates;
    std::array<int, 2> phraseLengths; // steps
    float repeat;
    // Looked up by semitones modulo 12, so the octave degree shares the root's entry.
    std::array<float, 12> intervalPreference; // by semitones above the root
    // An extra factor for the topmost degree, n, which is cut to 0.3 of this at a bar start.
    float octaveDegree;
    // When true, a jump between degree 0 and the octave is weighed as a distance of 1; in a
    // seven-degree scale it would otherwise count as 7.
    bool rootLeapAsStep;
    // Strength of the pull towards the root and, more weakly, the fifth on beats; 0 switches it
    // off. At 0.7 the root gets a factor of 6.6 at a bar start.
    float beatRoot;
    float leapTolerance; // 1: no distance penalty
    // The wanted fraction of roots among the notes. rootShareTarget returns it unchanged unless
    // shuffledLine is set.
    float rootShare;
    // Counts of distinct degrees. Once a line has maxNotes of them, a mutation prefers degrees
    // that are already in use.
    int minNotes, maxNotes;
    float contourPull;
    float gateBase, gateSpread;
    int accentKind; // 0..4
    float accentAmount;
    float slide, slideSame, slideWide;
    int octaveKind; // 0, 2 or 4
    float octaveChance;
    int octaveDirection; // 0: drawn
    float ratchet;
    float chanceDrop;
    // rollPhraseShape draws one of the two for the run; equal entries would fix the shape.
    std::array<int, 2> ccShapes;
    // In a mutation this lifts both the limit on distinct degrees and the check for too few roots.
    bool arpeggio;
    bool answer;
    // Scales beatRoot on beats other than the bar start; 1 keeps it whole.
    float offBarBeat;
    // Factor for a non-root that follows a non-root. 1 is neutral; 0.15 makes the line return to
    // the root after nearly each other note.
    float nonRootPair;
    // Has the run draw a contour direction. A mutation replaces it with the sign of the octave
    // lane's sum, unless that is 0.
    bool octaveContour;
    // Lets the root share aimed at fall as variation rises.
    bool shuffledLine;
};

// Must match the rows of styleTable: a surplus row fails to compile, but a missing one leaves an
// entry of zeros with a null name.
inline constexpr int numStyles = 6;

namespace styles
{
    constexpr StepWeights repeated4 (float a, float b, float c, float d)
    {
        return {a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d};
    }
    constexpr StepWeights everyStep = repeated4 (1, 1, 1, 1);
    constexpr std::array<float, 12> everyInterval{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
} // namespace styles

// clang-format off
inline constexpr std::array<GeneratorStyle, numStyles> styleTable {{
    {"Acid", 0.85f,
     {{{1, 0.35f, 0.45f, 0.9f, 0.4f, 0.35f, 0.85f, 0.5f, 0.4f, 0.6f, 0.45f, 0.35f, 0.65f, 0.65f, 0.75f, 0.65f},
       {1, 0.3f, 0.4f, 0.95f, 0.35f, 0.3f, 0.95f, 0.4f, 0.35f, 0.9f, 0.4f, 0.3f, 0.9f, 0.45f, 0.55f, 0.5f},
       {1, 0.6f, 0.7f, 0.85f, 0.7f, 0.6f, 0.85f, 0.65f, 0.6f, 0.75f, 0.7f, 0.6f, 0.8f, 0.75f, 0.8f, 0.7f}}},
     {16, 16}, 0.55f, {2, 1.3f, 0.5f, 1.6f, 0.35f, 0.6f, 0.35f, 1.3f, 0.7f, 0.35f, 1, 0.4f},
     0.55f, true, 0.9f, 0.4f, 0.66f, 2, 4, 0.1f, 0.5f, 0.06f, 0, 0.12f, 0.36f, 0.36f, 1, 0, 0.17f, 0, 0, 0.02f,
     {0, 1}, false, false, 0.1f, 0.15f, false, false},
    {"Acid 2", 0.75f,
     {{styles::everyStep, styles::everyStep, styles::everyStep}},
     {16, 16}, 0, styles::everyInterval,
     0.5f, true, 0.5f, 1, 0.72f, 3, 5, 0, 0.45f, 0.15f, 4, 0.45f, 0.14f, 0.14f, 1, 4, 0.25f, 0, 0, 0,
     {0, 1}, false, false, 1, 1, false, true},
    {"Techno", 0.82f,
     {{{1, 0.55f, 0.45f, 0.85f, 0.75f, 0.5f, 0.75f, 0.8f, 0.4f, 0.75f, 0.65f, 0.45f, 0.8f, 0.55f, 0.95f, 0.7f},
       styles::repeated4 (0.15f, 0.9f, 0.95f, 0.85f),
       styles::repeated4 (1, 0.75f, 0.8f, 0.75f)}},
     {4, 8}, 0.8f, {2.5f, 1, 0.5f, 1, 0.4f, 0.9f, 0.7f, 1.4f, 0.7f, 0.5f, 1, 0.4f},
     0.45f, true, 0.8f, 0.3f, 0.7f, 2, 3, 0.1f, 0.65f, 0.1f, 2, 0.05f, 0.1f, 0.5f, 1, 0, 0.16f, 0, 0.03f, 0.06f,
     {1, 3}, false, false, 0.1f, 0.5f, true, false},
    {"Bass", 0.58f,
     {{{1, 0.35f, 0.5f, 0.55f, 0.5f, 0.25f, 0.85f, 0.45f, 0.45f, 0.7f, 0.45f, 0.25f, 0.6f, 0.2f, 0.85f, 0.2f},
       {1, 0.1f, 0.2f, 0.85f, 0.2f, 0.2f, 0.8f, 0.2f, 0.3f, 0.2f, 0.8f, 0.5f, 0.2f, 0.2f, 0.7f, 0.3f},
       styles::repeated4 (1, 0.75f, 0.8f, 0.75f)}},
     {8, 16}, 0.6f, {2.5f, 0.3f, 0.3f, 0.8f, 0.4f, 1.2f, 0.3f, 1.3f, 0.4f, 0.7f, 0.9f, 0.2f},
     0.2f, true, 0.7f, 0.4f, 0.62f, 3, 4, 0.2f, 0.75f, 0.12f, 3, 0.15f, 0.35f, 0.55f, 1.8f, 0, 0.07f, 0, 0.02f, 0.04f,
     {0, 3}, false, false, 0.5f, 1, true, false},
    {"Arp", 0.95f,
     {{styles::everyStep, styles::repeated4 (1, 0.6f, 1, 0.6f), styles::repeated4 (1, 1, 1, 0.4f)}},
     {16, 16}, 1, styles::everyInterval,
     1, false, 0.3f, 0.5f, 0.3f, 3, 6, 0, 0.45f, 0.08f, 1, 0.2f, 0, 0, 1.8f, 2, 0, 1, 0.02f, 0.04f,
     {2, 1}, true, false, 1, 1, false, false},
    {"Melodic", 0.55f,
     {{{1, 0.2f, 0.5f, 0.6f, 0.7f, 0.2f, 0.7f, 0.4f, 0.85f, 0.2f, 0.5f, 0.6f, 0.7f, 0.25f, 0.7f, 0.4f},
       {1, 0.1f, 0.2f, 0.9f, 0.1f, 0.2f, 0.9f, 0.1f, 0.2f, 0.9f, 0.1f, 0.2f, 0.9f, 0.1f, 0.4f, 0.3f},
       {1, 0.1f, 0.8f, 0.1f, 0.9f, 0.1f, 0.8f, 0.1f, 0.95f, 0.1f, 0.8f, 0.1f, 0.9f, 0.1f, 0.8f, 0.2f}}},
     {8, 4}, 0.4f, {1.3f, 0.5f, 1, 1.1f, 1.1f, 0.9f, 0.5f, 1.2f, 0.9f, 0.9f, 0.9f, 0.7f},
     0.8f, false, 0.35f, 0.5f, 0.22f, 4, 7, 1, 0.65f, 0.12f, 1, 0.15f, 0.1f, 0.2f, 1.8f, 0, 0.05f, 1, 0, 0.05f,
     {1, 2}, false, true, 1, 1, false, false},
}};
// clang-format on
} // namespace qel::pasquin
