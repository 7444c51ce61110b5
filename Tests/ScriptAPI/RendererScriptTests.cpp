/*
 * Drives script-side renderer components and checks that each call lands in the native renderer
 * behind them. The fixture makes a native game object, takes its script twin, adds a mesh renderer
 * from script and fetches it back by the base type. Tests then call script setters and compare the
 * result both through the native pointer and through the script getters. Bad input is judged by
 * the logged text or the raised exception, together with the state that must remain. Objects the
 * tests make are noted by instance id, and the fixture destroys those still alive at the end.
 */
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/TrailRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/LineRenderer.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/Graphics/SpriteRenderer.h"
#include "ScriptAPI/Graphics/TrailRenderer.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using SR::Ref;

constexpr ClassID kMeshRendererClassID = 23;

// A game object with a mesh renderer, reached from scripts as a renderer.
class ScriptRendererTest : public ::testing::Test
{
protected:
    // The native object comes first because the script reference is only a view of it, obtained
    // through its twin.
    void SetUp() override
    {
        ::GameObject& object = CreateGameObjectFromScript("Drawn");
        // Noted before any script call, so the object is cleaned up even when a later step of the
        // set-up fails.
        m_Made.push_back(object.GetInstanceID());
        m_Object = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
        m_Object->AddComponent<Script::MeshRenderer>();
        // Asked for by the base type although a MeshRenderer was added, so every test of the
        // fixture also depends on lookup through the base class.
        m_Renderer = m_Object->GetComponent<Script::Renderer>();
    }

    void TearDown() override
    {
        // Ids are kept instead of pointers because some tests destroy their own objects. The map
        // finds nothing for such an id and the loop passes over it, where a stored pointer would
        // dangle.
        for (InstanceID id : m_Made)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
    }

    ::Renderer& Native() { return *static_cast<::Renderer*>(static_cast<::Object*>(m_Renderer->EngineObjectGetNativePointer())); }

    // Makes a named material with a null shader, which is enough for tests that compare only
    // identity and name. The material belongs to no game object, so its id goes into the clean-up
    // list.
    Ref<Script::Material> NewMaterial(const char* name)
    {
        Ref<Script::Material> material = SR::New<Script::Material>(Ref<Script::Shader>());
        material->set_name(System::String::New(name));
        m_Made.push_back(material->EngineObjectGetInstanceID());
        return material;
    }

    // Builds a script array in the order of the list, so list position is slot number. An empty
    // list gives an array of length zero, which is a different input from a null array: the first
    // empties the renderer, the second raises.
    Ref<Script::Renderer::MaterialArray> Materials(std::initializer_list<Ref<Script::Material>> materials)
    {
        Ref<Script::Renderer::MaterialArray> array = Script::Renderer::MaterialArray::New(int32_t(materials.size()));
        int32_t i = 0;
        for (const Ref<Script::Material>& material : materials)
            (*array)[i++] = material;
        return array;
    }

    // Captures for the whole test, so text piles up across calls; a test that checks one call
    // clears it just before.
    LogCapture m_Log;
    Ref<Script::GameObject> m_Object;
    Ref<Script::Renderer> m_Renderer;
    // Instance ids of what TearDown must destroy. Anything made outside the helpers has to be
    // added here by the test itself.
    std::vector<InstanceID> m_Made;
};

TEST_F(ScriptRendererTest, AScriptFindsTheNativeRendererAndTheBehaviourStandInIsGone)
{
    ASSERT_FALSE(m_Renderer.IsNull());
    // The reference is typed as the base class, so the class id shows that the object behind it is
    // the mesh renderer that was added.
    EXPECT_EQ(Native().GetClassID(), kMeshRendererClassID);
    // The same class name is looked up in two namespaces: it must be absent from the first and
    // present in the second.
    EXPECT_EQ(FindClassInAssemblies("MirelEngine.Rendering", "Renderer"), nullptr);
    EXPECT_NE(FindClassInAssemblies("MirelEngine", "Renderer"), nullptr);

    // Written through the script, then read on both sides, so a getter that merely echoed a
    // script-side copy would not pass.
    m_Renderer->set_enabled(false);
    EXPECT_FALSE(Native().GetEnabled());
    EXPECT_FALSE(m_Renderer->get_enabled());
}

