#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LinearColorSpace.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using script_api_test::Raised;
using SR::Ref;

// What the script side handed the natives, in order: the call's label and its integer arguments.
std::vector<std::string> s_Calls;

// A native entered under its full signature that writes down its integer arguments and hands the
// call on to the engine's own native, which stays registered under the bare name.
template <const char* Label, class F>
struct Recorder;
template <const char* Label, class R, class... A>
struct Recorder<Label, R(A...)>
{
    static inline R (*s_Real)(A...) = nullptr;

    static R Call(A... arguments)
    {
        std::string text = Label;
        const auto append = [&text](auto value)
        {
            if constexpr (std::is_integral_v<decltype(value)>)
                text += " " + std::to_string(value);
        };
        (append(arguments), ...);
        s_Calls.push_back(text);
        return s_Real(arguments...);
    }

    // Must run before any script call site of the signature resolved: sites keep what they found.
    static void Install(const char* signature)
    {
        s_Real = ResolveInternalCall<R(A...)>(signature);
        ASSERT_NE(s_Real, nullptr) << signature;
        SR::RegisterInternalCall(signature, &Call);
    }
};

using O = System::Object;
constexpr char kCreate[] = "create";
constexpr char kWidth[] = "width";
constexpr char kHeight[] = "height";
constexpr char kDepth[] = "depth";
constexpr char kFormat[] = "format";
constexpr char kSRGB[] = "sRGB";
constexpr char kTemporary[] = "temporary";

// The device's default colour format stands apart from 7, 0, its HDR format 2 and the formats the
// tests ask for.
constexpr int32_t kDeviceDefaultFormat = 5;
class DefaultFormatDevice : public RecordingGfxDevice
{
public:
    int32_t GetDefaultRTFormat() const override { return kDeviceDefaultFormat; }
};

class ScriptRenderTexture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Recorder<kCreate, void(O*)>::Install(
            "MirelEngine.RenderTexture::Internal_CreateRenderTexture(MirelEngine.RenderTexture)");
        Recorder<kWidth, void(O*, int32_t)>::Install(
            "MirelEngine.RenderTexture::Internal_SetWidth(MirelEngine.RenderTexture,System.Int32)");
        Recorder<kHeight, void(O*, int32_t)>::Install(
            "MirelEngine.RenderTexture::Internal_SetHeight(MirelEngine.RenderTexture,System.Int32)");
        Recorder<kDepth, void(O*, int32_t)>::Install("MirelEngine.RenderTexture::set_depth(System.Int32)");
        Recorder<kFormat, void(O*, int32_t)>::Install(
            "MirelEngine.RenderTexture::set_format(MirelEngine.RenderTextureFormat)");
        Recorder<kSRGB, void(O*, int32_t)>::Install(
            "MirelEngine.RenderTexture::Internal_SetSRGBReadWrite(MirelEngine.RenderTexture,System.Boolean)");
        Recorder<kTemporary, O*(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>::Install(
            "MirelEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
            "MirelEngine.RenderTextureFormat,MirelEngine.RenderTextureReadWrite,System.Int32)");
    }

    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        s_Calls.clear();
    }

    void TearDown() override
    {
        m_LinearColorSpace.Use(false);
        for (InstanceID id : m_Made)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        GetTempBufferPool().DestroyAll();
        SetGfxDevice(nullptr);
    }

    static ::RenderTexture* Native(const Ref<Script::RenderTexture>& texture)
    {
        return static_cast<::RenderTexture*>(static_cast<::Object*>(texture->EngineObjectGetNativePointer()));
    }

    DefaultFormatDevice m_Device;
    LinearColorSpace m_LinearColorSpace;
    std::vector<InstanceID> m_Made;
};

