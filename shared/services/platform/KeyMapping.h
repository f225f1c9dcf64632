#pragma once

#include "Platform.h"

#include <cstdint>

/** How a forwarded key becomes each system's key. Plain functions, so that the mapping is checked on every
    system. */
namespace qel::plugin::platform
{
/** The key codes that may be forwarded at all: the range of the Windows virtual-key codes. */
[[nodiscard]] constexpr bool isForwardableKey (int virtualKey) noexcept
{
    return virtualKey >= 1 && virtualKey <= 254;
}

/** A Windows key message: its identifier and its two parameters. */
struct KeyMessage
{
    unsigned message = 0;
    unsigned virtualKey = 0; // the first parameter
    std::uint32_t flags = 0; // the second parameter: repeat count, scan code and the state bits
};

/** The message that the host's window would have received for the key itself. */
[[nodiscard]] constexpr KeyMessage keyMessageFor (const HostKeyPress& key, unsigned scanCode) noexcept
{
    constexpr unsigned keyDown = 0x100, keyUp = 0x101, systemKeyDown = 0x104, systemKeyUp = 0x105;
    constexpr std::uint32_t repeatCountOne = 1;
    constexpr int scanCodeShift = 16;
    constexpr std::uint32_t altHeld = 1u << 29, wasDown = 1u << 30, released = 1u << 31;

    std::uint32_t flags = repeatCountOne | ((scanCode & 0xffu) << scanCodeShift);
    if (key.alt)
        flags |= altHeld;
    if (! key.down)
        flags |= wasDown | released;
    else if (key.repeat)
        flags |= wasDown;

    const auto message = key.alt ? (key.down ? systemKeyDown : systemKeyUp) : (key.down ? keyDown : keyUp);
    return {message, static_cast<unsigned> (key.virtualKey), flags};
}

/** The X11 key symbol of a Windows virtual-key code: letters give their lower-case symbol, the punctuation
    keys that of a US layout. 0 for a code that has no key symbol here. */
[[nodiscard]] unsigned long x11KeySymbolFor (int virtualKey) noexcept;
} // namespace qel::plugin::platform
