#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptAPI/Graphics/Texture.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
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

using ColorArray = MirelEngine::Texture2D::ColorArray;

Ref<ColorArray> Filled(int32_t count, MirelEngine::Color colour)
{
    Ref<ColorArray> colours = ColorArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*colours)[i] = colour;
    return colours;
}

// A script-made 16 x 8 texture with mip maps on a recording device; destroyed after the test.
class ScriptTexture2DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_Texture = SR::New<MirelEngine::Texture2D>(16, 8);
    }
    void TearDown() override
    {
        if (Object* native = DereferenceInstanceID(m_Texture->EngineObjectGetInstanceID()))
            DestroySingleObject(native);
        SetGfxDevice(nullptr);
    }
    static bool Same(const MirelEngine::Color& a, const MirelEngine::Color& b)
    {
        return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f &&
               std::abs(a.a - b.a) < 0.01f;
    }

    RecordingGfxDevice m_Device;
    Ref<MirelEngine::Texture2D> m_Texture;
};

// The whole-level forms address the level's own size, halved per level and never below 1: level
// 3 of 16 x 8 is 2 x 1, level 4 is 1 x 1. A longer array is read only as far as the block.
TEST_F(ScriptTexture2DTest, WholeLevelFormsAddressTheShiftedSize)
{
    const MirelEngine::Color red{1, 0, 0, 1};
    const MirelEngine::Color blue{0, 0, 1, 1};
    struct Case
    {
        int32_t level;
        int32_t width;
        int32_t height;
    };
    for (const Case& c : {Case{0, 16, 8}, Case{3, 2, 1}, Case{4, 1, 1}})
    {
        SCOPED_TRACE(c.level);
        m_Texture->SetPixels(Filled(c.width * c.height + 7, red), c.level);
        Ref<ColorArray> read = m_Texture->GetPixels(c.level);
        ASSERT_FALSE(read.IsNull());
        EXPECT_EQ(read->GetLength(), c.width * c.height);
        for (int32_t i = 0; i < read->GetLength(); ++i)
            EXPECT_TRUE(Same((*read)[i], red)) << i;
        EXPECT_EQ(m_Texture->GetPixels32(c.level)->GetLength(), c.width * c.height);
    }
    // The five-argument form writes level 0.
    m_Texture->SetPixels(3, 2, 1, 1, Filled(1, blue));
    EXPECT_TRUE(Same(m_Texture->GetPixel(3, 2), blue));
    EXPECT_TRUE(Same(m_Texture->GetPixel(2, 2), red));
}

// A block past the level, or an array shorter than the block, is refused with its error and
// nothing is written; the script's array never decides how much is written.
TEST_F(ScriptTexture2DTest, BlocksPastTheLevelOrArraysShortOfTheBlockWriteNothing)
{
    const MirelEngine::Color green{0, 1, 0, 1};
    const MirelEngine::Color white{1, 1, 1, 1};
    m_Texture->SetPixels(Filled(16 * 8, white));
    struct Case
    {
        int32_t x, y, width, height, count, level;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, 32, 32, 32 * 32, 0, "Texture rectangle is out of bounds"},
        {14, 6, 4, 4, 16, 0, "Texture rectangle is out of bounds"},
        {0, 0, 2, 2, 16, 3, "Texture rectangle is out of bounds"},
        {-1, 0, 2, 2, 4, 0, "Texture rectangle is out of bounds"},
        {0, 0, 4, 4, 3, 0, "Array size must be at least width*height"},
        {0, 0, 1, 1, 1, 9, "Invalid mip level"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height << " level " << c.level);
        LogCapture log;
        m_Texture->SetPixels(c.x, c.y, c.width, c.height, Filled(c.count, green), c.level);
        EXPECT_EQ(CountOf(log.Text(), c.message), 1u) << log.Text();
        Ref<ColorArray> level0 = m_Texture->GetPixels();
        for (int32_t i = 0; i < level0->GetLength(); ++i)
            ASSERT_TRUE(Same((*level0)[i], white)) << i;
    }
}

TEST_F(ScriptTexture2DTest, SizeIsReadOnlyAndApplyRebuildsMipsKeepingPixelsReadable)
{
    EXPECT_EQ(m_Texture->get_width(), 16);
    EXPECT_EQ(m_Texture->get_height(), 8);
    EXPECT_EQ(m_Texture->get_format(), MirelEngine::TextureFormat::ARGB32);
    for (const int32_t value : {16, 0, -3, 1 << 20})
    {
        EXPECT_EQ(Raised([&] { m_Texture->set_width(value); }).first, "MirelException") << value;
        EXPECT_EQ(Raised([&] { m_Texture->set_height(value); }).first, "MirelException") << value;
    }
    EXPECT_EQ(m_Texture->get_width(), 16);

    const MirelEngine::Color green{0, 1, 0, 1};
    m_Texture->SetPixels(Filled(16 * 8, green));
    m_Texture->Apply();
    // The smallest level now holds the first level's colour, and the pixels can still be read.
    EXPECT_TRUE(Same((*m_Texture->GetPixels(4))[0], green));
    EXPECT_TRUE(Same(m_Texture->GetPixel(5, 5), green));
    // Apply without mip maps leaves the smaller levels as they were.
    const MirelEngine::Color red{1, 0, 0, 1};
    m_Texture->SetPixels(Filled(16 * 8, red));
    m_Texture->Apply(false, false);
    EXPECT_TRUE(Same((*m_Texture->GetPixels(4))[0], green));
    EXPECT_TRUE(Same(m_Texture->GetPixel(0, 0), red));
}
} // namespace
