#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/HandDrivenFrames.h"
#include "Tests/TestSupport/LinearColorSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The time manager and the player settings are objects: the class registry must be up.
class ClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
    }
    void TearDown() override
    {
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ClassesEnvironment);

class SupportedProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// Makes a runnable program of any code, so sub-programs get their device label.
class ProgramDevice : public RecordingGfxDevice
{
public:
    GpuProgram* CreateGpuProgram(int32_t, const char*, GpuProgramOutput&) override { return new SupportedProgram; }
};

// The recording device installed; gamma space and no time manager unless a test asks.
class ShaderGlobalsTest : public testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override
    {
        UseLinearSpace(false);
        if (frames.time != nullptr)
            frames.Stop();
        SetCurrentShaderName(core::string());
        SetGfxDevice(nullptr);
    }

    void UseLinearSpace(bool linear) { m_LinearColorSpace.Use(linear); }

    // The built-in vector of that shader name, from the device's block.
    std::vector<float> Builtin(const char* name) const
    {
        const int32_t index = FindVectorParam(name);
        EXPECT_GE(index, 0) << name;
        if (index < 0)
            return {};
        const BuiltinShaderParamValues::Vector4& v = device.GetBuiltinParamValues().vectors[index];
        return {v.x, v.y, v.z, v.w};
    }

    ProgramDevice device;
    HandDrivenFrames frames;
    LinearColorSpace m_LinearColorSpace;
};

void ExpectVector(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << what << " component " << i;
}
} // namespace

TEST_F(ShaderGlobalsTest, AGivenTimeWritesTheTimeVectors)
{
    UpdateBuiltinTimeAndColorSpaceValues(10.0f);
    ExpectVector(Builtin("_Time"), {0.5f, 10.0f, 20.0f, 30.0f}, "_Time");
    const float pi = 3.1415927f;
    ExpectVector(Builtin("_PiTime"),
                 {std::fmod(10.0f, pi), std::fmod(20.0f, pi), std::fmod(30.0f, pi), std::fmod(40.0f, pi)}, "_PiTime");
    ExpectVector(Builtin("_SinTime"), {std::sin(1.25f), std::sin(2.5f), std::sin(5.0f), std::sin(10.0f)}, "_SinTime");
    ExpectVector(Builtin("_CosTime"), {std::cos(1.25f), std::cos(2.5f), std::cos(5.0f), std::cos(10.0f)}, "_CosTime");
    // Without a time manager the deltas are the smallest a shader sees.
    ExpectVector(Builtin("mirel_DeltaTime"), {0.005f, 200.0f, 0.005f, 200.0f}, "mirel_DeltaTime");

    // No device: nothing to write, nothing breaks.
    SetGfxDevice(nullptr);
    UpdateBuiltinTimeAndColorSpaceValues(20.0f);
    ExpectVector(Builtin("_Time"), {0.5f, 10.0f, 20.0f, 30.0f}, "_Time");
}

// The deltas come from the time manager, held to 0.005 ... 0.2 (plain and smoothed); without a
// given time the shader time is the time since the level loaded.
TEST_F(ShaderGlobalsTest, FrameDeltasAreHeldWithinTheirRange)
{
    struct Case
    {
        double frame;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {0.001, {0.005f, 200.0f, 0.005f, 200.0f}},
        {1.0, {0.2f, 5.0f, 0.2f, 5.0f}},
    };
    for (const Case& c : cases)
    {
        frames.Start();
        // Enough frames for the smoothed delta to settle past the start-up step.
        for (int i = 0; i < 200; ++i)
            frames.Frame(c.frame);
        UpdateBuiltinTimeAndColorSpaceValues(-1.0f);
        ExpectVector(Builtin("mirel_DeltaTime"), c.expected, "mirel_DeltaTime");
        const float t = float(frames.time->GetTimeSinceLevelLoad());
        EXPECT_GT(t, 0.0f);
        ExpectVector(Builtin("_Time"), {t / 20.0f, t, 2.0f * t, 3.0f * t}, "_Time");
        frames.Stop();
    }
}

