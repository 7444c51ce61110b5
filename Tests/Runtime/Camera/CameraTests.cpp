#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraScriptHooks.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The player's start-up order: classes, messages, the class callbacks; then a screen of 800 x 600.
class CameraEnvironment : public testing::Environment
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
        CreateScreenManager();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        RunClassCleanupCallbacks();
        if (GetMessageHandler() != nullptr)
            MessageRegistry::Cleanup();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new CameraEnvironment);

void SetScreen(int32_t width, int32_t height)
{
    static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(width, height);
}

class CameraTest : public testing::Test
{
protected:
    void SetUp() override { SetScreen(800, 600); }
    void TearDown() override
    {
        if (m_Object != nullptr)
            DestroyObjectHighLevel(m_Object);
    }

    // A camera on a new game object at the position, looking along +z (its -z axis in camera
    // space points there).
    Camera& MakeCamera(const Vector3f& position)
    {
        m_Object = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Object->GetTransform().SetPosition(position);
        Camera* camera = m_Object->QueryComponent<Camera>();
        EXPECT_NE(camera, nullptr);
        return *camera;
    }

    GameObject* m_Object = nullptr;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

const float kCot30 = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
} // namespace

// Screen, viewport and world through a perspective camera, an orthographic one and a camera on
// the right half of the screen; each camera sits 10 units before the origin. The expected screen
// points are worked out from the projection by hand: x = rect.x + (ndc + 1) * rect.width / 2.
TEST_F(CameraTest, ConvertsBetweenScreenViewportAndWorld)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        Rectf viewport;
        Vector3f world;
        Vector3f screen;
        Vector3f viewportPoint;
    };
    const float wide = kCot30 / (800.0f / 600.0f) / 10.0f;
    const float narrow = kCot30 / (400.0f / 600.0f) / 10.0f;
    const Case cases[] = {
        {"perspective origin", false, {0, 0, 1, 1}, {0, 0, 0}, {400, 300, 10}, {0.5f, 0.5f, 10}},
        {"perspective off axis",
         false,
         {0, 0, 1, 1},
         {1, 1, 0},
         {400 + 400 * wide, 300 + 300 * kCot30 / 10, 10},
         {0.5f + 0.5f * wide, 0.5f + 0.5f * kCot30 / 10, 10}},
        {"perspective nearer", false, {0, 0, 1, 1}, {1, 0, -5}, {400 + 400 * wide * 2, 300, 5}, {0.5f + wide, 0.5f, 5}},
        {"orthographic", true, {0, 0, 1, 1}, {2, 1, 0}, {520, 360, 10}, {0.65f, 0.6f, 10}},
        {"orthographic deeper", true, {0, 0, 1, 1}, {2, 1, 20}, {520, 360, 30}, {0.65f, 0.6f, 30}},
        {"right half origin", false, {0.5f, 0, 0.5f, 1}, {0, 0, 0}, {600, 300, 10}, {0.5f, 0.5f, 10}},
        {"right half off axis",
         false,
         {0.5f, 0, 0.5f, 1},
         {1, 0, 0},
         {600 + 200 * narrow, 300, 10},
         {0.5f + 0.5f * narrow, 0.5f, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Camera& camera = MakeCamera(Vector3f{0, 0, -10});
        camera.SetOrthographic(c.orthographic);
        camera.SetNormalizedViewportRect(c.viewport);

        bool inFront = false;
        ExpectNear(camera.WorldToScreenPoint(c.world, &inFront), c.screen, 1e-3f);
        EXPECT_TRUE(inFront);
        ExpectNear(camera.WorldToViewportPoint(c.world), c.viewportPoint, 1e-5f);
        ExpectNear(camera.ScreenToWorldPoint(c.screen), c.world, 1e-3f);
        ExpectNear(camera.ViewportToWorldPoint(c.viewportPoint), c.world, 1e-3f);

        // The ray starts on the near plane and passes through the point.
        const Ray ray = camera.ScreenPointToRay(Vector2f{c.screen.x, c.screen.y});
        EXPECT_NEAR(ray.origin.z, -10 + camera.GetNearClipPlane(), 1e-4f);
        EXPECT_NEAR(Magnitude(ray.direction), 1.0f, 1e-5f);
        const float t = (c.world.z - ray.origin.z) / ray.direction.z;
        ExpectNear(ray.origin + ray.direction * t, c.world, 1e-3f);

        DestroyObjectHighLevel(m_Object);
        m_Object = nullptr;
    }
}

// A turned camera: looking down from above (rotated 90 degrees about x), the origin is still in
// the middle and world +x still goes right.
TEST_F(CameraTest, FollowsItsTransform)
{
    Camera& camera = MakeCamera(Vector3f{0, 10, 0});
    const float s = std::sqrt(0.5f);
    m_Object->GetTransform().SetRotation(Quaternionf(s, 0, 0, s));
    ExpectNear(camera.WorldToScreenPoint(Vector3f{0, 0, 0}), Vector3f{400, 300, 10}, 1e-3f);
    EXPECT_GT(camera.WorldToScreenPoint(Vector3f{1, 0, 0}).x, 400.0f);
    // Moving the camera moves the view without any notice to it.
    m_Object->GetTransform().SetPosition(Vector3f{0, 20, 0});
    EXPECT_NEAR(camera.WorldToScreenPoint(Vector3f{0, 0, 0}).z, 20.0f, 1e-4f);
    // A point in the camera's own plane cannot be projected.
    bool inFront = true;
    ExpectNear(camera.WorldToScreenPoint(Vector3f{0, 20, 0}, &inFront), Vector3f{0, 0, 0}, 0.0f);
    EXPECT_FALSE(inFront);
}

TEST_F(CameraTest, DefaultsMatricesAndRects)
{
    SetScreen(1024, 768);
    Camera& camera = MakeCamera(Vector3f{0, 0, 0});
    EXPECT_EQ(camera.GetFieldOfView(), 60.0f);
    EXPECT_EQ(camera.GetNearClipPlane(), 0.3f);
    EXPECT_EQ(camera.GetFarClipPlane(), 1000.0f);
    EXPECT_EQ(camera.GetOrthographicSize(), 5.0f);
    EXPECT_EQ(camera.GetClearFlags(), 1u);
    EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera.GetRenderingPath(), -1);
    EXPECT_EQ(camera.GetTargetEye(), 3);
    EXPECT_NEAR(camera.GetAspect(), 1024.0f / 768.0f, 1e-6f);

    // The projection as given: m0 = c / aspect, m5 = c, m10 = (n + f) / (n - f), m11 = -1,
    // m14 = 2nf / (n - f).
    const Matrix4x4f& p = camera.GetProjectionMatrix();
    EXPECT_NEAR(p[0], kCot30 / (1024.0f / 768.0f), 1e-5f);
    EXPECT_NEAR(p[5], kCot30, 1e-5f);
    EXPECT_NEAR(p[10], (0.3f + 1000.0f) / (0.3f - 1000.0f), 1e-6f);
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_NEAR(p[14], 2 * 0.3f * 1000.0f / (0.3f - 1000.0f), 1e-5f);
    EXPECT_EQ(p[15], 0.0f);
    // Looking down -z in camera space: a point ahead in the world has a negative camera z.
    EXPECT_EQ(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f{0, 0, 5}).z, -5.0f);

    // The right half of the target, rounded to pixels, and the aspect following it.
    camera.SetNormalizedViewportRect(Rectf{0.5f, 0, 0.5f, 1});
    EXPECT_EQ(camera.GetCameraRect(), (Rectf{512, 0, 512, 768}));
    EXPECT_NEAR(camera.GetAspect(), 0.6667f, 1e-4f);
    // A rect partly off the target is cut to it; a pixel rect maps back to the normalized one.
    camera.SetNormalizedViewportRect(Rectf{-0.25f, 0.5f, 0.5f, 1});
    EXPECT_EQ(camera.GetCameraRect(), (Rectf{0, 384, 256, 384}));
    // A stored rect of NaN or huge values still gives a rect inside the target.
    camera.SetNormalizedViewportRect(Rectf{std::nanf(""), -1e30f, 3e38f, std::nanf("")});
    EXPECT_EQ(camera.GetCameraRect(), (Rectf{0, 0, 0, 0}));
    camera.SetNormalizedViewportRect(Rectf{-1e30f, 0.5f, 3e38f, 1e30f});
    EXPECT_EQ(camera.GetCameraRect(), (Rectf{0, 384, 1024, 384}));
    camera.SetPixelRect(Rectf{10.5f, 20.4f, 100.2f, 50.7f});
    EXPECT_EQ(camera.GetPixelRect(), (RectInt{11, 20, 100, 51}));
    // An explicit aspect is kept when the rect changes.
    camera.SetAspect(2.0f);
    camera.SetNormalizedViewportRect(Rectf{0, 0, 1, 1});
    EXPECT_EQ(camera.GetAspect(), 2.0f);
}

