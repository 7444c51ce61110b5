/*
 * Checks GetMemoryLabelName against a sample of label numbers written out by hand, among them the
 * step from 121, the last named label here, to 122 and 633, which share the name Custom.
 */
#include "Runtime/Core/Memory/MemoryLabel.h"

#include <gtest/gtest.h>

#include <string>

TEST(MemoryLabel, NamesFollowTheFixedTable)
{
    struct Case { int label; const char* name; };
    const Case cases[] = {
        {0, "TempLabels"}, {1, "TempAlloc"}, {3, "TempOverflow"}, {5, "Default"}, {8, "NewDelete"},
        {10, "Thread"}, {66, "String"}, {89, "MessageLoop"}, {121, "EditorMetric"}, {122, "Custom"}, {633, "Custom"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(GetMemoryLabelName(MemoryLabel(c.label))), c.name) << c.label;
}
