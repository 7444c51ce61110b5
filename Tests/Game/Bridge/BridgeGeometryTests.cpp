#include "Game/Bridge/BridgeInteractionMass.h"
#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/ImpactMass.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace Persistence = Game::Persistence;
using SR::Ref;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::LinkRole;
using Game::PartMaterial;
using ME::Vector2;
using ME::Vector3;

// What the link reads of a vehicle body.
class VehicleDouble final : public Tarnwell::InjectableBehaviour, public Game::IBridgeInteractionMass
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleDouble, Tarnwell::InjectableBehaviour, "BridgeGeometryTests",
                                    "VehicleDouble")
    MIREL_IMPLEMENTS(Game::IBridgeInteractionMass)
    VehicleDouble() : InjectableBehaviour() {}

    float get_bridgeInteractionMass() override { return 1000.0f; }
    float get_bridgeCollisionFactor() override { return 0.3f; }
    MIREL_METHOD(get_bridgeInteractionMass)
    MIREL_METHOD(get_bridgeCollisionFactor)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

void RegisterBridgeGeometryTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<VehicleDouble>(image);
}

constexpr int32_t kVehicleLayer = 12;
constexpr int32_t kImpactLayer = 13;

class BridgeGeometryTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("BridgeGeometryTests.dll", &RegisterBridgeGeometryTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        UseJointPrefab();
    }

    Ref<BridgeJoint> Joint(float x, float y) { return m_Controller->CreateJoint(false, x, y); }

    // A link with its stress display and, when asked, a renderer with one material, set up between
    // two new joints.
    Ref<BridgeLink> Link(Vector2 a, Vector2 b, LinkRole role = LinkRole::Support, bool withRenderer = false)
    {
        Ref<ME::GameObject> object = MakeGameObject("Link");
        AddScript<Game::StressDisplay>(object);
        if (withRenderer)
        {
            Ref<ME::Material> material = ME::ScriptableObject::CreateInstance<ME::Material>();
            material->set_mainTextureScale(Vector2{1.0f, 0.5f});
            AddScript<ME::Renderer>(object)->set_material(material);
        }
        Ref<BridgeLink> link = AddScript<BridgeLink>(object);
        Frames(2);
        link->Setup(PartMaterial::Basic, Joint(a.x, a.y), Joint(b.x, b.y), role, false, false);
        return link;
    }

    static void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }
    static void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
    static Vector3 Column(const ME::Matrix4x4& m, int32_t i)
    {
        const ME::Vector4 c = m.Matrix4x4GetColumn(i);
        return Vector3{c.x, c.y, c.z};
    }
};

TEST_F(BridgeGeometryTest, TheFramesRunAlongTheLinkFromEndZero)
{
    Ref<BridgeLink> link = Link(Vector2{1.0f, 1.0f}, Vector2{3.0f, 1.0f});
    // Grid +x is world -x.
    const ME::Matrix4x4 world = link->GetWorldFrame();
    ExpectNear(Column(world, 0), Vector3{-1.0f, 0.0f, 0.0f});
    ExpectNear(Column(world, 1), Vector3{0.0f, 1.0f, 0.0f});
    ExpectNear(Column(world, 3), Vector3{-2.0f, 2.0f, 0.0f});
    EXPECT_EQ(world.m33, 1.0f);
    const Vector3 local = world.Matrix4x4Inverse().Matrix4x4MultiplyPoint3x4(Game::GridMath::GridToWorld(2.0f, 1.5f));
    ExpectNear(Vector2{local.x * 0.5f, local.y * 0.5f}, Vector2{1.0f, 0.5f});

    const ME::Matrix4x4 grid = link->GetGridFrame();
    ExpectNear(Column(grid, 0), Vector3{1.0f, 0.0f, 0.0f});
    ExpectNear(Column(grid, 1), Vector3{0.0f, -1.0f, 0.0f});
    ExpectNear(Column(grid, 3), Vector3{1.0f, 1.0f, 0.0f});
    ExpectNear(link->ToLinkCoordinates(Vector2{2.0f, 1.5f}), Vector2{1.0f, -0.5f});
}

