#pragma once

#include "PlaySettings.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qel::pasquin
{
/** Keys modes, by the Keys parameter's choice index. */
enum KeysMode : int
{
    keysOff = 0,
    keysTranspose = 1,
    keysGate = 2
};

/** Held keys and the key-switched pattern, kept on the audio thread; patternRequest is read by the message thread. */
struct KeyState
{
    static constexpr int maxHeld = 16;

    int keysMode = -1;
    std::array<int, maxHeld> heldKeys{}; // oldest first
    int heldCount = 0;
    int keyTranspose = 0;
    int queuedPattern = -1;
    std::atomic<int> patternRequest{-1}; // written by exchange for the message thread
};

/** The note that transposes by 0: the root nearest middle C. */
[[nodiscard]] constexpr int rootKey (int root) noexcept
{
    return root <= 6 ? root + 60 : root + 48;
}

/** Applies one incoming three-byte message of any channel (note-on, note-off, controller 123) to the key state. */
void handleKeyInput (KeyState& keys, int keysMode, int songRoot, const std::uint8_t* message, int size,
                     const Edition& e = edition) noexcept;

/** The settings of one span with the key state applied: a key-switched pattern, the held-key transposition and the
    closed gate. */
[[nodiscard]] PlaySettings withKeyState (PlaySettings settings, const KeyState& keys, int keysMode) noexcept;
} // namespace qel::pasquin
