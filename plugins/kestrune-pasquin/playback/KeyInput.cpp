/*
 * Turns incoming keys into a pattern choice, a transposition and a gate. handleKeyInput updates
 * KeyState one message at a time, and withKeyState later applies that state to a copy of the
 * settings without changing it. Notes below 36 never enter the held list.
 */
#include "KeyInput.h"

#include <algorithm>

namespace qel::pasquin
{
namespace
{
    constexpr int lowestHeldKey = 36;                      // below: key switches
    constexpr int firstSwitchKey = 24, lastSwitchKey = 31; // patterns 1..8
    constexpr int allNotesOffController = 123;
} // namespace

void handleKeyInput (KeyState& keys, int keysMode, int songRoot, const std::uint8_t* message, int size,
                     const Edition& e) noexcept
{
    if (size < 3)
        return;
    const int mode = std::clamp (keysMode, 0, 2);
    if (mode == keysOff)
    {
        // The transposition and queued pattern stay stored; withKeyState ignores the first in this
        // mode but still applies the second.
        keys.heldCount = 0;
        return;
    }

    const int kind = message[0] & 0xf0;
    const int note = message[1] & 0x7f;
    const int velocity = message[2] & 0x7f;

    if (kind == 0xB0)
    {
        if (note == allNotesOffController)
            keys.heldCount = 0;
        return;
    }
    if (kind != 0x90 && kind != 0x80)
        return;
    // A note-on with velocity 0 counts as a release, as MIDI defines it.
    const bool pressed = kind == 0x90 && velocity > 0;

    if (note < lowestHeldKey)
    {
        if (e.keySwitches && pressed && note >= firstSwitchKey && note <= lastSwitchKey)
        {
            keys.queuedPattern = note - firstSwitchKey;
            keys.patternRequest.exchange (keys.queuedPattern);
        }
        return;
    }

    const auto held = keys.heldKeys.begin();
    // Removing the key first means a repeated press moves it to the newest place instead of
    // listing it twice.
    keys.heldCount = static_cast<int> (std::remove (held, held + keys.heldCount, note) - held);

    if (pressed)
    {
        if (keys.heldCount == KeyState::maxHeld)
        {
            // A 17th key pushes out the oldest one.
            std::move (held + 1, held + keys.heldCount, held);
            --keys.heldCount;
        }
        keys.heldKeys[static_cast<std::size_t> (keys.heldCount++)] = note;
        // With root 0 the reference is 60, so key 64 gives +4; with root 7 it is 55 and the same
        // key gives +9.
        keys.keyTranspose = note - rootKey (songRoot);
    }
    else if (mode == keysGate && keys.heldCount > 0)
        keys.keyTranspose = keys.heldKeys[static_cast<std::size_t> (keys.heldCount - 1)] - rootKey (songRoot);
    // In Transpose mode the transposition latches at the key last pressed.
}

PlaySettings withKeyState (PlaySettings settings, const KeyState& keys, int keysMode) noexcept
{
    if (keys.queuedPattern >= 0)
        settings.pattern = keys.queuedPattern;
    if (keysMode != keysOff)
        settings.transpose += keys.keyTranspose;
    settings.gateClosed = keysMode == keysGate && keys.heldCount == 0;
    return settings;
}
} // namespace qel::pasquin
