#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderers/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Text/DynamicFontTexture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESEngineClasses.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>
#include <vector>

// An overlay canvas drawn headless through the canvas manager as the player draws it: a red
// 100 x 50 quad and, above it, the same quad in half-transparent blue clipped to its right half,
// both with the built-in "UI/Default" shader. The pixels read back are checked against what the
// test works out itself: red, the half-and-half blend, and the clear colour beside the quads.
// Each level draws once with the device's base-vertex draws and once with them switched off, so that
// every call offsets the attribute pointers to its base vertex instead.

namespace
{
constexpr int64_t kUIDefaultPathID = 10770;
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 80;
const ColorRGBAf kClear(0.2f, 0.4f, 0.6f, 1.0f);

class CanvasOverlayGLESTests : public HeadlessGLESScene, public testing::WithParamInterface<std::tuple<int32_t, bool>>
{
protected:
    static void SetUpTestSuite()
    {
        StartSceneSuite();
        StartAllEngineClasses();
        StartScreen(kWidth, kHeight);
    }
    static void TearDownTestSuite()
    {
        ReleaseScreenManager();
        StopAllEngineClasses();
        StopSceneSuite();
    }

    void SetUp() override { StartScene(std::get<0>(GetParam()), kWidth, kHeight, kDeviceViewport); }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            if (m_Root != nullptr)
                DestroyObjectHighLevel(m_Root);
            DestroyMade();
            if (m_Shader != nullptr)
                DestroySingleObject(m_Shader);
        }
        StopScene();
    }

    Shader* LoadUIDefault()
    {
        m_Shader = LoadBuiltinShader(kUIDefaultPathID);
        return m_Shader != nullptr && m_Shader->IsSupported() ? m_Shader : nullptr;
    }

    // A quad over the rectangle (x0, y0) - (x1, y1) of its element.
    Mesh* MakeQuad(float x0, float y0, float x1, float y1)
    {
        auto* mesh = &Produce<Mesh>();
        const Vector3f positions[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
        mesh->SetVertices(positions, 4);
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        mesh->SetUV(0, uv, 4);
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetTrianglesFromScript(triangles, 6, 0));
        return mesh;
    }

    UI::CanvasRenderer& MakeElement(const char* name, Mesh& mesh, Mirel::Material& material, Texture2D& texture,
                                    const ColorRGBAf& colour)
    {
        GameObject& element = CreateGameObject(name, "RectTransform", "CanvasRenderer", nullptr);
        element.GetTransform().SetParent(m_Root->GetTransformPtr(), kLocalPositionStays);
        auto& renderer = *element.QueryComponent<UI::CanvasRenderer>();
        renderer.SetMesh(&mesh);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(&material, 0);
        renderer.SetTexture(&texture);
        renderer.SetColor(colour);
        return renderer;
    }

    Shader* m_Shader = nullptr;
    GameObject* m_Root = nullptr;
};

// The laid-out text as an element's mesh, as the UI library gives it its canvas renderer: the
// populated vertices, two triangles a quad.
void FillTextMesh(Mesh& mesh, const TextGeneratorRecord& record)
{
    const size_t count = size_t(std::max(record.vertexCount, 0));
    std::vector<Vector3f> positions(count);
    std::vector<float> uv(count * 2);
    std::vector<ColorRGBA32> colours(count);
    std::vector<int32_t> triangles;
    for (size_t v = 0; v < count; ++v)
    {
        positions[v] = record.vertices[v].position;
        uv[v * 2] = record.vertices[v].uv0.x;
        uv[v * 2 + 1] = record.vertices[v].uv0.y;
        colours[v] = record.vertices[v].color;
    }
    for (int32_t q = 0; q + 3 < int32_t(count); q += 4)
    {
        for (int32_t corner : {0, 1, 2, 2, 3, 0})
            triangles.push_back(q + corner);
    }
    mesh.SetVertices(positions.data(), uint32_t(count));
    mesh.SetUV(0, uv.data(), uint32_t(count));
    mesh.SetColors32(colours.data(), uint32_t(count));
    EXPECT_TRUE(mesh.SetTrianglesFromScript(triangles.data(), uint32_t(triangles.size()), 0));
}

