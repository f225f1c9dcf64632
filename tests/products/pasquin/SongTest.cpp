/*
 * Checks the arithmetic of playback, the text form of a song and the passing of songs to the audio
 * side. Many tests are tables: each case starts from a fresh song or pattern, makes one edit or
 * reads one text, and compares the result. defaultSong is the usual starting point, while
 * unusualSong differs from it so that a value left over, lost or replaced by a default can be told
 * apart. The JSON tests depend on unusualSong obeying the rules the reader enforces, or its round
 * trip would not be exact.
 */
#include "plugins/kestrune-pasquin/playback/ClipLength.h"
#include "plugins/kestrune-pasquin/song/SongHandover.h"
#include "plugins/kestrune-pasquin/song/SongJson.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using namespace qel::pasquin;

TEST (ScaleDegrees, CountUpThroughTheScaleAcrossOctaves)
{
    const auto minor = defaultSong().inScale; // 0 2 3 5 7 8 10
    std::array<bool, numIntervals> empty{};
    // A scale without notes has no size to divide the degree by, so it answers 0, as does a
    // negative degree.
    EXPECT_EQ (degreeToSemitones (empty, 5), 0);
    EXPECT_EQ (degreeToSemitones (minor, -3), 0);
    EXPECT_EQ (degreeToSemitones (minor, 4), 7);
    EXPECT_EQ (degreeToSemitones (minor, 7), 12);
    // Degree 9 in a seven-note scale is one octave and two degrees: 12 + 3 = 15.
    EXPECT_EQ (degreeToSemitones (minor, 9), 15);
    EXPECT_EQ (degreeToSemitones (minor, 14), 24);
}

TEST (StepOrder, EachDirectionVisitsTheLaneAsItsNameSays)
{
    // Ping-pong does not play its end steps twice, so length 4 repeats after 6 counters (0 1 2 3 2
    // 1) and length 2 after 2. Random order depends only on the arguments, so a given counter
    // yields the same step each time; it is no shuffle, and a step can come up twice in a row, as
    // 10 does.
    struct Case
    {
        int direction, length;
        std::vector<int> steps; // for the counters 0, 1, 2, ...
    } cases[] = {
        {forward, 3, {0, 1, 2, 0, 1}},
        {reverse, 4, {3, 2, 1, 0, 3}},
        {pingPong, 4, {0, 1, 2, 3, 2, 1, 0, 1}},
        {pingPong, 2, {0, 1, 0, 1}},
        {randomOrder, 16, {10, 10, 15, 8, 9, 8, 2, 14}},
    };
    for (const auto& c : cases)
        for (std::size_t k = 0; k < c.steps.size(); ++k)
            EXPECT_EQ (stepForDirection (static_cast<std::int64_t> (k), c.length, c.direction), c.steps[k])
                << "direction " << c.direction << ", length " << c.length << ", counter " << k;

    for (int direction = 0; direction < 4; ++direction)
    {
        // Lengths 1 and 0 need an answer of their own: a ping-pong cycle of 2 x 1 - 2 counters
        // would be 0, and a remainder by 0 is undefined.
        EXPECT_EQ (stepForDirection (37, 1, direction), 0);
        EXPECT_EQ (stepForDirection (37, 0, direction), 0);
        // In C++ the remainder of a negative number is negative, -5 % 4 being -1, which would be
        // no valid step. A counter below 0 counts as 0 instead, so reverse gives step 3 here.
        EXPECT_EQ (stepForDirection (-5, 4, direction), stepForDirection (0, 4, direction));
    }
}