TEST_F(BridgeGeometryTest, AHitReachesAHundredthPastTheEndsAndBesideTheTolerance)
{
    Ref<BridgeLink> link = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f});
    struct Case
    {
        Vector2 point;
        bool hit;
    };
    const Case cases[] = {
        {{-0.009f, 0.0f}, true}, {{-0.011f, 0.0f}, false}, {{2.009f, 0.0f}, true},  {{2.011f, 0.0f}, false},
        {{1.0f, 0.109f}, true},  {{1.0f, -0.109f}, true},  {{1.0f, 0.111f}, false}, {{1.0f, -0.111f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link->HitTest(c.point, 0.1f), c.hit) << c.point.x << ", " << c.point.y;
}

TEST_F(BridgeGeometryTest, ASegmentOverlapsWhenItLiesAlongTheLinkWithinTheLimits)
{
    Ref<BridgeLink> link = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f});
    struct Case
    {
        Vector2 start;
        Vector2 end;
        bool overlaps;
    };
    const Case cases[] = {
        // The same segment, either way round.
        {{0.0f, 0.0f}, {2.0f, 0.0f}, true},
        {{2.0f, 0.0f}, {0.0f, 0.0f}, true},
        // One end shared, 5.7 degrees off, the free end 0.1 beside the link.
        {{0.0f, 0.0f}, {1.0f, 0.1f}, true},
        // Too steep, and too far beside it.
        {{0.0f, 0.0f}, {1.0f, 0.3f}, false},
        {{0.0f, 0.4f}, {2.0f, 0.4f}, false},
        // Parallel and near, inside; and the link inside a longer segment.
        {{0.5f, 0.2f}, {1.5f, 0.2f}, true},
        {{-1.0f, 0.0f}, {3.0f, 0.0f}, true},
        // Continuing the link, and crossing it at a right angle.
        {{2.0f, 0.0f}, {4.0f, 0.0f}, false},
        {{1.0f, -1.0f}, {1.0f, 1.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link->Overlaps(c.start, c.end), c.overlaps)
            << c.start.x << ", " << c.start.y << " - " << c.end.x << ", " << c.end.y;

    m_Controller->overlapAngle = 5.0f;
    EXPECT_FALSE(link->Overlaps(Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.1f}));
}

TEST_F(BridgeGeometryTest, TheVisualSpansTheBodiesWithTilesOfWholeSegments)
{
    // Vertical: a quarter turn clockwise about z, twice the grid length.
    Ref<BridgeLink> vertical = Link(Vector2{1.0f, 0.0f}, Vector2{1.0f, 1.5f});
    Ref<ME::Transform> visual = vertical->get_transform();
    EXPECT_NEAR(visual->get_localEulerAngles().z, 270.0f, 1e-3f);
    ExpectNear(visual->get_localScale(), Vector3{3.0f, 1.0f, 1.0f});
    ExpectNear(visual->get_localPosition(), Vector3{-2.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(vertical->visualLength, 3.0f);
    // The mesh's far end (local -x) lands on end 1.
    ExpectNear(visual->TransformPoint(Vector3{-1.0f, 0.0f, 0.0f}), Game::GridMath::GridToWorld(1.0f, 1.5f));

    struct Case
    {
        float length;
        int32_t texturesPerSegment;
        float tiling;
    };
    const Case cases[] = {{2.6f, 1, 3.0f}, {2.5f, 1, 2.0f}, {3.5f, 1, 4.0f}, {2.6f, 2, 1.5f}};
    for (const Case& c : cases)
    {
        Ref<BridgeLink> link = Link(Vector2{0.0f, 3.0f}, Vector2{c.length, 3.0f}, LinkRole::Support, true);
        link->texturesPerSegment = c.texturesPerSegment;
        link->visualEnd = Vector2{0.0f, 0.0f};
        link->UpdateVisual();
        EXPECT_FLOAT_EQ(link->textureTiling, c.tiling) << c.length;
        // Without vertex colours the material takes the tiling, keeping its y scale.
        const Vector2 scale = link->partRenderer->get_sharedMaterials()->Data()[0]->get_mainTextureScale();
        ExpectNear(scale, Vector2{c.tiling, 0.5f});
    }
}

TEST_F(BridgeGeometryTest, TheVisualMovesOnlyOnceAnEndMovedMoreThanAHundredth)
{
    Ref<BridgeLink> link = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f});
    Ref<BridgeJoint> end = link->GetEnd(1);
    Ref<ME::Transform> visual = link->get_transform();
    end->SetPhysical(true, true);

    // The body's position counts, not the transform's.
    end->body->set_position(Game::GridMath::GridToWorld(2.005f, 0.0f));
    link->UpdateVisual();
    EXPECT_FLOAT_EQ(visual->get_localScale().x, 4.0f);
    ExpectNear(link->visualEnd, Vector2{2.0f, 0.0f});

    end->body->set_position(Game::GridMath::GridToWorld(2.0f, 1.0f));
    link->UpdateVisual();
    ExpectNear(link->visualEnd, Vector2{2.0f, 1.0f});
    EXPECT_NEAR(visual->get_localScale().x, 2.0f * std::sqrt(5.0f), 1e-4f);
    EXPECT_NEAR(visual->get_localEulerAngles().z, 360.0f - 26.56505f, 1e-3f);
}