// Without base-vertex draws the device offsets the attribute pointers of each call.
struct BaseVertexDraws
{
    bool saved = GetGLESCaps().hasDrawBaseVertex;
    explicit BaseVertexDraws(bool on) { GetGLESCaps().hasDrawBaseVertex = saved && on; }
    ~BaseVertexDraws() { GetGLESCaps().hasDrawBaseVertex = saved; }
};
} // namespace

TEST_P(CanvasOverlayGLESTests, RedQuadUnderAClippedHalfBlueOneReadsBack)
{
    Shader* shader = LoadUIDefault();
    ASSERT_NE(shader, nullptr);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    m_Made.push_back(material);
    Texture2D* white = &MakeWhiteTexture();

    m_Root = &CreateGameObjectWithHideFlags("Canvas", false, 0, "RectTransform", "Canvas", nullptr);
    m_Root->QueryComponent<UI::Canvas>()->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    m_Root->SetActive(true);
    // The canvas covers the screen with its origin at the centre, (80, 40): the quads span screen
    // x 30 ... 130 and y 15 ... 65, the blue one only from x 80 on.
    MakeElement("Red", *MakeQuad(-50, -25, 50, 25), *material, *white, ColorRGBAf(1, 0, 0, 1));
    UI::CanvasRenderer& blue = MakeElement("Blue", *MakeQuad(-50, -25, 50, 25), *material, *white, ColorRGBAf(0, 0, 1, 0.5f));
    blue.EnableRectClipping(Rectf{0, -25, 50, 50});

    const BaseVertexDraws baseVertexDraws(std::get<1>(GetParam()));
    UI::PlaceRootCanvases();
    UI::UpdateCanvases();
    // The same picture with the alpha-clip variant, which drops the blue quad's clipped-away half
    // instead of blending it in at alpha 0.
    for (bool alphaClip : {false, true})
    {
        SCOPED_TRACE(alphaClip ? "alpha clip" : "plain");
        if (alphaClip)
            material->EnableKeyword("MIREL_UI_ALPHACLIP");
        m_Device->SetViewport({0, 0, kWidth, kHeight});
        m_Device->Clear(kGfxClearAll, kClear, 1.0f, 0);
        UI::DrawOverlayCanvases(0);

        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        // The rows are the same either way up around the middle one.
        const int32_t y = kHeight / 2;
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 55, y), {255, 0, 0})) << "red";
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 105, y), {128, 0, 128})) << "the blend";
        const std::array<int32_t, 3> clear = ColorBytes(kClear);
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 10, y), clear)) << "left of the quads";
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 150, y), clear)) << "right of the quads";
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 80, 5), clear)) << "below or above the quads";
    }
}

