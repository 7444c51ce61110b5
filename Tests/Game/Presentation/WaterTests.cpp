#include "Game/Presentation/Effects/Water.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Runtime/Camera/RenderTextureCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The water on the framework's headless engine over a recording device: the reflection renders
// each camera gets (the engine's render recorded in its place, with the reflection camera's state
// at that moment), the reflection cameras and their textures, the quality levels and the mirror
// and oblique projection maths.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::WaterMirrorCamera;
using ME::Vector3;
using ME::Vector4;
using SR::Ref;

struct Rendered
{
    std::string name;
    int32_t cullingMask;
    Vector3 position;
    int32_t textureWidth;
    int32_t textureHeight;
};
std::vector<Rendered> s_Rendered;
System::Object* s_Current = nullptr;

void RecordRender(System::Object* object)
{
    Ref<ME::Camera> camera(static_cast<ME::Camera*>(object));
    Ref<ME::RenderTexture> target = camera->get_targetTexture();
    s_Rendered.push_back({camera->get_gameObject()->get_name()->ToUTF8(), camera->get_cullingMask(),
                          camera->get_transform()->get_position(), target.IsNull() ? 0 : target->get_width(),
                          target.IsNull() ? 0 : target->get_height()});
}
System::Object* CurrentCamera()
{
    return s_Current;
}
int32_t s_Generation = 0;
int32_t Generation()
{
    return s_Generation;
}

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class WaterTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        SR::RegisterInternalCall("MirelEngine.Camera::Render()", &RecordRender);
        SR::RegisterInternalCall("MirelEngine.Camera::get_current()", &CurrentCamera);
        SR::RegisterInternalCall("MirelEngine.iOS.Device::get_generation()", &Generation);
        OpenAssemblies();
    }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_SavedCaps = SupportRenderTextures();
        GetGraphicsCaps().npotSupportRT = kNPOTFull;
        SetGfxDevice(&m_Device);
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        SetGlobalManager(kManagerTagManager, m_Tags);
        s_Rendered.clear();
        s_Current = nullptr;
        m_Shader = MaterialTesting::MakeShader({{Game::WaterNames::kReflectionTexture, kShaderPropertyTexture, {}}}, 1, true);
        m_Material = SR::New<ME::Material>(Ref<ME::Shader>::FromObject(ObjectToScriptingObject(m_Shader)));
    }

    void TearDown() override
    {
        for (const char* name : {"Water reflection for Main", "Water reflection for Second", "Water reflection for Empty"})
        {
            Ref<ME::GameObject> left = ME::GameObject::Find(Text(name));
            if (!left.IsNull())
            {
                Ref<ME::RenderTexture> texture = left->GetComponent<ME::Camera>()->get_targetTexture();
                if (!texture.IsNull())
                    ME::Object::DestroyImmediate(Ref<ME::Object>(texture.Get()), true);
                ME::Object::DestroyImmediate(Ref<ME::Object>(left.Get()), true);
            }
        }
        for (const Ref<ME::RenderTexture>& texture : m_Textures)
            ME::Object::DestroyImmediate(Ref<ME::Object>(texture.Get()), true);
        m_Textures.clear();
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_Material.Get()), true);
        FrameworkTest::TearDown();
        DestroySingleObject(m_Shader);
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // A camera drawing into a texture of that size, placed at the position looking down at 30 degrees.
    Ref<ME::Camera> MakeCamera(const char* name, int32_t width, int32_t height, Vector3 position)
    {
        Ref<ME::GameObject> object = MakeGameObject(name);
        Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(object->AddComponent(SR::TypeOf<ME::Camera>()));
        m_Textures.push_back(SR::New<ME::RenderTexture>(width, height, 0));
        camera->set_targetTexture(m_Textures.back());
        object->get_transform()->set_position(position);
        object->get_transform()->set_rotation(ME::QuaternionEuler(30.0f, 0.0f, 0.0f));
        return camera;
    }

    // The water object with its base and reflection, and tiles under it.
    Ref<ME::GameObject> MakeWater(int tiles)
    {
        Ref<ME::GameObject> water = MakeGameObject("Water");
        Ref<Game::WaterBase> base = AddScript<Game::WaterBase>(water);
        base->sharedMaterial = m_Material;
        Ref<WaterMirrorCamera> mirror = AddScript<WaterMirrorCamera>(water);
        mirror->reflectionMask.m_Mask = -1;
        for (int i = 0; i < tiles; ++i)
            m_Tiles.push_back(AddScript<Game::WaterTile>(MakeGameObject("Tile", water)));
        Frame();
        return water;
    }

    // The engine's notice that the camera is about to draw the tile.
    void Draw(const Ref<Game::WaterTile>& tile, const Ref<ME::Camera>& camera)
    {
        s_Current = camera.Get();
        tile->OnWillRenderObject();
        s_Current = nullptr;
    }

    GraphicsCapabilities m_SavedCaps;
    RecordingGfxDevice m_Device;
    TagManager* m_Tags = nullptr;
    Shader* m_Shader = nullptr;
    Ref<ME::Material> m_Material;
    Mirel::ScriptRuntime::TracedVector<Ref<ME::RenderTexture>> m_Textures;
    Mirel::ScriptRuntime::TracedVector<Ref<Game::WaterTile>> m_Tiles;
};

