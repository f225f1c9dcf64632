/*
 * Follows a key event on its way from the web page to the host: a JSON value is read into a key
 * press, which becomes either a Windows message with its state bits or an X11 key symbol, and is
 * then posted to a window. The reader is strict, and forwarding reports separately a malformed
 * event and a missing window. No test here posts to a real window.
 */
#include "shared/services/editor/KeyForwarding.h"
#include "shared/services/platform/KeyMapping.h"

#include <gtest/gtest.h>

namespace
{
using qel::plugin::platform::HostKeyPress;
using qel::plugin::platform::keyMessageFor;
using qel::plugin::webface::HostKeyResult;

TEST (KeyMessage, CarriesTheStateBitsOfPressRepeatAndRelease)
{
    // Holding Alt selects the system pair of messages, in place of the plain one.
    constexpr unsigned keyDown = 0x100, keyUp = 0x101, systemKeyDown = 0x104, systemKeyUp = 0x105;
    struct Case
    {
        HostKeyPress key;
        unsigned scanCode, message;
        std::uint32_t flags;
    };
    // Repeat count 1 in bits 0-15, the scan code's low byte in bits 16-23, Alt bit 29, previous state bit 30,
    // transition bit 31.
    const Case cases[] = {
        {{0x41, true, false, false}, 0x1e, keyDown, 0x001e0001},
        {{0x41, true, false, true}, 0x1e, keyDown, 0x401e0001},
        {{0x41, false, false, false}, 0x1e, keyUp, 0xc01e0001},
        {{0x41, false, false, true}, 0x1e, keyUp, 0xc01e0001},
        {{0x46, true, true, false}, 0x21, systemKeyDown, 0x20210001},
        {{0x46, false, true, false}, 0x21, systemKeyUp, 0xe0210001},
        {{0x2e, true, false, false}, 0x153, keyDown, 0x00530001}, // extended scan code: low byte only
    };
    for (const auto& c : cases)
    {
        const auto message = keyMessageFor (c.key, c.scanCode);
        EXPECT_EQ (message.message, c.message) << c.key.virtualKey;
        EXPECT_EQ (message.virtualKey, static_cast<unsigned> (c.key.virtualKey));
        // For example, releasing 0x46 with Alt held and scan code 0x21 gives 0xe0210001: count 1,
        // 0x21 from bit 16, and bits 29, 30 and 31 set. A release always has bits 30 and 31 set,
        // whatever the repeat flag says.
        EXPECT_EQ (message.flags, c.flags) << std::hex << message.flags;
    }
}

TEST (KeyMapping, GivesTheX11SymbolOfAVirtualKey)
{
    // Letters map to their lower-case symbols, digits and space to themselves. The function keys
    // run in step: 0x87 is 23 above 0x70, and 0xffd5 is 23 above 0xffbe. A result of 0 means there
    // is no symbol.
    const std::pair<int, unsigned long> cases[] = {
        {'A', 0x61},    {'Z', 0x7a},    {'0', 0x30},    {'9', 0x39},    {0x20, 0x20},   {0x0d, 0xff0d},
        {0x25, 0xff51}, {0x28, 0xff54}, {0x2e, 0xffff}, {0x60, 0xffb0}, {0x69, 0xffb9}, {0x6b, 0xffab},
        {0x70, 0xffbe}, {0x7b, 0xffc9}, {0x87, 0xffd5}, {0xba, 0x3b},   {0xdc, 0x5c},   {0xde, 0x27},
        {0x07, 0},      {0xff, 0},      {0, 0},         {0x5b, 0}, // a Windows key has no symbol of its own
    };
    for (const auto& [virtualKey, symbol] : cases)
        EXPECT_EQ (qel::plugin::platform::x11KeySymbolFor (virtualKey), symbol) << virtualKey;
}

TEST (HostKeyEvent, ReadsWellFormedKeys)
{
    const auto plain = qel::plugin::webface::readHostKey (juce::JSON::parse (R"({"key": 65, "down": true})"));
    ASSERT_TRUE (plain.has_value());
    EXPECT_EQ (plain->virtualKey, 65);
    EXPECT_TRUE (plain->down);
    EXPECT_FALSE (plain->alt);
    EXPECT_FALSE (plain->repeat);

    // 254 is the highest key accepted, and a double will do as long as it is whole.
    const auto full = qel::plugin::webface::readHostKey (
        juce::JSON::parse (R"({"key": 254.0, "down": false, "alt": true, "repeat": true})"));
    ASSERT_TRUE (full.has_value());
    EXPECT_EQ (full->virtualKey, 254);
    EXPECT_FALSE (full->down);
    EXPECT_TRUE (full->alt);
    EXPECT_TRUE (full->repeat);
}

TEST (HostKeyEvent, RefusesEverythingElse)
{
    // 4294967361 is 2^32 + 65 and would pass for 65 if narrowed to 32 bits before the range check.
    // The flags must be real booleans: "alt" and "repeat" may be absent, but not of another type.
    const char* const events[] = {
        "",
        "65",
        R"("key")",
        "[65, true]",
        "{}",
        R"({"down": true})",
        R"({"key": 0, "down": true})",
        R"({"key": 255, "down": true})",
        R"({"key": -65, "down": true})",
        R"({"key": 4294967361, "down": true})",
        R"({"key": 65.5, "down": true})",
        R"({"key": "65", "down": true})",
        R"({"key": true, "down": true})",
        R"({"key": 65})",
        R"({"key": 65, "down": 1})",
        R"({"key": 65, "down": "true"})",
        R"({"key": 65, "down": true, "alt": 1})",
        R"({"key": 65, "down": true, "repeat": "no"})",
    };
    for (const auto* text : events)
        EXPECT_FALSE (qel::plugin::webface::readHostKey (juce::JSON::parse (text)).has_value()) << text;

    EXPECT_FALSE (qel::plugin::webface::readHostKey (juce::var (std::numeric_limits<double>::quiet_NaN())));

    // JSON text cannot express infinity, so the object is built by hand. Converting infinity to an
    // int is undefined behaviour, so it has to be refused before the conversion.
    juce::DynamicObject::Ptr infinite = new juce::DynamicObject();
    infinite->setProperty ("key", std::numeric_limits<double>::infinity());
    infinite->setProperty ("down", true);
    EXPECT_FALSE (qel::plugin::webface::readHostKey (juce::var (infinite.get())).has_value());
}

TEST (HostKeyEvent, IsDroppedWithoutAWindowToPostTo)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component editor; // never put on screen, so it has no window

    // The event is judged before the window is looked for: key 0 gives badEvent even though this
    // editor has no window.
    EXPECT_EQ (qel::plugin::webface::forwardHostKey (editor, juce::JSON::parse (R"({"key": 0, "down": true})")),
               HostKeyResult::badEvent);
    EXPECT_EQ (qel::plugin::webface::forwardHostKey (editor, juce::var()), HostKeyResult::badEvent);
    EXPECT_EQ (qel::plugin::webface::forwardHostKey (editor, juce::JSON::parse (R"({"key": 65, "down": true})")),
               HostKeyResult::noWindow);

    // The press itself is well formed, so the null window alone causes the refusal.
    EXPECT_FALSE (qel::plugin::platform::postKeyToHostWindow (nullptr, {65, true, false, false}));
}
} // namespace