TEST_F(ScriptRendererTest, SharedSlotsAreTheMaterialsAndOwnSlotsAreInstancesOfThem)
{
    Ref<Script::Material> a = NewMaterial("a");
    Ref<Script::Material> b = NewMaterial("b");
    m_Renderer->set_sharedMaterials(Materials({a, b}));
    ASSERT_EQ(Native().GetMaterialCount(), 2);
    // The single-material getter stands for slot 0, here a and not b.
    EXPECT_EQ(m_Renderer->get_sharedMaterial().Get(), a.Get());

    Ref<Script::Renderer::MaterialArray> own = m_Renderer->get_materials();
    ASSERT_EQ(own->GetLength(), 2);
    // These instances come out of the renderer and not out of NewMaterial, so their ids must be
    // noted here or nothing in the test would destroy them.
    for (int32_t i = 0; i < 2; ++i)
        m_Made.push_back((*own)[i]->EngineObjectGetInstanceID());
    EXPECT_EQ((*own)[1]->get_name()->ToUTF8(), "b (Instance)");
    // The instances now fill the slots, and a second read hands out the same ones.
    EXPECT_EQ(m_Renderer->get_sharedMaterials()->Data()[1].Get(), (*own)[1].Get());
    // Identity is compared, not the name: a getter that made instances of the instances on each
    // read would return a different object here.
    EXPECT_EQ(m_Renderer->get_materials()->Data()[0].Get(), (*own)[0].Get());

    // set_material keeps the count of a renderer with several slots and replaces the first.
    m_Renderer->set_material(a);
    // Two slots before and two after; only slot 0 changes from its instance back to the shared
    // material a.
    EXPECT_EQ(Native().GetMaterialCount(), 2);
    EXPECT_EQ(m_Renderer->get_sharedMaterial().Get(), a.Get());
}

