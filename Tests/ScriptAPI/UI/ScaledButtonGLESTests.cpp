#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/UI/Layout/CanvasScaler.h"
#include "ScriptAPI/UI/Masks/StencilMaterial.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/ScriptAPI/UI/UICanvasGLESScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

// A button screen drawn headless on the real device at 1600 x 1200 under a canvas scaler made for
// 800 x 600: a sliced image 200 x 80 canvas units with a 4-unit red border around a dark blue
// centre, and a white "OK" in the built-in font centred in a 100 x 40 label, both rebuilt from
// script by the canvas update pass. At twice the size the border is 8 pixels wide, and every lit
// text pixel lies inside the label's rect, on both sides of its centre.

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 1200;

class ScaledButtonGLESTests : public UICanvasGLESScene
{
protected:
    ScaledButtonGLESTests() : UICanvasGLESScene(kWidth, kHeight) {}
    static void SetUpTestSuite() { StartScreenSuite(kWidth, kHeight); }
    static void TearDownTestSuite() { StopScreenSuite(); }

    // A texture of the size filled by colourAt (x, y), point-sampled so the slices keep crisp edges.
    template <class ColourAt>
    Texture2D* MakeTexture(int32_t width, int32_t height, ColourAt colourAt)
    {
        auto* texture = &Produce<Texture2D>();
        EXPECT_TRUE(texture->Resize(width, height, kTexFormatRGBA32, 0, 1, -1, nullptr));
        std::vector<ColorRGBA32> texels;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                texels.push_back(colourAt(x, y));
        texture->SetPixels32(0, texels.data(), int32_t(texels.size()));
        texture->SetFilterMode(0);
        texture->Apply();
        return texture;
    }

    std::array<int32_t, 4> Pixel(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
    {
        return PixelAt(pixels, kWidth, x, y);
    }
};
} // namespace

TEST_F(ScaledButtonGLESTests, ABorderAndALabelScaleWithTheScreen)
{
    Shader* shader = LoadUIDefault();
    ASSERT_NE(shader, nullptr);
    // The label draws with the default UI material, which finds its shader by name.
    MapShader(*shader, "UI/Default");
    Ref<ME::Material> material = ScriptMaterial(*shader);
    InstallWhiteTexture();

    // A 16 x 16 sprite: a 4-texel red frame around dark blue.
    Texture2D* frame = MakeTexture(16, 16, [](int32_t x, int32_t y) {
        const bool border = x < 4 || y < 4 || x >= 12 || y >= 12;
        return border ? ColorRGBA32{255, 0, 0, 255} : ColorRGBA32{0, 0, 128, 255};
    });
    auto* sprite = &Produce<::Sprite>();
    sprite->SetRect(Rectf(0, 0, 16, 16));
    sprite->SetBorder(Vector4f(4, 4, 4, 4));
    sprite->GetRenderDataForEditing().texture = PPtr<Texture2D>(frame->GetInstanceID());
    sprite->GetRenderDataForEditing().textureRect = Rectf(0, 0, 16, 16);
    auto* font = static_cast<TextRenderingPrivate::Font*>(
        GetResourceManagerBuiltins().GetBuiltinResource(TextRenderingPrivate::Font::kClassID, "Arial.ttf"));
    ASSERT_NE(font, nullptr);

    MakeOverlayCanvas();
    auto* rootTwin = static_cast<ME::GameObject*>(ObjectToScriptingObject(m_Root));
    auto scaler = SR::RefCast<ME::UI::CanvasScaler>(rootTwin->AddComponent(SR::TypeOf<ME::UI::CanvasScaler>()));
    scaler->set_uiScaleMode(ME::UI::ScaleMode::ScaleWithScreenSize);
    scaler->set_referenceResolution(ME::Vector2{800, 600});
    scaler->Update();
    ASSERT_EQ(m_Root->QueryComponent<UI::Canvas>()->GetScaleFactor(), 2.0f);

    Ref<ME::UI::Image> button = MakeElement<ME::UI::Image>("Button", *m_Root, 200, 80);
    button->set_material(material);
    button->set_sprite(Ref<ME::Sprite>::FromObject(ObjectToScriptingObject(sprite)));
    button->set_type(ME::UI::ImageType::Sliced);
    auto* buttonObject = ScriptingObjectToNativeOrNull<::GameObject>(button->get_gameObject().GetObject());
    ASSERT_NE(buttonObject, nullptr);
    Ref<ME::UI::Text> label = MakeElement<ME::UI::Text>("Label", *buttonObject, 100, 40);
    label->set_font(Ref<ME::Font>::FromObject(ObjectToScriptingObject(font)));
    label->set_fontSize(24);
    label->set_alignment(ME::TextAnchor::MiddleCenter);
    label->set_text(System::String::New("OK"));

    const std::vector<uint8_t> pixels = DrawCanvases(ColorRGBAf(0, 0, 0, 1));

    // The button spans screen x 600 ... 1000 and y 520 ... 680, its border 8 pixels each way.
    const std::array<int32_t, 3> red = {255, 0, 0};
    const std::array<int32_t, 3> blue = {0, 0, 128};
    EXPECT_TRUE(Near(Pixel(pixels, 601, 600), red)) << "left border";
    EXPECT_TRUE(Near(Pixel(pixels, 606, 600), red)) << "left border, past where it ends unscaled";
    EXPECT_TRUE(Near(Pixel(pixels, 610, 600), blue)) << "just inside the left border";
    EXPECT_TRUE(Near(Pixel(pixels, 800, 677), red)) << "top border";
    EXPECT_TRUE(Near(Pixel(pixels, 800, 670), blue)) << "just inside the top border";
    EXPECT_TRUE(Near(Pixel(pixels, 995, 525), red)) << "bottom-right corner";
    EXPECT_TRUE(Near(Pixel(pixels, 595, 600), {0, 0, 0})) << "beside the button";

    // Lit text pixels (green above the frame's and the clear colour's 0): inside the label's rect,
    // screen x 700 ... 900 and y 560 ... 640, and on both sides of its centre. The glyph texture
    // shapes them: they fill well under their bounding box, where solid glyph quads would fill most.
    int32_t outside = 0;
    int32_t left = 0;
    int32_t right = 0;
    int32_t minX = kWidth;
    int32_t maxX = -1;
    int32_t minY = kHeight;
    int32_t maxY = -1;
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            if (Pixel(pixels, x, y)[1] <= 32)
                continue;
            if (x < 700 || x >= 900 || y < 560 || y >= 640)
            {
                if (++outside <= 5)
                    ADD_FAILURE() << "lit pixel at (" << x << ", " << y << ") outside the label";
                continue;
            }
            (x < 800 ? left : right) += 1;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(left, 50) << "O";
    EXPECT_GT(right, 50) << "K";
    const int64_t box = int64_t(maxX - minX + 1) * (maxY - minY + 1);
    EXPECT_LT(int64_t(left + right) * 10, box * 6) << left + right << " lit of " << box;
    EXPECT_EQ(label->get_mainTexture(), Ref<ME::Texture>::FromObject(ObjectToScriptingObject(
                                            DereferenceInstanceID(font->GetTexture().GetInstanceID()))));
}
