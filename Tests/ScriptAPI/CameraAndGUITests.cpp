/*
 * Exercises the script-side camera, GUI style, GUI content, skybox and render settings classes
 * against the native engine objects behind them. The usual pattern is to write through one side
 * and read through the other, so that a value kept only in the script object would be noticed.
 * Camera tests share a fixture that puts one tagged camera on an 800 x 600 screen: get_main leads
 * to its script object and m_Native to the engine's. The fixture removes only its own object and
 * the screen manager. Event handlers, hooks, the current camera id, extra objects and the global
 * render settings are put back by the test that changed them.
 */
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Mirel::ScriptRuntime::Ref;
namespace Script = MirelEngine;

// Without any camera the main camera is null and the list of cameras is empty, not null.
TEST(ScriptCamera, WithoutCamerasMainIsNullAndTheListEmpty)
{
    EXPECT_TRUE(Script::Camera::get_main().IsNull());
    Ref<Script::Camera::CameraArray> all = Script::Camera::get_allCameras();
    ASSERT_FALSE(all.IsNull());
    EXPECT_EQ(all->GetLength(), 0);
}

// Shows the two kinds of script object side by side: the style owns a native object that must be
// released, while the content is checked only through its own getters.
TEST(ScriptGUI, ANewStyleOwnsADefaultNativeStyleAndANewContentIsEmpty)
{
    Ref<Script::GUIStyle> style = Mirel::ScriptRuntime::New<Script::GUIStyle>();
    // Unqualified GUIStyle is the native type, Script::GUIStyle the script one that holds it. The
    // script object keeps the native as an untyped pointer, so the cast has to name the type.
    auto* native = static_cast<GUIStyle*>(style->m_Ptr.value);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->m_RichText);
    EXPECT_EQ(native->m_FontSize, 0);
    // Finalize is called by hand so that the release happens at a known moment. It must also clear
    // the pointer, since a later release goes by whether the pointer is null.
    style->Finalize();
    EXPECT_EQ(style->m_Ptr.value, nullptr);

    Ref<Script::GUIContent> content = Mirel::ScriptRuntime::New<Script::GUIContent>();
    // Text and tooltip of new content are empty strings that can be dereferenced, whereas the
    // image is a null reference.
    EXPECT_EQ(content->get_text()->ToUTF8(), "");
    EXPECT_EQ(content->get_tooltip()->ToUTF8(), "");
    EXPECT_TRUE(content->get_image().IsNull());
}

// A holder that is still reachable when the engine shuts down (held here as a stale word on a stack
// would hold it) has its native released by the shut-down's sweep, once; its later finaliser and
// the sweep after it find nothing more to release (the sanitized run checks that nothing leaks
// and nothing is freed twice).
TEST(ScriptGUI, TheShutDownReleasesTheNativesOfHoldersStillReachable)
{
    // Two holders cover both orders: this one is swept first and finalised afterwards, the other
    // is finalised first and then met by the sweep.
    Ref<Script::GUIStyle> kept = Mirel::ScriptRuntime::New<Script::GUIStyle>();
    Ref<Script::GUIStyle> finalised = Mirel::ScriptRuntime::New<Script::GUIStyle>();
    ASSERT_NE(kept->m_Ptr.value, nullptr);
    finalised->Finalize();

    // At this point one holder still has its native and the other has already given it up, so the
    // sweep has to cope with both.
    ReleaseUncollectedPointerHolderNatives();
    EXPECT_EQ(kept->m_Ptr.value, nullptr);
    kept->Finalize();
    ReleaseUncollectedPointerHolderNatives();
    EXPECT_EQ(kept->m_Ptr.value, nullptr);
    EXPECT_EQ(finalised->m_Ptr.value, nullptr);
}
} // namespace

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraScriptHooks.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/Subsystems/CameraScripting.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/RenderSettings.h"
#include "ScriptAPI/Graphics/Skybox.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using script_api_test::Raised;
// SetUp gives this tag to the fixture's object. Other cameras made in these tests are left without
// it, so get_main keeps a single candidate however many cameras exist.
constexpr uint16_t kMainCameraTag = 5;

