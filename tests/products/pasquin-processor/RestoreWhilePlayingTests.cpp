// A host may restore a project or load a preset on a thread of its own while the audio thread plays and the page
// edits the song on the message thread. The three run at once for a while: every song the page reads is whole (its
// scale name belongs with its notes), and once they stop, the project restored last is what the state holds, what
// the settings say and what the engine plays. Built with the thread sanitizer, the same run checks every access
// that the three share.
#include "ProcessorRig.h"
#include "plugins/kestrune-pasquin/editor/PasquinNatives.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>

namespace pasquin_test
{
namespace
{
    // The page and the audio thread keep going until the host has been through this many rounds (a few seconds
    // in a sanitizer's build), or at most for the time given.
    constexpr int hostRounds = 24;
    constexpr auto atMost = std::chrono::seconds (60);
    constexpr int stepsPerBar = 16; // the default pattern: sixteen steps of 1/16

    /** A project as a host keeps it, and what it reads back as. Its song plays one note per pattern, on a step of
        its own, and its scale is named after that step, so a song torn between two reads as a name with the wrong
        step. */
    struct Project
    {
        juce::MemoryBlock chunk;
        juce::String song, settings;
    };

    // Scale name -> the one step that songs of that name play.
    const std::map<juce::String, int> stepOfScale{{"Project A", 3}, {"Project B", 11}, {"Page", 6}};

    Song songOnStep (const juce::String& scaleName)
    {
        auto song = defaultSong();
        for (auto& pattern : song.patterns)
        {
            pattern.on.fill (false);
            pattern.on[static_cast<std::size_t> (stepOfScale.at (scaleName))] = true;
        }
        return song;
    }

    Project makeProject (const juce::String& scaleName, const char* profile, float channel, int palette)
    {
        ProcessorRig rig;
        auto& p = rig.processor();
        PasquinNatives natives (p);
        EXPECT_EQ (natives.pasquinSet ({songToJson (songOnStep (scaleName), scaleName)}), juce::var (true));
        natives.synthSelect ({juce::String (profile)});
        natives.paletteSet ({palette});
        rig.set ("channel", channel);
        Project made;
        p.getStateInformation (made.chunk);
        made.song = p.songDocument().text();
        made.settings = p.settings().settingsText();
        return made;
    }

    /** Empty when the text is a whole song: one of the projects' (by its scale name) on its own step alone, or any
        other readable song (a factory preset's). */
    juce::String tornIn (const juce::String& text)
    {
        Song song;
        juce::String scaleName;
        if (! songFromJson (text, song, scaleName))
            return "unreadable: " + text.substring (0, 80);
        const auto known = stepOfScale.find (scaleName);
        if (known == stepOfScale.end())
            return {};
        for (int step = 0; step < numSteps; ++step)
            if (song.patterns[0].on[static_cast<std::size_t> (step)] != (step == known->second))
                return scaleName + " with a note on step " + juce::String (step + 1);
        return {};
    }

