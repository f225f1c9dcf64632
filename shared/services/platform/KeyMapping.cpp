#include "KeyMapping.h"

#include <array>
#include <utility>

namespace qel::plugin::platform
{
namespace
{
    // Virtual-key code and X11 key symbol, for the keys outside the contiguous runs handled below.
    constexpr std::array<std::pair<int, unsigned long>, 38> namedKeys{{
        {0x08, 0xff08}, // Backspace
        {0x09, 0xff09}, // Tab
        {0x0c, 0xff0b}, // Clear
        {0x0d, 0xff0d}, // Return
        {0x13, 0xff13}, // Pause
        {0x14, 0xffe5}, // Caps Lock
        {0x1b, 0xff1b}, // Escape
        {0x20, 0x0020}, // space
        {0x21, 0xff55}, // Page Up
        {0x22, 0xff56}, // Page Down
        {0x23, 0xff57}, // End
        {0x24, 0xff50}, // Home
        {0x25, 0xff51}, // Left
        {0x26, 0xff52}, // Up
        {0x27, 0xff53}, // Right
        {0x28, 0xff54}, // Down
        {0x2c, 0xff61}, // Print
        {0x2d, 0xff63}, // Insert
        {0x2e, 0xffff}, // Delete
        {0x6a, 0xffaa}, // keypad *
        {0x6b, 0xffab}, // keypad +
        {0x6c, 0xffac}, // keypad separator
        {0x6d, 0xffad}, // keypad -
        {0x6e, 0xffae}, // keypad .
        {0x6f, 0xffaf}, // keypad /
        {0x90, 0xff7f}, // Num Lock
        {0x91, 0xff14}, // Scroll Lock
        {0xba, 0x003b}, // ;
        {0xbb, 0x003d}, // =
        {0xbc, 0x002c}, // ,
        {0xbd, 0x002d}, // -
        {0xbe, 0x002e}, // .
        {0xbf, 0x002f}, // /
        {0xc0, 0x0060}, // `
        {0xdb, 0x005b}, // [
        {0xdc, 0x005c}, // backslash
        {0xdd, 0x005d}, // ]
        {0xde, 0x0027}, // '
    }};
} // namespace

unsigned long x11KeySymbolFor (int virtualKey) noexcept
{
    if (virtualKey >= '0' && virtualKey <= '9')
        return static_cast<unsigned long> (virtualKey);
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<unsigned long> (virtualKey - 'A' + 'a');
    if (virtualKey >= 0x60 && virtualKey <= 0x69) // keypad digits
        return 0xffb0ul + static_cast<unsigned long> (virtualKey - 0x60);
    if (virtualKey >= 0x70 && virtualKey <= 0x87) // F1 to F24
        return 0xffbeul + static_cast<unsigned long> (virtualKey - 0x70);

    for (const auto& [code, symbol] : namedKeys)
        if (code == virtualKey)
            return symbol;
    return 0;
}
} // namespace qel::plugin::platform
