#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/UI/Masks/Mask.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"
#include "ScriptAPI/UI/Masks/StencilMaterial.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/ScriptAPI/UI/UICanvasGLESScene.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// A stencil mask drawn headless on the real device: an overlay canvas with a 50 x 50 mask whose
// own graphic is hidden and, below it, a red graphic twice as wide, both rebuilt by the canvas
// update pass from script and drawn with the built-in "UI/Default" shader into a colour target with
// an 8-bit stencil. The red reads back only inside the mask; outside it the clear colour stays.

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 80;
const ColorRGBAf kClear(0.2f, 0.4f, 0.6f, 1.0f);

class MaskGLESTests : public UICanvasGLESScene
{
protected:
    MaskGLESTests() : UICanvasGLESScene(kWidth, kHeight) {}
    static void SetUpTestSuite() { StartScreenSuite(kWidth, kHeight); }
    static void TearDownTestSuite() { StopScreenSuite(); }

    // An element of the size centred on its parent, with a canvas renderer and a maskable graphic
    // drawn with the material.
    Ref<ME::UI::MaskAwareGraphic> MakeGraphic(const char* name, ::GameObject& parent, float width, float height,
                                              Ref<ME::Material> material)
    {
        Ref<ME::UI::MaskAwareGraphic> graphic = MakeElement<ME::UI::MaskAwareGraphic>(name, parent, width, height);
        graphic->set_material(material);
        return graphic;
    }
};

} // namespace

TEST_F(MaskGLESTests, ARedGraphicUnderAMaskReadsBackOnlyInsideIt)
{
    Shader* shader = LoadUIDefault();
    ASSERT_NE(shader, nullptr);
    Ref<ME::Material> material = ScriptMaterial(*shader);
    InstallWhiteTexture();

    MakeOverlayCanvas();
    // The canvas covers the screen with its origin at the centre, (80, 40): the mask spans screen
    // x 55 ... 105 and y 15 ... 65, the red graphic x 30 ... 130 and y 10 ... 70.
    Ref<ME::UI::MaskAwareGraphic> maskGraphic = MakeGraphic("Mask", *m_Root, 50, 50, material);
    auto mask = SR::RefCast<ME::UI::Mask>(maskGraphic->get_gameObject()->AddComponent(SR::TypeOf<ME::UI::Mask>()));
    mask->set_showMaskGraphic(false);
    auto* maskObject = ScriptingObjectToNativeOrNull<::GameObject>(maskGraphic->get_gameObject().GetObject());
    ASSERT_NE(maskObject, nullptr);
    Ref<ME::UI::MaskAwareGraphic> red = MakeGraphic("Red", *maskObject, 100, 60, material);
    red->set_color(ME::Color{1, 0, 0, 1});

    ME::Canvas::SendWillRenderCanvases();
    ASSERT_FALSE(red->m_MaskMaterial.IsNull()) << "the red graphic draws with a stencil copy";
    const std::vector<uint8_t> pixels = DrawCanvases(kClear);
    const std::array<int32_t, 3> clear = ColorBytes(kClear);
    const int32_t y = kHeight / 2;
    EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 80, y), {255, 0, 0})) << "inside the mask";
    EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 60, 20), {255, 0, 0})) << "inside, near a corner";
    EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 40, y), clear)) << "red graphic, left of the mask";
    EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 120, y), clear)) << "red graphic, right of the mask";
    EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 80, 12), clear)) << "red graphic, beyond the mask's edge";
    EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 5, 5), clear)) << "outside everything";
}
