/*
 * Sets up what the text tests run on: class registration once per test program, and a device, a
 * texture limit and made objects per test. The fonts are built by setting their fields and then
 * calling InitializeAfterLoad, which stands for loading them from data. Glyph pixels uploaded
 * along the way end up in the device's images, where ImageOf finds them by the font's texture.
 */
#include "Tests/Runtime/Text/TextTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace texttest
{
namespace
{
class TextEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Before fontconfig is first asked: only the fixture faces are installed.
        setenv("FONTCONFIG_FILE", FixturePath("fonts.conf").c_str(), 1);
        RegisterAllClasses();
        InitializeClassRegistry();
        // The message handler may already exist, and it has to be there before BuildTables is
        // called on it below.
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

// Runs during static initialisation, so the environment is known before any test starts. gtest
// takes ownership of the object, which is why nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new TextEnvironment);
} // namespace

std::string FixturePath(const char* fileName)
{
    std::string path(MIREL_TEXT_FIXTURE_DIR);
    path.push_back('/');
    path.append(fileName);
    return path;
}

std::vector<char> FixtureFace(const char* fileName)
{
    std::ifstream file(FixturePath(fileName), std::ios::binary);
    // A file that cannot be opened yields an empty vector, not an error.
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void PixelKeepingDevice::UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                         int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                         uint32_t uploadFlags, int32_t colorSpace)
{
    RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                        uploadFlags, colorSpace);
    Image& image = images[texture];
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height), 0);
    // The image holds one byte per pixel of the first level; bytes beyond width x height are
    // ignored. With null or too little data it stays all zero.
    if (data != nullptr && dataSize >= image.pixels.size())
        std::copy_n(data, image.pixels.size(), image.pixels.begin());
}

void PixelKeepingDevice::UploadTextureSubData2D(TextureId texture, const uint8_t* data, size_t dataSize,
                                                int32_t mipLevel, const RectInt& region, int32_t format,
                                                int32_t colorSpace)
{
    RecordingGfxDevice::UploadTextureSubData2D(texture, data, dataSize, mipLevel, region, format, colorSpace);
    ++subUploads;
    Image& image = images[texture];
    // A failed assertion returns from this function, so the copy below does not run. A texture
    // that was never uploaded has a 0 x 0 image here and fails the bounds checks.
    ASSERT_EQ(dataSize, size_t(region.width) * size_t(region.height));
    ASSERT_LE(region.x + region.width, image.width);
    ASSERT_LE(region.y + region.height, image.height);
    // Source rows are packed at the region's width, target rows at the image's. For a region 4
    // wide at (3, 2) in an image 10 wide, source pixel (1, 1) goes from byte 5 to byte 34.
    for (int32_t y = 0; y < region.height; ++y)
    {
        for (int32_t x = 0; x < region.width; ++x)
            image.pixels[size_t(region.y + y) * size_t(image.width) + size_t(region.x + x)] =
                data[size_t(y) * size_t(region.width) + size_t(x)];
    }
}

void TextFixture::SetUp()
{
    SetGfxDevice(&m_Device);
    m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 4096;
}

void TextFixture::TearDown()
{
    // Newest first, so a dynamic font's texture goes before the font. The device is still set at
    // this point and is removed last, before m_Device dies with the fixture.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(*it);
    m_Objects.clear();
    GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    SetGfxDevice(nullptr);
}

Font& TextFixture::NewFont()
{
    auto* font = static_cast<Font*>(ProduceObject(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    font->ResetToDefaults();
    font->SetName("Fixture");
    m_Objects.push_back(font);
    return *font;
}

Texture2D& TextFixture::NewTexture()
{
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    m_Objects.push_back(texture);
    return *texture;
}

Font& TextFixture::MakeDynamicFont(const std::vector<char>& face, int32_t size, std::vector<std::string> names)
{
    Font& font = NewFont();
    // This value makes the font dynamic; MakeStaticFont leaves it at its default. Every field must
    // be in place before InitializeAfterLoad.
    font.SetConvertCase(TextRenderingPrivate::kDynamicFontConvertCase);
    font.SetFontSize(size);
    font.SetFontData(face);
    font.SetFontNames(std::move(names));
    font.SetTexture(PPtr<Texture>(NewTexture().GetInstanceID()));
    font.InitializeAfterLoad(1);
    return font;
}

Font& TextFixture::MakeStaticFont(std::vector<TextRenderingPrivate::CharacterInfo> records, int32_t size)
{
    Font& font = NewFont();
    font.SetFontSize(size);
    font.SetCharacterRects(std::move(records));
    font.InitializeAfterLoad(1);
    return font;
}

const PixelKeepingDevice::Image& TextFixture::ImageOf(Font& font)
{
    Object* texture = DereferenceInstanceID(font.GetTexture().GetInstanceID());
    // Meant for fonts from MakeDynamicFont, since static ones are given no texture. If nothing was
    // uploaded yet, the lookup adds an empty 0 x 0 image. The reference stays valid through later
    // uploads, but its pixels change with them.
    return m_Device.images[static_cast<Texture2D*>(texture)->GetTextureID()];
}

} // namespace texttest