TEST_F(ScriptRendererTest, ANullMaterialArrayIsRefusedAndChangesNothing)
{
    // One known material goes in first, so there is something to lose if the refused call were to
    // touch the slots.
    m_Renderer->set_sharedMaterials(Materials({NewMaterial("kept")}));
    try
    {
        // The next line is reached only when the setter returns normally, which is the failure
        // being tested for.
        m_Renderer->set_materials(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const SR::ManagedException& raised)
    {
        EXPECT_EQ(raised.GetException()->get_Message()->ToUTF8(), "material array is null");
    }
    // Count and name together show that the slot was neither dropped nor emptied by the refused
    // call.
    EXPECT_EQ(Native().GetMaterialCount(), 1);
    EXPECT_EQ(m_Renderer->get_sharedMaterial()->get_name()->ToUTF8(), "kept");
}

// Each read of the shared slots is a new array of what the slots hold; a shorter array drops the
// slots past it, and a null one raises before any slot changes.
TEST_F(ScriptRendererTest, SharedMaterialsAreCopiedOutAndANullArrayKeepsTheSlots)
{
    Ref<Script::Material> a = NewMaterial("a");
    Ref<Script::Material> b = NewMaterial("b");
    Ref<Script::Material> c = NewMaterial("c");
    m_Renderer->set_sharedMaterials(Materials({a, b, c}));
    Ref<Script::Renderer::MaterialArray> first = m_Renderer->get_sharedMaterials();
    Ref<Script::Renderer::MaterialArray> second = m_Renderer->get_sharedMaterials();
    ASSERT_EQ(first->GetLength(), 3);
    // Two reads with no write between them must still give two distinct arrays.
    EXPECT_NE(first.Get(), second.Get());
    (*first)[0] = c;
    // The write of c went into the array only; slot 0 still holds a, so changing a returned array
    // needs a set call to take effect.
    EXPECT_EQ(m_Renderer->get_sharedMaterial().Get(), a.Get());
    EXPECT_EQ((*second)[2].Get(), c.Get());

    // Going from three slots {a, b, c} to {b, a} leaves a count of two, with b in slot 0 and a in
    // slot 1; c is no longer in any slot.
    m_Renderer->set_sharedMaterials(Materials({b, a}));
    EXPECT_EQ(Native().GetMaterialCount(), 2);
    EXPECT_EQ(m_Renderer->get_sharedMaterials()->Data()[1].Get(), a.Get());

    // Raised gives the exception's class name and its message as a pair, so both are pinned here.
    EXPECT_EQ(script_api_test::Raised([&] { m_Renderer->set_sharedMaterials(nullptr); }),
              std::make_pair(std::string("NullReferenceException"), std::string("material array is null")));
    // An assertion and not an expectation, because the read of element 1 below needs two slots to
    // exist.
    ASSERT_EQ(Native().GetMaterialCount(), 2);
    EXPECT_EQ(m_Renderer->get_sharedMaterial().Get(), b.Get());
    EXPECT_EQ(m_Renderer->get_sharedMaterials()->Data()[1].Get(), a.Get());
}

TEST_F(ScriptRendererTest, TheOwnMaterialOfARendererWithoutSlotsIsMadeInSlotZero)
{
    // An array of length zero is valid input and removes the slots, unlike null.
    m_Renderer->set_sharedMaterials(Materials({}));
    ASSERT_EQ(Native().GetMaterialCount(), 0);
    // With no slot 0 the shared getter answers null and leaves the count alone, while the own
    // getter below adds a slot.
    EXPECT_TRUE(m_Renderer->get_sharedMaterial().IsNull());
    Ref<Script::Material> own = m_Renderer->get_material();
    // The slot is made by the read itself, and is expected whether or not there was a material to
    // put in it.
    EXPECT_EQ(Native().GetMaterialCount(), 1);
    if (!own.IsNull())
        m_Made.push_back(own->EngineObjectGetInstanceID());
    // An instance of the default material when there is one.
    EXPECT_EQ(own.IsNull(), Mirel::Material::GetDefaultMaterial() == nullptr);
    // Holds in both cases: the slot has the returned instance, or both sides are null.
    EXPECT_EQ(m_Renderer->get_sharedMaterial().Get(), own.Get());
    // The default material was made for this test.
    DestroySingleObject(Mirel::Material::GetDefaultMaterial());
}

TEST_F(ScriptRendererTest, LightmapIndicesOutsideTheStoredRangeAreLoggedAndReadAsNone)
{
    // Every case must read back as -1; they differ only in whether a message is logged. Cut to
    // sixteen bits, 65536 would become 0 and -2 would become 65534, both of which look like real
    // indices, so these two have to be caught before storing.
    const struct
    {
        int32_t value;
        bool logged;
    } cases[] = {{-1, false}, {65535, false}, {65536, true}, {-2, true}};
    for (const auto& c : cases)
    {
        m_Log.Clear();
        // A valid index is stored first. Without it, a setter that ignored the value could pass by
        // leaving an earlier -1 in place.
        m_Renderer->set_lightmapIndex(3);
        m_Renderer->set_lightmapIndex(c.value);
        EXPECT_EQ(m_Renderer->get_lightmapIndex(), -1) << c.value;
        // Compares whether the text was found with whether it should be, so an unwanted message
        // fails the test as much as a missing one.
        EXPECT_EQ(m_Log.Text().find("Lightmap index must be less than 65535") != std::string::npos, c.logged)
            << c.value << ": " << m_Log.Text();
    }
}

} // namespace

