#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using BinaryRecordWriting::Bytes;

// GLSL that every OpenGL ES level makes, and another platform's type.
constexpr int32_t kGLSLType = 5;
constexpr int32_t kOtherPlatformType = 9;

constexpr const char* kProgram = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                                 "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                 "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 o;\n"
                                 "void main() { o = vec4(1.0); }\n#endif\n";

std::vector<uint8_t> Record(int32_t type, const char* code)
{
    Bytes record;
    record.Header(type).Word(0).Text(code).Word(0).Word(0).Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    return record.data;
}

class ShaderBuildGLESTest : public HeadlessGLESScene
{
protected:
    // The device layer's test main stops below the shader module, which the parser needs.
    static void SetUpTestSuite()
    {
        HeadlessGLES::SetUpTestSuite();
        InitializeCorvanGlobals();
    }
    static void TearDownTestSuite()
    {
        CleanupCorvanGlobals();
        HeadlessGLES::TearDownTestSuite();
    }

    void SetUp() override
    {
        HeadlessGLES::SetUp();
        if (IsSkipped())
            return;
        StartDevice(3);
    }
    void TearDown() override
    {
        Corvan::DestroyParserShader(m_Parsed);
        m_Shader.SetRuntimeShader(nullptr);
        StopDevice();
        HeadlessGLES::TearDown();
    }

    ShaderTesting::ShaderObject m_ShaderObject;
    Shader& m_Shader = *m_ShaderObject;
    Corvan::ParserShader* m_Parsed = nullptr;
};

// The detected shader API word decides: the "gles3" block is kept, the "d3d11" block never
// reaches the build.
TEST_F(ShaderBuildGLESTest, KeepsTheSubProgramsNamedForTheDetectedShaderAPI)
{
    const GLESCapabilities& gles = GetGraphicsCaps().gles;
    ASSERT_EQ(gles.shaderApiTagCount, 1);
    EXPECT_STREQ(gles.shaderApiTags[0], "gles3 ");

    m_Shader.GetSubProgramBlob() = 
        BinaryRecordWriting::Blob({Record(kGLSLType, kProgram), Record(kOtherPlatformType, "d3d11 code")});
    m_Shader.SetIsPersistent(true);
    const std::string text = "Shader \"Test/Platforms\" { SubShader { Pass { "
                             "Program \"vp\" { SubProgram \"gles3\" { GpuProgramIndex 0 } "
                             "SubProgram \"d3d11\" { GpuProgramIndex 1 } } "
                             "Program \"fp\" { SubProgram \"d3d11\" { GpuProgramIndex 1 } "
                             "SubProgram \"gles3\" { GpuProgramIndex 0 } } } } }";
    std::vector<int32_t> dependencies;
    ShaderErrors errors;
    Corvan::RuntimeShader* tree = ParseAndBuildShader(text.data(), text.size(), dependencies, false, m_Parsed, errors,
                                                      m_Device->GetRenderer(), &m_Shader);
    ASSERT_NE(m_Parsed, nullptr);
    const auto& pass = static_cast<const Corvan::ParserPass&>(*m_Parsed->subShaders[0]->passes[0]);
    for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
    {
        ASSERT_EQ(pass.programs[stage]->subPrograms.size(), 1u) << stage;
        EXPECT_EQ(pass.programs[stage]->subPrograms[0]->gpuProgramIndex, 0) << stage;
    }

    ASSERT_NE(tree, nullptr);
    m_Shader.SetRuntimeShader(tree);
    ASSERT_EQ(tree->GetSubShaderCount(), 1);
    const Corvan::PassState& state = tree->GetSubShader(0).GetPass(0)->state;
    for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
    {
        const Corvan::Program* program = state.GetProgram(stage);
        ASSERT_NE(program, nullptr) << stage;
        ASSERT_EQ(program->GetVariants().size(), 1u) << stage;
        // The first variant's program is made at once, on the device.
        const GpuProgram* made = program->GetVariants()[0]->GetGpuProgram();
        ASSERT_NE(made, nullptr) << stage;
        EXPECT_TRUE(made->IsSupported()) << stage;
    }
    EXPECT_FALSE(errors.HasErrors());
}
} // namespace
