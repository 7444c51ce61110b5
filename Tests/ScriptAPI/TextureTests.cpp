#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using script_api_test::Raised;
using SR::Ref;

// A texture of a fixed size whose device answers a native object of its own for every id.
class SizedTexture : public ::Texture
{
public:
    explicit SizedTexture(MemoryLabel label) : ::Texture(label) {}
    int32_t GetDimension() const override { return kTexDim2D; }
    int32_t GetWidth() const override { return 96; }
    int32_t GetHeight() const override { return 24; }
    void UnloadFromGfx(bool) override {}
    void UploadToGfx() override {}
    bool ExtractImage(ImageBuffer&, int32_t, bool, int32_t) const override { return false; }
};

class NativeNameDevice : public RecordingGfxDevice
{
public:
    void* GetNativeTexturePointer(TextureId texture) override
    {
        RecordingGfxDevice::GetNativeTexturePointer(texture);
        return reinterpret_cast<void*>(intptr_t(texture) + 1000);
    }
};

// The twin of a native texture answers its size, sets its filter and wrap, and finds the device's
// native object for its id; once the texture is destroyed every call raises.
TEST(ScriptTexture, MembersReachTheNativeTexture)
{
    auto* native = MIREL_NEW(SizedTexture, kMemTexture, kMemTexture);
    Object::AssignNewInstanceId(*native);
    Ref<MirelEngine::Texture> texture = Ref<MirelEngine::Texture>::FromObject(ObjectToScriptingObject(native));
    ASSERT_FALSE(texture.IsNull());
    EXPECT_EQ(texture->get_width(), 96);
    EXPECT_EQ(texture->get_height(), 24);

    texture->set_filterMode(MirelEngine::FilterMode::Point);
    EXPECT_EQ(native->GetFilterMode(), 0);
    EXPECT_EQ(texture->get_wrapMode(), MirelEngine::TextureWrapMode::Repeat);
    texture->set_wrapMode(MirelEngine::TextureWrapMode::Clamp);
    EXPECT_EQ(native->GetWrapMode(), 1);
    EXPECT_EQ(texture->get_wrapMode(), MirelEngine::TextureWrapMode::Clamp);

    // No device: no native object.
    EXPECT_EQ(texture->GetNativeTexturePtr().value, nullptr);
    EXPECT_EQ(texture->GetNativeTextureID(), 0);
    NativeNameDevice device;
    SetGfxDevice(&device);
    const int32_t expected = native->GetTextureID() + 1000;
    EXPECT_EQ(texture->GetNativeTexturePtr().value, reinterpret_cast<void*>(intptr_t(expected)));
    EXPECT_EQ(texture->GetNativeTextureID(), expected);
    SetGfxDevice(nullptr);

    DestroySingleObject(native);
    EXPECT_EQ(Raised([&] { texture->get_width(); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([&] { texture->set_wrapMode(MirelEngine::TextureWrapMode::Repeat); }).first,
              "NullReferenceException");
}
} // namespace