// Runs without the renderer fixture, so it makes and destroys its own game object and mesh. The
// mesh gets three blend shape channels, which makes 0 to 2 the valid weight indices.
TEST(ScriptSkinnedMeshRenderer, WeightsReachTheNativeRendererAndTheStandInIsGone)
{
    EXPECT_EQ(FindClassInAssemblies("MirelEngine.Rendering", "SkinnedMeshRenderer"), nullptr);
    ::GameObject& object = CreateGameObjectFromScript("Skinned");
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f vertex(0, 0, 0);
    // One vertex is all the mesh has; the test looks at weights and never at deformed positions.
    mesh->SetVertices(&vertex, 1);
    BlendShapeData shapes;
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Frame i covers the single entry i of the shared vertex list, and channel i uses the
        // single frame i. Each pass therefore adds one entry to every list, which keeps the ranges
        // inside them: for i = 2 the frame starts at 2 in a list of three.
        shapes.vertices.push_back(BlendShapeVertex());
        MeshBlendShape frame;
        frame.firstVertex = i;
        frame.vertexCount = 1;
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.frameIndex = int32_t(i);
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
    }
    // Everything below counts on three channels being accepted, so the test stops here if the data
    // is refused.
    ASSERT_TRUE(mesh->SetBlendShapeData(shapes));
    {
        // The inner scope ends the script references before the native objects under them are
        // destroyed.
        Ref<Script::GameObject> scripted = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
        Ref<Script::SkinnedMeshRenderer> skin = scripted->AddComponent<Script::SkinnedMeshRenderer>();
        ASSERT_FALSE(skin.IsNull());
        skin->set_sharedMesh(Ref<Script::Mesh>::FromObject(ObjectToScriptingObject(mesh)));
        // Both sides go through the mesh's script object, so equality means the getter returns the
        // same twin and not a second wrapper.
        EXPECT_EQ(skin->get_sharedMesh().Get(), Ref<Script::Mesh>::FromObject(ObjectToScriptingObject(mesh)).Get());
        skin->SetBlendShapeWeight(2, 50.0f);
        LogCapture log;
        // The two indices lie just outside either end of the range 0 to 2, and each must be logged
        // with its own value.
        skin->SetBlendShapeWeight(3, 1.0f);
        skin->SetBlendShapeWeight(-1, 1.0f);
        EXPECT_TRUE(Contains(log.Text(), "Array index (3) is out of bounds (size=3)"));
        EXPECT_TRUE(Contains(log.Text(), "Array index (-1) is out of bounds (size=3)"));
        // Index 3 is read as well: a read past the end gives 0. The refused writes of 1.0 must
        // show up in none of the four values.
        const std::vector<float> weights = {skin->GetBlendShapeWeight(0), skin->GetBlendShapeWeight(1),
                                            skin->GetBlendShapeWeight(2), skin->GetBlendShapeWeight(3)};
        EXPECT_EQ(weights, (std::vector<float> {0, 0, 50, 0}));
        auto* native = static_cast<::SkinnedMeshRenderer*>(static_cast<::Object*>(skin->EngineObjectGetNativePointer()));
        EXPECT_EQ(native->GetClassID(), ::SkinnedMeshRenderer::kClassID);
        EXPECT_EQ(native->GetBlendShapeWeight(2), 50.0f);
    }
    // The game object goes before the mesh, so the renderer is gone by the time the mesh it refers
    // to is destroyed.
    DestroyObjectHighLevel(&object);
    DestroySingleObject(mesh);
}