TEST_F(CameraTest, ConsistencyAndValidity)
{
    struct Case
    {
        bool orthographic;
        float nearPlane, farPlane;
        int32_t path;
        float expectedNear, expectedFar;
        int32_t expectedPath;
    };
    const Case cases[] = {
        {false, 0.0f, 1000.0f, 7, 0.01f, 1000.0f, 3},
        {false, 0.3f, 0.2f, -5, 0.3f, 0.31f, -1},
        {true, -5.0f, 10.0f, 2, -5.0f, 10.0f, 2},
    };
    for (const Case& c : cases)
    {
        Camera& camera = MakeCamera(Vector3f{0, 0, 0});
        camera.SetOrthographic(c.orthographic);
        camera.SetNearClipPlane(c.nearPlane);
        camera.SetFarClipPlane(c.farPlane);
        camera.SetRenderingPath(c.path);
        camera.CheckConsistency();
        EXPECT_EQ(camera.GetNearClipPlane(), c.expectedNear);
        EXPECT_NEAR(camera.GetFarClipPlane(), c.expectedFar, 1e-6f);
        EXPECT_EQ(camera.GetRenderingPath(), c.expectedPath);
        EXPECT_TRUE(camera.IsValidForRendering());
        DestroyObjectHighLevel(m_Object);
        m_Object = nullptr;
    }

    Camera& camera = MakeCamera(Vector3f{0, 0, 0});
    camera.SetNearClipPlane(0.0f);
    EXPECT_FALSE(camera.IsValidForRendering());
    camera.SetNearClipPlane(0.3f);
    camera.SetNormalizedViewportRect(Rectf{1.0f, 0, 0.5f, 1});
    EXPECT_FALSE(camera.IsValidForRendering());
}

