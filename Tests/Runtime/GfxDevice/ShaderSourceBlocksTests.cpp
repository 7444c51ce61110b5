#include "Runtime/GfxDevice/ShaderSourceBlocks.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShaderSourceBlocksTests, BlocksAreCutOutByteForByte)
{
    struct Case
    {
        const char* source;
        const char* name;
        const char* result;
        const char* remainder;
    };
    const Case cases[] = {
        {"A\n#ifdef VERTEX\nv();\n#endif\nB", "VERTEX", "\nv();\n", "A\nB"},
        // Two blocks: both bodies in order, the text before, between and after them kept.
        {"A\n#ifdef VERTEX\n1\n#endif\nB\n#ifdef VERTEX\n2\n#endif\nC", "VERTEX", "\n1\n\n2\n", "A\nB\nC"},
        // A longer name is no block of this one; the real block further on still is.
        {"#ifdef VERTEXCOLOR\nc\n#endif\n#ifdef VERTEX\nv\n#endif\n", "VERTEX", "\nv\n", "#ifdef VERTEXCOLOR\nc\n#endif\n"},
        // A nested conditional stays in the body; the outer closer is the one matched.
        {"#ifdef VERTEX\n#if X\nx\n#endif\nv\n#endif\nT", "VERTEX", "\n#if X\nx\n#endif\nv\n", "T"},
        // The closer last in the source leaves nothing after it.
        {"A#ifdef VERTEX v#endif", "VERTEX", " v", "A"},
        // The one character after a closer is dropped.
        {"#ifdef VERTEX v#endifXY", "VERTEX", " v", "Y"},
        {"no blocks here", "VERTEX", "", "no blocks here"},
        // Never closed: nothing taken, the whole source remains.
        {"A\n#ifdef VERTEX\nv();\n", "VERTEX", "", "A\n#ifdef VERTEX\nv();\n"},
        // The name at the very end is no block.
        {"#ifdef VERTEX", "VERTEX", "", "#ifdef VERTEX"},
        // A second block starting inside the dropped character of the first's closer.
        {"#ifdef V a#endif#ifdef V b#endif", "V", " a b", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        std::string remainder = "stale";
        EXPECT_EQ(ExtractShaderBlock(c.name, c.source, &remainder), c.result);
        EXPECT_EQ(remainder, c.remainder);
        EXPECT_EQ(ExtractShaderBlock(c.name, c.source, nullptr), c.result);
    }
}

TEST(ShaderSourceBlocksTests, StagesComeOutOneAfterTheOtherLeavingTheSharedCode)
{
    const std::string source = "shared;\n#ifdef VERTEX\nvs\n#endif\n#ifdef FRAGMENT\nfs\n#endif\ntail;\n";
    std::string afterVertex, afterFragment;
    EXPECT_EQ(ExtractShaderBlock("VERTEX", source, &afterVertex), "\nvs\n");
    EXPECT_EQ(ExtractShaderBlock("FRAGMENT", afterVertex, &afterFragment), "\nfs\n");
    EXPECT_EQ(afterFragment, "shared;\ntail;\n");
}