    /** The steps of the bar (0..15) on which the next bar's note-ons fall. Every block the rig has played is of
        its full size, so an event's place in its block is its sample count modulo that size. */
    std::set<int> stepsPlayed (ProcessorRig& rig)
    {
        std::set<int> steps;
        const auto samplesPerBar = static_cast<long long> (4 * 60.0 / rig.head.bpm * ProcessorRig::sampleRate);
        for (long long done = 0; done < samplesPerBar; done += ProcessorRig::blockSize)
        {
            const auto startPpq = rig.head.ppq;
            const auto before = rig.played.size();
            rig.block();
            for (auto i = before; i < rig.played.size(); ++i)
                if (rig.played[i].isNoteOn())
                {
                    const auto offset = rig.played[i].sample % ProcessorRig::blockSize;
                    const auto ppq = startPpq + offset * rig.head.bpm / (60.0 * ProcessorRig::sampleRate);
                    steps.insert (static_cast<int> (std::lround (ppq * 4)) % stepsPerBar);
                }
        }
        return steps;
    }
} // namespace

TEST (PasquinThreads, ARestoreOnAHostThreadWhilePlayingAndEditingLeavesTheSongScaleAndSettingsWhole)
{
    const auto a = makeProject ("Project A", R"({"name": "Mono", "targets": [[74, "Cutoff"]]})", 3.0f, 4);
    const auto b = makeProject ("Project B", R"({"name": "Poly", "targets": [[71, "Resonance"]]})", 9.0f, 8);
    ASSERT_NE (a.settings, b.settings);

    ProcessorRig rig;
    auto& p = rig.processor();
    PasquinNatives natives (p);
    const auto presets = p.presetStore().factoryPresetNames();
    ASSERT_FALSE (presets.isEmpty());

    std::atomic<bool> pageDone{false}, audioDone{false};
    std::atomic<int> restores{0}, blocks{0}, noteOns{0};

    // The host: projects restored and presets loaded in turn, the project saved now and then; A comes last.
    std::thread host (
        [&]
        {
            for (int round = 0; ! pageDone.load(); ++round)
            {
                const auto& project = round % 2 == 0 ? a : b;
                p.setStateInformation (project.chunk.getData(), static_cast<int> (project.chunk.getSize()));
                p.presetStore().load (qel::plugin::PresetKind::factory, presets[round % presets.size()]);
                if (round % 4 == 3)
                {
                    juce::MemoryBlock saved;
                    p.getStateInformation (saved);
                }
                restores.fetch_add (1);
            }
            p.setStateInformation (a.chunk.getData(), static_cast<int> (a.chunk.getSize()));
        });

    // The audio thread: blocks against a running transport, counting what they play.
    std::thread audio (
        [&]
        {
            while (! audioDone.load())
            {
                for (const auto& e : rig.block())
                    noteOns.fetch_add (e.isNoteOn() ? 1 : 0);
                blocks.fetch_add (1);
            }
        });

    // The page, on this the message thread: reads and sets the song, dices and undoes, picks a profile and a
    // palette, polls its events; the processor's timer runs between.
    const auto pageSong = songToJson (songOnStep ("Page"), "Page");
    juce::StringArray torn;
    const auto until = std::chrono::steady_clock::now() + atMost;
    for (int round = 0; restores.load() < hostRounds && std::chrono::steady_clock::now() < until; ++round)
    {
        if (const auto problem = tornIn (natives.pasquinGet().toString()); problem.isNotEmpty())
            torn.addIfNotAlreadyThere (problem);
        if (round % 3 == 0)
            natives.pasquinSet ({pageSong, true});
        natives.pasquinAction ({round % 2 == 0 ? "dice" : "undo", -1});
        natives.synthSelect ({R"({"name": "Page", "targets": []})"});
        natives.paletteSet ({round % 12});
        natives.positionEvent();
        if (const auto sent = natives.songEvent (true); ! sent.isVoid())
            if (const auto problem = tornIn (sent.getProperty ("song", {}).toString()); problem.isNotEmpty())
                torn.addIfNotAlreadyThere (problem);
        p.tick();
    }
    pageDone.store (true);
    host.join();
    // A few more blocks, so that the engine has taken the last song.
    for (const auto seen = blocks.load(); blocks.load() < seen + 4;)
        std::this_thread::yield();
    audioDone.store (true);
    audio.join();

    EXPECT_TRUE (torn.isEmpty()) << torn.joinIntoString ("\n");
    EXPECT_GE (restores.load(), hostRounds) << "the host hardly ran";
    EXPECT_GT (noteOns.load(), 0) << "the audio thread played nothing";

    // Project A, restored last, is what the processor holds, saves and plays.
    EXPECT_EQ (p.songDocument().text(), a.song);
    EXPECT_EQ (p.settings().settingsText(), a.settings);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    {
        ProcessorRig reopened;
        reopened.processor().setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (reopened.processor().songDocument().text(), a.song);
        EXPECT_EQ (reopened.processor().settings().settingsText(), a.settings);
    }
    EXPECT_EQ (stepsPlayed (rig), std::set<int>{stepOfScale.at ("Project A")});
}
} // namespace pasquin_test
