/*
 * Calls the script-facing functions of the skinned mesh, trail and line renderers by name and
 * checks their effect on the engine objects. Each test adds a renderer to a new game object, uses
 * its managed twin as receiver, writes through the bound setters and reads back from the bound
 * getter or the engine object. Bad receivers raise a NullReferenceException, while bad line
 * renderer arguments are only logged.
 */
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "Runtime/Camera/Renderers/TrailRenderer.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/Runtime/Mono/ScriptComponentTestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace renderer_calls_bindings_tests
{
namespace
{
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;

using RendererCallsBindings = ScriptComponentTest;

template <class T>
T& AddRenderer(GameObject& gameObject)
{
    return *static_cast<T*>(AddComponent(gameObject, T::kClassID));
}

// The same object gives the same twin each time, which lets the bones test compare twins by
// pointer.
ManagedObject* Twin(Object& object)
{
    return static_cast<ManagedObject*>(ObjectToScriptingObject(&object));
}
} // namespace

TEST_F(RendererCallsBindings, BonesKeepNullSlotsAndANullArraySetsNone)
{
    auto* getBones = Call<ScriptingArray*(ManagedObject*)>("MirelEngine.SkinnedMeshRenderer::get_bones()");
    auto* setBones =
        Call<void(ManagedObject*, ScriptingArray*)>("MirelEngine.SkinnedMeshRenderer::set_bones(MirelEngine.Transform[])");
    auto* getOffscreen = Call<int32_t(ManagedObject*)>("MirelEngine.SkinnedMeshRenderer::get_updateWhenOffscreen()");
    auto* setOffscreen =
        Call<void(ManagedObject*, int32_t)>("MirelEngine.SkinnedMeshRenderer::set_updateWhenOffscreen(System.Boolean)");
    auto setBounds = Call<void(ManagedObject*, const AABB*)>(
        "MirelEngine.SkinnedMeshRenderer::INTERNAL_set_localBounds(MirelEngine.Bounds&)");

    GameObject& body = MakeGameObject("Body");
    GameObject& bone = MakeGameObject("Bone");
    SkinnedMeshRenderer& skin = AddRenderer<SkinnedMeshRenderer>(body);
    ManagedObject* twin = Twin(skin);
    Transform& boneTransform = *bone.QueryComponent<Transform>();

    // Slot 0 stays null to show that an empty bone is stored as instance id 0 instead of being
    // dropped. Dropping it would shift the later bones, and skin weights refer to bones by index.
    ScriptingArray* bones = ScriptingArrayNew(GetScriptingClassForClassID(Transform::kClassID), sizeof(void*), 2);
    ScriptingArraySetObject(bones, 0, nullptr);
    ScriptingArraySetObject(bones, 1, Twin(boneTransform));
    setBones(twin, bones);
    ASSERT_EQ(skin.GetBones().size(), 2u);
    EXPECT_EQ(skin.GetBones()[0].GetInstanceID(), 0);
    EXPECT_EQ(skin.GetBones()[1].GetInstanceID(), boneTransform.GetInstanceID());
    // A null array is ignored: the two bones set before stay in place.
    setBones(twin, nullptr);
    EXPECT_EQ(skin.GetBones().size(), 2u);

    ScriptingArray* read = getBones(twin);
    ASSERT_EQ(GetScriptingArrayLength(read), 2);
    EXPECT_EQ(ScriptingArrayGetObject(read, 0), nullptr);
    EXPECT_EQ(ScriptingArrayGetObject(read, 1), Twin(boneTransform));

    // The boolean travels as a 32-bit integer. A nonzero value such as 7 is stored as true and
    // comes back as 1.
    setOffscreen(twin, 7);
    EXPECT_TRUE(skin.GetUpdateWhenOffscreen());
    EXPECT_EQ(getOffscreen(twin), 1);
    const AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    setBounds(twin, &box);
    EXPECT_EQ(skin.GetLocalBounds().m_Center, box.m_Center);
    EXPECT_EQ(skin.GetLocalBounds().m_Extent, box.m_Extent);

    // The component goes but its twin is still held here, so the call must notice the lost engine
    // object and raise.
    DestroyObjectHighLevel(&skin);
    EXPECT_EQ(Raised([&] { getBones(twin); }), Exception("NullReferenceException", ""));
}

TEST_F(RendererCallsBindings, TrailValuesAreStoredUnchanged)
{
    struct Row
    {
        const char* getter;
        const char* setter;
    };
    const Row rows[] = {
        {"MirelEngine.TrailRenderer::get_time()", "MirelEngine.TrailRenderer::set_time(System.Single)"},
        {"MirelEngine.TrailRenderer::get_startWidth()", "MirelEngine.TrailRenderer::set_startWidth(System.Single)"},
        {"MirelEngine.TrailRenderer::get_endWidth()", "MirelEngine.TrailRenderer::set_endWidth(System.Single)"},
    };
    GameObject& gameObject = MakeGameObject("Comet");
    TrailRenderer& trail = AddRenderer<TrailRenderer>(gameObject);
    ManagedObject* twin = Twin(trail);
    for (const Row& row : rows)
    {
        auto* get = Call<float(ManagedObject*)>(row.getter);
        auto* set = Call<void(ManagedObject*, float)>(row.setter);
        // No clamping takes place: a negative width or time reads back as -2.5. Exact comparison
        // works because the value is stored without arithmetic.
        for (float value : {-2.5f, 0.0f, 1e6f})
        {
            set(twin, value);
            EXPECT_EQ(get(twin), value) << row.setter;
        }
        EXPECT_EQ(Raised([&] { set(nullptr, 1.0f); }), Exception("NullReferenceException", ""));
    }
    // The loop ends on 1e6, so the engine's own getters must show it too, which ties the bound
    // calls to the real fields.
    EXPECT_EQ(trail.GetEndWidth(), 1e6f);
    EXPECT_EQ(trail.GetTime(), 1e6f);
}

TEST_F(RendererCallsBindings, LineCountsPositionsAndColoursReachTheRenderer)
{
    auto* setCount = Call<void(ManagedObject*, int32_t)>("MirelEngine.LineRenderer::INTERNAL_CALL_SetVertexCount");
    auto setPosition =
        Call<void(ManagedObject*, int32_t, const Vector3f*)>("MirelEngine.LineRenderer::INTERNAL_CALL_SetPosition");
    auto setColors = Call<void(ManagedObject*, const ColorRGBAf*, const ColorRGBAf*)>(
        "MirelEngine.LineRenderer::INTERNAL_CALL_SetColors");

    GameObject& gameObject = MakeGameObject("Wire");
    LineRenderer& line = AddRenderer<LineRenderer>(gameObject);
    ManagedObject* twin = Twin(line);

    // Three vertices make 0 to 2 the valid indexes: 2 is accepted, 3 below is the first one
    // refused.
    setCount(twin, 3);
    const Vector3f up(0, 5, 0);
    setPosition(twin, 2, &up);
    ASSERT_EQ(line.GetPositions().size(), 3u);
    EXPECT_EQ(line.GetPositions()[2], up);
    {
        LogCapture log;
        setPosition(twin, 3, &up);
        EXPECT_NE(log.Text().find("LineRenderer.SetPosition index out of bounds!"), std::string::npos);
    }
    {
        LogCapture log;
        // A negative count is logged and then handled as zero, so the three positions are removed
        // rather than kept.
        setCount(twin, -3);
        EXPECT_NE(log.Text().find("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"),
                  std::string::npos);
        EXPECT_EQ(line.GetPositions().size(), 0u);
    }

    // Channels are clamped to 0..1, scaled by 255 and rounded to the nearest byte: 2.0 gives 255,
    // -1.0 gives 0, 0.5 gives 127.5 and so 128, and the end alpha 0.25 gives 63.75 and so 64.
    const ColorRGBAf start(2.0f, -1.0f, 0.5f, 1.0f);
    const ColorRGBAf end(0.0f, 1.0f, 0.0f, 0.25f);
    setColors(twin, &start, &end);
    const ColorRGBA32 startBytes = line.GetParameters().startColor;
    EXPECT_EQ(startBytes.r, 255);
    EXPECT_EQ(startBytes.g, 0);
    EXPECT_EQ(startBytes.b, 128);
    EXPECT_EQ(line.GetParameters().endColor.a, 64);

    EXPECT_EQ(Raised([&] { setCount(nullptr, 1); }), Exception("NullReferenceException", ""));
}
} // namespace renderer_calls_bindings_tests