// The bones come back in their order as the transforms, a gone one as null; a null element keeps
// its slot empty and a null array changes nothing. The off-screen switch and the local box are the
// native renderer's.
TEST_F(ScriptRendererTest, SkinnedBonesOffscreenUpdateAndLocalBoundsReachTheNativeRenderer)
{
    ::GameObject& object = CreateGameObjectFromScript("Skinned");
    m_Made.push_back(object.GetInstanceID());
    std::vector<::GameObject*> boneObjects;
    Mirel::ScriptRuntime::TracedVector<Ref<Script::Transform>> bones;
    for (const char* name : {"Hip", "Knee", "Foot"})
    {
        ::GameObject& bone = CreateGameObjectFromScript(name);
        m_Made.push_back(bone.GetInstanceID());
        // Filled in step with the transforms, so the same index names the same bone in both lists;
        // index 2 is Foot.
        boneObjects.push_back(&bone);
        bones.push_back(Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&bone))->get_transform());
    }
    Ref<Script::GameObject> scripted = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
    Ref<Script::SkinnedMeshRenderer> skin = scripted->AddComponent<Script::SkinnedMeshRenderer>();
    ASSERT_FALSE(skin.IsNull());
    auto& native = *static_cast<::SkinnedMeshRenderer*>(static_cast<::Object*>(skin->EngineObjectGetNativePointer()));
    // Before any bones are set the getter gives an empty array and not null.
    EXPECT_EQ(skin->get_bones()->GetLength(), 0);

    // Element 1 is never assigned and stays null. That makes the gap sit between two real bones,
    // where closing it up would move Foot to the wrong index.
    Ref<Script::SkinnedMeshRenderer::TransformArray> given = Script::SkinnedMeshRenderer::TransformArray::New(3);
    (*given)[0] = bones[0];
    (*given)[2] = bones[2];
    skin->set_bones(given);
    ASSERT_EQ(native.GetBones().size(), 3u);
    // The native list is compared by instance id, and the id is that of the bone's transform, not
    // of its game object.
    EXPECT_EQ(native.GetBones()[0].GetInstanceID(), bones[0]->EngineObjectGetInstanceID());
    EXPECT_TRUE(native.GetBones()[1].IsNull());
    Ref<Script::SkinnedMeshRenderer::TransformArray> read = skin->get_bones();
    // The getter builds its own array; the one handed to the setter is not returned.
    EXPECT_NE(read.Get(), given.Get());
    ASSERT_EQ(read->GetLength(), 3);
    EXPECT_EQ((*read)[0].Get(), bones[0].Get());
    EXPECT_TRUE((*read)[1].IsNull());
    EXPECT_EQ((*read)[2].Get(), bones[2].Get());
    skin->set_bones(nullptr);
    EXPECT_EQ(native.GetBones().size(), 3u);
    // Foot's id is still in the clean-up list, which is harmless because the lookup there skips
    // objects that are gone.
    DestroyObjectHighLevel(boneObjects[2]);
    // The array keeps its length and element 2 turns null, so the indices of the other bones do
    // not shift.
    EXPECT_TRUE((*skin->get_bones())[2].IsNull());

    EXPECT_FALSE(skin->get_updateWhenOffscreen());
    skin->set_updateWhenOffscreen(true);
    EXPECT_TRUE(native.GetUpdateWhenOffscreen());
    EXPECT_TRUE(skin->get_updateWhenOffscreen());

    Script::Bounds box{};
    box.BoundsSetCenter(Script::Vector3{1.0f, 2.0f, 3.0f});
    box.BoundsSetExtents(Script::Vector3{0.5f, 0.25f, 4.0f});
    skin->set_localBounds(box);
    // The three components of each vector differ, so swapped axes, or centre and extents
    // exchanged, would be noticed. Extents pass through unscaled: 4 stays 4.
    EXPECT_EQ(native.GetLocalBounds().m_Center, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(native.GetLocalBounds().m_Extent, Vector3f(0.5f, 0.25f, 4.0f));
    EXPECT_FALSE(native.GetBoundsDirty());
}

// The trail's time and widths are stored as given and read back, and the trail is the renderer
// scripts find on its game object.
TEST_F(ScriptRendererTest, TrailSettingsReachTheNativeTrail)
{
    ::GameObject& object = CreateGameObjectFromScript("Trail");
    m_Made.push_back(object.GetInstanceID());
    Ref<Script::GameObject> scripted = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
    Ref<Script::TrailRenderer> trail = scripted->AddComponent<Script::TrailRenderer>();
    ASSERT_FALSE(trail.IsNull());
    // The cast brings both pointers to the base type before comparing them, since the two
    // references have different static types.
    EXPECT_EQ(scripted->GetComponent<Script::Renderer>().Get(), static_cast<Script::Renderer*>(trail.Get()));
    auto& native = *static_cast<::TrailRenderer*>(static_cast<::Object*>(trail->EngineObjectGetNativePointer()));
    trail->set_time(1.5f);
    trail->set_startWidth(0.75f);
    // A negative width is kept as it is, with no clamping to zero. The values are exact binary
    // fractions, so comparing them with plain equality is sound.
    trail->set_endWidth(-0.25f);
    EXPECT_EQ(native.GetTime(), 1.5f);
    EXPECT_EQ(native.GetStartWidth(), 0.75f);
    EXPECT_EQ(native.GetEndWidth(), -0.25f);
    EXPECT_EQ(trail->get_time(), 1.5f);
    EXPECT_EQ(trail->get_startWidth(), 0.75f);
    EXPECT_EQ(trail->get_endWidth(), -0.25f);

    // The script reference outlives the native trail; from here on, reads and writes through it
    // must raise instead of reaching freed memory.
    DestroyObjectHighLevel(&object);
    EXPECT_EQ(script_api_test::Raised([&] { trail->get_time(); }).first, "NullReferenceException");
    EXPECT_EQ(script_api_test::Raised([&] { trail->set_endWidth(1.0f); }).first, "NullReferenceException");
}

