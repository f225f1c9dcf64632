/*
 * Checks that a marked loop is copied out of the recorder's rings into a 24-bit WAV file with a
 * telling name, and that a failed export returns an empty juce::File and leaves nothing behind.
 * Most tests fill a LoopRecorder directly through recordALoop and pass tempo, length parameter,
 * folder and time by hand; the last one goes through a whole processor. An export needs three
 * things in order: prepared rings, enough recorded audio, and a mark whose samples are still held.
 */
#include "plugins/kestrune-mirrel/recorder/LoopExport.h"

#include "plugins/kestrune-mirrel/recorder/LoopRecorder.h"
#include "tests/products/mirrel-state/StateFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#if JUCE_LINUX
#include <sys/fsuid.h>
#include <unistd.h>
#endif

namespace
{
using namespace mirrel_state_test;
using qel::mirrel::exportLoop;
using qel::mirrel::LoopRecorder;

constexpr double fs = 48000.0;
using LoopExport = StateTest;
constexpr int loopLength = 72000; // 1.5 s

const juce::Time exportTime (2026, 11, 29, 17, 45, 1, 0, true); // months count from 0

/** Three seconds of noise, the 1.5 s before the last 1000 samples marked as the loop. */
void recordALoop (LoopRecorder& r)
{
    r.prepare (fs, LoopRecorder::recordSeconds);
    const auto noise = kestrune::test::noise (int (fs * 3), 0.5f, 3);
    r.record (noise.data(), noise.data(), int (noise.size()));
    // With 144000 samples written, the mark runs from 71000 to 143000. The 1000 samples after it
    // make sure that the mark is followed, not simply the newest audio.
    r.setLoopMark (std::int64_t (r.writeCount()) - loopLength - 1000, loopLength);
}

// Searches subfolders and lists folders as well as files, so a forgotten temporary item is counted
// too.
juce::Array<juce::File> everythingIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*");
}

/** While alive, this thread's file access is checked as an ordinary user's, so that a folder without write
    permission refuses the writes of an administrator too. */
struct AsAnOrdinaryUser
{
#if JUCE_LINUX
    // Only root can and need switch: 65534 is an id without special rights, and setfsuid returns
    // the one it replaces. The value -1 means that nothing was changed and the destructor has
    // nothing to put back.
    AsAnOrdinaryUser()
        : previous (geteuid() == 0 ? setfsuid (65534) : -1)
    {
    }
    ~AsAnOrdinaryUser()
    {
        if (previous >= 0)
            setfsuid (uid_t (previous));
    }
    int previous;
#endif
};

TEST_F (LoopExport, AnExportedLoopReadsBackWholeAtTwentyFourBits)
{
    KestruneMirrelProcessor p (maker);
    set (p, "stretchlen", 2.0f); // "1/4"
    const auto folder = qel::mirrel::loopsFolder (maker);
    LoopRecorder r;
    recordALoop (r);

    const auto file = exportLoop (r, 120.02, p.parameterState().getParameter ("stretchlen"), folder, exportTime);
    ASSERT_TRUE (file.existsAsFile());
    // The tempo 120.02 is written as 120, the slash of "1/4" becomes a dash because it would
    // separate folders, and month 11 appears as 12.
    EXPECT_EQ (file.getFileName(), "Mirrel Loop 120 BPM 1-4 2026-12-29 174501.wav");
    EXPECT_EQ (file.getParentDirectory(), home.folder().getChildFile ("Kestrune/Kestrune Mirrel/Loops"));
    EXPECT_EQ (soxi ("-s", file), "72000");
    EXPECT_EQ (soxi ("-b", file), "24");
    EXPECT_EQ (soxi ("-c", file), "2");
    EXPECT_EQ (soxi ("-r", file), "48000");

    // The samples are the marked ones, to 24-bit resolution.
    juce::AudioBuffer<float> marked, read (2, loopLength);
    ASSERT_TRUE (r.copyLast (LoopRecorder::markStart (r.loopMark()), loopLength, marked));
    juce::WavAudioFormat wav;
    // The format's reader takes over the stream, hence release(); the final true makes it delete
    // the stream when opening fails.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_TRUE (reader->read (&read, 0, loopLength, 0, true, true));
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < loopLength; ++k)
            worst = std::max (worst, std::abs (read.getSample (c, k) - marked.getSample (c, k)));
    // 8388608 is 2 to the power 23, full scale at 24 bits, so the file may differ from the rings
    // by less than two steps.
    EXPECT_LT (worst, 2.0f / 8388608.0f);

    // The same second again: a file of its own; nothing else is left in the folder.
    const auto second = exportLoop (r, 120.02, p.parameterState().getParameter ("stretchlen"), folder, exportTime);
    // The timestamp has whole seconds, so two quick exports want the same name; the suffix keeps
    // the first file from being overwritten.
    EXPECT_EQ (second.getFileName(), "Mirrel Loop 120 BPM 1-4 2026-12-29 174501_2.wav");
    EXPECT_EQ (everythingIn (folder).size(), 2);

    // Whatever a length text holds, the file stays in the folder.
    juce::AudioParameterChoice strange ({"stretchlen", 1}, "Stretch Length", {"../..\\up"}, 0);
    const auto kept = exportLoop (r, 120.0, &strange, folder, exportTime);
    EXPECT_EQ (kept.getParentDirectory(), folder) << kept.getFullPathName();
}