// The main camera 10 units before the origin, looking at it, on a screen of 800 x 600.
class ScriptCameraTest : public ::testing::Test
{
protected:
    // The screen gets its size before the camera is added, so the conversions between world,
    // viewport and pixels have 800 x 600 to work with from the start.
    void SetUp() override
    {
        CreateScreenManager();
        // SetCurrentSize is reached through the Linux class. The cast is unchecked, so it relies
        // on CreateScreenManager having made exactly that kind of manager.
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(800, 600);
        ::GameObject& object = CreateGameObjectFromScript("Main Camera");
        object.SetTag(kMainCameraTag);
        object.GetTransform().SetPosition(Vector3f{0.0f, 0.0f, -10.0f});
        m_Object = &object;
        // The component is added through the script twin and then looked up natively, so the tests
        // hold both ends of one and the same camera.
        Ref<Script::GameObject> twin = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
        twin->AddComponent(SR::TypeOf<Script::Camera>());
        m_Native = object.QueryComponent<::Camera>();
    }
    // The object goes before the screen manager, so no camera of the fixture is left when the
    // screen disappears. A test may have destroyed the camera component alone; the game object is
    // still live then and can be destroyed here.
    void TearDown() override
    {
        DestroyObjectHighLevel(m_Object);
        ReleaseScreenManager();
    }

    ::GameObject* m_Object = nullptr;
    ::Camera* m_Native = nullptr;
};