// The same two quads on a camera canvas: handed to the camera before it culls, as the player loop
// does just before rendering, and drawn by the camera's own render among its objects into its
// target. The camera clears to the clear colour; the canvas sits at its plane distance, scaled so
// that a canvas unit is a pixel, so the quads land where the overlay puts them.
TEST_P(CanvasOverlayGLESTests, CameraCanvasIsDrawnByItsCamera)
{
    Shader* shader = LoadUIDefault();
    ASSERT_NE(shader, nullptr);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    m_Made.push_back(material);
    Texture2D* white = &MakeWhiteTexture();

    // What a camera's render needs that the overlay does not: the camera manager, the culling
    // workers and the batch renderers' pool, for this test only.
    struct CameraRendering
    {
        bool ownsManager = GetCameraManagerPtr() == nullptr;
        bool ownsJobs = GetJobSystem() == nullptr;
        bool ownsPool = !CanvasBatchIntermediateRenderer::GetPool().IsRunning();
        CameraRendering()
        {
            if (ownsManager)
                CreateCameraManager();
            if (ownsJobs)
                CreateJobSystemWithWorkerCount(2, "Culling", "Culling worker");
            if (ownsPool)
                CanvasBatchIntermediateRenderer::GetPool().Start();
        }
        ~CameraRendering()
        {
            if (ownsPool)
                CanvasBatchIntermediateRenderer::GetPool().Stop();
            DestroyTempBufferPool();
            if (ownsJobs)
                DestroyJobSystem();
            if (ownsManager)
                ReleaseCameraManager();
        }
    } cameraRendering;
    GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    struct DestroyAtEnd
    {
        GameObject* object;
        ~DestroyAtEnd() { DestroyObjectHighLevel(object); }
    } destroyCamera{&cameraObject};
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    RenderSurfaceBase* const colors[1] = {m_Color};
    ASSERT_TRUE(camera.SetTargetBuffers(0, 1, colors, m_Depth, nullptr));
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(kClear);

    m_Root = &CreateGameObjectWithHideFlags("Canvas", false, 0, "RectTransform", "Canvas", nullptr);
    auto& canvas = *m_Root->QueryComponent<UI::Canvas>();
    canvas.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    canvas.SetCameraID(camera.GetInstanceID());
    m_Root->SetActive(true);
    ASSERT_EQ(canvas.GetRenderMode(), UI::Canvas::kScreenSpaceCamera);
    MakeElement("Red", *MakeQuad(-50, -25, 50, 25), *material, *white, ColorRGBAf(1, 0, 0, 1));
    UI::CanvasRenderer& blue =
        MakeElement("Blue", *MakeQuad(-50, -25, 50, 25), *material, *white, ColorRGBAf(0, 0, 1, 0.5f));
    blue.EnableRectClipping(Rectf{0, -25, 50, 50});

    const BaseVertexDraws baseVertexDraws(std::get<1>(GetParam()));
    UI::PlaceRootCanvases();
    UI::PlaceCameraCanvases();
    UI::UpdateCanvases();
    const std::array<int32_t, 3> clear = ColorBytes(kClear);
    const auto renderAndRead = [&]() {
        // Marked first, so that a camera that draws nothing, clear included, shows.
        m_Device->SetRenderTarget(m_Color, m_Depth);
        m_Device->SetViewport({0, 0, kWidth, kHeight});
        m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
        CameraManager::CullAndRenderCamera(camera);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(ReadPixels(pixels, kWidth, kHeight));
        return pixels;
    };

    // The player loop's two hooks just before rendering: the world-space one hands this canvas
    // nothing, the camera-canvas one hands its one batch to the camera.
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    ASSERT_NE(hooks.canvasBeforeRendering1, nullptr);
    ASSERT_NE(hooks.canvasBeforeRendering2, nullptr);
    hooks.canvasBeforeRendering1();
    EXPECT_EQ(camera.GetIntermediateRenderers().GetCount(), 0u);
    hooks.canvasBeforeRendering2();
    EXPECT_EQ(camera.GetIntermediateRenderers().GetCount(), 1u);
    {
        const std::vector<uint8_t> pixels = renderAndRead();
        const int32_t y = kHeight / 2;
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 55, y), {255, 0, 0})) << "red";
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 105, y), {128, 0, 128})) << "the blend";
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 10, y), clear)) << "left of the quads";
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 150, y), clear)) << "right of the quads";
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 80, 5), clear)) << "below or above the quads";
    }
    // The renderers were for that render only: the next one, with nothing handed over, shows
    // only the clear colour.
    EXPECT_EQ(camera.GetIntermediateRenderers().GetCount(), 0u);
    {
        const std::vector<uint8_t> pixels = renderAndRead();
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 55, kHeight / 2), clear)) << "nothing handed over";
    }
    // A canvas whose batch data goes after the hand-over (a device reset) leaves its renderers
    // nothing to draw from.
    UI::EmitCameraCanvases();
    ASSERT_EQ(camera.GetIntermediateRenderers().GetCount(), 1u);
    canvas.ClearBatchDataAndMarkForRebuild();
    {
        const std::vector<uint8_t> pixels = renderAndRead();
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 55, kHeight / 2), clear)) << "after the batch data went";
    }

    // A second camera canvas with an opaque green quad over the same place: the camera's sort puts
    // the greater sorting order on top, negative orders included.
    GameObject& greenRoot = CreateGameObjectWithHideFlags("Green", false, 0, "RectTransform", "Canvas", nullptr);
    DestroyAtEnd destroyGreen{&greenRoot};
    auto& green = *greenRoot.QueryComponent<UI::Canvas>();
    green.SetRenderMode(UI::Canvas::kScreenSpaceCamera);
    green.SetCameraID(camera.GetInstanceID());
    greenRoot.SetActive(true);
    GameObject& greenElement = CreateGameObject("GreenQuad", "RectTransform", "CanvasRenderer", nullptr);
    greenElement.GetTransform().SetParent(greenRoot.GetTransformPtr(), kLocalPositionStays);
    auto& greenRenderer = *greenElement.QueryComponent<UI::CanvasRenderer>();
    greenRenderer.SetMesh(MakeQuad(-50, -25, 50, 25));
    greenRenderer.SetMaterialCount(1);
    greenRenderer.SetMaterial(material, 0);
    greenRenderer.SetTexture(white);
    greenRenderer.SetColor(ColorRGBAf(0, 1, 0, 1));
    struct Case
    {
        int32_t redOrder;
        int32_t greenOrder;
        std::array<int32_t, 3> left;
        std::array<int32_t, 3> right;
    };
    const Case cases[] = {{-7, 7, {0, 255, 0}, {0, 255, 0}}, {7, -7, {255, 0, 0}, {128, 0, 128}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.redOrder);
        canvas.SetSortingOrder(c.redOrder);
        green.SetSortingOrder(c.greenOrder);
        UI::PlaceRootCanvases();
        UI::PlaceCameraCanvases();
        UI::UpdateCanvases();
        hooks.canvasBeforeRendering1();
        hooks.canvasBeforeRendering2();
        ASSERT_EQ(camera.GetIntermediateRenderers().GetCount(), 2u);
        const std::vector<uint8_t> pixels = renderAndRead();
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 55, kHeight / 2), c.left)) << "left half";
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 105, kHeight / 2), c.right)) << "right half";
        EXPECT_TRUE(Near(PixelAt(pixels, kWidth, 10, kHeight / 2), clear)) << "beside the quads";
    }
}