// Paths 2 and 3 need the device's support, a perspective camera and a projection without oblique
// terms; -1 takes the player settings' path (forward without settings).
TEST_F(CameraTest, ActualRenderingPath)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    const GraphicsCapabilities saved = caps;
    Camera& camera = MakeCamera(Vector3f{0, 0, 0});
    struct Case
    {
        int32_t path;
        bool deviceSupport;
        bool orthographic;
        bool oblique;
        int32_t expected;
    };
    const Case cases[] = {
        {-1, true, false, false, 1}, {0, false, false, false, 0}, {1, false, false, false, 1},
        {2, false, false, false, 1}, {3, false, false, false, 1}, {2, true, false, false, 2},
        {3, true, false, false, 3},  {3, true, true, false, 1},   {3, true, false, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << " support " << c.deviceSupport << " ortho "
                                        << c.orthographic << " oblique " << c.oblique);
        caps.supportsLegacyDeferred = c.deviceSupport;
        caps.supportsDeferred = c.deviceSupport;
        caps.renderTextureFormatSupport[1] = c.deviceSupport;
        camera.SetRenderingPath(c.path);
        camera.SetOrthographic(c.orthographic);
        camera.ResetProjectionMatrix();
        if (c.oblique)
        {
            Matrix4x4f m = camera.GetProjectionMatrix();
            m[2] = 0.5f;
            camera.SetProjectionMatrix(m);
            // An oblique projection leaves the non-oblique one implicit.
            EXPECT_TRUE(camera.IsImplicitNonObliqueProjection());
        }
        EXPECT_EQ(camera.GetActualRenderingPath(), c.expected);
    }
    caps = saved;
}

