/*
 * Turns each audio block into MIDI by rendering the step engine in slices cut at incoming keys,
 * then puts the result in place of the host's events. Parameter values are read once per block,
 * while key state is applied afresh to each slice. Results for the editor and requests for the
 * timer leave the audio thread through atomics, so processBlock never waits for the guard. The
 * timer tick does what may lock or call the host: saving settings, reporting song edits, moving
 * the Pattern parameter and mutating. prepareToPlay resets the engine and leaves the note clean-up
 * to the next block, where there is a MIDI buffer to write to.
 */
#include "KestrunePasquinProcessor.h"

#include "PasquinLayout.h"
#include "plugins/kestrune-pasquin/editor/PasquinWebEditor.h"
#include "plugins/kestrune-pasquin/playback/ClipLength.h"

#include <cmath>

namespace qel::pasquin
{
namespace
{
    constexpr int tickPeriodMs = 50;
    constexpr std::uint32_t hostNoticeDelayMs = 299; // the page's edits reach the host 300 ms after the last one
    constexpr std::uint32_t engineSeed = 0x5EED1234u;
    constexpr int outputReserveBytes = 16384; // two all-notes-off bursts and a block's steps, with room to spare
    // At 48000 Hz this is 48 samples.
    constexpr double keyLeadSeconds = 0.001;  // a key up to 1 ms late still acts on the step it was meant for
    constexpr int lowestNonLearnableController = 120;
    constexpr int allNotesOffController = 123;

    plugin::ProductIdentity pasquinIdentity()
    {
        return {edition.productName, edition.allPatterns ? "kestrune-pasquin" : "kestrune-pasquin-free",
                plugin::ProcessorKind::midiGenerator};
    }

    // Fetches the parameter's atomic once, so that the audio thread can read it without a lookup
    // by name. The assertion acts in debug builds only; an unknown id gives a null pointer, which
    // value() would dereference.
    std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        auto* raw = state.getRawParameterValue (id);
        jassert (raw != nullptr);
        return raw;
    }
} // namespace

// Members are initialised in the order of their declaration, so productFolder and document exist
// before the actions and settings that are built from them. An empty maker folder keeps
// productFolder empty instead of making a relative path.
KestrunePasquinProcessor::KestrunePasquinProcessor (plugin::FactoryPresetTable factoryPresets, juce::File maker)
    : ProcessorBase (pasquinIdentity(), createParameterLayout(), std::move (factoryPresets), maker)
    , productFolder (maker == juce::File() ? juce::File() : maker.getChildFile (edition.productName))
    , document (parameterState())
    , pasquinActions (document, parameterState())
    , pasquinSettings (parameterState(), productFolder)
{
    auto& state = parameterState();
    run = rawValue (state, "run");
    rate = rawValue (state, "rate");
    swing = rawValue (state, "swing");
    gate = rawValue (state, "gate");
    transpose = rawValue (state, "transpose");
    pattern = rawValue (state, "pattern");
    channel = rawValue (state, "channel");
    cc1 = rawValue (state, "cc1");
    cc2 = rawValue (state, "cc2");
    autoMutate = rawValue (state, "auto");
    autoRate = rawValue (state, "autoRate");
    direction = rawValue (state, "direction");
    keysParameter = rawValue (state, "keys");
    chain = rawValue (state, "chain");
    chainEnd = rawValue (state, "chainEnd");

    auto& store = presetStore();
    store.applyLoadedState = [this] (const juce::ValueTree& tree) { applyStateTree (tree); };
    store.isSetupParameter = &pasquin::isSetupParameter;
    store.presetStamp = &presetSongFingerprint;
    store.currentStamp = [this]
    {
        // The guard is re-entrant, so a thread that already holds it may ask for the stamp.
        const juce::ScopedLock lock (guard);
        return document.currentFingerprint();
    };

    state.addParameterListener ("pattern", this);
    {
        const juce::ScopedLock lock (guard);
        document.restoreSongFromState();
    }
    startTimer (tickPeriodMs);

    if (createdByWrapper())
    {
        // The settings file is read after the preset, so what it holds is applied last.
        loadInitPreset();
        const juce::ScopedLock lock (guard);
        pasquinSettings.loadSettings (pasquinSettings.settingsFile());
    }
}