// Two tiles one camera sees make one reflection in a frame; the next frame reflects again. The
// reflection leaves out the water layer, sits mirrored below the clip plane and draws into a
// texture of half the camera's pixels, which the water material receives.
TEST_F(WaterTest, OneCameraSeeingTwoTilesRendersOneReflectionAFrame)
{
    MakeWater(2);
    Ref<ME::Camera> camera = MakeCamera("Main", 101, 60, Vector3{0.0f, 3.0f, -10.0f});

    Draw(m_Tiles[0], camera);
    Draw(m_Tiles[1], camera);
    ASSERT_EQ(s_Rendered.size(), 1u);
    const Rendered& r = s_Rendered[0];
    EXPECT_EQ(r.name, "Water reflection for Main");
    EXPECT_EQ(r.cullingMask, ~(1 << 4));
    EXPECT_NEAR(r.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(r.position.y, 2.0f * 0.07f - 3.0f, 1e-4f);
    EXPECT_NEAR(r.position.z, -10.0f, 1e-4f);
    EXPECT_EQ(r.textureWidth, 50);
    EXPECT_EQ(r.textureHeight, 30);
    Ref<ME::Texture> received = m_Material->GetTexture(Text(Game::WaterNames::kReflectionTexture));
    ASSERT_FALSE(received.IsNull());
    EXPECT_EQ(received->get_width(), 50);

    Frame();
    Draw(m_Tiles[1], camera);
    EXPECT_EQ(s_Rendered.size(), 2u);
}

// Two cameras get two reflection cameras named after theirs, each with its own texture; a
// camera without pixels gets no texture and no reflection, and nothing fails.
TEST_F(WaterTest, EachCameraHasItsOwnReflectionCameraAndACameraWithoutPixelsIsSkipped)
{
    MakeWater(1);
    Ref<ME::Camera> main = MakeCamera("Main", 64, 64, Vector3{0.0f, 2.0f, -5.0f});
    Ref<ME::Camera> second = MakeCamera("Second", 32, 16, Vector3{1.0f, 2.0f, -5.0f});
    Ref<ME::Camera> empty = MakeCamera("Empty", 64, 64, Vector3{1.0f, 2.0f, -5.0f});
    empty->set_rect(ME::RectCtor(0.0f, 0.0f, 0.0f, 0.0f));

    Draw(m_Tiles[0], main);
    Draw(m_Tiles[0], second);
    Draw(m_Tiles[0], empty);
    ASSERT_EQ(s_Rendered.size(), 2u);
    EXPECT_EQ(s_Rendered[0].name, "Water reflection for Main");
    EXPECT_EQ(s_Rendered[0].textureWidth, 32);
    EXPECT_EQ(s_Rendered[1].name, "Water reflection for Second");
    EXPECT_EQ(s_Rendered[1].textureWidth, 16);
    EXPECT_EQ(s_Rendered[1].textureHeight, 8);
    Ref<ME::Camera> mainReflection = ME::GameObject::Find(Text("Water reflection for Main"))->GetComponent<ME::Camera>();
    Ref<ME::Camera> secondReflection =
        ME::GameObject::Find(Text("Water reflection for Second"))->GetComponent<ME::Camera>();
    EXPECT_NE(mainReflection->get_targetTexture().Get(), secondReflection->get_targetTexture().Get());
    EXPECT_FALSE(mainReflection->get_enabled());
}

// A tile without a parent finds the water's parts on itself; a material without the reflection
// property skips the reflection.
TEST_F(WaterTest, ATileWithoutAParentUsesItsOwnPartsAndAMaterialWithoutTheSamplerSkips)
{
    Ref<ME::GameObject> lone = MakeGameObject("Water");
    AddScript<Game::WaterBase>(lone)->sharedMaterial = m_Material;
    AddScript<WaterMirrorCamera>(lone);
    Ref<Game::WaterTile> tile = AddScript<Game::WaterTile>(lone);
    Frame();
    EXPECT_FALSE(tile->reflection.IsNull());
    EXPECT_FALSE(tile->waterBase.IsNull());
    Ref<ME::Camera> camera = MakeCamera("Main", 64, 64, Vector3{0.0f, 2.0f, -5.0f});
    Draw(tile, camera);
    EXPECT_EQ(s_Rendered.size(), 1u);

    Shader* bare = MaterialTesting::MakeShader({}, 1, true);
    tile->reflection->sharedMaterial = SR::New<ME::Material>(Ref<ME::Shader>::FromObject(ObjectToScriptingObject(bare)));
    Frame();
    Draw(tile, camera);
    EXPECT_EQ(s_Rendered.size(), 1u);
    ME::Object::DestroyImmediate(Ref<ME::Object>(tile->reflection->sharedMaterial.Get()), true);
    DestroySingleObject(bare);
}

// The cheaper water: medium quality with edge blending, and the wave displacement gone; the old
// device generations are the first ones, without 3.
TEST_F(WaterTest, AdjustedWaterIsMediumWithoutWavesAndOldDevicesAreTheFirstGenerations)
{
    Ref<ME::GameObject> water = MakeGameObject("Water");
    Ref<Game::WaterBase> base = AddScript<Game::WaterBase>(water);
    base->edgeBlend = false;
    AddScript<Game::WaveDisplacementSwitch>(water);
    AddScript<Game::AdjustWaterQuality>(water);
    Frames(2);
    EXPECT_EQ(base->waterQuality, 1);
    EXPECT_TRUE(water->GetComponent<Game::WaveDisplacementSwitch>().IsNull());

    const std::pair<int32_t, bool> cases[] = {{0, false}, {1, true},  {2, true},  {3, false},
                                              {4, true},  {9, true},  {10, false}, {-1, false}};
    for (const auto& [generation, old] : cases)
    {
        s_Generation = generation;
        EXPECT_EQ(Game::AdjustWaterQuality::IsOldDevice(), old) << generation;
    }
    s_Generation = 0;
}

TEST(WaterQuality, LevelsOfDetailCapAtLowMediumAndHigh)
{
    const std::pair<int32_t, int32_t> cases[] = {{-1, 201}, {0, 201}, {1, 301}, {2, 501}, {3, 501}};
    for (const auto& [quality, lod] : cases)
        EXPECT_EQ(Game::WaterBase::MaximumLODFor(quality), lod) << quality;
}

// The mirror about a plane (n, d), and the oblique projection whose near plane is the clip plane:
// its third plus fourth row is the plane scaled, also for a plane parallel to the view axis.
TEST(WaterMirrorMaths, TheMirrorAndTheObliqueNearPlane)
{
    const ME::Matrix4x4 mirror = WaterMirrorCamera::CalculateReflectionMatrix(Vector4{0.0f, 1.0f, 0.0f, -1.0f});
    const Vector3 mirrored = mirror.Matrix4x4MultiplyPoint(Vector3{1.0f, 5.0f, 2.0f});
    EXPECT_NEAR(mirrored.x, 1.0f, 1e-5f);
    EXPECT_NEAR(mirrored.y, -3.0f, 1e-5f);
    EXPECT_NEAR(mirrored.z, 2.0f, 1e-5f);

    EXPECT_EQ(WaterMirrorCamera::Sgn(0.0f), 0.0f);
    EXPECT_EQ(WaterMirrorCamera::Sgn(-0.5f), -1.0f);
    EXPECT_EQ(WaterMirrorCamera::Sgn(2.0f), 1.0f);

    // A perspective projection of 90 degrees, aspect 1, near 0.3, far 100.
    ME::Matrix4x4 projection{};
    const float n = 0.3f, f = 100.0f;
    projection.m00 = 1.0f;
    projection.m11 = 1.0f;
    projection.m22 = -(f + n) / (f - n);
    projection.m23 = -2.0f * f * n / (f - n);
    projection.m32 = -1.0f;
    for (const Vector4 plane : {Vector4{0.0f, 0.6f, -0.8f, -2.0f}, Vector4{1.0f, 0.0f, 0.0f, -2.0f}})
    {
        SCOPED_TRACE(testing::Message() << plane.x << " " << plane.y << " " << plane.z << " " << plane.w);
        const ME::Matrix4x4 oblique = WaterMirrorCamera::CalculateObliqueMatrix(projection, plane);
        const float row[4] = {oblique.m20 + oblique.m30, oblique.m21 + oblique.m31, oblique.m22 + oblique.m32,
                              oblique.m23 + oblique.m33};
        const float k = row[3] / plane.w;
        ASSERT_TRUE(std::isfinite(k));
        EXPECT_NEAR(row[0], plane.x * k, 1e-4f);
        EXPECT_NEAR(row[1], plane.y * k, 1e-4f);
        EXPECT_NEAR(row[2], plane.z * k, 1e-4f);
        EXPECT_EQ(oblique.m30, projection.m30);
        EXPECT_EQ(oblique.m00, projection.m00);
    }
}

} // namespace