// The stored form: the field names and types in order, and the settings written and read back.
TEST_F(CameraTest, StoredForm)
{
    Camera& camera = MakeCamera(Vector3f{0, 0, 0});
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &camera, sizeof(Camera));
    camera.TransferGenerateTypeTree(build);
    EXPECT_EQ(Dump(tree, "version align"), "Camera Base v2\n"
                                           "  PPtr<GameObject> m_GameObject v1\n"
                                           "    int m_FileID v1\n"
                                           "    SInt64 m_PathID v1\n"
                                           "  UInt8 m_Enabled v1 align\n"
                                           "  unsigned int m_ClearFlags v1\n"
                                           "  ColorRGBA m_BackGroundColor v1\n"
                                           "    float r v1\n"
                                           "    float g v1\n"
                                           "    float b v1\n"
                                           "    float a v1\n"
                                           "  Rectf m_NormalizedViewPortRect v2\n"
                                           "    float x v1\n"
                                           "    float y v1\n"
                                           "    float width v1\n"
                                           "    float height v1\n"
                                           "  float near clip plane v1\n"
                                           "  float far clip plane v1\n"
                                           "  float field of view v1\n"
                                           "  bool orthographic v1 align\n"
                                           "  float orthographic size v1\n"
                                           "  float m_Depth v1\n"
                                           "  BitField m_CullingMask v2\n"
                                           "    unsigned int m_Bits v1\n"
                                           "  int m_RenderingPath v1\n"
                                           "  PPtr<RenderTexture> m_TargetTexture v1\n"
                                           "    int m_FileID v1\n"
                                           "    SInt64 m_PathID v1\n"
                                           "  int m_TargetDisplay v1\n"
                                           "  int m_TargetEye v1\n"
                                           "  bool m_HDR v1\n"
                                           "  bool m_OcclusionCulling v1 align\n"
                                           "  float m_StereoConvergence v1\n"
                                           "  float m_StereoSeparation v1\n"
                                           "  bool m_StereoMirrorMode v1\n");

    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7.5f);
    camera.SetNearClipPlane(2.0f);
    camera.SetCullingMask(0x00F0u);
    camera.SetRenderingPath(3);
    camera.SetNormalizedViewportRect(Rectf{0.25f, 0, 0.5f, 1});
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write;
        write.Begin(sink);
        camera.TransferWrite(write);
        EXPECT_TRUE(write.Finish());
    }
    Camera& copy = *static_cast<Camera*>(ProduceObject(Camera::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    copy.ResetToDefaults();
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, bytes.size());
    copy.TransferRead(read);
    EXPECT_FALSE(read.IsCorrupted());
    EXPECT_TRUE(copy.GetOrthographic());
    EXPECT_EQ(copy.GetOrthographicSize(), 7.5f);
    EXPECT_EQ(copy.GetNearClipPlane(), 2.0f);
    EXPECT_EQ(copy.GetCullingMask(), 0x00F0u);
    EXPECT_EQ(copy.GetRenderingPath(), 3);
    EXPECT_EQ(copy.GetNormalizedViewportRect(), (Rectf{0.25f, 0, 0.5f, 1}));
    DestroySingleObject(&copy);
}

