#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"
#include "Tests/Runtime/Shaders/ShaderTreeTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shader_build_from_text_tests
{
namespace
{
using namespace ShaderTreeTesting;
using BinaryRecordWriting::Bytes;

// GLSL for the OpenGL ES 3.0 level the tests' device runs at.
constexpr int32_t kRunnableType = 4;

std::vector<uint8_t> PlainRecord()
{
    Bytes record;
    record.Header(kRunnableType).Word(0).Text("code").Word(0).Word(0).Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

// A pass whose vertex and fragment programs are the compiled records 0 and 1.
std::string Pass(const std::string& state)
{
    return "Pass { " + state +
           " Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 1 } } }";
}

class ShaderBuildFromTextTest : public ShaderTreeTest
{
protected:
    void SetUp() override
    {
        ShaderTreeTest::SetUp();
        GetGraphicsCaps().gles.apiLevel = 2;
        shader.GetSubProgramBlob() = BinaryRecordWriting::Blob({PlainRecord(), PlainRecord()});
        shader.SetIsPersistent(true);
    }
    void TearDown() override
    {
        Corvan::DestroyParserShader(parsed);
        if (tree != nullptr)
            MIREL_DELETE(tree, kMemShader);
        ShaderTreeTest::TearDown();
    }

    // Parses and builds on the tests' OpenGL ES 3 device.
    Corvan::RuntimeShader* Build(const std::string& text)
    {
        Corvan::DestroyParserShader(parsed);
        parsed = nullptr;
        if (tree != nullptr)
            MIREL_DELETE(tree, kMemShader);
        tree = ParseAndBuildShader(text.data(), text.size(), dependencies, false, parsed, errors,
                                   kGfxRendererOpenGLES3x, &shader);
        return tree;
    }
    bool HasMessage(const std::string& message, int32_t line, bool warning) const
    {
        for (const ShaderError& error : errors.GetErrors())
        {
            if (message == error.message.c_str() && error.line == line && error.warning == warning)
                return true;
        }
        return false;
    }

    std::vector<int32_t> dependencies;
    ShaderErrors errors;
    Corvan::ParserShader* parsed = nullptr;
    Corvan::RuntimeShader* tree = nullptr;
};

TEST_F(ShaderBuildFromTextTest, AShaderLeftWithoutSubShadersIsRefusedWithItsWarning)
{
    const char* kNotSupported = "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)";
    const char* kNotSupportedFromString =
        "Shader is not supported. Are you creating a fixed function shader using Material(string) constructor?";
    struct Case
    {
        const char* what;
        bool persistent;
        const char* fallback;
        const char* warning;
    };
    const Case cases[] = {
        {"persistent", true, "", kNotSupported},
        {"made from a string", false, "", kNotSupportedFromString},
        {"Fallback Off", true, "Fallback Off", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shader.SetIsPersistent(c.persistent);
        const std::string text = std::string("Shader \"Test/Dropped\" { SubShader { ") + Pass("") +
                                 " UsePass \"NoSlashHere\" } " + c.fallback + " }";
        EXPECT_EQ(Build(text), nullptr);
        ASSERT_NE(parsed, nullptr);
        // The use pass without a slash drops the only sub-shader.
        EXPECT_TRUE(HasMessage("UsePass: unable to separate shader/passname part in 'NoSlashHere'", -1, false));
        EXPECT_EQ(HasMessage(kNotSupported, -1, true), c.warning == kNotSupported);
        EXPECT_EQ(HasMessage(kNotSupportedFromString, -1, true), c.warning == kNotSupportedFromString);
        EXPECT_EQ(errors.GetErrors().size(), c.warning != nullptr ? 2u : 1u);
    }
}

TEST_F(ShaderBuildFromTextTest, ShadowCastersDropOffsetOneOne)
{
    struct Case
    {
        const char* offset;
        float factor;
        float units;
    };
    const Case cases[] = {{"Offset 1, 1", 0.0f, 0.0f}, {"Offset 1, 2", 1.0f, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        const std::string text = "Shader \"Test/Caster\" { SubShader { " +
                                 Pass(std::string("Tags { \"LightMode\"=\"ShadowCaster\" } ") + c.offset) + " } }";
        ASSERT_NE(Build(text), nullptr);
        const Corvan::PassState& state = tree->GetSubShader(0).GetPass(0)->state;
        EXPECT_EQ(state.raster[Corvan::PassState::kRasterSlopeDepthBias], Corvan::StateValue::Literal(c.factor));
        EXPECT_EQ(state.raster[Corvan::PassState::kRasterDepthBias], Corvan::StateValue::Literal(c.units));
    }
}

TEST_F(ShaderBuildFromTextTest, IndexedVariantsComeFromTheCompiledPrograms)
{
    std::vector<uint8_t> offByOne = PlainRecord();
    offByOne[0] += 1;
    Bytes oneGroup;
    oneGroup.Header(kRunnableType).Word(0).Text("code").Word(0).Word(0);
    oneGroup.Word(1).Text("$Globals").Word(16).Word(1).Parameter("_Tint", 0, 1, 4, 0, 0).Word(0);
    shader.GetSubProgramBlob() = BinaryRecordWriting::Blob({PlainRecord(), PlainRecord(), offByOne, oneGroup.data});

    struct Case
    {
        const char* index;
        const char* logged;
    };
    const Case cases[] = {
        {"2", "Failed to load GpuProgram from binary shader data in 'Test/Indexed'."},
        {"4", "Failed to find expected binary shader data in 'Test/Indexed'."},
        {"3", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        LogCapture log;
        const std::string text =
            std::string("Shader \"Test/Indexed\" { SubShader { Pass { Program \"vp\" { SubProgram { "
                        "GpuProgramIndex ") +
            c.index + " } } Program \"fp\" { SubProgram { GpuProgramIndex 1 } } } } }";
        Build(text);
        ASSERT_NE(parsed, nullptr);
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
            continue;
        }
        ASSERT_NE(tree, nullptr);
        const Corvan::SubProgram& variant =
            *tree->GetSubShader(0).GetPass(0)->state.GetProgram(Corvan::kShaderStageVertex)->GetVariants()[0];
        EXPECT_TRUE(variant.GetParameters().GetConstantBuffers().empty());
        EXPECT_EQ(variant.GetParameters().GetValueParams().size(), 1u);
    }
}
} // namespace
} // namespace shader_build_from_text_tests
