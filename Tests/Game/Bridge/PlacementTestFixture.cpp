/*
 * Extends the bridge suites' scene with what placing links needs: a tag manager that knows the
 * level's tag and layer, and link prefabs for each look whose names tell the tests which one was
 * used. SetUp hands the prefabs to the controller, the helpers add anchors and rocks in grid
 * units, and TearDown clears the static free-build switch and removes the tag manager after the
 * base scene.
 */
#include "Tests/Game/Bridge/PlacementTestFixture.h"

#include "Game/Bridge/GridMath.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace bridge_test
{
namespace ME = MirelEngine;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::BuildingController;

void PlacementTest::SetUp()
{
    BridgeTest::SetUp();
    UseJointPrefab();
    m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Tags->ResetToDefaults();
    m_Tags->AddLayerName(kLevelLayer, BuildingController::kLevelLayer);
    // Rock sets its tag by name, so the name has to be registered before a test makes one.
    m_Tags->AddTagName(TagManager::kFirstUserTag, BuildingController::kLevelTag);
    SetGlobalManager(kManagerTagManager, m_Tags);

    // Each look's copies carry the look's name.
    Ref<ME::GameObject> shelf = MakeGameObject("LinkPrefabs");
    // Under an inactive parent the prefabs do not start their scripts, yet their own active flags
    // stay set, so copies made elsewhere are live.
    shelf->SetActive(false);
    const auto look = [&](const char* name) {
        Ref<ME::GameObject> prefab = MakeGameObject(name, shelf);
        AddScript<Game::StressDisplay>(prefab);
        AddScript<BridgeLink>(prefab);
        return prefab;
    };
    Ref<BuildingController> c = m_Controller;
    c->basicPrefab = look("basic");
    c->basicCrossingPrefab = look("basicCrossing");
    c->basicDeckPrefab = look("basicDeck");
    c->reinforcedPrefab = look("reinforced");
    c->reinforcedCrossingPrefab = look("reinforcedCrossing");
    c->reinforcedDeckPrefab = look("reinforcedDeck");
    c->cablePrefab = look("cable");
    c->basicPrefabVc = look("basicVc");
    c->basicCrossingPrefabVc = look("basicCrossingVc");
    c->basicDeckPrefabVc = look("basicDeckVc");
    c->reinforcedPrefabVc = look("reinforcedVc");
    c->reinforcedCrossingPrefabVc = look("reinforcedCrossingVc");
    c->reinforcedDeckPrefabVc = look("reinforcedDeckVc");
    c->cablePrefabVc = look("cableVc");
    c->connectMarkerPrefab = MakeGameObject("ConnectMarker", shelf);
    BridgeJoint::freeBuild = false;
}

void PlacementTest::TearDown()
{
    // The switch is static and would otherwise carry over into the next test.
    BridgeJoint::freeBuild = false;
    BridgeTest::TearDown();
    // Cleared before the object is destroyed, so the table never points at freed memory.
    SetGlobalManager(kManagerTagManager, nullptr);
    DestroySingleObject(m_Tags);
}

Ref<BridgeJoint> PlacementTest::Anchor(ME::Vector2 at, int32_t kind)
{
    Ref<BridgeJoint> joint = m_Controller->CreateJoint(false, at.x, at.y);
    joint->isFixed = true;
    joint->anchorKind = kind;
    return joint;
}

Ref<ME::BoxCollider> PlacementTest::Rock(ME::Vector2 at, float halfWidth, bool tagged, bool onLevelLayer)
{
    Ref<ME::GameObject> rock = MakeGameObject("Rock");
    rock->get_transform()->set_position(Game::GridMath::GridToWorld(at));
    if (tagged)
        rock->set_tag(Ref<System::String>(System::String::New(BuildingController::kLevelTag)));
    if (onLevelLayer)
        rock->set_layer(kLevelLayer);
    Ref<ME::BoxCollider> box = rock->AddComponent<ME::BoxCollider>();
    // A grid unit is two world units, so a reach of halfWidth to each side takes 4 * halfWidth in
    // all: halfWidth 1 at x = 4 covers x 3 to 5 on the grid.
    box->set_size(ME::Vector3{4.0f * halfWidth, 4.0f * halfWidth, 4.0f});
    return box;
}

int32_t PlacementTest::Markers()
{
    int32_t count = 0;
    // The search passes over inactive objects, so the prefab of the same name on the shelf is not
    // counted.
    Ref<System::TypeArrayOf<ME::Transform>> all = ME::Object::FindObjectsOfType<ME::Transform>();
    for (int32_t i = 0; i < all->GetLength(); ++i)
        if ((*all)[i]->get_gameObject()->get_name()->ToUTF8() == "ConnectMarker")
            ++count;
    return count;
}

} // namespace bridge_test