TEST(RenderSettings, AmbientIntensityScalesTheSkyColour)
{
    auto* settings =
        static_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    settings->ResetToDefaults();
    EXPECT_EQ(settings->GetAmbientIntensity(), 1.0f);
    settings->SetAmbientLight(ColorRGBAf{0.5f, 0.25f, 1.0f, 1.0f});
    settings->SetAmbientIntensity(0.8f);
    const ColorRGBAf scaled = settings->GetScaledAmbientSkyColor();
    EXPECT_FLOAT_EQ(scaled.r, 0.4f);
    EXPECT_FLOAT_EQ(scaled.g, 0.2f);
    EXPECT_FLOAT_EQ(scaled.b, 0.8f);
    EXPECT_FLOAT_EQ(scaled.a, 0.8f);
    DestroySingleObject(settings);
}

// A stored camera with out-of-range planes and paths comes out consistent after loading.
TEST_F(CameraTest, StoredOutOfRangeSettingsMadeConsistent)
{
    struct Case
    {
        int32_t storedPath;
        float storedNear;
        int32_t path;
        float nearPlane;
    };
    const Case cases[] = {{7, 0.0f, 3, 0.01f}, {-5, -2.0f, -1, 0.01f}, {2, 0.5f, 2, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedPath);
        Camera& source = MakeCamera(Vector3f{0, 0, 0});
        source.SetRenderingPath(c.storedPath);
        source.SetNearClipPlane(c.storedNear);
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write;
        write.Begin(sink);
        source.TransferWrite(write);
        ASSERT_TRUE(write.Finish());
        // Read back into the same camera, so that it stays on its game object.
        Camera& copy = source;
        copy.ResetToDefaults();
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, bytes.size());
        copy.TransferRead(read);
        EXPECT_EQ(copy.GetRenderingPath(), c.storedPath);
        copy.CheckConsistency();
        EXPECT_EQ(copy.GetRenderingPath(), c.path);
        EXPECT_EQ(copy.GetNearClipPlane(), c.nearPlane);
        DestroyObjectHighLevel(m_Object);
        m_Object = nullptr;
    }
}