KestrunePasquinProcessor::~KestrunePasquinProcessor()
{
    // The timer goes first, so that no tick runs while the members it uses are being destroyed.
    stopTimer();
    parameterState().removeParameterListener ("pattern", this);
}

juce::AudioProcessorEditor* KestrunePasquinProcessor::createEditor()
{
    return new PasquinWebEditor (*this);
}

PlaySettings KestrunePasquinProcessor::makePlaySettings() const noexcept
{
    // Each value is loaded on its own with relaxed order. processBlock calls this once per block,
    // so all slices of a block share the same values even if a parameter moves meanwhile.
    PlayParameters p;
    p.run = value (run);
    p.rate = value (rate);
    p.swing = value (swing);
    p.gate = value (gate);
    p.transpose = value (transpose);
    p.pattern = value (pattern);
    p.channel = value (channel);
    p.cc1 = value (cc1);
    p.cc2 = value (cc2);
    p.direction = value (direction);
    p.chain = value (chain);
    p.chainEnd = value (chainEnd);
    return pasquin::makePlaySettings (p);
}

int KestrunePasquinProcessor::clipBars() const noexcept
{
    // Reads the message thread's song without locking; the caller holds songGuard().
    return pasquin::clipBars (document.song, makePlaySettings());
}

//======================================================================================================================
void KestrunePasquinProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 48000.0;
    // This must come before engine.reset(), which forgets the sounding note. The channel is
    // written before the atomic note, so a thread that sees the note also sees its channel.
    if (engine.soundingNote() >= 0)
    {
        staleChannel = engine.channel();
        staleNote.store (engine.soundingNote());
    }
    engine.reset (sampleRate, engineSeed);
    playPosition.prepare (sampleRate);
    lastMutateBar = -1;
    keys.heldCount = 0;
    document.requestRetake();
    restartPending.store (true);
    output.ensureSize (outputReserveBytes);
}

void KestrunePasquinProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    audio.clear();
    document.takeForEngine (engine.song);

    const int n = audio.getNumSamples();
    if (patternParamTouched.exchange (false))
        keys.queuedPattern = -1; // moving the Pattern parameter cancels a key switch

    BlockRender block;
    block.settings = makePlaySettings();

    std::optional<juce::AudioPlayHead::PositionInfo> host;
    if (auto* head = getPlayHead())
        if (const auto info = head->getPosition())
            host = *info;
    const auto where = playPosition.next (host, block.settings.run, n);
    block.span = where.span;

    block.keysMode = choiceIndex (value (keysParameter), 2);
    // A note held or a transposition set under the old mode has no meaning in the new one, so both
    // are dropped before any key of this block is handled.
    if (block.keysMode != keys.keysMode)
    {
        keys.heldCount = 0;
        keys.keyTranspose = 0;
        keys.keysMode = block.keysMode;
    }

    output.clear();
    if (restartPending.exchange (false))
    {
        engine.sendAllNotesOff (block.settings.channel, EventSink::into (output, 0));
        staleNote.store (-1); // on its channel among the rest
    }

    // Quarter notes per sample: at 120 BPM and 48000 Hz this is 120 / 2880000, so a block of 512
    // samples advances about 0.0213 quarter notes.
    block.ppqPerSample = block.span.bpm / (sampleRate * 60.0);
    // The incoming events must all be read before deliverOutput clears the host's buffer.
    // renderUntil then fills the stretch after the last key, or the whole block when there was
    // none.
    handleIncoming (block, midi, n);
    renderUntil (block, n);
    deliverOutput (midi);

    countMutationBoundaries (block, n);
    block.fromHost = where.fromHost;
    publish (block);
}

