// The shader dialect's section reader, and the sections it makes checked by the reference GLSL
// compiler and SPIR-V validator.
#include "Platform/Metal/MetalShaderSource.h"

#include "Tests/Platform/Metal/MetalTestScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace MirelMetal;

TEST(MetalShaderSource, SplitsSectionsWithNamesStagesAndLines)
{
    std::vector<ShaderSection> sections;
    std::string error;
    ASSERT_TRUE(ReadShaderSource(MetalTestScene::kFlatColourSource, &sections, &error)) << error;
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].function, "vprog");
    EXPECT_EQ(sections[0].stage, ShaderStage::kVertex);
    EXPECT_EQ(sections[0].firstLine, 3u);
    EXPECT_EQ(sections[1].function, "fshader");
    EXPECT_EQ(sections[1].stage, ShaderStage::kFragment);
    EXPECT_EQ(sections[1].firstLine, 7u);
    EXPECT_EQ(sections[0].body.find("fshader"), std::string_view::npos);
    // rfind with position 0 can match only at the start, so this tests a prefix. The #line
    // directive makes the compiler count as the whole source does.
    EXPECT_EQ(ShaderSectionText(sections[1]).rfind("#version 450\n#line 7\n", 0), 0u);
    // Other pragmas are GLSL's and stay in the section; spacing around the words is free.
    ASSERT_TRUE(ReadShaderSource("  #  pragma   function\tmain_1  fragment  \n#pragma optimize(off)\nvoid main(){}",
                                 &sections, &error))
        << error;
    // The vector still held two sections from the first read; a count of one shows that a read
    // replaces the old contents.
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].function, "main_1");
    EXPECT_NE(sections[0].body.find("optimize"), std::string_view::npos);
}

TEST(MetalShaderSource, RefusesBadSourcesNamingTheSection)
{
    struct Case
    {
        std::string source;
        // A part of the message is enough, looked for anywhere in the error text.
        std::string expected;
    };
    const std::string name130(130, 'a');
    const Case cases[] = {
        {"", "no section"},
        {"// only a comment\n", "no section"},
        {"float x;\n#pragma function f vertex\nvoid main(){}", "line 1: text before the first section"},
        {"#pragma function\nvoid main(){}", "line 1: section pragma without a function name"},
        {"#pragma function f geometry\nvoid main(){}", "section 'f' has an unknown stage 'geometry'"},
        {"#pragma function f\nvoid main(){}", "section 'f' has an unknown stage ''"},
        {"#pragma function f vertex extra\nvoid main(){}", "section 'f' has words after its stage"},
        {"#pragma function 9f vertex\nvoid main(){}", "'9f' is not an identifier"},
        {"#pragma function " + name130 + " vertex\nvoid main(){}", "is not an identifier of at most 128"},
        {"#pragma function f vertex\nvoid main(){}\n#pragma function f fragment\nvoid main(){}",
         "line 3: section 'f' is named twice"},
        {"#pragma function f vertex\n// nothing\n\n#pragma function g fragment\nvoid main(){}",
         "section 'f' has no code"},
        {"#pragma function f vertex\nvoid main(){}\n#pragma function g fragment\n", "section 'g' has no code"},
        {std::string("#pragma function f vertex\nvoid main(){}\0", 40), "NUL byte"},
    };
    for (const Case& c : cases)
    {
        // Cut to 60 characters, so the 130-letter name does not fill the trace.
        SCOPED_TRACE(c.source.substr(0, 60));
        std::vector<ShaderSection> sections;
        std::string error;
        EXPECT_FALSE(ReadShaderSource(c.source, &sections, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(MetalShaderSource, LimitsSizeAndSectionCount)
{
    std::vector<ShaderSection> sections;
    std::string error;
    std::string many;
    // The loop runs to the limit inclusive and so makes one section too many: with a limit of 64
    // these are f0 to f64, 65 in all, each valid by itself.
    for (size_t i = 0; i <= kMaxShaderSections; ++i)
        many += "#pragma function f" + std::to_string(i) + " vertex\nvoid main(){}\n";
    EXPECT_FALSE(ReadShaderSource(many, &sections, &error));
    EXPECT_NE(error.find("more than 64 sections"), std::string::npos) << error;
    const std::string huge = "#pragma function f vertex\n" + std::string(kMaxShaderSourceBytes, ' ');
    EXPECT_FALSE(ReadShaderSource(huge, &sections, &error));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
}

// What the layer hands its compiler is GLSL 450 that the reference compiler accepts for Vulkan,
// and whose SPIR-V the validator passes.
TEST(MetalShaderSource, SectionsCompileWithTheReferenceTools)
{
    std::vector<ShaderSection> sections;
    std::string error;
    ASSERT_TRUE(ReadShaderSource(MetalTestScene::kFlatColourSource, &sections, &error)) << error;
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array and not
    // a pointer to a literal.
    char folder[] = "/tmp/mirel-metal-glsl-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    for (const ShaderSection& section : sections)
    {
        const std::string stage = section.stage == ShaderStage::kVertex ? "vert" : "frag";
        const std::string source = std::string(folder) + "/" + section.function + "." + stage;
        const std::string binary = source + ".spv";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the compiler opens it.
        std::ofstream(source) << ShaderSectionText(section);
        const std::string compile = "glslangValidator --target-env vulkan1.3 -S " + stage + " -o " + binary + " " +
                                    source + " > /dev/null";
        // Any exit code but 0 fails, which includes the shell's own when the tool is not
        // installed. These are expectations and not assertions, so the files below are removed
        // after a failure too.
        EXPECT_EQ(std::system(compile.c_str()), 0) << section.function;
        EXPECT_EQ(std::system(("spirv-val --target-env vulkan1.3 " + binary).c_str()), 0) << section.function;
        std::remove(source.c_str());
        std::remove(binary.c_str());
    }
    // rmdir takes only an empty folder, hence the removal of both files in the loop.
    rmdir(folder);
}