TEST (LaneLift, RaisesOrLowersAWholeLaneWithinItsRange)
{
    // The number of notes in the default scale, and so the highest degree a lifted note may reach.
    const int minorSize = 7;
    struct Case
    {
        const char* what;
        std::function<void (Pattern&)> edit;
        std::function<void (const Pattern&)> check;
    } cases[] = {
        {"velocity 0.75 lifted by 0.5", [] (Pattern& p) { p.lift[velocityLane] = 0.5f; },
         [] (const Pattern& p) { EXPECT_FLOAT_EQ (p.velocity[20], 0.875f); }},
        {"lift 1 plays 1", [] (Pattern& p) { p.lift[velocityLane] = 1.0f; },
         [] (const Pattern& p) { EXPECT_EQ (p.velocity[63], 1.0f); }},
        {"lift -1 plays 0", [] (Pattern& p) { p.lift[cc1Lane] = -1.0f; },
         [] (const Pattern& p) { EXPECT_EQ (p.cc1[0], 0.0f); }},
        {"octave 0 lifted by 0.5 plays +1", [] (Pattern& p) { p.lift[octaveLane] = 0.5f; },
         [] (const Pattern& p) { EXPECT_EQ (p.octave[40], 1); }},
        {"no note within the lane length: not shifted",
         [] (Pattern& p)
         {
             // Step 20 lies beyond the lane length. The shift is measured from the lowest note
             // inside the lane, and without one there is nothing to measure from.
             p.on[20] = true;
             p.degree[20] = 3;
             p.lift[notesLane] = 0.8f;
         },
         [] (const Pattern& p) { EXPECT_EQ (p.degree[20], 3); }},
        {"degree 12 with any lift clamps to the scale size",
         [] (Pattern& p)
         {
             // This degree is already above the top of 7, so the lift has no room to work with and
             // the clamp decides the result.
             p.on[0] = true;
             p.degree[0] = 12;
             p.lift[notesLane] = 0.1f;
         },
         [] (const Pattern& p) { EXPECT_EQ (p.degree[0], 7); }},
        {"notes lifted by half the room above the lowest",
         [] (Pattern& p)
         {
             // Both notes move by the same 3 degrees, measured from the lower one, so the interval
             // between them stays: 1 and 3 become 4 and 6.
             p.on[0] = p.on[1] = true;
             p.degree[0] = 1;
             p.degree[1] = 3;
             p.lift[notesLane] = 0.5f; // (7 - 1) * 0.5 = 3
         },
         [] (const Pattern& p)
         {
             EXPECT_EQ (p.degree[0], 4);
             EXPECT_EQ (p.degree[1], 6);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Pattern p = clearPattern();
        c.edit (p);
        const Pattern lifted = applyLaneLift (p, minorSize);
        c.check (lifted);
        // The lifts are now part of the values. Leaving them set would raise the lane again if the
        // result were lifted once more.
        for (float l : lifted.lift)
            EXPECT_EQ (l, 0.0f);
    }

    Song song = defaultSong();
    // Uses pattern 2, so that lifting only the first pattern would not be enough.
    song.patterns[2].lift[lengthLane] = 0.25f;
    EXPECT_EQ (copySongForEngine (song).patterns[2].lift[lengthLane], 0.0f);
    EXPECT_EQ (song.patterns[2].lift[lengthLane], 0.25f) << "the edited song keeps its lifts";
}

/** A song that differs from the default in every field, with values that three decimals hold exactly. */
Song unusualSong()
{
    Song s = defaultSong();
    s.inScale = {true, true, false, false, true, false, false, true, false, false, true, false};
    // Weights above 0 stand exactly where inScale is true, because the reader derives the scale
    // from the weights. The largest, 16, is the highest weight it accepts.
    s.weight = {2.5f, 0.75f, 0, 0, 16, 0, 0, 1.25f, 0, 0, 0.5f, 0};
    s.root = 9;
    // The first entry must be true, since the notes lane reads back as shown whatever the text
    // says.
    s.shown = {true, false, true, false, true, true, true, false};
    s.order = {7, 6, 5, 4, 3, 2, 1, 0};
    s.linked = true;
    // Has to agree with the chance values below, which are all 0 or 1: the reader sets the gate
    // from those values.
    s.chanceGate = true;
    for (int i = 0; i < numPatterns; ++i)
    {
        auto& p = s.patterns[static_cast<std::size_t> (i)];
        for (std::size_t j = 0; j < numSteps; ++j)
        {
            // Sets every third step, shifted by the pattern number: steps 0, 3, 6 in pattern 0 and
            // 2, 5, 8 in pattern 1. Mixed-up patterns would thus be noticed.
            p.on[j] = (j * 7 + static_cast<std::size_t> (i)) % 3 == 0;
            // Runs through 0 to 24, the full range of degrees the reader accepts.
            p.degree[j] = static_cast<std::uint8_t> ((j + static_cast<std::size_t> (i)) % 25);
            // Eighths from 0 to 1, such as 0.125 or 0.875, need no more than three decimals.
            p.velocity[j] = static_cast<float> (j % 9) * 0.125f;
            p.chance[j] = j % 2 == 0 ? 1.0f : 0.0f;
            p.octave[j] = static_cast<std::int8_t> (static_cast<int> (j % 5) - 2);
            p.ratchet[j] = static_cast<std::uint8_t> (1 + j % 4);
            p.cc2[j] = 0.375f;
            // Locks one lane per step along a diagonal, lane 1 at steps 1, 9, 17 and so on, so
            // swapped lane and step indices would give another picture.
            p.stepLocked[j % numLanes][j] = true;
        }
        // Includes 1 and 64, the shortest and longest length a lane can have.
        p.lengths = {1, 64, 12, 7, 16, 3, 33, 5};
        p.lift = {-0.25f, 0.5f, 0, 0, 1, -1, 0.125f, 0};
        // Pattern i locks lane i, so the patterns differ. This needs at least as many lanes as
        // there are patterns.
        p.laneLocked[static_cast<std::size_t> (i)] = true;
    }
    return s;
}

TEST (SongText, RoundTripsEverythingItHolds)
{
    const Song original = unusualSong();
    const auto text = songToJson (original, "Dark Minor");

    // Reading starts from the default song and not from the original, so a field that the reader
    // leaves out keeps a default and makes the texts differ.
    Song read = defaultSong();
    juce::String name;
    ASSERT_TRUE (songFromJson (text, read, name));
    EXPECT_EQ (name, "Dark Minor");
    // Compares all that the text holds. A field that songToJson did not write would be missing
    // from both texts, which is why some fields are also compared directly below.
    EXPECT_EQ (songToJson (read, name), text);
    EXPECT_TRUE (read.linked && read.chanceGate);
    EXPECT_EQ (read.order, original.order);
    EXPECT_EQ (read.patterns[5].stepLocked, original.patterns[5].stepLocked);
    EXPECT_EQ (read.patterns[3].laneLocked, original.patterns[3].laneLocked);
    EXPECT_TRUE (patternsMatch (read.patterns[7], original.patterns[7]));
}

TEST (SongText, IsOneLineWithBlanksAfterColonsAndCommasAndThreeDecimals)
{
    Song s = defaultSong();
    // The fourth decimal forces a rounding: 0.0625 has to appear as 0.063.
    s.patterns[0].velocity[0] = 0.0625f;
    s.weight[5] = 1.1f; // a weight is written with its whole single-precision value
    const auto text = songToJson (s, "Minor");

    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("{\"scale\": {\"name\": \"Minor\", \"root\": 0, \"weight\": [3.0, 0.0, 1.0, 1.5, "
                                  "0.0, 1.100000023841858, 0.0, 2.0,"))
        << text.substring (0, 120);
    // The neighbouring 0.75 shows that values are not padded to three decimals.
    EXPECT_TRUE (text.contains ("\"velocity\": [0.063, 0.75, "));
    EXPECT_TRUE (text.contains ("\"linked\": false, \"chanceGate\": false, \"patterns\": [{\"on\": [true, false,"));
}

/** Reads a song object over the unusual song; each case checks what was repaired. */
TEST (SongText, RepairsDamagedInputAndRefusesOnlyNonObjects)
{
    // Puts the given members into pattern 0 of an otherwise valid song, so that only those members
    // are under test.
    const auto withPattern = [] (const juce::String& members)
    { return "{\"scale\": {\"name\": \"X\", \"weight\": [1, 0, 1]}, \"patterns\": [{" + members + "}]}"; };

    // The unusual song beneath shows where a repaired value comes from. Rejected weights leave the
    // previous scale and its root 9 in place. A bad order, flag or step value takes the default
    // instead: linked ends as false although it was true before, and a bad velocity becomes 0.75.
    struct Case
    {
        const char* what;
        juce::String text;
        std::function<void (const Song&, const juce::String& name)> check;
    } cases[] = {
        {"weights all 0 keep the previous scale and root",
         "{\"scale\": {\"root\": 4, \"weight\": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}}",
         [] (const Song& s, const juce::String&)
         {
             // A scale without notes is refused together with the root given beside it, so root 4
             // is dropped as well.
             EXPECT_EQ (s.inScale, unusualSong().inScale);
             EXPECT_EQ (s.root, 9);
         }},
        {"a weight above 16 reads as 16, a negative one leaves the scale, a root weight of 0 becomes 1",
         "{\"scale\": {\"weight\": [0, 20, -3, 2]}}",
         [] (const Song& s, const juce::String&)
         {
             EXPECT_EQ (s.weight[1], 16.0f);
             EXPECT_FALSE (s.inScale[2]);
             EXPECT_TRUE (s.inScale[3]);
             // Interval 0 has to remain in the scale. The other weights are usable here, so the
             // scale is repaired instead of refused.
             EXPECT_EQ (s.weight[0], 1.0f);
             // The text has four weights, so interval 4 keeps its 16 from the unusual song; the
             // default scale has no such note.
             EXPECT_TRUE (s.inScale[4]) << "weights beyond the array come from the previous song";
         }},
        {"root -1 reads as 11", "{\"scale\": {\"root\": -1}}",
         [] (const Song& s, const juce::String&) { EXPECT_EQ (s.root, 11); }},
        {"root 14 reads as 2", "{\"scale\": {\"root\": 14}}",
         [] (const Song& s, const juce::String&) { EXPECT_EQ (s.root, 2); }},
        {"root 2.5 reads as 2", "{\"scale\": {\"root\": 2.5}}",
         [] (const Song& s, const juce::String&) { EXPECT_EQ (s.root, 2); }},
        {"a root of 1e300 does not overflow", "{\"scale\": {\"root\": 1e300}}",
         [] (const Song& s, const juce::String&) { EXPECT_TRUE (s.root >= 0 && s.root < 12); }},
        {"seven lanes in the order", "{\"order\": [0, 1, 2, 3, 4, 5, 6]}",
         [] (const Song& s, const juce::String&) { EXPECT_EQ (s.order, defaultSong().order); }},
        {"a repeated lane in the order", "{\"order\": [0, 1, 2, 3, 4, 5, 6, 6]}",
         [] (const Song& s, const juce::String&) { EXPECT_EQ (s.order, defaultSong().order); }},
        {"lane 8 in the order", "{\"order\": [0, 1, 2, 3, 4, 5, 6, 8]}",
         [] (const Song& s, const juce::String&) { EXPECT_EQ (s.order, defaultSong().order); }},
        {"a valid order", "{\"order\": [7, 6, 5, 4, 3, 2, 1, 0]}",
         [] (const Song& s, const juce::String&) { EXPECT_EQ (s.order[0], 7); }},
        {"linked 1 is not a boolean", "{\"linked\": 1}",
         [] (const Song& s, const juce::String&) { EXPECT_FALSE (s.linked); }},
        {"the notes lane is always shown", "{\"shown\": [false, true, false, false, false, false, false, false]}",
         [] (const Song& s, const juce::String&)
         {
             EXPECT_TRUE (s.shown[0]);
             EXPECT_TRUE (s.shown[1]);
         }},
        {"chance values all 0 or 1 set the gate", withPattern ("\"chance\": [0, 1, 0]"),
         [] (const Song& s, const juce::String&) { EXPECT_TRUE (s.chanceGate); }},
        {"a chance of 0.5 clears it", withPattern ("\"chance\": [0, 0.5]"),
         [] (const Song& s, const juce::String&) { EXPECT_FALSE (s.chanceGate); }},
        {"a name of 50 characters is cut to 40",
         "{\"scale\": {\"name\": \"" + juce::String::repeatedString ("n", 50) + "\"}}",
         [] (const Song&, const juce::String& name) { EXPECT_EQ (name.length(), 40); }},
        {"an empty name", "{\"scale\": {\"name\": \"\"}}",
         [] (const Song&, const juce::String& name) { EXPECT_EQ (name, "Custom"); }},
        {"no name", "{}", [] (const Song&, const juce::String& name) { EXPECT_EQ (name, "Custom"); }},
        {"step values out of range are clamped",
         withPattern ("\"degree\": [30, -3, 1e300], \"ratchet\": [0, 9], \"octave\": [-7, 2.6], \"lengths\": [0, 100, "
                      "\"x\"], \"velocity\": [1.5, -1, \"loud\", null], \"lift\": [3, -3]"),
         [] (const Song& s, const juce::String&)
         {
             const auto& p = s.patterns[0];
             EXPECT_EQ (p.degree[0], 24);
             // Degrees are stored in an unsigned byte, where -3 would turn into 253, so the clamp
             // has to come before the conversion.
             EXPECT_EQ (p.degree[1], 0);
             // Converting 1e300 to an integer is undefined in C++, so the value has to be limited
             // while it is still floating point.
             EXPECT_EQ (p.degree[2], 24);
             EXPECT_EQ (p.ratchet[0], 1);
             EXPECT_EQ (p.ratchet[1], 4);
             EXPECT_EQ (p.octave[0], -2);
             EXPECT_EQ (p.octave[1], 2);
             // A lane needs at least one step, as its length serves as a divisor when steps
             // repeat.
             EXPECT_EQ (p.lengths[0], 1);
             EXPECT_EQ (p.lengths[1], 64);
             EXPECT_EQ (p.lengths[2], 16) << "a non-number keeps the default";
             EXPECT_EQ (p.velocity[0], 1.0f);
             EXPECT_EQ (p.velocity[1], 0.0f);
             // Text and null are not numbers and leave the default 0.75. They are not read as 0,
             // which would silence the step.
             EXPECT_EQ (p.velocity[2], 0.75f);
             EXPECT_EQ (p.velocity[3], 0.75f);
             EXPECT_EQ (p.lift[0], 1.0f);
             EXPECT_EQ (p.lift[1], -1.0f);
         }},
        {"arrays too long are cut, keys that are not arrays ignored",
         withPattern ("\"on\": [" + juce::String::repeatedString ("true, ", 70) + "true], \"cc1\": 0.2"),
         [] (const Song& s, const juce::String&)
         {
             // The text has 71 entries and the lane 64. Step 63 takes the last one that fits, and
             // nothing is written past the array.
             EXPECT_TRUE (s.patterns[0].on[63]);
             EXPECT_EQ (s.patterns[0].cc1[0], 0.5f);
         }},
        {"a lock row that is not an array stays clear",
         withPattern ("\"stepLocked\": [5, [true, true]], \"laneLocked\": [true]"),
         [] (const Song& s, const juce::String&)
         {
             EXPECT_FALSE (s.patterns[0].stepLocked[0][0]);
             // The bad row 0 does not stop the reading of row 1. Rows are lanes and columns are
             // steps.
             EXPECT_TRUE (s.patterns[0].stepLocked[1][1]);
             EXPECT_TRUE (s.patterns[0].laneLocked[0]);
         }},
        {"a pattern that is not an object has no notes; missing patterns are the default song's", "{\"patterns\": [7]}",
         [] (const Song& s, const juce::String&)
         {
             // An entry that is present but no object counts as a pattern without notes, whereas
             // an absent entry takes the default pattern. The lengths below tell the default from
             // the unusual song, whose lanes differ.
             EXPECT_EQ (std::count (s.patterns[0].on.begin(), s.patterns[0].on.end(), true), 0);
             EXPECT_EQ (s.patterns[1].lengths, defaultSong().patterns[1].lengths);
         }},
        {"no patterns key keeps the default sixteen notes", "{}",
         [] (const Song& s, const juce::String&)
         { EXPECT_EQ (std::count (s.patterns[0].on.begin(), s.patterns[0].on.end(), true), 16); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song song = unusualSong();
        juce::String name = "before";
        // Damage inside an object is repaired and still counts as success; the return value is
        // false only if there is no song object to read.
        ASSERT_TRUE (songFromJson (c.text, song, name));
        c.check (song, name);
    }

    // Valid JSON of another kind, such as an array, a number or null, is refused just like text
    // that breaks off halfway.
    const juce::String refused[] = {"[1, 2]",
                                    "\"song\"",
                                    "42",
                                    "",
                                    "{\"scale\": ",
                                    "null",
                                    juce::String::repeatedString ("[", 70) + juce::String::repeatedString ("]", 70)};
    for (const auto& text : refused)
    {
        Song song = unusualSong();
        juce::String name = "before";
        EXPECT_FALSE (songFromJson (text, song, name)) << text;
        // A refused text must leave both song and name as they were. The text form compares them
        // in one go, and EXPECT_TRUE keeps two whole songs out of the failure message.
        EXPECT_TRUE (songToJson (song, name) == songToJson (unusualSong(), "before")) << text;
    }
}

// Two songs with equal fingerprints count as the same music. Showing a CC lane changes the print
// although showing other lanes does not, because a hidden CC lane is not played.
TEST (Fingerprint, FollowsWhatSoundsAndIgnoresTheViewAndLocks)
{
    const Song base = defaultSong();
    const auto print = songFingerprint (base);

    const std::pair<const char*, std::function<void (Song&)>> unchanged[] = {
        {"root", [] (Song& s) { s.root = 5; }},
        {"order", [] (Song& s) { s.order = {0, 1, 2, 3, 4, 5, 6, 7}; }},
        {"linked", [] (Song& s) { s.linked = true; }},
        {"chance gate", [] (Song& s) { s.chanceGate = true; }},
        {"locks", [] (Song& s) { s.patterns[0].stepLocked[3][9] = s.patterns[0].laneLocked[2] = true; }},
        {"shown lanes 0..5", [] (Song& s) { s.shown[5] = true, s.shown[2] = false; }},
    };
    for (const auto& [what, edit] : unchanged)
    {
        // Each edit works on its own copy of the base, so a change in the print can be put down to
        // that edit alone.
        Song s = base;
        edit (s);
        EXPECT_EQ (songFingerprint (s), print) << what;
    }

    // Even a small step in a weight counts, and so does a note in pattern 4, which shows that
    // patterns after the first are included.
    const std::pair<const char*, std::function<void (Song&)>> changed[] = {
        {"a CC lane shown", [] (Song& s) { s.shown[cc1Lane] = true; }},
        {"a weight by 0.001", [] (Song& s) { s.weight[7] += 0.001f; }},
        {"a note", [] (Song& s) { s.patterns[4].on[1] = true; }},
    };
    for (const auto& [what, edit] : changed)
    {
        Song s = base;
        edit (s);
        EXPECT_NE (songFingerprint (s), print) << what;
    }

    juce::XmlElement preset ("PARAMETERS");
    EXPECT_EQ (presetSongFingerprint (preset), print) << "a preset without a song has the default song";
    // The scale name is part of the text but not of the fingerprint, so another name must give the
    // same print after the song has been read back.
    preset.setAttribute ("pasquinSong", songToJson (base, "Other name"));
    EXPECT_EQ (presetSongFingerprint (preset), print);
}

TEST (ClipLength, IsTheShortestWholePassOfEveryLane)
{
    const auto withLengths = [] (std::initializer_list<std::pair<int, int>> laneLengths)
    {
        Song s = defaultSong();
        for (auto [lane, length] : laneLengths)
            s.patterns[0].lengths[static_cast<std::size_t> (lane)] = length;
        return s;
    };
    // Only the notes lane of the second pattern is longer, so a chain of two has to add 16 and 20
    // steps.
    Song chained = defaultSong();
    chained.patterns[1].lengths[0] = 20;

    // A bar holds 4 quarter notes, so 16 steps of 0.25 fill one. Of the 1/8T steps a bar holds 12,
    // and 16 of them first end on a bar line after 48 steps, or 4 bars. The chain has 36 steps,
    // which is 9 quarter notes or 2.25 bars, rounded up to 3.
    struct Case
    {
        const char* what;
        Song song;
        // In quarter notes: 0.25 is a sixteenth and a third is an eighth-note triplet.
        double stepLength;
        int direction, chainCount, bars;
    } cases[] = {
        {"default song at 1/16", defaultSong(), 0.25, forward, 0, 1},
        {"lanes of 8 and 16", withLengths ({{1, 8}}), 0.25, forward, 0, 1},
        {"lanes of 12 and 16 never come round whole", withLengths ({{2, 12}}), 0.25, forward, 0, 16},
        {"16 steps of 1/8T", defaultSong(), 1.0 / 3.0, forward, 0, 4},
        {"ping-pong over 16 steps", defaultSong(), 0.25, pingPong, 0, 16},
        {"random order", defaultSong(), 0.25, randomOrder, 0, 4},
        {"a hidden CC lane does not count", withLengths ({{cc1Lane, 12}}), 0.25, forward, 0, 1},
        {"two chained patterns of 16 and 20 steps", chained, 0.25, forward, 2, 3},
    };
    for (const auto& c : cases)
    {
        PlaySettings settings;
        settings.stepLength = c.stepLength;
        settings.direction = c.direction;
        settings.chainCount = c.chainCount;
        EXPECT_EQ (clipBars (c.song, settings), c.bars) << c.what;
    }
}

TEST (SongHandover, TheAudioSideTakesEachCommittedSongOnce)
{
    SongHandover handover;
    // Starts with root 9, so that root 0 after the first take proves that the song was replaced.
    Song live = unusualSong();
    ASSERT_TRUE (handover.tryTake (live)) << "the default song waits for the first block";
    EXPECT_EQ (live.root, 0);
    // A song is handed over once. Without a new publish the next block finds nothing to take.
    EXPECT_FALSE (handover.tryTake (live));

    Song edited = defaultSong();
    edited.root = 7;
    handover.publish (edited);
    ASSERT_TRUE (handover.tryTake (live));
    EXPECT_EQ (live.root, 7);
    EXPECT_FALSE (handover.tryTake (live));

    // Asks for the last published song again without a new publish. The root set to 1 on the audio
    // side is then overwritten by the published 7.
    handover.requestRetake();
    live.root = 1;
    EXPECT_TRUE (handover.tryTake (live));
    EXPECT_EQ (live.root, 7);
}
} // namespace