void KestrunePasquinProcessor::handleIncoming (BlockRender& block, const juce::MidiBuffer& midi, int n) noexcept
{
    const int lead = static_cast<int> (std::nearbyint (sampleRate * keyLeadSeconds));
    const int root = engine.song.root;
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        if (metadata.numBytes < 3)
            continue;
        // Masks out the channel, so keys and controllers count on every channel.
        const int kind = data[0] & 0xf0;
        const bool controller = kind == 0xB0;
        if (controller && data[1] < lowestNonLearnableController && learnLane.load() >= 0)
        {
            // The exchange succeeds only while learnedCc is -1, so later controllers cannot
            // overwrite a catch that has not been collected.
            int none = -1;
            learnedCc.compare_exchange_strong (none, data[1]); // the first one counts until the editor takes it
        }
        if (kind != 0x90 && kind != 0x80 && ! (controller && data[1] == allNotesOffController))
            continue;

        // The key acts earlier than it arrived, but never before what is already rendered. With a
        // lead of 48, a key at 300 acts at 252; if 100 samples are rendered, a key at 130 would
        // land at 82 and acts at 100 instead.
        int target = metadata.samplePosition - lead;
        target = target < block.rendered ? block.rendered : std::min (target, n);
        // Renders up to the key with the old key state first; swapping these two calls would apply
        // the key to steps before it.
        renderUntil (block, target);
        handleKeyInput (keys, block.keysMode, root, data, metadata.numBytes);
    }
}

void KestrunePasquinProcessor::renderUntil (BlockRender& block, int target) noexcept
{
    // Two keys at the same sample, or an empty block, leave nothing to render.
    if (block.rendered >= target)
        return;
    const auto settings = withKeyState (block.settings, keys, block.keysMode);
    // The slice starts at the block's position plus the samples already rendered, and the sink
    // gets the same offset because the engine counts from the slice's first sample.
    const PlaySpan span{block.span.playing, block.span.startPpq + block.rendered * block.ppqPerSample, block.span.bpm};
    engine.renderLiveRange (span, target - block.rendered, settings, EventSink::into (output, block.rendered));
    block.rendered = target;
}

void KestrunePasquinProcessor::countMutationBoundaries (const BlockRender& block, int n) noexcept
{
    const double interval = autoRateTable[static_cast<std::size_t> (choiceIndex (value (autoRate), 4))];
    if (edition.mutation && value (autoMutate) > 0.5f && block.span.playing && block.settings.run)
    {
        // The interval in which the block's end lies. With an interval of 4 quarter notes, an end
        // at 15.99 gives 3 and one at 16.01 gives 4, which counts one mutation. A jump in either
        // direction also counts just once, however many boundaries it passes.
        const auto bar =
            static_cast<std::int64_t> (std::floor ((block.span.startPpq + n * block.ppqPerSample) / interval));
        // Positions before 0 give a negative number, so crossing from the pre-roll into 0 does not
        // count.
        if (lastMutateBar >= 0 && bar != lastMutateBar)
            mutateCount.fetch_add (1);
        lastMutateBar = bar;
    }
    else
        lastMutateBar = -1; // the first block after a start or a change never counts
}

void KestrunePasquinProcessor::publish (const BlockRender& block) noexcept
{
    const bool playing = block.span.playing && block.settings.run;
    position.publishedStep.exchange (engine.lastStep());
    position.publishedPlaying.exchange (playing);
    position.publishedHost.exchange (block.fromHost);
    // While a chain plays, the engine's own pattern is shown; otherwise a pattern queued by key
    // wins over the parameter.
    int shownPattern = block.settings.pattern;
    if (block.settings.chainCount > 0 && playing)
        shownPattern = engine.chainPattern();
    else if (keys.queuedPattern >= 0)
        shownPattern = keys.queuedPattern;
    position.publishedPattern.exchange (shownPattern);
    position.publishedTranspose.exchange (block.keysMode != keysOff ? keys.keyTranspose : 0);
    position.publishedHeld.exchange (block.keysMode != keysOff ? keys.heldCount : 0);
    position.publishedBpm.exchange (block.span.bpm);
}

