/*
 * Checks the factory preset table: its count, the names at three of its positions, and that a
 * lookup takes the exact resource name and nothing else.
 */
#include "FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
TEST (TalvikFactoryPresets, ResourcesAreFoundByTheirResourceNameOnly)
{
    // 224 presets by the byte order of their file names: the categories, with the uncategorised ones among them.
    const auto table = qel::talvik::talvikFactoryPresets();
    ASSERT_EQ (table.count, 224);
    EXPECT_STREQ (table.fileNames[0], "Ambient - Aurora Choir.xml");
    EXPECT_STREQ (table.resourceNames[0], "Ambient__Aurora_Choir_xml");
    EXPECT_STREQ (table.fileNames[85], "Init.xml");
    EXPECT_STREQ (table.resourceNames[85], "Init_xml");
    EXPECT_STREQ (table.fileNames[223], "Vintage - Western Twang.xml");

    int size = -1;
    const char* data = table.getNamedResource ("Init_xml", size);
    ASSERT_NE (data, nullptr);
    EXPECT_TRUE (juce::String::fromUTF8 (data, size).contains ("<PARAMETERS stateVersion=\"1\">"));

    for (const char* name : {"Init.xml", "init_xml", ""})
    {
        // Starting from -1 shows that the 0 expected below was written by the failed lookup
        // itself, not left over from before.
        size = -1;
        EXPECT_EQ (table.getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }
}
} // namespace
