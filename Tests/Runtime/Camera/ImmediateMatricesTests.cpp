#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "element " << i;
}
} // namespace

// Corners round halves upward and negatives toward minus infinity; the far edges round the same
// way but fall to 0 below zero; width and height are differences of the rounded edges.
TEST(RoundRectToPixels, RoundsEdgesNotSizes)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Rectf rect;
        RectInt expected;
    };
    const Case cases[] = {
        {{10.5f, 20.4f, 100.2f, 50.7f}, {11, 20, 100, 51}},
        // The right edge -1.2 converts to 0: three pixels from -3.
        {{-2.7f, 0.0f, 1.0f, 1.0f}, {-3, 0, 3, 1}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
        // A size is not rounded on its own: 0.4 wide from 0.5 ends at the same pixel edge.
        {{0.5f, 1.49f, 0.4f, 1.0f}, {1, 1, 0, 1}},
        // Just below zero already rounds to -1.
        {{-0.2f, -1.0f, 2.0f, 2.0f}, {-1, -1, 3, 2}},
        // Out of the 32-bit range the edges saturate instead of wrapping; NaN counts as 0.
        {{1e20f, -1e20f, 1e20f, 1e20f}, {INT32_MAX, INT32_MIN, 0, INT32_MAX}},
        {{kNaN, 0.0f, kNaN, 4.0f}, {0, 0, 0, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.x << " " << c.rect.y << " " << c.rect.width << " " << c.rect.height);
        const RectInt r = RoundRectToPixels(c.rect);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

// The planes of a view-projection come out unit-length and pointing inside, in the order left,
// right, bottom, top, near, far.
TEST(ExtractFrustumPlanes, OrthographicBoxAndPerspectiveSides)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 1.0f, 11.0f);
    Plane planes[6];
    ExtractFrustumPlanes(ortho, planes);
    // Camera space looks down -z: near at z = -1, far at z = -11.
    const struct
    {
        Vector3f normal;
        float distance;
    } expected[6] = {
        {{1, 0, 0}, 2.0f},  {{-1, 0, 0}, 2.0f},  {{0, 1, 0}, 1.0f},
        {{0, -1, 0}, 1.0f}, {{0, 0, -1}, -1.0f}, {{0, 0, 1}, 11.0f},
    };
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(planes[i].normal.x, expected[i].normal.x, 1e-6f);
        EXPECT_NEAR(planes[i].normal.y, expected[i].normal.y, 1e-6f);
        EXPECT_NEAR(planes[i].normal.z, expected[i].normal.z, 1e-6f);
        EXPECT_NEAR(planes[i].distance, expected[i].distance, 1e-5f);
    }

    Matrix4x4f perspective;
    perspective.SetPerspective(90.0f, 1.0f, 0.5f, 100.0f);
    ExtractFrustumPlanes(perspective, planes);
    const Vector3f inside{0.0f, 0.0f, -10.0f};
    const Vector3f behind{0.0f, 0.0f, 1.0f};
    const Vector3f beyondLeft{-20.0f, 0.0f, -10.0f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(Magnitude(planes[i].normal), 1.0f, 1e-5f);
        EXPECT_GT(planes[i].GetDistanceToPoint(inside), 0.0f) << i;
    }
    EXPECT_LT(planes[4].GetDistanceToPoint(behind), 0.0f);
    EXPECT_LT(planes[0].GetDistanceToPoint(beyondLeft), 0.0f);
    // A 90-degree frustum's left plane is at 45 degrees, through the origin.
    EXPECT_NEAR(planes[0].normal.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(planes[0].distance, 0.0f, 1e-6f);
}

TEST(ImmediateMatrices, PixelAndOrthoMatricesAndRoundedViewport)
{
    RecordingGfxDevice device;
    Matrix4x4f view;
    view.SetTranslate(Vector3f{1, 2, 3});
    device.SetViewMatrix(view);

    Matrix4x4f expected;
    expected.SetOrtho(10.0f, 110.0f, 20.0f, 70.0f, -1.0f, 100.0f);
    LoadPixelMatrix(Rectf{10, 20, 100, 50}, device, false, false);
    ExpectMatrixNear(device.GetProjectionMatrix(), expected);
    // The view stays unless asked.
    ExpectMatrixNear(device.GetViewMatrix(), view);
    LoadPixelMatrix(Rectf{10, 20, 100, 50}, device, true, true);
    ExpectMatrixNear(device.GetViewMatrix(), Identity());

    device.SetViewMatrix(view);
    LoadOrthoMatrix(false, device, -1.0f, 100.0f);
    expected.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    ExpectMatrixNear(device.GetProjectionMatrix(), expected);
    ExpectMatrixNear(device.GetViewMatrix(), Identity());

    SetViewportRounded(device, Rectf{10.5f, 20.4f, 100.2f, 50.7f});
    EXPECT_EQ(device.GetViewport(), (RectInt{11, 20, 100, 51}));
}

// Saving and restoring gives back every matrix and brings the frustum planes up to date with them.
TEST(ImmediateMatrices, DeviceMatricesSavedAndRestored)
{
    RecordingGfxDevice device;
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f{5, 0, 0});
    view.SetTranslate(Vector3f{0, 0, -3});
    projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 10.0f);
    // A new view matrix resets the world matrix on the device, so the world comes last.
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);

    DeviceTransformState full;
    DeviceTransformState::Save(full, device);
    DeviceViewProjState light;
    DeviceViewProjState::Save(light, device);
    LoadPixelMatrix(Rectf{0, 0, 640, 480}, device, true, false);
    device.SetWorldMatrix(Identity());
    DeviceTransformState::Restore(full);
    ExpectMatrixNear(device.GetWorldMatrix(), world);
    ExpectMatrixNear(device.GetViewMatrix(), view);
    ExpectMatrixNear(device.GetProjectionMatrix(), projection);
    Plane expected[6];
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), view, viewProjection);
    ExtractFrustumPlanes(viewProjection, expected);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(device.GetFrustumPlanes()[i].distance, expected[i].distance, 1e-6f) << i;

    LoadOrthoMatrix(true, device, 0.0f, 1.0f);
    device.SetWorldMatrix(Identity());
    DeviceViewProjState::Restore(light);
    ExpectMatrixNear(device.GetViewMatrix(), view);
    ExpectMatrixNear(device.GetProjectionMatrix(), projection);
}