// The constructor makes the native texture first, then sets the size, the depth bits and the
// default format, and asks for sRGB last, exactly in a linear project; the format reads back as
// the device's default.
TEST_F(ScriptRenderTexture, TheConstructorSetsSizeDepthAndDefaultFormatThenSRGBInALinearProject)
{
    for (bool linear : {false, true})
    {
        SCOPED_TRACE(linear ? "linear" : "gamma");
        m_LinearColorSpace.Use(linear);
        s_Calls.clear();
        Ref<Script::RenderTexture> made = SR::New<Script::RenderTexture>(128, 64, 24);
        ::RenderTexture* native = Native(made);
        ASSERT_NE(native, nullptr);
        m_Made.push_back(native->GetInstanceID());
        EXPECT_EQ(s_Calls, (std::vector<std::string>{"create", "width 128", "height 64", "depth 24", "format 7",
                                                      linear ? "sRGB 1" : "sRGB 0"}));
        EXPECT_EQ(ObjectToScriptingObject(native), made.GetObject());
        EXPECT_TRUE(native->GetCreatedFromScript());
        EXPECT_FALSE(native->IsCreated());
        EXPECT_EQ(made->get_width(), 128);
        EXPECT_EQ(made->get_height(), 64);
        EXPECT_EQ(native->GetDepthFormat(), 2);
        EXPECT_EQ(int32_t(made->get_format()), kDeviceDefaultFormat);
        EXPECT_EQ(native->GetSRGBReadWrite(), linear);

        made->set_width(32);
        made->set_height(16);
        made->set_depth(0);
        made->set_format(Script::RenderTextureFormat::ARGBHalf);
        EXPECT_EQ(native->GetWidth(), 32);
        EXPECT_EQ(native->GetHeight(), 16);
        EXPECT_EQ(native->GetDepthFormat(), 0);
        EXPECT_EQ(made->get_format(), Script::RenderTextureFormat::ARGBHalf);

        // The native side refuses a format it does not have, and keeps the one it had.
        LogCapture log;
        made->set_format(Script::RenderTextureFormat(22));
        EXPECT_TRUE(Contains(log.Text(), "Invalid RenderTextureFormat!")) << log.Text();
        EXPECT_EQ(made->get_format(), Script::RenderTextureFormat::ARGBHalf);
    }

    Ref<Script::RenderTexture> gone = SR::New<Script::RenderTexture>(8, 8, 0);
    DestroySingleObject(Native(gone));
    const std::function<void()> calls[] = {
        [&] { gone->get_width(); },
        [&] { gone->set_height(4); },
        [&] { gone->get_format(); },
        [&] { gone->set_depth(16); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(Raised(call).first, "NullReferenceException");
}

// Each shorter overload fills the rest with the default format 7, read/write 0 and one sample,
// and every one hands out a pooled texture that goes back to the pool; a texture that never came
// from it is logged and kept.
TEST_F(ScriptRenderTexture, GetTemporaryOverloadsFillTheirDefaults)
{
    using Format = Script::RenderTextureFormat;
    using ReadWrite = Script::RenderTextureReadWrite;
    const struct
    {
        std::function<Ref<Script::RenderTexture>()> call;
        const char* reached;
        int32_t width;
        int32_t colorFormat;
        int32_t antiAliasing;
    } cases[] = {
        {[] { return Script::RenderTexture::GetTemporary(256, 256, 16); }, "temporary 256 256 16 7 0 1", 256,
         kDeviceDefaultFormat, 1},
        {[] { return Script::RenderTexture::GetTemporary(256, 256, 16, Format::ARGBHalf); },
         "temporary 256 256 16 2 0 1", 256, 2, 1},
        {[] { return Script::RenderTexture::GetTemporary(64, 32, 24, Format::RGB565, ReadWrite::Linear, 2); },
         "temporary 64 32 24 4 1 2", 64, 4, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reached);
        s_Calls.clear();
        Ref<Script::RenderTexture> texture = c.call();
        EXPECT_EQ(s_Calls, std::vector<std::string>{c.reached});
        ASSERT_FALSE(texture.IsNull());
        EXPECT_EQ(Native(texture)->GetWidth(), c.width);
        EXPECT_EQ(Native(texture)->GetDepthFormat(), c.width == 64 ? 2 : 1);
        EXPECT_EQ(Native(texture)->GetColorFormat(), c.colorFormat);
        EXPECT_EQ(Native(texture)->GetAntiAliasing(), c.antiAliasing);
        EXPECT_EQ(GetTempBufferPool().GetTakenCount(), 1u);
        Script::RenderTexture::ReleaseTemporary(texture);
        EXPECT_EQ(GetTempBufferPool().GetTakenCount(), 0u);
    }

    Ref<Script::RenderTexture> own = SR::New<Script::RenderTexture>(8, 8, 0);
    m_Made.push_back(Native(own)->GetInstanceID());
    LogCapture log;
    Script::RenderTexture::ReleaseTemporary(own);
    EXPECT_TRUE(Contains(log.Text(), "Attempting to release RenderTexture that were not gotten as a temp buffer"))
        << log.Text();
    EXPECT_NE(Native(own), nullptr);
}
} // namespace