// Uses points on the camera's axis, where the expected results can be worked out by hand from its
// position and the screen size.
TEST_F(ScriptCameraTest, TheMainCameraConvertsAsTheEngineCamera)
{
    ASSERT_NE(m_Native, nullptr);
    Ref<Script::Camera> camera = Script::Camera::get_main();
    ASSERT_FALSE(camera.IsNull());

    camera->set_nearClipPlane(0.5f);
    EXPECT_EQ(m_Native->GetNearClipPlane(), 0.5f);
    EXPECT_EQ(camera->get_nearClipPlane(), 0.5f);
    EXPECT_EQ(camera->get_actualRenderingPath(), 1);

    // The origin lies on the view axis, so it lands in the middle of the screen, 800 / 2 = 400 and
    // 600 / 2 = 300. The z result is the distance from the camera, 0 - (-10) = 10.
    const Script::Vector3 screen = camera->WorldToScreenPoint(Script::Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(screen.x, 400.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 300.0f, 1e-3f);
    EXPECT_NEAR(screen.z, 10.0f, 1e-4f);
    const Script::Vector3 viewport = camera->WorldToViewportPoint(Script::Vector3{1.0f, 0.0f, 0.0f});
    // The native result is the reference here, and the comparison is exact because the script call
    // should hand the same floats on, not work them out afresh.
    const Vector3f expected = m_Native->WorldToViewportPoint(Vector3f{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(viewport.x, expected.x);
    EXPECT_EQ(viewport.z, expected.z);
    // The reverse of the first conversion: the screen's middle at distance 10 leads back to the
    // origin, z = -10 + 10 = 0.
    const Script::Vector3 world = camera->ScreenToWorldPoint(Script::Vector3{400.0f, 300.0f, 10.0f});
    EXPECT_NEAR(world.x, 0.0f, 1e-4f);
    EXPECT_NEAR(world.z, 0.0f, 1e-3f);

    // The ray starts on the near plane, which was set to 0.5 above: -10 + 0.5 = -9.5. The z of 123
    // in the screen point has no influence on it.
    const Script::Ray ray = camera->ScreenPointToRay(Script::Vector3{400.0f, 300.0f, 123.0f});
    EXPECT_NEAR(ray.RayGetOrigin().z, -9.5f, 1e-4f);
    EXPECT_NEAR(ray.RayGetDirection().z, 1.0f, 1e-5f);
}

// A binding does not look at its object: the native side raises NullReferenceException for a
// camera that was destroyed, after the same call succeeded on it live.
TEST_F(ScriptCameraTest, ABindingOnADestroyedCameraRaisesFromTheNativeSide)
{
    Ref<Script::Camera> camera = Script::Camera::get_main();
    ASSERT_FALSE(camera.IsNull());
    EXPECT_EQ(camera->get_fieldOfView(), 60.0f);
    // Destroys the camera component only. The script reference stays non-null and the game object
    // stays for TearDown, so the calls below really do reach the binding with a dead native.
    DestroyObjectHighLevel(m_Native);
    // Raised gives the exception's type name and its message as a pair; only the name is compared
    // here.
    EXPECT_EQ(script_api_test::Raised([&] { camera->get_fieldOfView(); }).first, "NullReferenceException");
    EXPECT_EQ(script_api_test::Raised([&] { camera->set_nearClipPlane(1.0f); }).first, "NullReferenceException");
    // The tagged game object still exists, but without its camera it no longer counts as a main
    // camera.
    EXPECT_TRUE(Script::Camera::get_main().IsNull());
}

TEST_F(ScriptCameraTest, FieldOfViewAndViewportRectsAreTheEngineCamerasOwn)
{
    Ref<Script::Camera> camera = Script::Camera::get_main();
    ASSERT_FALSE(camera.IsNull());
    EXPECT_EQ(camera->get_fieldOfView(), 60.0f);
    camera->set_fieldOfView(40.0f);
    EXPECT_EQ(m_Native->GetFieldOfView(), 40.0f);
    EXPECT_EQ(camera->get_fieldOfView(), 40.0f);

    // The normalised rect is stored as given; the pixel rect is it over the 800 x 600 screen.
    camera->set_rect(Script::RectCtor(0.1f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(m_Native->GetNormalizedViewportRect().x, 0.1f);
    const Script::Rect rect = camera->get_rect();
    EXPECT_EQ(rect.RectGetY(), 0.25f);
    EXPECT_EQ(rect.RectGetWidth(), 0.5f);
    // Worked out: x = 0.1 * 800 = 80, y = 0.25 * 600 = 150, width = 0.5 * 800 = 400 and height =
    // 0.5 * 600 = 300. The tolerance allows for 0.1 having no exact float.
    const Script::Rect pixels = camera->get_pixelRect();
    EXPECT_NEAR(pixels.RectGetX(), 80.0f, 1e-3f);
    EXPECT_NEAR(pixels.RectGetY(), 150.0f, 1e-3f);
    EXPECT_NEAR(pixels.RectGetWidth(), 400.0f, 1e-3f);
    EXPECT_NEAR(pixels.RectGetHeight(), 300.0f, 1e-3f);
}

// The list holds the cameras that draw: on-screen ones first, then off-screen ones, each by depth;
// a disabled camera is not listed.
TEST_F(ScriptCameraTest, AllCamerasListsOnScreenCamerasBeforeOffScreenOnes)
{
    ASSERT_NE(m_Native, nullptr);
    // Depth 5 moves the camera made first behind one made later with depth 2, so creation order
    // cannot pass for depth order.
    m_Native->SetDepth(5.0f);
    struct Extra
    {
        const char* name;
        float depth;
        bool offscreen;
        bool enabled;
    };
    // Each row would break a simpler ordering. The off-screen camera has the lowest depth, -3, yet
    // comes last; the disabled one would lead the on-screen cameras with depth 0 if it were
    // listed; a NaN depth compares false with every number, yet has to end up after the ordered
    // on-screen cameras.
    const Extra extras[] = {
        {"Off screen", -3.0f, true, true},
        {"Behind", 2.0f, false, true},
        {"Disabled", 0.0f, false, false},
        {"Unordered", std::nanf(""), false, true},
    };
    std::vector<::GameObject*> objects;
    for (const Extra& e : extras)
    {
        ::GameObject& object = CreateGameObjectFromScript(e.name);
        Ref<Script::GameObject> twin = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
        twin->AddComponent(SR::TypeOf<Script::Camera>());
        ::Camera* camera = object.QueryComponent<::Camera>();
        camera->SetDepth(e.depth);
        // No texture with this id is made here; setting the id is enough for the camera to be
        // listed with the off-screen ones.
        if (e.offscreen)
            camera->SetTargetTexture(1234);
        camera->SetEnabled(e.enabled);
        objects.push_back(&object);
    }
    Ref<Script::Camera::CameraArray> all = Script::Camera::get_allCameras();
    ASSERT_FALSE(all.IsNull());
    std::vector<std::string> names;
    for (Ref<Script::Camera> camera : *all)
        names.push_back(camera->get_gameObject()->get_name()->ToUTF8());
    EXPECT_EQ(names, (std::vector<std::string>{"Behind", "Main Camera", "Unordered", "Off screen"}));
    // TearDown knows only the fixture's object, so the extra ones are destroyed here; otherwise
    // their cameras would appear in the lists of later tests.
    for (::GameObject* object : objects)
        DestroyObjectHighLevel(object);
}

// Calls the static script setter first without and then with a registered settings object, since
// the setter has no object of its own to check.
TEST(ScriptRenderSettings, AmbientIntensityReachesTheActiveSceneSettings)
{
    // Without scene settings nothing happens.
    ASSERT_EQ(GetRenderSettings(), nullptr);
    Script::RenderSettings::set_ambientIntensity(0.5f);

    auto* settings = static_cast<::RenderSettings*>(
        ProduceObject(::RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Defaults are filled in before the object is registered, because from then on
    // GetRenderSettings hands it out.
    settings->ResetToDefaults();
    SetGlobalManager(kManagerRenderSettings, settings);
    Script::RenderSettings::set_ambientIntensity(0.8f);
    EXPECT_EQ(settings->GetAmbientIntensity(), 0.8f);
    // Unregistered before it is destroyed, so the manager table never points at a dead object. It
    // also restores the null that the first assertion of this test needs.
    SetGlobalManager(kManagerRenderSettings, nullptr);
    DestroySingleObject(settings);
}

// The script's material is the component's reference: set, read back as the same material, and
// cleared by null or by the material's destruction.
TEST(ScriptSkybox, MaterialIsTheComponentsReference)
{
    ::GameObject& object = CreateGameObjectFromScript("Sky");
    Ref<Script::GameObject> twin = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
    twin->AddComponent(Mirel::ScriptRuntime::TypeOf<Script::Skybox>());
    ::Skybox* native = object.QueryComponent<::Skybox>();
    ASSERT_NE(native, nullptr);
    // Fetched with GetComponent instead of taken from AddComponent, so the lookup from the script
    // side is covered as well.
    Ref<Script::Skybox> skybox = twin->GetComponent<Script::Skybox>();
    ASSERT_FALSE(skybox.IsNull());
    EXPECT_TRUE(skybox->get_material().IsNull());

    Mirel::Material* material = Mirel::Material::Create();
    skybox->set_material(Ref<Script::Material>::FromObject(ObjectToScriptingObject(material)));
    EXPECT_EQ(native->GetMaterial(), material);
    Ref<Script::Material> read = skybox->get_material();
    ASSERT_FALSE(read.IsNull());
    // One side is a script object and the other a native one, so they are matched by instance id
    // and not by address.
    EXPECT_EQ(read->EngineObjectGetInstanceID(), material->GetInstanceID());

    skybox->set_material(Ref<Script::Material>());
    EXPECT_EQ(native->GetMaterial(), nullptr);
    // The reference was just cleared, so it is set again before the material is destroyed. Without
    // this the last check would see the earlier null and prove nothing about destruction.
    native->SetMaterial(material);
    DestroyObjectHighLevel(material);
    EXPECT_TRUE(skybox->get_material().IsNull());
    DestroyObjectHighLevel(&object);
}

// The caller's array: a null one and one shorter than the count raise (the short one untouched);
// one exactly as long is filled; a longer one gets null after the cameras.
TEST_F(ScriptCameraTest, GetAllCamerasFillsTheCallersArrayOrRefusesIt)
{
    ::GameObject& second = CreateGameObjectFromScript("Second");
    Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&second))->AddComponent(SR::TypeOf<Script::Camera>());
    ASSERT_EQ(Script::Camera::get_allCamerasCount(), 2);
    Ref<Script::Camera> main = Script::Camera::get_main();
    using Cameras = Script::Camera::CameraArray;

    EXPECT_EQ(Raised([] { Script::Camera::GetAllCameras(nullptr); }),
              (std::pair<std::string, std::string>{"NullReferenceException", "(null)"}));
    // One slot for two cameras. It is filled beforehand, so the check after the refused call can
    // tell whether the slot was cleared.
    Ref<Cameras> shortArray = Cameras::New(1);
    (*shortArray)[0] = main;
    EXPECT_EQ(Raised([&] { Script::Camera::GetAllCameras(shortArray); }),
              (std::pair<std::string, std::string>{
                  "ArgumentException", "Passed in array to fill with cameras is to small to hold the number of cameras. "
                                       "Use Camera.allCamerasCount to get the needed size."}));
    EXPECT_EQ((*shortArray)[0].Get(), main.Get());

    Ref<Cameras> exact = Cameras::New(2);
    // An array that just fits is accepted. The return value is the number of cameras, not the
    // length of the array, as the call with four slots shows.
    EXPECT_EQ(Script::Camera::GetAllCameras(exact), 2);
    EXPECT_FALSE((*exact)[0].IsNull());
    EXPECT_FALSE((*exact)[1].IsNull());
    Ref<Cameras> longer = Cameras::New(4);
    // A new array already holds nulls, so every slot is filled first. The nulls found in slots 2
    // and 3 can then only have been written by the call.
    for (int32_t i = 0; i < 4; ++i)
        (*longer)[i] = main;
    EXPECT_EQ(Script::Camera::GetAllCameras(longer), 2);
    EXPECT_EQ((*longer)[0].Get(), (*exact)[0].Get());
    EXPECT_EQ((*longer)[1].Get(), (*exact)[1].Get());
    EXPECT_TRUE((*longer)[2].IsNull());
    EXPECT_TRUE((*longer)[3].IsNull());
    DestroyObjectHighLevel(&second);
}

// Each setting written through the script side is the native camera's, and read back.
TEST_F(ScriptCameraTest, SettingsAndMatricesAreTheNativeCamerasOwn)
{
    Ref<Script::Camera> camera = Script::Camera::get_main();
    ASSERT_FALSE(camera.IsNull());
    camera->set_farClipPlane(250.0f);
    EXPECT_EQ(m_Native->GetFarClipPlane(), 250.0f);
    EXPECT_EQ(camera->get_farClipPlane(), 250.0f);
    camera->set_orthographic(true);
    camera->set_orthographicSize(7.5f);
    EXPECT_TRUE(m_Native->GetOrthographic());
    EXPECT_TRUE(camera->get_orthographic());
    EXPECT_EQ(camera->get_orthographicSize(), 7.5f);
    camera->set_aspect(2.0f);
    EXPECT_EQ(camera->get_aspect(), 2.0f);
    // The script property is a signed int and the native mask unsigned, so the same bits are
    // compared in both types. The untouched event mask reads as -1, which is every bit set.
    camera->set_cullingMask(0x5);
    EXPECT_EQ(m_Native->GetCullingMask(), 0x5u);
    EXPECT_EQ(camera->get_cullingMask(), 0x5);
    EXPECT_EQ(camera->get_eventMask(), -1);
    camera->set_clearFlags(Script::CameraClearFlags::SolidColor);
    EXPECT_EQ(m_Native->GetClearFlags(), uint32_t(::Camera::kClearSolidColor));
    EXPECT_EQ(camera->get_clearFlags(), Script::CameraClearFlags::SolidColor);
    camera->set_depthTextureMode(Script::DepthTextureMode::Depth);
    EXPECT_EQ(camera->get_depthTextureMode(), Script::DepthTextureMode::Depth);
    camera->set_renderingPath(Script::RenderingPath::VertexLit);
    EXPECT_EQ(m_Native->GetRenderingPath(), 0);
    // Goes the other way round: written natively and read through the script object.
    m_Native->SetDepth(3.0f);
    EXPECT_EQ(camera->get_depth(), 3.0f);
    EXPECT_TRUE(camera->get_targetTexture().IsNull());
    // Null is a valid value for the target texture, so this call must not raise.
    camera->set_targetTexture(nullptr);

    camera->set_backgroundColor(Script::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(m_Native->GetBackgroundColor().g, 0.5f);
    EXPECT_EQ(camera->get_backgroundColor().b, 0.75f);
    // A quarter of the screen: 400 / 800 gives the normalised width 0.5 that is checked below.
    camera->set_pixelRect(Script::RectCtor(0.0f, 0.0f, 400.0f, 300.0f));
    EXPECT_EQ(camera->get_pixelWidth(), 400);
    EXPECT_EQ(camera->get_pixelHeight(), 300);
    EXPECT_NEAR(camera->get_rect().RectGetWidth(), 0.5f, 1e-6f);

    Script::Matrix4x4 projection = camera->get_projectionMatrix();
    // Read from the camera instead of worked out by hand, so the check does not depend on the size
    // and aspect set above. Doubling it makes the explicit matrix differ from the implicit one,
    // and the reset must bring this very value back.
    const float implicitX = projection.m00;
    projection.m00 = implicitX * 2.0f;
    camera->set_projectionMatrix(projection);
    EXPECT_EQ(m_Native->GetProjectionMatrix().Get(0, 0), implicitX * 2.0f);
    camera->ResetProjectionMatrix();
    EXPECT_EQ(camera->get_projectionMatrix().m00, implicitX);
    // Row 2, column 3 on both sides. An element off the diagonal is used because a transposed copy
    // would put another value there.
    EXPECT_EQ(camera->get_worldToCameraMatrix().m23, m_Native->GetWorldToCameraMatrix().Get(2, 3));

    // Viewport coordinates are relative to the camera's pixel rect, now 400 x 300, and not to the
    // whole screen: 200 / 400 = 0.5 and 150 / 300 = 0.5.
    const Script::Vector3 viewport = camera->ScreenToViewportPoint(Script::Vector3{200.0f, 150.0f, 4.0f});
    EXPECT_NEAR(viewport.x, 0.5f, 1e-5f);
    EXPECT_NEAR(viewport.y, 0.5f, 1e-5f);
    // The viewport's centre at distance 10 from a camera at z = -10 is z = 0, for an orthographic
    // camera too.
    const Script::Vector3 world = camera->ViewportToWorldPoint(Script::Vector3{0.5f, 0.5f, 10.0f});
    EXPECT_NEAR(world.z, 0.0f, 1e-4f);
}

// Holds what the event handlers report. Being a function-local static it can be reached from
// lambdas without captures, but it also keeps its entries until they are cleared.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The three events: nothing without a handler, combined handlers in subscription order with the
// camera, an exception ending the invocation on its way back to the caller; the render loop's
// hooks reach them once the scripting side is installed.
TEST_F(ScriptCameraTest, RenderEventsRunTheirHandlersInSubscriptionOrder)
{
    using Callback = Script::Camera::CameraEventHandler;
    Ref<Script::Camera> camera = Script::Camera::get_main();
    Calls().clear();
    Script::Camera::FireOnPreCull(camera);
    Script::Camera::FireOnPostRender(camera);
    EXPECT_TRUE(Calls().empty());

    Ref<Callback> first = Callback::FromLambda([](Ref<Script::Camera> c) {
        Calls().push_back("first " + c->get_gameObject()->get_name()->ToUTF8());
    });
    Ref<Callback> second = Callback::FromLambda([](Ref<Script::Camera>) { Calls().push_back("second"); });
    Ref<Callback> throwing = Callback::FromLambda([](Ref<Script::Camera>) {
        Calls().push_back("throwing");
        Mirel::ScriptRuntime::ThrowInvalidCast();
    });
    Script::Camera::onPreCull = Callback::Combine(first.Get(), second.Get());
    Script::Camera::FireOnPreCull(camera);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first Main Camera", "second"}));
    // Each event keeps its own handlers.
    Script::Camera::FireOnPreRender(camera);
    // Still the two entries from the pre-cull event, so firing pre-render ran none of its
    // handlers.
    EXPECT_EQ(Calls().size(), 2u);

    Calls().clear();
    // The throwing handler is put first, so the missing entry of the one after it proves that the
    // exception ended the invocation.
    Script::Camera::onPostRender = Callback::Combine(throwing.Get(), first.Get());
    EXPECT_EQ(Raised([&] { Script::Camera::FireOnPostRender(camera); }).first, "InvalidCastException");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"throwing"}));

    Calls().clear();
    InstallCameraScripting();
    // The hook takes the native camera, while the handlers receive the script object made for it.
    InvokeCameraPreCullHook(*m_Native);
    // The render loop never sees a handler's exception: it is logged on the scripting side.
    {
        LogCapture log;
        InvokeCameraPostRenderHook(*m_Native);
        EXPECT_NE(log.Text().find("Specified cast is not valid."), std::string::npos) << log.Text();
    }
    // Without hooks the next call must do nothing. The expected list therefore holds two entries
    // from the pre-cull hook and one from the post-render hook, and no second pair.
    SetCameraScriptHooks(nullptr);
    InvokeCameraPreCullHook(*m_Native);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first Main Camera", "second", "throwing"}));

    // The events are static and would keep their handlers for later tests. Removing both from the
    // combined handler, one at a time, leaves null and not an empty handler.
    Script::Camera::onPreCull = Callback::Remove(Callback::Remove(Script::Camera::onPreCull.Get(), first.Get()), second.Get());
    Script::Camera::onPostRender = nullptr;
    EXPECT_TRUE(Script::Camera::onPreCull.IsNull());
}

// The current camera is the one the camera manager renders, or null.
TEST_F(ScriptCameraTest, CurrentIsTheCameraBeingRendered)
{
    EXPECT_TRUE(Script::Camera::get_current().IsNull());
    // The manager is given an instance id, not a pointer; get_current has to turn it back into the
    // camera's script object.
    GetCameraManager().SetCurrentCameraID(m_Native->GetInstanceID());
    EXPECT_EQ(Script::Camera::get_current().Get(), Script::Camera::get_main().Get());
    // Takes the camera back out before TearDown destroys it, so the manager is not left with the
    // id of a dead object.
    GetCameraManager().SetCurrentCameraID(0);
}

} // namespace
