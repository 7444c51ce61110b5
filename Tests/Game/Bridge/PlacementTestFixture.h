#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/StressDisplay.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"

#include <string>

// The placement suites' fixture: the bridge suites' engine with a level layer and joint and link prefabs.

class TagManager;

// The placement suites' scene: the bridge suites' engine with the level tag and layer, a joint
// prefab and one link prefab per look, each look's copies named after it.
namespace bridge_test
{
// The layer that carries the level layer's name.
constexpr int32_t kLevelLayer = 12;

class PlacementTest : public BridgeTest
{
protected:
    PlacementTest() : BridgeTest({Game::StressDisplay::StaticClass()}) {}

    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override;
    void TearDown() override;

    // A built link the player drew, its role left to the deck test.
    Ref<Game::BridgeLink> Build(MirelEngine::Vector2 a, MirelEngine::Vector2 b,
                                Game::PartMaterial material = Game::PartMaterial::Basic)
    {
        return m_Controller->CreateLinkBetween(material, Game::LinkRole::Unset, false, false, false, false, a, b);
    }
    Ref<Game::BridgeLink> BuildDeck(MirelEngine::Vector2 a, MirelEngine::Vector2 b)
    {
        return m_Controller->CreateLinkBetween(Game::PartMaterial::Basic, Game::LinkRole::Deck, false, false, true,
                                               false, a, b);
    }
    Ref<Game::BridgeJoint> Anchor(MirelEngine::Vector2 at, int32_t kind);
    // Level geometry: a box reaching halfWidth grid units each way from the grid point, tagged so
    // that it blocks unless asked not to.
    Ref<MirelEngine::BoxCollider> Rock(MirelEngine::Vector2 at, float halfWidth, bool tagged = true,
                                       bool onLevelLayer = false);
    static std::string NameOf(const Ref<Game::BridgeLink>& link)
    {
        return link->get_gameObject()->get_name()->ToUTF8();
    }
    int32_t Markers();

    TagManager* m_Tags = nullptr;
};

} // namespace bridge_test