// At a view distance of 0 a perspective unprojection lands on the camera; a point in the camera's
// plane does not project.
TEST(ImmediateMatrices, ProjectionEdges)
{
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetTranslate(Vector3f{1, 2, 3});
    Matrix4x4f worldToCamera;
    Matrix4x4f::Invert(cameraToWorld, worldToCamera);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    Matrix4x4f worldToClip;
    MultiplyMatrices4x4(projection, worldToCamera, worldToClip);
    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert(worldToClip, clipToWorld);
    const RectInt viewport{0, 0, 200, 100};

    Vector3f world;
    ASSERT_TRUE(UnprojectScreenToWorld(Vector3f{30, 70, 0}, cameraToWorld, clipToWorld, viewport, world));
    EXPECT_NEAR(world.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.y, 2.0f, 1e-5f);
    EXPECT_NEAR(world.z, 3.0f, 1e-5f);

    Vector3f screen{9, 9, 9};
    EXPECT_FALSE(ProjectWorldToScreen(Vector3f{5, 2, 3}, cameraToWorld, worldToClip, viewport, screen));
    EXPECT_EQ(screen.x, 0.0f);
    EXPECT_EQ(screen.z, 0.0f);
    // Straight ahead (down -z) lands in the viewport's middle at its distance.
    ASSERT_TRUE(ProjectWorldToScreen(Vector3f{1, 2, -7}, cameraToWorld, worldToClip, viewport, screen));
    EXPECT_NEAR(screen.x, 100.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 50.0f, 1e-3f);
    EXPECT_NEAR(screen.z, 10.0f, 1e-5f);
}
