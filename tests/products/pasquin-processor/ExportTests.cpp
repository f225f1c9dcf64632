/*
 * Exports patterns as MIDI files and reads them back with the external program midicsv, so the
 * writer is not checked by its own code. The listing is parsed into records, filtered by type and
 * reduced to notes. These are compared with fixed numbers for the default song, and with the
 * events that playback sends for a song that uses many features. The remaining tests cover the end
 * of the clip, the names and a folder that cannot be written.
 */
#include "ProcessorRig.h"
#include "plugins/kestrune-pasquin/editor/PasquinNatives.h"
#include "plugins/kestrune-pasquin/export/MidiExport.h"

#include <gtest/gtest.h>

namespace pasquin_test
{
namespace
{
    /** One line of a MIDI file as the independent converter lists it: track, tick, record type and its fields. */
    struct CsvRecord
    {
        int track = 0;
        long long tick = 0;
        juce::String type;
        // The columns after track, tick and type; for a note these are channel, note and velocity.
        juce::StringArray fields;
    };

    // A converter that is missing or does not start is recorded as a test failure, and the list
    // comes back empty.
    std::vector<CsvRecord> readWithMidicsv (const juce::File& file)
    {
        std::vector<CsvRecord> records;
        const juce::String converter (KESTRUNE_MIDICSV);
        if (converter.isEmpty())
        {
            ADD_FAILURE() << "midicsv is not installed";
            return records;
        }
        juce::ChildProcess process;
        if (! process.start (juce::StringArray{converter, file.getFullPathName()}))
        {
            ADD_FAILURE() << "midicsv did not start";
            return records;
        }
        // Reading all the output waits for the process to end, which is why its exit code can be
        // checked after the loop.
        for (const auto& line : juce::StringArray::fromLines (process.readAllProcessOutput()))
        {
            // The quote character keeps a comma inside a title from splitting it. The quotes stay
            // in the token, so titles are unquoted where they are compared.
            auto fields = juce::StringArray::fromTokens (line, ",", "\"");
            fields.trim();
            // Skips blank lines, such as one after the last line break.
            if (fields.size() < 3)
                continue;
            // For example, "1, 960, Note_on_c, 0, 36, 95" becomes track 1, tick 960, type
            // Note_on_c and the fields 0, 36, 95.
            CsvRecord record{fields[0].getIntValue(), fields[1].getLargeIntValue(), fields[2], {}};
            fields.removeRange (0, 3);
            record.fields = fields;
            records.push_back (record);
        }
        EXPECT_EQ (process.getExitCode(), 0u);
        return records;
    }

    std::vector<CsvRecord> ofType (const std::vector<CsvRecord>& records, const char* type)
    {
        std::vector<CsvRecord> kept;
        for (const auto& r : records)
            if (r.type == type)
                kept.push_back (r);
        return kept;
    }

    /** A note in ticks of 960 per quarter note: (tick, note, velocity); note-offs have velocity 0. */
    using Note = std::tuple<long long, int, int>;

    std::vector<Note> notesOf (const std::vector<CsvRecord>& records, const char* type)
    {
        std::vector<Note> notes;
        for (const auto& r : ofType (records, type))
            notes.emplace_back (r.tick, r.fields[1].getIntValue(), r.fields[2].getIntValue());
        return notes;
    }
} // namespace

TEST (PasquinExport, WritesTheDefaultSongAsOneBarOfQuarterNotes)
{
    ProcessorRig rig;
    const auto file = rig.processor().exportMidiFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "Pasquin - pattern 1.mid");
    EXPECT_EQ (file.getParentDirectory(), rig.processor().midiFolder());

    const auto records = readWithMidicsv (file);
    const auto header = ofType (records, "Header");
    ASSERT_EQ (header.size(), 1u);
    // Format 1, one track, 960 ticks per quarter note.
    EXPECT_EQ (header[0].fields, juce::StringArray ({"1", "1", "960"}));
    ASSERT_EQ (ofType (records, "Title_t").size(), 1u);
    EXPECT_EQ (ofType (records, "Title_t")[0].fields[0].unquoted(), "Pasquin - pattern 1");
    // The tempo is in microseconds per quarter note: 60 000 000 / 120 = 500 000.
    EXPECT_EQ (ofType (records, "Tempo")[0].fields[0], "500000");
    // The second field is the power of two of the denominator: 2 means quarters, so this is 4/4.
    EXPECT_EQ (ofType (records, "Time_signature")[0].fields, juce::StringArray ({"4", "2", "1", "96"}));
    // One bar is 4 x 960 = 3840 ticks.
    EXPECT_EQ (ofType (records, "End_track")[0].tick, 3840);

