#pragma once

// What the text suites share: the classes started as the player starts them (FreeType included)
// with fontconfig seeing only the fixture faces, a device that keeps the glyph texture's pixels,
// and fonts and textures made in code.
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace texttest
{
using TextRenderingPrivate::Font;

// The bytes of a fixture face ("Foo-Regular.ttf", "Foo-Bold.ttf", "Bar-Regular.ttf").
std::vector<char> FixtureFace(const char* fileName);
std::string FixturePath(const char* fileName);

// A device that composes every texture upload and sub-upload into a byte image per texture.
class PixelKeepingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t colorSpace) override;
    void UploadTextureSubData2D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                const RectInt& region, int32_t format, int32_t colorSpace) override;

    struct Image
    {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> pixels;
        uint8_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    };
    std::map<TextureId, Image> images;
    int32_t subUploads = 0;
};

// Installs the device and a 4096 texture limit for one test; both go back after it.
class TextFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A dynamic font over the face bytes at the size, with its glyph texture, set up as after load.
    Font& MakeDynamicFont(const std::vector<char>& face, int32_t size, std::vector<std::string> names = {"Foo"});
    // A static font with the records, set up as after load.
    Font& MakeStaticFont(std::vector<TextRenderingPrivate::CharacterInfo> records, int32_t size);
    Font& NewFont();
    Texture2D& NewTexture();
    const PixelKeepingDevice::Image& ImageOf(Font& font);

    PixelKeepingDevice m_Device;
    std::vector<Object*> m_Objects;

private:
    int32_t m_SavedMaxTextureSize = 0;
};

} // namespace texttest