TEST_F(BridgeGeometryTest, AMaterialGoesOverWithTheTargetsTextureScale)
{
    Ref<BridgeLink> link = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f}, LinkRole::Support, true);
    Ref<ME::Material> linkMaterial = link->partRenderer->get_sharedMaterials()->Data()[0];
    Ref<ME::GameObject> target = MakeGameObject("Target");
    Ref<ME::Material> before = ME::ScriptableObject::CreateInstance<ME::Material>();
    before->set_mainTextureScale(Vector2{7.0f, 3.0f});
    Ref<ME::Renderer> renderer = AddScript<ME::Renderer>(target);
    renderer->set_material(before);

    link->ApplyMaterialKeepingScale(target);
    Ref<ME::Material> applied = renderer->get_sharedMaterials()->Data()[0];
    ExpectNear(applied->get_mainTextureScale(), Vector2{7.0f, 3.0f});
    // The scale went onto the target's own copy, not onto the link's material.
    EXPECT_NE(applied.Get(), linkMaterial.Get());
    ExpectNear(linkMaterial->get_mainTextureScale(), Vector2{2.0f, 0.5f});
}

TEST_F(BridgeGeometryTest, ALinkBecomesItsPartRecordAndMatchesItEitherWayRound)
{
    Ref<BridgeLink> deck = Link(Vector2{1.0f, 2.0f}, Vector2{3.0f, 2.5f}, LinkRole::Deck);
    Ref<Persistence::BridgePartRecord> record = deck->ToRecord();
    EXPECT_EQ(record->kind, Persistence::BridgePartKind::Kind1);
    EXPECT_EQ(record->flag, Persistence::BridgePartFlag::Set);
    EXPECT_EQ(record->start->x, 1.0f);
    EXPECT_EQ(record->start->y, 2.0f);
    EXPECT_EQ(record->end->x, 3.0f);
    EXPECT_EQ(record->end->y, 2.5f);
    Ref<BridgeLink> support = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f});
    support->material = PartMaterial::Cable;
    EXPECT_EQ(support->ToRecord()->flag, Persistence::BridgePartFlag::Cleared);
    EXPECT_EQ(support->ToRecord()->kind, Persistence::BridgePartKind::Kind3);

    struct Case
    {
        Vector2 start;
        Vector2 end;
        bool matches;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, {2.0f, 0.0f}, true},      {{2.0f, 0.0f}, {0.0f, 0.0f}, true},
        {{0.009f, 0.0f}, {2.0f, 0.0f}, true},    {{0.01f, 0.0f}, {2.0f, 0.0f}, false},
        {{0.0f, 0.0f}, {2.6f, 0.0f}, false},     {{0.0f, 0.0f}, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        Ref<Persistence::BridgePartRecord> r = SR::New<Persistence::BridgePartRecord>(
            Persistence::BridgePartKind::Kind1, Persistence::BridgePartFlag::Cleared, c.start.x, c.start.y, c.end.x,
            c.end.y);
        EXPECT_EQ(support->MatchesRecord(r), c.matches) << c.start.x << " - " << c.end.x;
    }
}