void KestrunePasquinProcessor::processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // Incoming MIDI is dropped here as well, since deliverOutput replaces the buffer.
    // restartPending is left alone, so a restart still sends its all-notes-off in the first block
    // that is not bypassed.
    audio.clear();
    output.clear();
    endStaleNote();
    engine.flushNotes (0, EventSink::into (output, 0));
    // Keys released while bypassed are never heard of; forget them all rather than hold a note in Gate mode.
    keys.heldCount = 0;
    position.publishedPlaying.exchange (false);
    deliverOutput (midi);
}

void KestrunePasquinProcessor::endStaleNote() noexcept
{
    // Taking the note with an exchange ends it only once. The status byte holds the channel
    // counted from 0: channel 10 gives 0x80 | 9, which is 0x89.
    if (const int note = staleNote.exchange (-1); note >= 0)
        EventSink::into (output, 0).send (0x80 | (juce::jlimit (1, 16, staleChannel) - 1), note, 0, 0);
}

void KestrunePasquinProcessor::deliverOutput (juce::MidiBuffer& midi) noexcept
{
    // The host's buffer keeps its storage across clear(), so once it has held a block's output it does not grow
    // again; ours is reserved. Swapping would leave us rendering into the host's storage every other block.
    midi.clear();
    midi.addEvents (output, 0, -1, 0);
}

//======================================================================================================================
void KestrunePasquinProcessor::parameterChanged (const juce::String&, float)
{
    // The listener is registered for "pattern" alone, so the id needs no check. A change made by
    // tick() itself is ignored; otherwise following a key switch would cancel a newer one still
    // queued.
    if (! settingPatternFromTimer.load())
        patternParamTouched.exchange (true);
}

void KestrunePasquinProcessor::tick()
{
    // The host hears of changes only while the guard is released: a host answering on a thread of its own that is
    // restoring state meanwhile cannot deadlock with it.
    bool notifyHost = false;
    {
        const juce::ScopedLock lock (guard);
        notifyHost = pasquinSettings.saveSettingsIfNeeded();

        const auto sinceEdit = juce::Time::getMillisecondCounter() - document.lastSongEditTime;
        // The edit stays pending until 300 ms have passed, so the notice goes out with the first
        // tick after that.
        if (document.songEditPending && sinceEdit > hostNoticeDelayMs)
        {
            document.songEditPending = false;
            notifyHost = true;
        }
    }
    if (notifyHost)
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));

    // The Pattern parameter follows a key switch before a mutation due now, so that the mutation works on the
    // pattern that plays.
    const int request = keys.patternRequest.exchange (-1);
    const int current = choiceIndex (value (pattern), numPatterns - 1);
    const bool follows = edition.keySwitches ? request >= 0 && request != current : request > 0;
    if (follows)
        if (auto* parameter = parameterState().getParameter ("pattern"))
        {
            // setValueNotifyingHost calls parameterChanged before it returns, so the flag has to
            // be up for the whole gesture. The host takes values from 0 to 1, hence the
            // conversion.
            settingPatternFromTimer.store (true);
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (request)));
            parameter->endChangeGesture();
            settingPatternFromTimer.store (false);
        }

    // Boundaries passed since the last tick are merged: a count that went from 3 to 5 causes one
    // mutation.
    if (const int count = mutateCount.load(); count != seenMutateCount)
    {
        seenMutateCount = count;
        const juce::ScopedLock lock (guard);
        // Checked again because automatic mutation may have been switched off after the audio
        // thread counted; the count is then used up without effect.
        if (edition.mutation && value (autoMutate) > 0.5f)
            pasquinActions.runPasquinAction ("mutate", 1);
    }
}
} // namespace qel::pasquin