// The projection with another near plane keeps the far plane: from the settings while implicit,
// from the explicit off-centre frustum otherwise; the planes an explicit projection encodes.
TEST_F(CameraTest, ProjectionWithNearAndPlaneDistances)
{
    Camera& camera = MakeCamera(Vector3f{0, 0, 0});
    camera.SetAspect(2.0f);
    Matrix4x4f withNear;
    camera.GetProjectionWithNear(withNear, 5.0f);
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 2.0f, 5.0f, 1000.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(withNear[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(camera.GetNearPlaneDistance(), 0.3f);

    // An explicit off-centre frustum at near 0.3: the same frustum at near 0.6 has twice the size.
    Matrix4x4f offCentre;
    offCentre.SetFrustum(-0.1f, 0.3f, 0.2f, -0.2f, 0.3f, 50.0f);
    camera.SetProjectionMatrix(offCentre);
    EXPECT_FALSE(camera.IsImplicitNonObliqueProjection());
    camera.GetProjectionWithNear(withNear, 0.6f);
    expected.SetFrustum(-0.2f, 0.6f, 0.4f, -0.4f, 0.6f, 1000.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(withNear[i], expected[i], 1e-4f) << i;
    // The frustum is skewed (element 8), so the stored planes are reported.
    EXPECT_EQ(camera.GetFarPlaneDistance(), 1000.0f);

    Matrix4x4f centred;
    centred.SetPerspective(45.0f, 1.5f, 2.0f, 40.0f);
    camera.SetProjectionMatrix(centred);
    EXPECT_NEAR(camera.GetNearPlaneDistance(), 2.0f, 1e-4f);
    EXPECT_NEAR(camera.GetFarPlaneDistance(), 40.0f, 1e-2f);
    camera.ResetProjectionMatrix();
    EXPECT_EQ(camera.GetFarPlaneDistance(), 1000.0f);
}

// Saving and restoring brings back explicit matrices and the implicit flags; implicit ones follow
// the settings again after a restore.
TEST_F(CameraTest, MatrixStateSavedAndRestored)
{
    Camera& camera = MakeCamera(Vector3f{0, 0, 0});
    Camera::MatrixState implicitState;
    camera.SaveMatrixState(implicitState);
    Matrix4x4f explicitProjection;
    explicitProjection.SetOrtho(-1, 1, -1, 1, 0, 4);
    Matrix4x4f explicitView;
    explicitView.SetTranslate(Vector3f{0, 0, -9});
    camera.SetProjectionMatrix(explicitProjection);
    camera.SetWorldToCameraMatrix(explicitView);
    Camera::MatrixState explicitState;
    camera.SaveMatrixState(explicitState);

    camera.RestoreMatrixState(implicitState);
    EXPECT_TRUE(camera.IsImplicitProjection());
    camera.SetFieldOfView(90.0f);
    EXPECT_NEAR(camera.GetProjectionMatrix()[5], 1.0f, 1e-5f);
    EXPECT_EQ(camera.GetWorldToCameraMatrix().GetPosition().z, 0.0f);

    camera.RestoreMatrixState(explicitState);
    EXPECT_FALSE(camera.IsImplicitProjection());
    EXPECT_FALSE(camera.IsImplicitNonObliqueProjection());
    EXPECT_EQ(camera.GetProjectionMatrix()[0], explicitProjection[0]);
    EXPECT_EQ(camera.GetWorldToClipMatrix().GetPosition().z, explicitProjection[10] * -9.0f + explicitProjection[14]);
}

TEST_F(CameraTest, ViewportToCameraPointAndFarPlaneWidth)
{
    Camera& camera = MakeCamera(Vector3f{0, 0, 0});
    camera.SetNearClipPlane(1.0f);
    camera.SetFarClipPlane(100.0f);
    // The viewport's middle lies on the view axis whatever the distance; z is kept.
    const Vector3f centre = camera.ViewportToCameraPoint(Vector3f{0.5f, 0.5f, 10.0f});
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    EXPECT_EQ(centre.z, 10.0f);
    // At the near plane the top edge is near x tan(30 degrees) above the axis.
    EXPECT_NEAR(camera.ViewportToCameraPoint(Vector3f{0.5f, 1.0f, 1.0f}).y, std::tan(0.5235988f), 1e-4f);

    // Far plane width: 2 x far x tan(fov / 2) x aspect.
    EXPECT_NEAR(camera.GetFarPlaneWorldWidth(), 2.0f * 100.0f * std::tan(0.5235988f) * (800.0f / 600.0f), 0.05f);
}

// Targets: the back buffer is on screen, a texture or other surfaces are off screen and give the
// target size; a count beyond the eight slots is refused; releasing a target detaches it.
TEST_F(CameraTest, TargetBuffers)
{
    Camera& camera = MakeCamera(Vector3f{0, 0, 0});
    EXPECT_FALSE(camera.IsOffscreen());
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 1);

    RenderSurfaceBase back{};
    back.backBuffer = 1;
    back.width = 64;
    back.height = 64;
    RenderSurfaceBase colors[2] = {};
    colors[0].width = colors[1].width = 256;
    colors[0].height = colors[1].height = 128;
    RenderSurfaceBase depth{};
    RenderSurfaceBase* const onScreen[1] = {&back};
    ASSERT_TRUE(camera.SetTargetBuffers(0, 1, onScreen, nullptr, nullptr));
    EXPECT_FALSE(camera.IsOffscreen());
    // The back buffer is the screen: the screen's size.
    EXPECT_EQ(camera.GetTargetSize(), (Vector2f{800, 600}));

    RenderSurfaceBase* const pair[2] = {&colors[0], &colors[1]};
    RenderTexture* const owners[2] = {nullptr, nullptr};
    ASSERT_TRUE(camera.SetTargetBuffers(0, 2, pair, &depth, owners));
    EXPECT_TRUE(camera.IsOffscreen());
    EXPECT_EQ(camera.GetTargetSize(), (Vector2f{256, 128}));
    EXPECT_NEAR(camera.GetAspect(), 2.0f, 1e-6f);
    EXPECT_EQ(camera.GetTargetColorBuffer(1), &colors[1]);

    // One slot past the eight would be written beyond the camera's slots: refused, nothing changes.
    RenderSurfaceBase* nine[9] = {};
    for (RenderSurfaceBase*& surface : nine)
        surface = &colors[0];
    for (int32_t count : {9, -1})
    {
        LogCapture log;
        EXPECT_FALSE(camera.SetTargetBuffers(0, count, nine, nullptr, nullptr));
        EXPECT_NE(log.Text().find("Camera can render into at most 8 color buffers (" + std::to_string(count) +
                                  " given)"),
                  std::string::npos)
            << log.Text();
        EXPECT_EQ(camera.GetTargetColorBufferCount(), 2);
        EXPECT_EQ(camera.GetTargetDepthBuffer(), &depth);
    }
    // Eight fill every slot; one again zeroes the rest.
    ASSERT_TRUE(camera.SetTargetBuffers(0, 8, nine, nullptr, nullptr));
    EXPECT_EQ(camera.GetTargetColorBuffer(7), &colors[0]);
    ASSERT_TRUE(camera.SetTargetBuffers(0, 1, pair, &depth, owners));
    EXPECT_EQ(camera.GetTargetColorBuffer(1), nullptr);

    // Its colour surface released: the target goes, with the error for targets set by surfaces.
    {
        LogCapture log;
        camera.OnRenderTextureReleased(&colors[1], 0);
        EXPECT_EQ(log.Text(), "");
        camera.OnRenderTextureReleased(&colors[0], 0);
        EXPECT_NE(log.Text().find("Releasing render texture whose render buffer is set as Camera's target buffer with "
                                  "Camera.SetTargetBuffers!"),
                  std::string::npos);
        EXPECT_EQ(camera.GetTargetColorBuffer(0), nullptr);
        EXPECT_EQ(camera.GetTargetDepthBuffer(), nullptr);
        EXPECT_FALSE(camera.IsOffscreen());
    }

    // A target texture is off screen; setting it again changes nothing; released, the camera
    // draws to the back buffer again.
    camera.SetTargetTexture(4242);
    EXPECT_TRUE(camera.IsOffscreen());
    EXPECT_TRUE(camera.SetTargetBuffers(4242, 2, pair, &depth, owners));
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 1);
    {
        LogCapture log;
        camera.OnTargetTextureReleased(77);
        EXPECT_TRUE(camera.IsOffscreen());
        camera.OnTargetTextureReleased(4242);
        EXPECT_NE(log.Text().find("Releasing render texture that is set as Camera.targetTexture!"), std::string::npos);
        EXPECT_FALSE(camera.IsOffscreen());
        EXPECT_EQ(camera.GetTargetTextureInstanceID(), 0);
    }
}

namespace
{
std::string g_HookCalls;
void RecordPreCull(Camera&) { g_HookCalls += "cull "; }
void RecordPostRender(Camera&) { g_HookCalls += "post "; }
} // namespace

// The script hooks: nothing runs while none are installed, an installed table's members run for
// their own phase only (a missing member is skipped), and uninstalling silences them again.
TEST_F(CameraTest, ScriptHooksRunOnlyWhileInstalled)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    g_HookCalls.clear();
    InvokeCameraPreCullHook(camera);
    InvokeCameraPreRenderHook(camera);
    InvokeCameraPostRenderHook(camera);
    EXPECT_EQ(g_HookCalls, "");

    static const CameraScriptHooks hooks {&RecordPreCull, nullptr, &RecordPostRender};
    SetCameraScriptHooks(&hooks);
    InvokeCameraPostRenderHook(camera);
    InvokeCameraPreRenderHook(camera);
    InvokeCameraPreCullHook(camera);
    SetCameraScriptHooks(nullptr);
    InvokeCameraPreCullHook(camera);
    EXPECT_EQ(g_HookCalls, "post cull ");
}