class BridgeImpactTest : public BridgeGeometryTest
{
protected:
    void SetUp() override
    {
        BridgeGeometryTest::SetUp();
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        m_Tags->AddLayerName(kVehicleLayer, "Vehicle");
        m_Tags->AddLayerName(kImpactLayer, "ImpactBody");
        SetGlobalManager(kManagerTagManager, m_Tags);
        m_Controller->jointGravity = 0.0f;
        // End 0 and end 1 weigh 1 + 1 each.
        m_Link = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f});
        for (int32_t i = 0; i < 2; ++i)
            m_Link->GetEnd(i)->SetPhysical(true, true);
    }

    void TearDown() override
    {
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        BridgeGeometryTest::TearDown();
    }

    // A hit by the object's collider at a grid point, with the world relative velocity.
    Ref<ME::Collision> Hit(const Ref<ME::GameObject>& object, Vector2 at, Vector3 velocity)
    {
        Ref<ME::Collision> collision = SR::New<ME::Collision>();
        collision->m_Collider = object->GetComponent<ME::Collider>();
        collision->m_RelativeVelocity = velocity;
        collision->m_Contacts = ME::ContactPointArray::New(1);
        (*collision->m_Contacts)[0].m_Point = Game::GridMath::GridToWorld(at);
        return collision;
    }

    Ref<ME::GameObject> Body(const char* name, int32_t layer, Ref<ME::GameObject> parent = nullptr)
    {
        Ref<ME::GameObject> object = MakeGameObject(name, parent);
        object->set_layer(layer);
        object->AddComponent(SR::TypeOf<ME::BoxCollider>());
        return object;
    }

    Vector2 Pending(int32_t end) { return m_Link->GetEnd(end)->pendingVelocity; }

    TagManager* m_Tags = nullptr;
    Ref<BridgeLink> m_Link;
};

TEST_F(BridgeImpactTest, AVehicleHitPassesItsMomentumToTheEndsByWhereItLands)
{
    Ref<ME::GameObject> root = MakeGameObject("Vehicle");
    root->set_layer(kVehicleLayer);
    AddScript<VehicleDouble>(MakeGameObject("Chassis", root));
    Ref<ME::GameObject> wheel = Body("Wheel", kVehicleLayer, root);

    // 1000 * 0.3 = 300 at 2 world units per second, a quarter of the way along: three quarters to
    // end 0. Across the link the momentum counts whole; each end weighs 2, and a world velocity is
    // half as much in grid units.
    m_Link->OnCollisionEnter(Hit(wheel, Vector2{0.5f, 0.0f}, Vector3{0.0f, -2.0f, 0.0f}));
    ExpectNear(Pending(0), Vector2{0.0f, -600.0f * 0.75f / 2.0f * 0.5f});
    ExpectNear(Pending(1), Vector2{0.0f, -600.0f * 0.25f / 2.0f * 0.5f});

    // Along the link only impactAlongShare of it.
    m_Controller->impactAlongShare = 0.25f;
    m_Link->OnCollisionEnter(Hit(wheel, Vector2{1.0f, 0.0f}, Vector3{-2.0f, 0.0f, 0.0f}));
    ExpectNear(Pending(0), Vector2{600.0f * 0.25f * 0.5f / 2.0f * 0.5f, 0.0f});
    ExpectNear(Pending(1), Pending(0));
}

TEST_F(BridgeImpactTest, TheImpactMassComesFromTheLayerAndNothingPassesOutsideTheLink)
{
    // On the vehicle layer without a vehicle: the other body's mass.
    Ref<ME::GameObject> crate = Body("Crate", kVehicleLayer);
    crate->AddComponent(SR::TypeOf<ME::Rigidbody>());
    crate->GetComponent<ME::Rigidbody>()->set_mass(8.0f);
    // On the impact layer: the impact-mass component's.
    Ref<ME::GameObject> boulder = Body("Boulder", kImpactLayer);
    AddScript<Game::ImpactMass>(boulder)->impactMass = 50.0f;
    Ref<ME::GameObject> plain = Body("Plain", kImpactLayer);
    Ref<ME::GameObject> ground = Body("Ground", 0);

    const Vector3 down{0.0f, -2.0f, 0.0f};
    struct Case
    {
        Ref<ME::GameObject> object;
        float mass;
    };
    const Case cases[] = {{crate, 8.0f}, {boulder, 50.0f}, {plain, 0.0f}, {ground, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(m_Link->GetImpactMass(Hit(c.object, Vector2{1.0f, 0.0f}, down)), c.mass) << c.mass;

    // A contact past an end, a massless hit and a broken link pass nothing.
    m_Link->OnCollisionEnter(Hit(boulder, Vector2{2.1f, 0.0f}, down));
    m_Link->OnCollisionEnter(Hit(ground, Vector2{1.0f, 0.0f}, down));
    ExpectNear(Pending(0), Vector2{0.0f, 0.0f});
    ExpectNear(Pending(1), Vector2{0.0f, 0.0f});
    m_Link->OnCollisionEnter(Hit(boulder, Vector2{2.0f, 0.0f}, down));
    ExpectNear(Pending(1), Vector2{0.0f, -100.0f / 2.0f * 0.5f});
}

} // namespace
