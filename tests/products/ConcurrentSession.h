#pragma once

#include "shared/services/editor/WebEditor.h"
#include "shared/services/processor/ProcessorBase.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace kestrune::test
{
/** The plain values that a state chunk stores for its parameters, by identifier; empty when the chunk does not read. */
inline std::map<juce::String, double> storedParameterValues (const juce::MemoryBlock& chunk)
{
    std::map<juce::String, double> values;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize())))
        for (const auto* row : xml->getChildWithTagNameIterator ("PARAM"))
            values[row->getStringAttribute ("id")] = row->getDoubleAttribute ("value");
    return values;
}

/** True when both hold the same parameters with the same values, up to the rounding of a value's trip through the
    parameter's normalised range. */
inline bool sameParameterValues (const std::map<juce::String, double>& a, const std::map<juce::String, double>& b)
{
    constexpr double tolerance = 1.0e-4;
    if (a.size() != b.size())
        return false;
    for (const auto& [id, value] : a)
    {
        const auto other = b.find (id);
        if (other == b.end() || std::abs (other->second - value) > tolerance * std::max (1.0, std::abs (value)))
            return false;
    }
    return true;
}

/** A session as a busy host and an open editor make it, all at once: one thread plays real-time-sized blocks of
    noise, one automates random parameters with setValueNotifyingHost, one saves and restores states (the default
    one and those of several factory presets), and the message thread loads factory presets through the store,
    calls the editor's natives, runs the editor's and the tree's timers and the product's own feed work.

    What it checks is what a host would see: every block's output finite, every saved chunk readable and complete,
    and, once the others have stopped, the state read back equal to the last one restored. Run under ThreadSanitizer
    it also finds every unguarded exchange between these threads. The session runs the message loop and stops it
    at its end, which a message manager allows once: one session to a test. */
class ConcurrentSession
{
public:
    struct Settings
    {
        double seconds = 3.0;
        double sampleRate = 48000.0;
        int blockSize = 128;  // 2.7 ms at 48 kHz
        int presetStates = 6; // factory presets whose saved states the host restores, besides the default state

        /** The session lasts at least until the message thread has had this many turns besides: in an instrumented
            build the editor's first tick alone (reading every factory preset) can outlast the seconds. */
        int messageThreadTurns = 40;
        std::uint32_t seed = 1;

        /** The product's own feed work on the message thread (meters, readouts), beside the editor's timer. */
        std::function<void (std::mt19937&)> messageThreadWork;
    };

    ConcurrentSession (qel::plugin::ProcessorBase& p, Settings s)
        : processor (p)
        , settings (std::move (s))
        , random (settings.seed)
    {
    }

    /** Plays the session and checks it; call it on the message thread. */
    void run()
    {
        processor.prepareToPlay (settings.sampleRate, settings.blockSize);
        collectStates();
        ASSERT_GE (states.size(), 2u) << "too few distinct states to tell a torn one";

        editor.reset (processor.createEditor());
        collectNatives();
        playAll();
        editor.reset();

        std::cout << "[ session  ] " << blocks.load() << " blocks, " << automationChanges.load()
                  << " automation changes, " << statesRead.load() << " states saved and restored, " << presetsLoaded
                  << " presets loaded, " << nativeCalls << " native calls\n";
        EXPECT_GT (blocks.load(), 0);
        EXPECT_EQ (nonFiniteBlocks.load(), 0) << "of " << blocks.load() << " blocks";
        EXPECT_GT (automationChanges.load(), 0);
        EXPECT_GT (statesRead.load(), 0);
        EXPECT_EQ (incompleteStates.load(), 0) << "of " << statesRead.load() << " chunks read while playing";
        EXPECT_GT (presetsLoaded, 0);
        EXPECT_GT (nativeCalls, 0);

        juce::MemoryBlock last;
        processor.getStateInformation (last);
        EXPECT_TRUE (sameParameterValues (storedParameterValues (last), storedParameterValues (states[lastRestored])))
            << "the state read at the end is not the last one restored (state " << lastRestored << ")";
    }

private:
    using Clock = std::chrono::steady_clock;

    /** A timer of the message thread that runs a function. */
    struct Ticker final : juce::Timer
    {
        std::function<void()> work;
        void timerCallback() override { work(); }
    };

    void collectStates()
    {
        const auto add = [this]
        {
            juce::MemoryBlock chunk;
            processor.getStateInformation (chunk);
            const auto values = storedParameterValues (chunk);
            for (const auto& kept : states)
                if (sameParameterValues (storedParameterValues (kept), values))
                    return;
            states.push_back (chunk);
        };
        add();
        parametersPerState = storedParameterValues (states.front()).size();

        auto& store = processor.presetStore();
        factoryNames = store.factoryPresetNames();
        for (int i = 0; i < std::min (settings.presetStates, factoryNames.size()); ++i)
        {
            const auto& name = factoryNames[(i * 7) % factoryNames.size()];
            if (store.load (qel::plugin::PresetKind::factory, name))
                add();
        }
    }

    /** The editor's natives, but those that reach outside the session: the browser, the network, the factory
        presets' source folder, the system's file browser (an exported loop is shown there). */
    void collectNatives()
    {
        static const std::set<juce::String> outside{"serviceOpen",     "updateCheck",         "updateSetAutomatic",
                                                    "updateAnnounced", "presetUpdateFactory", "presetDeleteFactory",
                                                    "loopExport"};
        auto* web = dynamic_cast<qel::plugin::webface::WebEditor*> (editor.get());
        ASSERT_NE (web, nullptr) << "the editor is no web editor";
        const auto options = web->buildOptions();
        for (const auto& [name, native] : options.getNativeFunctions())
            if (! outside.contains (name.toString()))
                natives.emplace_back (name.toString(), native);
    }

