/*
 * Pins down how version texts are ordered and which are accepted, each by a table of cases. The
 * two functions differ in strictness: comparing tolerates spaces, missing parts and stray letters,
 * while validating refuses them.
 */
#include "shared/services/updates/Versions.h"

#include <gtest/gtest.h>

namespace qel::plugin
{
TEST (Versions, ComparesPartByPartAsIntegers)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    constexpr Case cases[] = {
        {"1.10", "1.9", 1}, // numeric, not textual
        {"1.9", "1.10", -1},
        {"2", "2.0.0", 0}, // missing parts read as 0
        {"", "0", 0},
        {"", "", 0},
        {" 1.2.3 ", "1.2.3", 0}, // trimmed
        {"1..2", "1.0.2", 0},    // an empty part is a part
        {"1.", "1.0", 0},
        {"1.2", "1.2.1", -1},
        {"0.14.0", "0.13.9", 1},
        {"99999999999", "2147483647", 0}, // saturates at the 32-bit range
        {"3a.1", "3.2", -1},              // leading digits only
        {"x", "0", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST (Versions, AcceptsOnlyDigitsAndPointsUpToTwentyCharacters)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    // Only characters and length count, not shape, so a lone point passes. Twenty digits pass and
    // twenty-one do not. Nothing is trimmed: " 1.2" fails here although compareVersions would
    // accept it, so a caller has to trim first.
    constexpr Case cases[] = {
        {"0.13.0", true},
        {"1", true},
        {".", true},
        {"12345678901234567890", true},
        {"123456789012345678901", false},
        {"", false},
        {"1.2.3-beta", false},
        {"v1.2", false},
        {" 1.2", false},
        {"1,2", false},
        {"+1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isVersionString (c.text), c.valid) << '"' << c.text << '"';
}
} // namespace qel::plugin
