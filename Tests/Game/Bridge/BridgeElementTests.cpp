/*
 * Checks how a bridge part finds its controller and renderer, gains and drops its physics body,
 * and swaps its material slots for a highlight, then does the same kind of check on the slot
 * helper and the grid plane. The fixture gives each test four fresh materials, and a test puts
 * some of them on a renderer, acts on the part, and reads the slots back as a string of letters.
 * Parts made through the fixture's helper have already run two frames, so their start-up is over
 * before a test touches them.
 */
#include "Game/Bridge/Parts/BridgeElement.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/Utilities/RendererUtility.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Game::BridgeElement;
using ME::Material;
using MaterialArray = ME::Material::MaterialArray;

// A part whose own mass is not positive.
class MasslessPart final : public BridgeElement
{
    MIREL_CLASS(MasslessPart, BridgeElement, "BridgeTests", "MasslessPart")
    float GetMass() override { return 0.0f; }
    MIREL_METHOD(GetMass)
};

// Handed to OpenAssemblies by the suite's set-up. GoogleTest runs that before it constructs the
// first fixture, whose constructor already asks for MasslessPart's class.
void RegisterBridgeTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<MasslessPart>(image);
}

// An empty list gives an array of length zero, not a null one, for tests that need a renderer
// without slots.
Ref<MaterialArray> Materials(std::initializer_list<Ref<Material>> materials)
{
    Ref<MaterialArray> array = MaterialArray::New(static_cast<int32_t>(materials.size()));
    int32_t i = 0;
    for (const Ref<Material>& material : materials)
        (*array)[i++] = material;
    return array;
}