TEST_F (LoopExport, NamesTheFileByTempoStretchLengthAndTime)
{
    // A tempo very close to a whole number is written as that number, such as 140.96 as 141;
    // others get two decimals, so 97.5 becomes 97.50.
    for (const auto& [bpm, text] : {std::pair{120.02, "120"}, std::pair{97.45, "97.45"}, std::pair{97.5, "97.50"},
                                    std::pair{140.96, "141"}, std::pair{60.0, "60"}, std::pair{300.0, "300"}})
        EXPECT_EQ (qel::mirrel::loopTempoText (bpm), text) << bpm;

    KestruneMirrelProcessor p (maker);
    auto* length = p.parameterState().getParameter ("stretchlen");
    for (const auto& [choice, text] :
         {std::pair{0.0f, "1-16"}, std::pair{2.0f, "1-4"}, std::pair{4.0f, "1 Bar"}, std::pair{5.0f, "2 Bars"}})
    {
        set (p, "stretchlen", choice);
        EXPECT_EQ (qel::mirrel::loopLengthText (length), text);
    }
    EXPECT_EQ (qel::mirrel::loopLengthText (nullptr), "Loop");
    EXPECT_EQ (qel::mirrel::loopFileName (97.45, "2 Bars", exportTime),
               "Mirrel Loop 97.45 BPM 2 Bars 2026-12-29 174501.wav");
    // Without a documents folder to start from there is no loops folder either, and the empty File
    // passes through.
    EXPECT_EQ (qel::mirrel::loopsFolder (juce::File()), juce::File());
}

TEST_F (LoopExport, AFailedExportAnswersNoFileAndLeavesNone)
{
    const auto folder = home.folder().getChildFile ("Loops");
    LoopRecorder r;
    EXPECT_EQ (exportLoop (r, 120.0, nullptr, folder), juce::File()) << "rings not sized";
    r.prepare (fs, LoopRecorder::recordSeconds);
    EXPECT_EQ (exportLoop (r, 120.0, nullptr, folder), juce::File()) << "no loop marked";
    // From here on r holds a valid loop, so each later failure has a single cause.
    recordALoop (r);
    EXPECT_EQ (exportLoop (r, 120.0, nullptr, juce::File()), juce::File()) << "no folder";

    // A loop whose start has left the 18-second rings.
    LoopRecorder old;
    recordALoop (old);
    const auto mark = old.loopMark();
    const auto later = kestrune::test::noise (int (fs * 17), 0.5f);
    // Three seconds and another 17 make 960000 samples. The rings keep the last 864000, so the
    // oldest one held is 96000, and the loop's start at 71000 is gone.
    old.record (later.data(), later.data(), int (later.size()));
    // Recording leaves the mark alone even when its samples are overwritten, so a mark that is not
    // 0 does not prove that the loop can still be copied.
    EXPECT_EQ (old.loopMark(), mark);
    EXPECT_EQ (exportLoop (old, 120.0, nullptr, folder), juce::File()) << "overwritten";
    // Checked before the folder is created below, so it covers the refusals above: none of them
    // may leave a file.
    EXPECT_TRUE (everythingIn (folder).isEmpty());

    // A folder that cannot be written.
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.setReadOnly (true));
    {
        const AsAnOrdinaryUser ordinary;
        EXPECT_EQ (exportLoop (r, 120.0, nullptr, folder), juce::File()) << "read-only folder";
        // The writer is also called directly with a valid buffer, so that its own answer to an
        // unwritable folder is tested apart from exportLoop's.
        juce::AudioBuffer<float> loop (2, 100);
        loop.clear();
        EXPECT_FALSE (qel::mirrel::writeLoopWav (folder.getChildFile ("x.wav"), loop, fs));
    }
    EXPECT_TRUE (everythingIn (folder).isEmpty());
    folder.setReadOnly (false);
}

TEST_F (LoopExport, ThePagesExportWritesTheProcessorsLatestBar)
{
    KestruneMirrelProcessor p (maker);
    set (p, "stretchlen", 4.0f); // "1 Bar": four beats, two seconds at 120 BPM
    p.prepareToPlay (fs, block);
    // Three seconds are 144000 samples, more than the 96000 of one bar (four beats of 24000), so a
    // whole bar is there to be marked.
    play (p, kestrune::test::noise (int (fs * 3), 0.25f));

    const auto file = qel::mirrel::exportLoopToFile (p, qel::mirrel::loopsFolder (maker));
    ASSERT_TRUE (file.existsAsFile());
    // No time is passed in this call, so the test compares just the part of the name before the
    // date.
    EXPECT_TRUE (file.getFileName().startsWith ("Mirrel Loop 120 BPM 1 Bar ")) << file.getFileName();
    EXPECT_EQ (soxi ("-s", file), "96000");
    EXPECT_EQ (soxi ("-b", file), "24");
}
} // namespace