// "Hi" in the built-in font at size 32, white on a black screen, centred on an overlay canvas as
// the UI library puts text there: laid out by the script generator's populate, drawn from the
// font's alpha-only glyph texture. Every lit pixel lies inside a laid-out glyph quad, and each
// glyph has pixels of at least 200. After a device reset has cleared the glyph texture, the
// font's rebuild notice lets the text lay itself out again and the same picture comes back.
namespace
{
struct ShownText
{
    TextRenderingPrivate::Font* font = nullptr;
    Mesh* mesh = nullptr;
    UI::CanvasRenderer* renderer = nullptr;
    TextGeneratorRecord record;
    int rebuilds = 0;
};
ShownText* s_Shown = nullptr;

void LayOutText(ShownText& shown)
{
    TextPopulateSettings settings;
    settings.fontSize = 32;
    settings.richText = false;
    settings.anchor = kMiddleCenter;
    settings.extents = Vector2f(float(kWidth), float(kHeight));
    settings.pivot = Vector2f(0.5f, 0.5f);
    PopulateTextGenerator(shown.record, "Hi", shown.font, settings);
    ASSERT_TRUE(shown.record.success);
    FillTextMesh(*shown.mesh, shown.record);
    shown.renderer->SetMesh(shown.mesh);
    Object* texture = DereferenceInstanceID(shown.font->GetTexture().GetInstanceID());
    shown.renderer->SetTexture(dynamic_cast<Texture2D*>(texture));
}
} // namespace

