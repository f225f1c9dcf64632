#include "FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
TEST (TalvikFactoryPresets, ResourcesAreFoundByTheirResourceNameOnly)
{
    const auto table = qel::talvik::talvikFactoryPresets();
    ASSERT_EQ (table.count, 1);
    EXPECT_STREQ (table.fileNames[0], "Init.xml");
    EXPECT_STREQ (table.resourceNames[0], "Init_xml");

    int size = -1;
    const char* data = table.getNamedResource ("Init_xml", size);
    ASSERT_NE (data, nullptr);
    EXPECT_TRUE (juce::String::fromUTF8 (data, size).contains ("<PARAMETERS stateVersion=\"1\">"));

    for (const char* name : {"Init.xml", "init_xml", ""})
    {
        size = -1;
        EXPECT_EQ (table.getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }
}
} // namespace