class BridgeElementTest : public bridge_test::BridgeTest
{
protected:
    BridgeElementTest() : BridgeTest({MasslessPart::StaticClass(), Tarnwell::GridPlane::StaticClass()}) {}
    static void SetUpTestSuite() { OpenAssemblies("BridgeTests.dll", &RegisterBridgeTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        // The body test expects this drag on the native body, so the two values must change
        // together.
        m_Controller->linearDrag = 0.25f;
        // The loop variable is a reference, so the new materials land in the fixture's array. They
        // get a null shader, as the tests only compare which material sits in a slot.
        for (Ref<Material>& material : m_Materials)
            material = SR::New<Material>(Ref<ME::Shader>());
    }

    void TearDown() override
    {
        // The base tears down first, while the materials still exist; they are destroyed after it.
        BridgeTest::TearDown();
        for (Ref<Material>& material : m_Materials)
            ME::Object::DestroyImmediate(Ref<ME::Object>(material.Get()), true);
    }

    // Reaches the engine's own body behind the script-side one, to read the constraints and drag.
    // The casts are unchecked and the result is dereferenced, so the argument must be a live body.
    static ::Rigidbody& NativeBody(const Ref<ME::Rigidbody>& body)
    {
        return *static_cast<::Rigidbody*>(static_cast<::Object*>(body->EngineObjectGetNativePointer()));
    }

    // A part with a renderer of the given slots, injected and started.
    template <class Part>
    Ref<Part> MakePart(Ref<MaterialArray> slots)
    {
        Ref<ME::GameObject> object = MakeGameObject("Part");
        Ref<ME::Renderer> renderer = object->AddComponent<ME::MeshRenderer>();
        // Renderer and slots are in place before the script is added, so the part finds them when
        // it starts.
        renderer->set_sharedMaterials(slots);
        Ref<Part> part = AddScript<Part>(object);
        Frames(2);
        return part;
    }

    // Writes one letter per slot, 'a' to 'd' for m_Materials[0] to [3], comparing by identity. A
    // slot holding none of the four adds nothing, so slots {a, null, c} would read "ac".
    std::string Slots(const Ref<ME::Renderer>& renderer)
    {
        std::string names;
        Ref<MaterialArray> slots = renderer->get_sharedMaterials();
        for (int32_t i = 0; i < slots->GetLength(); ++i)
            for (int m = 0; m < 4; ++m)
                if ((*slots)[i].Get() == m_Materials[m].Get())
                    names += static_cast<char>('a' + m);
        return names;
    }

    Ref<Material> m_Materials[4];
};

TEST_F(BridgeElementTest, StartUpFindsTheControllerRendererAndTransform)
{
    Ref<BridgeElement> part = MakePart<Game::BridgeLink>(Materials({m_Materials[0]}));
    EXPECT_EQ(part->GetController().Get(), m_Controller.Get());
    EXPECT_EQ(part->partRenderer.Get(), part->GetComponent<ME::Renderer>().Get());
    EXPECT_EQ(part->cachedTransform.Get(), part->get_transform().Get());
    EXPECT_FALSE(part->HasBody());
}

TEST_F(BridgeElementTest, SetPhysicalKeepsOneBodyReappliesConstraintsAndNeverGivesMassZero)
{
    Ref<BridgeElement> part = MakePart<Game::BridgeLink>(Materials({}));
    part->SetPhysical(true, true);
    ASSERT_TRUE(part->HasBody());
    // Kept so that later calls can be shown to reuse this very body.
    Ref<ME::Rigidbody> body = part->body;
    EXPECT_EQ(NativeBody(body).GetConstraints(), 48u);
    EXPECT_FALSE(body->get_useGravity());
    EXPECT_FLOAT_EQ(NativeBody(body).GetDrag(), 0.25f);
    EXPECT_FLOAT_EQ(body->get_mass(), 1.0f);

    part->SetPhysical(true, false);
    // Switching on a part that already has a body only changes its constraints: 48 with the second
    // argument true, 0 with it false.
    EXPECT_EQ(part->body.Get(), body.Get());
    EXPECT_EQ(NativeBody(body).GetConstraints(), 0u);
    part->SetPhysical(true, true);
    // Counts the components on the object, since a second body would not show through the part's
    // own reference.
    EXPECT_EQ(part->GetComponents<ME::Rigidbody>()->GetLength(), 1);
    EXPECT_EQ(NativeBody(body).GetConstraints(), 48u);

    // Off: the body goes at the end of the frame; on again after that makes a new one.
    part->SetPhysical(false, false);
    EXPECT_FALSE(part->HasBody());
    Frame();
    EXPECT_TRUE(part->GetComponent<ME::Rigidbody>().IsNull());
    part->SetPhysical(true, false);
    EXPECT_TRUE(part->HasBody());

    Ref<BridgeElement> massless = MakePart<MasslessPart>(Materials({}));
    massless->SetPhysical(true, false);
    // GetMass returns 0 here, yet the body ends up with mass 1.
    EXPECT_FLOAT_EQ(massless->body->get_mass(), 1.0f);
    EXPECT_EQ(TakeLog(), "");
}

// Parts come from prefabs: a copy keeps its renderer's slots and its highlight material.
TEST_F(BridgeElementTest, ACopyOfAPartKeepsItsMaterials)
{
    Ref<ME::GameObject> object = MakeGameObject("Prefab");
    object->AddComponent<ME::MeshRenderer>()->set_sharedMaterials(Materials({m_Materials[0], m_Materials[1]}));
    AddScript<Game::BridgeLink>(object)->highlightMaterial = m_Materials[2];
    Ref<ME::GameObject> copy = Tarnwell::GameObjectHelpers::Instantiate(
        object, nullptr, std::nullopt, std::nullopt, std::nullopt, nullptr, Tarnwell::SpawnActivation::LikeTemplate);
    // Slots compares identity, so "ab" shows that the copy shares the template's materials and has
    // no duplicates of its own.
    EXPECT_EQ(Slots(copy->GetComponent<ME::Renderer>()), "ab");
    EXPECT_EQ(copy->GetComponent<Game::BridgeLink>()->highlightMaterial.Get(), m_Materials[2].Get());
}

TEST_F(BridgeElementTest, HighlightWaitsForTheCacheAndRestoresTheCachedSlots)
{
    Ref<BridgeElement> part = MakePart<Game::BridgeLink>(Materials({m_Materials[0], m_Materials[1]}));
    Ref<ME::Renderer> renderer = part->partRenderer;
    part->highlightMaterial = m_Materials[3];

    // Before the cache: the highlight waits, and an unhighlight cancels it.
    part->Highlight();
    // The request counts as highlighted at once, even though the slots stay untouched until the
    // cache exists.
    EXPECT_TRUE(part->IsHighlighted());
    EXPECT_EQ(Slots(renderer), "ab");
    part->Unhighlight();
    part->RefreshMaterialCache();
    EXPECT_EQ(Slots(renderer), "ab");

    // Asked before a later cache, it is applied when the cache is made.
    part->materialsCached = false;
    // Clearing the flag by hand puts the part back in its state before caching, so the next
    // highlight has to wait again.
    part->Highlight();
    // Asking twice must have the same effect as asking once.
    part->Highlight();
    EXPECT_EQ(Slots(renderer), "ab");
    part->RefreshMaterialCache();
    // The highlight material fills both slots, not just the first.
    EXPECT_EQ(Slots(renderer), "dd");
    EXPECT_TRUE(part->pendingHighlight.IsNull());

    // Restoring puts back as many slots as were cached, though the renderer has more by now.
    renderer->set_sharedMaterials(Materials({m_Materials[3], m_Materials[3], m_Materials[2]}));
    part->Unhighlight();
    EXPECT_FALSE(part->IsHighlighted());
    // The cache holds a and b while the renderer now has d, d, c. The first two slots are put back
    // and the third stays, giving "abc".
    EXPECT_EQ(Slots(renderer), "abc");
}

TEST_F(BridgeElementTest, SetMaterialAtChangesOneSlotAndRefusesAnIndexOutsideTheArray)
{
    Ref<ME::Renderer> renderer = (MakeGameObject("Shown"))->AddComponent<ME::MeshRenderer>();
    renderer->set_sharedMaterials(Materials({m_Materials[0], m_Materials[1]}));
    Game::RendererUtility::SetMaterialAt(renderer, 1, m_Materials[2]);
    EXPECT_EQ(Slots(renderer), "ac");
    // Two slots allow the indices 0 and 1, so 2 is the first one past the end.
    EXPECT_THROW(Game::RendererUtility::SetMaterialAt(renderer, 2, m_Materials[3]), SR::ManagedException);
    EXPECT_THROW(Game::RendererUtility::SetMaterialAt(renderer, -1, m_Materials[3]), SR::ManagedException);
    // The refused calls left the slots as they were.
    EXPECT_EQ(Slots(renderer), "ac");
    EXPECT_THROW(Game::RendererUtility::SetMaterialAt(nullptr, 0, m_Materials[3]), SR::ManagedException);
}

TEST_F(BridgeElementTest, GridPlaneStepsByModeAndShowsTheModesMaterial)
{
    Ref<ME::GameObject> object = MakeGameObject("Plane");
    Ref<ME::Renderer> renderer = object->AddComponent<ME::MeshRenderer>();
    Ref<Tarnwell::GridPlane> plane = AddScript<Tarnwell::GridPlane>(object);
    plane->halfStepMaterial = m_Materials[0];
    plane->fullStepMaterial = m_Materials[1];
    // Before any mode is set the plane already steps by 0.5, as in mode 0.
    EXPECT_EQ(plane->GetGridStep(), 0.5f);
    plane->SetGridMode(1);
    EXPECT_EQ(plane->GetGridStep(), 1.0f);
    EXPECT_EQ(Slots(renderer), "b");
    plane->SetGridMode(0);
    EXPECT_EQ(Slots(renderer), "a");
    // Setting an unknown mode does not raise; the exception comes only when the step is asked for.
    plane->SetGridMode(2);
    EXPECT_THROW(plane->GetGridStep(), SR::ManagedException);
}

} // namespace