    // Note 36 on channel 1 (0 in the listing) at velocity 95 on every beat, each for half of a 240-tick step.
    EXPECT_EQ (notesOf (records, "Note_on_c"),
               (std::vector<Note>{{0, 36, 95}, {960, 36, 95}, {1920, 36, 95}, {2880, 36, 95}}));
    EXPECT_EQ (notesOf (records, "Note_off_c"),
               (std::vector<Note>{{120, 36, 0}, {1080, 36, 0}, {2040, 36, 0}, {3000, 36, 0}}));
    for (const auto& r : ofType (records, "Note_on_c"))
        EXPECT_EQ (r.fields[0], "0");
}

// Export and playback must agree on every note of a song that combines ratchets, a shorter lane, a
// lift, swing, a long gate and a transposition. The song goes in through the editor's native, and
// both sides then read the same processor settings.
TEST (PasquinExport, HoldsWhatPlaybackSends)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    PasquinNatives natives (p);
    p.actions().runPasquinAction ("dice", -1);
    auto song = p.songDocument().song;
    song.shown[ratchetLane] = true;
    auto& pattern = song.patterns[0];
    pattern.chance.fill (1.0f); // chance draws differ between an export and playback
    pattern.ratchet[5] = 3;
    pattern.lengths[velocityLane] = 12;
    pattern.lift[octaveLane] = 0.6f; // lifts are applied in both
    ASSERT_EQ (natives.pasquinSet ({songToJson (song, "Minor")}), juce::var (true));
    rig.set ("swing", 0.3f);
    rig.set ("gate", 1.3f);
    rig.set ("transpose", 5.0f);

    // The length is asked of the processor, not assumed to be one bar, because the velocity lane
    // now has 12 steps.
    const int bars = p.clipBars();
    const auto records = readWithMidicsv (p.exportMidiFile());
    const long long endTick = bars * 3840LL;
    ASSERT_EQ (ofType (records, "End_track")[0].tick, endTick);

    // The same settings played from position 0 at 120 BPM: 25 samples to a tick at 48 kHz. A step due at the
    // end of the clip may sound a sample early, so the play goes on a little and is cut at the end tick.
    rig.run (endTick * 25 + ProcessorRig::blockSize);
    std::vector<Note> playedOns, playedOffs;
    bool burst = true;
    for (const auto& e : rig.played)
    {
        // Only the leading controllers and note-offs at sample 0 are skipped; the first other
        // event ends the burst for good.
        if (burst && e.sample == 0 && (e.kind() == 0xB0 || e.isNoteOff()))
            continue; // all notes off before the first step
        burst = false;
        // Rounding absorbs a step that sounds a sample early: 23999 / 25 = 959.96 still becomes
        // tick 960.
        const auto tick = static_cast<long long> (std::llround (static_cast<double> (e.sample) / 25.0));
        if (tick >= endTick)
            break;
        if (e.isNoteOn())
            playedOns.emplace_back (tick, e.data1, e.data2);
        else if (e.isNoteOff())
            playedOffs.emplace_back (tick, e.data1, 0);
    }

    // Compares note by note in order, so the counts must match first; the fatal check leaves only
    // this lambda. Ticks may differ by one, note and velocity not at all.
    const auto compare = [] (const std::vector<Note>& exported, const std::vector<Note>& played, const char* what)
    {
        ASSERT_EQ (exported.size(), played.size()) << what;
        for (std::size_t i = 0; i < exported.size(); ++i)
        {
            EXPECT_NEAR (static_cast<double> (std::get<0> (exported[i])), static_cast<double> (std::get<0> (played[i])),
                         1.0)
                << what << " " << i;
            EXPECT_EQ (std::get<1> (exported[i]), std::get<1> (played[i])) << what << " " << i;
            EXPECT_EQ (std::get<2> (exported[i]), std::get<2> (played[i])) << what << " " << i;
        }
    };
    const auto exportedOns = notesOf (records, "Note_on_c");
    // Guards against a comparison of two empty or nearly empty lists, which would pass without
    // testing much.
    ASSERT_GT (exportedOns.size(), 4u);
    compare (exportedOns, playedOns, "note-ons");

    // A note still sounding at the end is ended there in the file; playback goes on instead.
    auto exportedOffs = notesOf (records, "Note_off_c");
    std::erase_if (exportedOffs, [&] (const Note& n) { return std::get<0> (n) >= endTick; });
    std::erase_if (playedOffs, [&] (const Note& n) { return std::get<0> (n) >= endTick; });
    compare (exportedOffs, playedOffs, "note-offs");
}