TEST_P(CanvasOverlayGLESTests, HiInTheBuiltinFontLightsOnlyItsGlyphQuads)
{
    Shader* shader = LoadUIDefault();
    ASSERT_NE(shader, nullptr);
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    m_Made.push_back(material);
    auto* font = static_cast<TextRenderingPrivate::Font*>(
        GetResourceManagerBuiltins().GetBuiltinResource(TextRenderingPrivate::Font::kClassID, "Arial.ttf"));
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->IsDynamic());

    m_Root = &CreateGameObjectWithHideFlags("Canvas", false, 0, "RectTransform", "Canvas", nullptr);
    m_Root->QueryComponent<UI::Canvas>()->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
    m_Root->SetActive(true);
    auto* mesh = &Produce<Mesh>();
    GameObject& element = CreateGameObject("Text", "RectTransform", "CanvasRenderer", nullptr);
    element.GetTransform().SetParent(m_Root->GetTransformPtr(), kLocalPositionStays);
    auto& renderer = *element.QueryComponent<UI::CanvasRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
    renderer.SetColor(ColorRGBAf(1, 1, 1, 1));

    ShownText shown;
    shown.font = font;
    shown.mesh = mesh;
    shown.renderer = &renderer;
    s_Shown = &shown;
    LayOutText(shown);
    ASSERT_EQ(shown.record.vertexCount, 12); // two glyphs and the end of the text

    const BaseVertexDraws baseVertexDraws(std::get<1>(GetParam()));

    // The canvas's origin is the screen's centre and read-back rows run upwards, as canvas y does.
    const auto drawAndCheck = [&](const char* when) {
        SCOPED_TRACE(when);
        UI::PlaceRootCanvases();
        UI::UpdateCanvases();
        m_Device->SetViewport({0, 0, kWidth, kHeight});
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        UI::DrawOverlayCanvases(0);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(ReadPixels(pixels, kWidth, kHeight));

        int32_t brightest[2] = {0, 0};
        int32_t outside = 0;
        for (int32_t y = 0; y < kHeight; ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const std::array<int32_t, 4> p = PixelAt(pixels, kWidth, x, y);
                const int32_t value = std::max({p[0], p[1], p[2]});
                if (value <= 2)
                    continue;
                const float cx = float(x) + 0.5f - kWidth / 2;
                const float cy = float(y) + 0.5f - kHeight / 2;
                int32_t glyph = -1;
                for (int32_t g = 0; g < 2 && glyph < 0; ++g)
                {
                    const UIVertex* quad = &shown.record.vertices[size_t(g) * 4];
                    float x0 = quad[0].position.x, x1 = x0, y0 = quad[0].position.y, y1 = y0;
                    for (int32_t c = 1; c < 4; ++c)
                    {
                        x0 = std::min(x0, quad[c].position.x);
                        x1 = std::max(x1, quad[c].position.x);
                        y0 = std::min(y0, quad[c].position.y);
                        y1 = std::max(y1, quad[c].position.y);
                    }
                    if (cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1)
                        glyph = g;
                }
                if (glyph < 0)
                {
                    if (++outside <= 5)
                        ADD_FAILURE() << "lit pixel " << value << " at (" << x << ", " << y << ") outside the glyphs";
                    continue;
                }
                brightest[glyph] = std::max(brightest[glyph], value);
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GE(brightest[0], 200) << "H";
        EXPECT_GE(brightest[1], 200) << "i";
    };
    drawAndCheck("first draw");

    // A lost device runs the device's lists: the text module clears the glyph texture, and the
    // font's notice is where the text (the UI library's, here this test's) lays itself out anew.
    TextRenderingPrivate::CreateTextRenderingModule();
    const TextRenderingPrivate::FontTextureRebuiltHandler previous =
        TextRenderingPrivate::SetFontTextureRebuiltHandler([](TextRenderingPrivate::Font& rebuilt) {
            if (&rebuilt != s_Shown->font)
                return;
            ++s_Shown->rebuilds;
            LayOutText(*s_Shown);
        });
    InvokeGfxDeviceResetCallbacks();
    TextRenderingPrivate::SetFontTextureRebuiltHandler(previous);
    TextRenderingPrivate::DestroyTextRenderingModule();
    EXPECT_EQ(shown.rebuilds, 1);
    drawAndCheck("after a device reset");
    s_Shown = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Levels, CanvasOverlayGLESTests, testing::Combine(testing::Values(1, 3), testing::Bool()));