    juce::Array<juce::var> argumentsFor (const juce::String& native)
    {
        // The store's natives with what the page sends them; a user preset is the only kind it may write.
        if (native == "presetSave" || native == "presetDelete")
            return {juce::var ("user"), juce::var ("Concurrent")};
        if (native == "presetLoad")
            return {juce::var ("factory"),
                    factoryNames[static_cast<int> (random() % std::uint32_t (factoryNames.size()))]};

        const juce::Array<juce::var> typical[] = {
            {}, {true}, {false}, {1}, {-1}, {0.5}, {juce::var ("on")}, {juce::var ("mix")}, {320, 480}, {12.0, -7.0},
        };
        return typical[random() % std::size (typical)];
    }

    void playAll()
    {
        std::atomic<bool> stopOthers{false}, finalRestore{false}, stopAudio{false};
        const auto deadline = Clock::now() + std::chrono::duration<double> (settings.seconds);

        std::thread audio ([this, &stopAudio] { playAudio (stopAudio); });
        std::thread automation ([this, &stopOthers] { automate (stopOthers); });
        std::thread host ([this, &finalRestore] { saveAndRestore (finalRestore); });

        Ticker ticker;
        ticker.work = [&]
        {
            if (Clock::now() >= deadline && ticks >= settings.messageThreadTurns)
            {
                ticker.stopTimer();
                stopOthers = true;
                juce::MessageManager::getInstance()->stopDispatchLoop();
                return;
            }
            workOnMessageThread();
        };
        ticker.startTimer (2);
        juce::MessageManager::getInstance()->runDispatchLoop();

        automation.join();
        finalRestore = true;
        host.join();
        stopAudio = true;
        audio.join();
    }

    void playAudio (const std::atomic<bool>& stop)
    {
        const auto input = noise (settings.blockSize * 64);
        juce::AudioBuffer<float> buffer (2, settings.blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; ! stop; ++block)
        {
            const auto* from = input.data() + (block % 64) * settings.blockSize;
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, from, settings.blockSize);
            processor.processBlock (buffer, midi);
            midi.clear();

            bool finite = true;
            for (int channel = 0; channel < 2; ++channel)
                finite = finite && allFinite ({buffer.getReadPointer (channel), size_t (settings.blockSize)});
            nonFiniteBlocks += finite ? 0 : 1;
            ++blocks;
        }
    }

    void automate (const std::atomic<bool>& stop)
    {
        std::mt19937 own (settings.seed + 1);
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        const auto& parameters = processor.getParameters();
        while (! stop)
        {
            auto* parameter = parameters[static_cast<int> (own() % std::uint32_t (parameters.size()))];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (normalised (own));
            parameter->endChangeGesture();
            ++automationChanges;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    }

    void saveAndRestore (const std::atomic<bool>& finalRestore)
    {
        std::mt19937 own (settings.seed + 2);
        const auto restore = [this, &own]
        {
            const auto index = own() % states.size();
            processor.setStateInformation (states[index].getData(), static_cast<int> (states[index].getSize()));
            return index;
        };
        while (! finalRestore)
        {
            juce::MemoryBlock chunk;
            processor.getStateInformation (chunk);
            incompleteStates += storedParameterValues (chunk).size() == parametersPerState ? 0 : 1;
            ++statesRead;
            restore();
            // A host restores far less often; the pause leaves the message thread its turns at the tree.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        // The others have stopped; the audio still plays.
        lastRestored = restore();
    }

    void workOnMessageThread()
    {
        auto& store = processor.presetStore();
        if (++ticks % 4 == 0 &&
            store.load (qel::plugin::PresetKind::factory,
                        factoryNames[static_cast<int> (random() % std::uint32_t (factoryNames.size()))]))
            ++presetsLoaded;

        if (! natives.empty())
        {
            const auto& [name, native] = natives[random() % natives.size()];
            native (argumentsFor (name), [] (juce::var) {});
            ++nativeCalls;
        }

        if (settings.messageThreadWork)
            settings.messageThreadWork (random);
    }

    qel::plugin::ProcessorBase& processor;
    const Settings settings;
    std::mt19937 random; // message thread
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<std::pair<juce::String, juce::WebBrowserComponent::NativeFunction>> natives;
    juce::StringArray factoryNames;
    std::vector<juce::MemoryBlock> states;
    size_t parametersPerState = 0;
    size_t lastRestored = 0;

    std::atomic<int> blocks{0}, nonFiniteBlocks{0}, automationChanges{0}, statesRead{0}, incompleteStates{0};
    int ticks = 0, presetsLoaded = 0, nativeCalls = 0; // message thread
};

/** The session for a product made with its default constructor, in a home folder of its own, on a message thread of
    its own; customise sets the product's own feed work up. */
template <typename Processor>
void playConcurrentSession (const std::function<void (Processor&, ConcurrentSession::Settings&)>& customise = {})
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const TestHome home;
    Processor processor;
    ConcurrentSession::Settings settings;
    if (customise)
        customise (processor, settings);
    ConcurrentSession (processor, settings).run();
}
} // namespace kestrune::test