TEST (PasquinExport, EndsATiedLastNoteAtTheEndAndCarriesTheTempo)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    PasquinNatives natives (p);
    auto song = defaultSong();
    song.patterns[0].on.fill (false);
    song.patterns[0].on[15] = true;
    // The last step starts at tick 15 x 240 = 3600. At full length and with a gate of 2 it would
    // sound past the bar's end at 3840, where its note-off must be placed instead.
    song.patterns[0].length[15] = 1.0f;
    ASSERT_EQ (natives.pasquinSet ({songToJson (song, "Minor")}), juce::var (true));
    rig.set ("gate", 2.0f);
    rig.head.bpm = 90.0;
    // One block has to run, so that the processor takes the new tempo from the play head before
    // the export.
    rig.block();

    const auto records = readWithMidicsv (p.exportMidiFile());
    EXPECT_EQ (ofType (records, "Tempo")[0].fields[0], "666667"); // 60 000 000 / 90, rounded
    ASSERT_FALSE (records.empty());
    const auto offs = ofType (records, "Note_off_c");
    ASSERT_EQ (offs.size(), 1u);
    EXPECT_EQ (offs[0].tick, 3840);
    EXPECT_EQ (records.back().type, "End_of_file");
    EXPECT_EQ (records[records.size() - 2].type, "End_track");
    // The note-off shares its tick with the end of the track and must be written before it.
    EXPECT_EQ (records[records.size() - 3].type, "Note_off_c");
}

// Without a chain the name shows the pattern index plus one, held at 8, so index 12 gives "pattern
// 8". With a chain the index is ignored: one pattern gives "pattern 1", three give "patterns 1-3".
TEST (PasquinExport, NamesTheClipAfterPresetAndPatterns)
{
    struct Case
    {
        const char* preset;
        int chainCount, patternIndex;
        const char* name;
    };
    for (const auto& [preset, chainCount, patternIndex, name] :
         {Case{"", 0, 0, "Pasquin - pattern 1"}, Case{"Acid - Black Ice", 0, 2, "Acid - Black Ice - pattern 3"},
          Case{"", 1, 5, "Pasquin - pattern 1"}, Case{"", 3, 5, "Pasquin - patterns 1-3"},
          Case{"", 0, 12, "Pasquin - pattern 8"}})
        EXPECT_EQ (clipName (preset, chainCount, patternIndex), name);

    const kestrune::test::TestHome home;
    const auto folder = home.folder().getChildFile ("MIDI");
    // A clip without events is still a valid file. The characters "?" and ":" are dropped from the
    // file name, while the title inside the file keeps them.
    const auto file =
        writeMidiFile (buildMidiFile ({}, 1, "Why? Now: - pattern 1", 120.0), folder, "Why? Now: - pattern 1");
    EXPECT_EQ (file.getFileName(), "Why Now - pattern 1.mid");
    EXPECT_EQ (ofType (readWithMidicsv (file), "Title_t")[0].fields[0].unquoted(), "Why? Now: - pattern 1");
    EXPECT_TRUE (ofType (readWithMidicsv (file), "Note_on_c").empty());
}

TEST (PasquinExport, AnswersNoFileWhenItCannotWriteOne)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    const auto first = p.exportMidiFile();
    ASSERT_TRUE (first.existsAsFile());
    const auto before = first.loadFileAsString();

    // The folder replaced by a file of that name: nothing can be written, and nothing is reported as written.
    ASSERT_TRUE (p.midiFolder().deleteRecursively());
    ASSERT_TRUE (p.midiFolder().replaceWithText ("in the way"));
    EXPECT_EQ (p.exportMidiFile(), juce::File());
    // The file that stands in the folder's place must not be replaced by the attempt.
    EXPECT_EQ (p.midiFolder().loadFileAsString(), "in the way");
}
} // namespace pasquin_test
