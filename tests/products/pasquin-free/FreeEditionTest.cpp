#include "plugins/kestrune-pasquin/playback/KeyInput.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::pasquin;

// Built with the free-edition switch: what the code reads as "the edition" is the free one.
TEST (FreeEditionBuild, PlaysPatternZeroWithoutKeySwitchesAndOffersAcidAndArp)
{
    static_assert (&edition == &freeEdition);

    PlayParameters parameters;
    parameters.pattern = 5;
    parameters.chain = 1;
    parameters.chainEnd = 8;
    const auto settings = makePlaySettings (parameters);
    EXPECT_EQ (settings.pattern, 0);
    EXPECT_EQ (settings.chainCount, 0);

    KeyState keys;
    const std::uint8_t switchToPattern3[3]{0x90, 26, 100};
    handleKeyInput (keys, keysTranspose, 0, switchToPattern3, 3);
    EXPECT_EQ (keys.queuedPattern, -1);
    EXPECT_EQ (keys.patternRequest.load(), -1);

    EXPECT_EQ (offeredStyleIndex (2.0f), 0);
    EXPECT_EQ (offeredStyleIndex (4.0f), 4);
}
} // namespace