// The line's positions, count and end colours reach the native line; a bad index or count is
// logged and refused.
TEST_F(ScriptRendererTest, LinePositionsAndColoursReachTheNativeLine)
{
    ::GameObject& object = CreateGameObjectFromScript("Line");
    m_Made.push_back(object.GetInstanceID());
    Ref<Script::LineRenderer> line =
        Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object))->AddComponent<Script::LineRenderer>();
    ASSERT_FALSE(line.IsNull());
    auto& native = *static_cast<::LineRenderer*>(static_cast<::Object*>(line->EngineObjectGetNativePointer()));
    line->SetVertexCount(4);
    line->SetPosition(2, Script::Vector3{0.0f, 5.0f, 0.0f});
    line->SetColors(Script::Color{1.0f, 0.0f, 0.0f, 1.0f}, Script::Color{0.0f, 0.0f, 1.0f, 0.5f});
    ASSERT_EQ(native.GetPositions().size(), 4u);
    // Position 3 was never written, so it shows that vertices added by the count start at the
    // origin.
    EXPECT_EQ(native.GetPositions()[3], Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(native.GetPositions()[2], Vector3f(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(native.GetParameters().startColor, ColorRGBA32(255, 0, 0, 255));
    // Colours are stored as bytes: alpha 0.5 times 255 is 127.5, which is expected to round up to
    // 128.
    EXPECT_EQ(native.GetParameters().endColor, ColorRGBA32(0, 0, 255, 128));

    // The order of the cases matters. The first two leave four positions, while the negative count
    // leaves none, so it has to come last.
    const struct
    {
        std::function<void()> call;
        const char* logged;
        size_t count;
    } refused[] = {
        {[&] { line->SetPosition(4, Script::Vector3{1.0f, 1.0f, 1.0f}); }, "LineRenderer.SetPosition index out of bounds!", 4},
        {[&] { line->SetPosition(-1, Script::Vector3{1.0f, 1.0f, 1.0f}); }, "LineRenderer.SetPosition index out of bounds!", 4},
        {[&] { line->SetVertexCount(-2); }, "LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", 0},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.logged);
        // The first two cases log the same text; without clearing, the second could pass on the
        // message of the first.
        m_Log.Clear();
        r.call();
        EXPECT_TRUE(Contains(m_Log.Text(), r.logged)) << m_Log.Text();
        ASSERT_EQ(native.GetPositions().size(), r.count);
        // Position 2 exists only while the line still has its four points; after the negative
        // count there is nothing to index.
        if (r.count == 4)
        {
            EXPECT_EQ(native.GetPositions()[2], Vector3f(0.0f, 5.0f, 0.0f));
        }
    }

    DestroyObjectHighLevel(&object);
    EXPECT_EQ(script_api_test::Raised([&] { line->SetVertexCount(2); }).first, "NullReferenceException");
}

TEST_F(ScriptRendererTest, AScriptAddsASpriteRendererAndReachesItAsARenderer)
{
    ::GameObject& object = CreateGameObjectFromScript("Sprite");
    m_Made.push_back(object.GetInstanceID());
    Ref<Script::GameObject> scripted = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
    Ref<Script::SpriteRenderer> sprite = scripted->AddComponent<Script::SpriteRenderer>();
    ASSERT_FALSE(sprite.IsNull());
    Ref<Script::Renderer> renderer = scripted->GetComponent<Script::Renderer>();
    ASSERT_FALSE(renderer.IsNull());
    // Lookup by the base type must give the very component that was added, as seen through its
    // base class.
    EXPECT_EQ(renderer.Get(), static_cast<Script::Renderer*>(sprite.Get()));
    auto& native = *static_cast<::Renderer*>(static_cast<::Object*>(sprite->EngineObjectGetNativePointer()));
    EXPECT_EQ(native.GetClassID(), 212);
    sprite->set_enabled(false);
    EXPECT_FALSE(native.GetEnabled());
}