TEST_F(ShaderGlobalsTest, TheColourSpaceVectorsFollowTheActiveColourSpace)
{
    UpdateBuiltinTimeAndColorSpaceValues(0.0f);
    ExpectVector(Builtin("mirel_ColorSpaceGrey"), {0.5f, 0.5f, 0.5f, 0.5f}, "gamma grey");
    ExpectVector(Builtin("mirel_ColorSpaceDouble"), {2.0f, 2.0f, 2.0f, 2.0f}, "gamma double");
    ExpectVector(Builtin("mirel_ColorSpaceLuminance"), {0.22f, 0.707f, 0.071f, 0.0f}, "gamma luminance");
    ExpectVector(Builtin("mirel_ColorSpaceDielectricSpec"), {0.2209163f, 0.2209163f, 0.2209163f, 1.0f - 0.2209163f},
                 "gamma dielectric");

    // The switch shows at the next call.
    UseLinearSpace(true);
    ExpectVector(Builtin("mirel_ColorSpaceGrey"), {0.5f, 0.5f, 0.5f, 0.5f}, "before the call");
    UpdateBuiltinTimeAndColorSpaceValues(0.0f);
    ExpectVector(Builtin("mirel_ColorSpaceGrey"), {0.21404114f, 0.21404114f, 0.21404114f, 0.5f}, "linear grey");
    ExpectVector(Builtin("mirel_ColorSpaceDouble"), {4.594794f, 4.594794f, 4.594794f, 2.0f}, "linear double");
    ExpectVector(Builtin("mirel_ColorSpaceLuminance"), {0.03968192f, 0.45802179f, 0.0060965396f, 1.0f},
                 "linear luminance");
    ExpectVector(Builtin("mirel_ColorSpaceDielectricSpec"),
                 {0.039999984f, 0.039999984f, 0.039999984f, 1.0f - 0.039999984f}, "linear dielectric");
}

TEST_F(ShaderGlobalsTest, FormatToStringCutsLongResults)
{
    EXPECT_EQ(std::string(FormatToString("Shader '%s': %d passes", "Hidden/Clear", 8).c_str()),
              "Shader 'Hidden/Clear': 8 passes");
    const std::string longText(20000, 'x');
    const core::string cut = FormatToString("%s", longText.c_str());
    EXPECT_EQ(cut.size(), 10239u);
    EXPECT_EQ(FormatToString("%s", std::string(10239, 'y').c_str()).size(), 10239u);
    EXPECT_EQ(std::string(ConcatCStringWithString("Unsupported: ", core::string("Custom/Glow")).c_str()),
              "Unsupported: Custom/Glow");
}

// A sub-program keeps the name current when it was made, and labels its device program with it.
TEST_F(ShaderGlobalsTest, SubProgramsTakeTheCurrentShaderName)
{
    SetCurrentShaderName(core::string("Custom/Glow"));
    const std::vector<uint8_t> code = {'o', 'k'};
    Corvan::SubProgram* glow = MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst, code, nullptr);
    SetCurrentShaderName(core::string("Custom/Other"));
    EXPECT_EQ(std::string(glow->GetShaderName().c_str()), "Custom/Glow");

    glow->EnsureGpuProgram();
    const std::vector<GfxDeviceCall> named = device.CallsOf("SetGpuProgramName");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_NE(named[0].arguments.find("Custom/Glow"), std::string::npos) << named[0].arguments;
    MIREL_DELETE(glow, kMemShader);

    ClearCurrentShaderName();
    EXPECT_TRUE(GetCurrentShaderName().empty());
}

// The runtime start-up made the module's values: both registries with their built-in names, the
// empty parser stack and the global pass context; the clean-up frees them, and the start-up makes
// them again.
TEST_F(ShaderGlobalsTest, StartUpAndCleanUpMakeAndFreeTheModuleValues)
{
    EXPECT_EQ(GetShaderParserStack().Size(), 0u);
    int dummy[2];
    GetShaderParserStack().Push(&dummy[0]);
    GetShaderParserStack().Push(&dummy[1]);
    EXPECT_EQ(GetShaderParserStack().Top(), &dummy[1]);
    EXPECT_EQ(GetShaderParserStack().Pop(), &dummy[1]);
    EXPECT_EQ(GetShaderParserStack().Size(), 1u);
    GetShaderParserStack().Clear();
    EXPECT_EQ(GetShaderParserStack().Pop(), nullptr);

    EXPECT_EQ(GetShaderKeywordName(kShaderKeywordFogExp2), std::string("FOG_EXP2"));
    EXPECT_EQ(GetGlobalMaximumLOD(), 2147483647);
    ShaderPassContext& global = GetGlobalShaderPassContext();
    EXPECT_EQ(&GetGlobalShaderPassContext(), &global);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&global) % 16, 0u);

    // A registry of the module alone: the pass context first (order -1), then the registries.
    auto registry = std::make_unique<RuntimeCallbackRegistry>();
    RegisterShaderGlobalsModule(*registry);
    EXPECT_EQ(registry->GetCount(), 2);
    global.keywords.Enable(kShaderKeywordFogLinear);
    registry->RunCleanupCallbacks();
    registry->RunInitializeCallbacks();
    EXPECT_FALSE(GetGlobalShaderPassContext().keywords.IsEnabled(kShaderKeywordFogLinear));
    EXPECT_EQ(GetShaderParserStack().Size(), 0u);
    EXPECT_EQ(GetShaderKeywordName(kShaderKeywordFogExp2), std::string("FOG_EXP2"));
    EXPECT_EQ(ShaderTagNameToID("RestartedTag"), 12);
}
