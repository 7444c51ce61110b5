/*
 * Checks a bridge link's geometry, its handling of impacts and the colours of its stress display,
 * against numbers worked out by hand. Joints and links are given in grid units, and many results
 * are read in world units, where lengths double and x changes sign. BridgeGeometryTest builds
 * joints and links through the shared controller; the impact fixture adds layer names and a ready
 * link, and the stress fixture adds materials, meshes and a running simulation. A test link gets
 * its components first, then some frames, then Setup, and the tests read or change its state after
 * that.
 */
#include "Game/Bridge/Parts/BridgeInteractionMass.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/ImpactMass.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "ScriptAPI/Assets/Resources.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Game/Bridge/Parts/StressDisplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace Persistence = Game::Persistence;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::LinkRole;
using Game::PartMaterial;
using ME::Vector2;
using ME::Vector3;
using SR::Ref;

// What the link reads of a vehicle body.
class VehicleDouble final : public Tarnwell::InjectableBehaviour, public Game::IBridgeInteractionMass
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleDouble, Tarnwell::InjectableBehaviour, "BridgeGeometryTests",
                                    "VehicleDouble")
    MIREL_IMPLEMENTS(Game::IBridgeInteractionMass)
    VehicleDouble() : InjectableBehaviour() {}

    // With the factor below this gives 1000 * 0.3 = 300, the mass the vehicle test expects the
    // link to feel. Its expected velocities are worked out from that product, so a change to
    // either number has to be carried over there.
    float get_bridgeInteractionMass() override { return 1000.0f; }
    float get_bridgeCollisionFactor() override { return 0.3f; }
    MIREL_METHOD(get_bridgeInteractionMass)
    MIREL_METHOD(get_bridgeCollisionFactor)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// SetUpTestSuite hands this function to OpenAssemblies as the callback that fills the test
// assembly. A further script class for these tests is to be registered here as well, before a test
// adds it to an object.
void RegisterBridgeGeometryTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<VehicleDouble>(image);
}

// These are layer numbers. The constants of the same names inside BridgeLink are the layers'
// names, and BridgeImpactTest::SetUp ties the two together, so the qualifier decides which one a
// line means.
constexpr int32_t kVehicleLayer = 12;
constexpr int32_t kImpactLayer = 13;

// Base of all the fixtures here. It supplies links in grid coordinates and comparisons with a
// tolerance; the derived fixtures call its SetUp before their own work and its TearDown after it.
class BridgeGeometryTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("BridgeGeometryTests.dll", &RegisterBridgeGeometryTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        UseJointPrefab();
    }

    void TearDown() override
    {
        // The base goes first because it takes down what the test built. Were the materials
        // destroyed before that, renderers still in place would be left pointing at dead ones.
        BridgeTest::TearDown();
        // The test's materials and the renderers' copies that nothing holds any more, as an
        // unload of unused assets would.
        Ref<System::TypeArrayOf<ME::Material>> materials = ME::Resources::FindObjectsOfTypeAll<ME::Material>();
        // The array is a list taken beforehand, so destroying a material while walking it shifts
        // no index and skips no entry.
        for (int32_t i = 0; i < materials->GetLength(); ++i)
            ME::Object::DestroyImmediate(Ref<ME::Object>((*materials)[i].Get()), true);
    }

    // Takes grid coordinates. The false asks for a built joint rather than a preview one.
    Ref<BridgeJoint> Joint(float x, float y) { return m_Controller->CreateJoint(false, x, y); }

    // Without a shader: the values live in the material's working properties.
    static Ref<ME::Material> NewMaterial() { return SR::New<ME::Material>(Ref<ME::Shader>()); }

    // A link with its stress display and, when asked, a renderer with one material, set up between
    // two new joints.
    Ref<BridgeLink> Link(Vector2 a, Vector2 b, LinkRole role = LinkRole::Support, bool withRenderer = false)
    {
        // The display is added before the link, so that it is already on the object when the
        // link's references are filled in.
        Ref<ME::GameObject> object = MakeGameObject("Link");
        AddScript<Game::StressDisplay>(object);
        if (withRenderer)
        {
            Ref<ME::Material> material = NewMaterial();
            // The y scale of 0.5 is a marker: the tiling is written into x, and tests check that
            // 0.5 is still in y afterwards.
            material->set_primaryTextureScale(Vector2{1.0f, 0.5f});
            object->AddComponent<ME::MeshRenderer>()->set_material(material);
        }
        Ref<BridgeLink> link = AddScript<BridgeLink>(object);
        // The two frames let the new scripts wake and receive their dependencies. Setup relies on
        // them, so it cannot be moved up.
        Frames(2);
        // C++ leaves open which of the two Joint calls runs first, so the order in which the
        // joints are created is not fixed. Which one becomes end 0 is: that follows from the
        // argument position, a for end 0 and b for end 1.
        link->Setup(PartMaterial::Basic, Joint(a.x, a.y), Joint(b.x, b.y), role, false, false);
        return link;
    }

    // Uses EXPECT rather than ASSERT, so one call reports all the components that are off and the
    // test goes on. A failure is reported at the lines in here, not at the caller's, so the values
    // have to tell which check it was.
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
    // Drops the fourth component. Columns 0 and 1 are then the frame's axes and column 3 its
    // origin; the corner element m33 has to be checked apart from this.
    static Vector3 Column(const ME::Matrix4x4& m, int32_t i)
    {
        const ME::Vector4 c = m.Matrix4x4GetColumn(i);
        return Vector3{c.x, c.y, c.z};
    }
};

TEST_F(BridgeGeometryTest, TheFramesRunAlongTheLinkFromEndZero)
{
    // End 0 at grid (1, 1) is world (-2, 2), since x is doubled and negated and y is doubled. That
    // is the origin expected in column 3.
    Ref<BridgeLink> link = Link(Vector2{1.0f, 1.0f}, Vector2{3.0f, 1.0f});
    // Grid +x is world -x.
    const ME::Matrix4x4 world = link->GetWorldFrame();
    ExpectNear(Column(world, 0), Vector3{-1.0f, 0.0f, 0.0f});
    ExpectNear(Column(world, 1), Vector3{0.0f, 1.0f, 0.0f});
    ExpectNear(Column(world, 3), Vector3{-2.0f, 2.0f, 0.0f});
    EXPECT_EQ(world.m33, 1.0f);
    // Grid (2, 1.5) is world (-4, 3), which lies (-2, 1) from the frame's origin. Along the axes
    // (-1, 0) and (0, 1) that is (2, 1), and half of it is (1, 0.5) in grid units.
    const Vector3 local = world.Matrix4x4Inverse().Matrix4x4MultiplyPoint3x4(Game::GridMath::GridToWorld(2.0f, 1.5f));
    ExpectNear(Vector2{local.x * 0.5f, local.y * 0.5f}, Vector2{1.0f, 0.5f});

    // The grid frame keeps x but turns its second axis to (0, -1). The same point is therefore at
    // -0.5 across the link here and at +0.5 in the world frame; code that mixes the two frames
    // gets the side wrong.
    const ME::Matrix4x4 grid = link->GetGridFrame();
    ExpectNear(Column(grid, 0), Vector3{1.0f, 0.0f, 0.0f});
    ExpectNear(Column(grid, 1), Vector3{0.0f, -1.0f, 0.0f});
    ExpectNear(Column(grid, 3), Vector3{1.0f, 1.0f, 0.0f});
    ExpectNear(link->ToLinkCoordinates(Vector2{2.0f, 1.5f}), Vector2{1.0f, -0.5f});
}

TEST_F(BridgeGeometryTest, AHitReachesAHundredthPastTheEndsAndBesideTheTolerance)
{
    // The link lies on the x axis with end 0 at the origin, so a point's x is its place along the
    // link and its y the distance beside it.
    Ref<BridgeLink> link = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f});
    struct Case
    {
        Vector2 point;
        bool hit;
    };
    // The cases stand a thousandth on either side of each limit. Along the link these are -0.01
    // and 2.01; across it, the tolerance of 0.1 passed below plus 0.01 makes 0.11 on both sides.
    // The gap keeps float rounding from deciding a case.
    const Case cases[] = {
        {{-0.009f, 0.0f}, true}, {{-0.011f, 0.0f}, false}, {{2.009f, 0.0f}, true},  {{2.011f, 0.0f}, false},
        {{1.0f, 0.109f}, true},  {{1.0f, -0.109f}, true},  {{1.0f, 0.111f}, false}, {{1.0f, -0.111f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link->HitTest(c.point, 0.1f), c.hit) << c.point.x << ", " << c.point.y;
}

TEST_F(BridgeGeometryTest, ASegmentOverlapsWhenItLiesAlongTheLinkWithinTheLimits)
{
    // The fixed side of the comparison, from (0, 0) to (2, 0). The cases depend on the
    // controller's default overlap limits, so a change of those defaults can turn their results.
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

    // The third case above was accepted at atan(0.1), about 5.7 degrees. With the limit lowered to
    // 5 the same segment is refused, which shows that the angle is read from the controller at the
    // time of the call.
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
    // The length is rounded to whole segments and then divided by texturesPerSegment: 2.6 gives 3,
    // and with two textures to a segment 3 / 2 = 1.5. The halves go to the even number, 2.5 to 2
    // and 3.5 to 4, so a rounding that takes halves upward would fail the second case.
    const Case cases[] = {{2.6f, 1, 3.0f}, {2.5f, 1, 2.0f}, {3.5f, 1, 4.0f}, {2.6f, 2, 1.5f}};
    for (const Case& c : cases)
    {
        Ref<BridgeLink> link = Link(Vector2{0.0f, 3.0f}, Vector2{c.length, 3.0f}, LinkRole::Support, true);
        link->texturesPerSegment = c.texturesPerSegment;
        // Setup has already placed the visual, and UpdateVisual does nothing while the ends are
        // where it last saw them. A false remembered end makes it run again, now with the new
        // texturesPerSegment.
        link->visualEnd = Vector2{0.0f, 0.0f};
        link->UpdateVisual();
        EXPECT_FLOAT_EQ(link->textureTiling, c.tiling) << c.length;
        // Without vertex colours the material takes the tiling, keeping its y scale.
        const Vector2 scale = link->partRenderer->get_sharedMaterials()->Data()[0]->get_primaryTextureScale();
        ExpectNear(scale, Vector2{c.tiling, 0.5f});
    }
}

TEST_F(BridgeGeometryTest, TheVisualMovesOnlyOnceAnEndMovedMoreThanAHundredth)
{
    Ref<BridgeLink> link = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f});
    Ref<BridgeJoint> end = link->GetEnd(1);
    Ref<ME::Transform> visual = link->get_transform();
    // Gives the end joint a body, so that its position can be set apart from the transform's in
    // the steps below.
    end->SetPhysical(true, true);

    // The body's position counts, not the transform's.
    end->body->set_position(Game::GridMath::GridToWorld(2.005f, 0.0f));
    link->UpdateVisual();
    EXPECT_FLOAT_EQ(visual->get_localScale().x, 4.0f);
    ExpectNear(link->visualEnd, Vector2{2.0f, 0.0f});

    // From (0, 0) to (2, 1) the length is the root of 5 in grid units, about 4.472 in world units.
    // The slope is atan(1 / 2) = 26.565 degrees, and because world x is mirrored it appears as 360
    // - 26.565.
    end->body->set_position(Game::GridMath::GridToWorld(2.0f, 1.0f));
    link->UpdateVisual();
    ExpectNear(link->visualEnd, Vector2{2.0f, 1.0f});
    EXPECT_NEAR(visual->get_localScale().x, 2.0f * std::sqrt(5.0f), 1e-4f);
    EXPECT_NEAR(visual->get_localEulerAngles().z, 360.0f - 26.56505f, 1e-3f);
}

TEST_F(BridgeGeometryTest, AMaterialGoesOverWithTheTargetsTextureScale)
{
    Ref<BridgeLink> link = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f}, LinkRole::Support, true);
    // Taken before the call, to compare against afterwards. Its scale is (2, 0.5) by now: a tiling
    // of 2 for the two grid units, and the y that Link gave it.
    Ref<ME::Material> linkMaterial = link->partRenderer->get_sharedMaterials()->Data()[0];
    Ref<ME::GameObject> target = MakeGameObject("Target");
    Ref<ME::Material> before = NewMaterial();
    // Values unlike those of the link's material, so a scale carried over from the wrong side
    // would show.
    before->set_primaryTextureScale(Vector2{7.0f, 3.0f});
    Ref<ME::Renderer> renderer = target->AddComponent<ME::MeshRenderer>();
    renderer->set_material(before);

    link->ApplyMaterialKeepingScale(target);
    Ref<ME::Material> applied = renderer->get_sharedMaterials()->Data()[0];
    ExpectNear(applied->get_primaryTextureScale(), Vector2{7.0f, 3.0f});
    // The scale went onto the target's own copy, not onto the link's material.
    EXPECT_NE(applied.Get(), linkMaterial.Get());
    ExpectNear(linkMaterial->get_primaryTextureScale(), Vector2{2.0f, 0.5f});
}

TEST_F(BridgeGeometryTest, ALinkBecomesItsPartRecordAndMatchesItEitherWayRound)
{
    Ref<BridgeLink> deck = Link(Vector2{1.0f, 2.0f}, Vector2{3.0f, 2.5f}, LinkRole::Deck);
    // The record holds the ends in grid coordinates, in the order of the link's own ends. The
    // numbers are exact in binary and are copied, not computed, so EXPECT_EQ is enough.
    Ref<Persistence::BridgePartRecord> record = deck->ToRecord();
    EXPECT_EQ(record->kind, Persistence::BridgePartKind::Kind1);
    EXPECT_EQ(record->flag, Persistence::BridgePartFlag::Set);
    EXPECT_EQ(record->start->x, 1.0f);
    EXPECT_EQ(record->start->y, 2.0f);
    EXPECT_EQ(record->end->x, 3.0f);
    EXPECT_EQ(record->end->y, 2.5f);
    Ref<BridgeLink> support = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f});
    // Writing the field directly leaves the rest of the set-up as it was for Basic. ToRecord reads
    // the material when it is called, so the kind changes at once.
    support->material = PartMaterial::Cable;
    EXPECT_EQ(support->ToRecord()->flag, Persistence::BridgePartFlag::Cleared);
    EXPECT_EQ(support->ToRecord()->kind, Persistence::BridgePartKind::Kind3);

    struct Case
    {
        Vector2 start;
        Vector2 end;
        bool matches;
    };
    // Both ends have to agree within less than 0.01, in either order: 0.009 passes, 0.01 does not.
    // In the last case both record ends lie on end 0, and one matching end is not enough.
    const Case cases[] = {
        {{0.0f, 0.0f}, {2.0f, 0.0f}, true},   {{2.0f, 0.0f}, {0.0f, 0.0f}, true},  {{0.009f, 0.0f}, {2.0f, 0.0f}, true},
        {{0.01f, 0.0f}, {2.0f, 0.0f}, false}, {{0.0f, 0.0f}, {2.6f, 0.0f}, false}, {{0.0f, 0.0f}, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        // The records are of Kind1 while the link, now a cable, would itself give Kind3. They
        // match all the same, so the comparison goes by the positions and not by the kind.
        Ref<Persistence::BridgePartRecord> r =
            SR::New<Persistence::BridgePartRecord>(Persistence::BridgePartKind::Kind1,
                                                   Persistence::BridgePartFlag::Cleared, c.start.x, c.start.y, c.end.x,
                                                   c.end.y);
        EXPECT_EQ(support->MatchesRecord(r), c.matches) << c.start.x << " - " << c.end.x;
    }
}

// Adds named layers and one ready link whose ends can take up velocity. Tests build a collision
// with Hit, pass it to the link and read with Pending what reached each end.
class BridgeImpactTest : public BridgeGeometryTest
{
protected:
    void SetUp() override
    {
        BridgeGeometryTest::SetUp();
        // The link looks its layers up by name, so a tag manager that knows the names has to be
        // installed before a collision is judged. It is made by hand here and belongs to the
        // fixture.
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        m_Tags->AddLayerName(kVehicleLayer, BridgeLink::kVehicleLayer);
        m_Tags->AddLayerName(kImpactLayer, BridgeLink::kImpactLayer);
        SetGlobalManager(kManagerTagManager, m_Tags);
        m_Controller->jointGravity = 0.0f;
        // End 0 and end 1 weigh 1 + 1 each.
        m_Link = Link(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f});
        for (int32_t i = 0; i < 2; ++i)
            m_Link->GetEnd(i)->SetPhysical(true, true);
    }

    void TearDown() override
    {
        // The global entry is cleared before the object is destroyed; otherwise a lookup during
        // the remaining tear-down would reach a destroyed manager.
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        BridgeGeometryTest::TearDown();
    }

    // A hit by the object's collider at a grid point, with the world relative velocity.
    Ref<ME::Collision> Hit(const Ref<ME::GameObject>& object, Vector2 at, Vector3 velocity)
    {
        Ref<ME::Collision> collision = SR::New<ME::Collision>();
        // The collider leads the link to the other object, its layer and its components, so the
        // object must already have one, as those made by Body do.
        collision->m_Collider = object->GetComponent<ME::Collider>();
        collision->m_RelativeVelocity = velocity;
        // One contact is enough for the link to find where along its length the hit lands. The
        // point is stored in world units, as the physics would report it.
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

    // The velocity, in grid units, that the joint holds for its next fixed step. It is read
    // without running one, so no gravity, drag or spring force mixes in.
    Vector2 Pending(int32_t end) { return m_Link->GetEnd(end)->pendingVelocity; }

    TagManager* m_Tags = nullptr;
    Ref<BridgeLink> m_Link;
};

TEST_F(BridgeImpactTest, AVehicleHitPassesItsMomentumToTheEndsByWhereItLands)
{
    Ref<ME::GameObject> root = MakeGameObject("Vehicle");
    root->set_layer(kVehicleLayer);
    // The component that reports the mass sits on a sibling of the wheel that hits, not on the
    // wheel itself. The link has to find it through their common root, so the parents matter here.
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
    // World -x is grid +x, so the result is positive: 600 * 0.25 = 150, half to each end, divided
    // by the mass of 2 and halved into grid units is 18.75. The y of the first hit is expected to
    // be gone, because a new hit replaces the pending velocity and does not add to it.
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
    // Exactly on end 1 still counts, and the whole share goes there: 50 * 2 = 100 downward,
    // divided by 2 and halved, is -25. It also shows that the zeros above did not come from a link
    // that ignores all hits.
    m_Link->OnCollisionEnter(Hit(boulder, Vector2{2.0f, 0.0f}, down));
    ExpectNear(Pending(1), Vector2{0.0f, -100.0f / 2.0f * 0.5f});
}

// --- Stress display ---

using Game::StressDisplay;
using ME::Color;

void ExpectColour(Color actual, Color expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Wraps a C string as a runtime string, the form in which the material calls take their property
// names.
Ref<System::String> Name(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Fixture for painting stress. Both the Basic and the Cable settings get two materials, index 0
// plain and index 1 for vertex colours, since setting up a link picks one of them by the
// controller's useVertexColours.
class StressDisplayTest : public BridgeGeometryTest
{
protected:
    void SetUp() override
    {
        BridgeGeometryTest::SetUp();
        // Plain and vertex-colour materials of Basic's support links, and of Cable's.
        for (Ref<Game::PartMaterialSettings> settings : {m_Controller->basicSettings, m_Controller->cableSettings})
        {
            settings->materialSet = ME::Material::MaterialArray::New(2);
            for (int32_t i = 0; i < 2; ++i)
                (*settings->materialSet)[i] = NewMaterial();
        }
        // Stress colours are shown while the simulation runs, so the tests start with it on; one
        // of them turns it off to see the other branch.
        m_Controller->isSimulating = true;
    }

    // A link with a renderer; with vertices, also a mesh filter whose shared mesh has them. Made
    // inactive, so that its scripts wake together as a prefab copy's do.
    Ref<BridgeLink> PaintedLink(Vector2 a, Vector2 b, PartMaterial material, std::vector<Vector3f> vertices = {})
    {
        Ref<ME::GameObject> object = MakeGameObject("Link");
        // Recorded before anything else happens to the object, so that TearDown finds it even if
        // the test stops early.
        m_Links.push_back(object);
        object->SetActive(false);
        AddScript<StressDisplay>(object);
        object->AddComponent<ME::MeshRenderer>()->set_material(NewMaterial());
        if (!vertices.empty())
        {
            auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            mesh->SetVertices(vertices.data(), uint32_t(vertices.size()));
            // The id is kept instead of the pointer. TearDown can then ask whether the mesh still
            // exists without touching memory that may be gone.
            m_Meshes.push_back(mesh->GetInstanceID());
            object->AddComponent(SR::TypeOf<ME::MeshFilter>());
            object->GetComponent<ME::MeshFilter>()->set_sharedMesh(
                Ref<ME::Mesh>::FromObject(ObjectToScriptingObject(mesh)));
        }
        Ref<BridgeLink> link = AddScript<BridgeLink>(object);
        // Activated once all the components are on, so that the scripts see one another as they
        // wake. The frames and Setup follow in the same order as in Link.
        object->SetActive(true);
        Frames(2);
        link->Setup(material, Joint(a.x, a.y), Joint(b.x, b.y), LinkRole::Support, false, false);
        return link;
    }

    void TearDown() override
    {
        // The displays' mesh instances go at the end of the frame their links go in.
        for (const Ref<ME::GameObject>& object : m_Links)
            if (ME::EngineObjectIsAlive(Ref<ME::Object>(object.Get())))
                ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
        // This frame has to run before the source meshes are destroyed and before the base
        // tear-down, so that the displays can still get rid of their instances.
        Frame();
        for (InstanceID id : m_Meshes)
            if (::Object* mesh = FindObjectInInstanceIDMap(id))
                DestroySingleObject(mesh);
        BridgeGeometryTest::TearDown();
    }

    // Reads the renderer's own copy, where the display paints. The shared list gives the material
    // as it was assigned until such a copy exists.
    static Ref<ME::Material> OwnMaterial(const Ref<BridgeLink>& link) { return link->partRenderer->get_material(); }

    // The vertex colours of the display's mesh instance.
    static std::vector<Color> VertexColours(const Ref<StressDisplay>& display)
    {
        // Needs a display that has a mesh instance. The colours are read from the native mesh, so
        // the result is what was really uploaded and not what stands in the display's buffer. Both
        // casts rely on Color and ColorRGBAf having the same four floats.
        auto* mesh = ScriptingObjectToNative<Mesh>(reinterpret_cast<ManagedObject* const*>(&display->meshInstance));
        std::vector<Color> colours(mesh->GetVertexCount());
        mesh->GetColors(reinterpret_cast<ColorRGBAf*>(colours.data()));
        return colours;
    }

    std::vector<InstanceID> m_Meshes;
    Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> m_Links;
};

TEST_F(StressDisplayTest, StressRunsFromGreenToRedHalfTransparent)
{
    struct Case
    {
        float stress;
        Color colour;
    };
    // Red is the stress held to 0..1, green is 1 minus that and alpha stays at 0.5. So 3 counts as
    // 1 and gives full red, and -1 counts as 0 and gives full green.
    const Case cases[] = {{0.5f, {0.5f, 0.5f, 0.0f, 0.5f}},
                          {3.0f, {1.0f, 0.0f, 0.0f, 0.5f}},
                          {-1.0f, {0.0f, 1.0f, 0.0f, 0.5f}},
                          {0.0f, {0.0f, 1.0f, 0.0f, 0.5f}}};
    for (const Case& c : cases)
        ExpectColour(StressDisplay::StressColour(c.stress), c.colour);
}

TEST_F(StressDisplayTest, TheMaterialShowsStressOnlyWhileTheViewIsOnAndTheLinkIntact)
{
    Ref<BridgeLink> link = PaintedLink(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f}, PartMaterial::Basic);
    Ref<StressDisplay> display = link->stressDisplay;
    EXPECT_EQ(display->link.Get(), link.Get());
    Ref<ME::Material> shared = NewMaterial();
    // Two properties the display does not write. Finding them on the painted material proves that
    // it is a copy of the assigned one and not a new, empty material.
    shared->SetFloat(Name("_Glow"), 7.0f);
    shared->SetColor(Name("_Tint"), Color{0.1f, 0.2f, 0.3f, 0.4f});
    link->partRenderer->set_material(shared);
    display->value = 0.5f;
    display->Refresh();
    // Painted on the renderer's own copy, every refresh.
    Ref<ME::Material> own = OwnMaterial(link);
    EXPECT_NE(own.Get(), shared.Get());
    EXPECT_FLOAT_EQ(own->GetFloat(Name("_Glow")), 7.0f);
    ExpectColour(own->GetColor(Name("_Tint")), Color{0.1f, 0.2f, 0.3f, 0.4f});
    ExpectColour(own->GetColor(Name("_Color")), Color{0.5f, 0.5f, 0.0f, 0.5f});
    EXPECT_FLOAT_EQ(own->GetFloat(Name("_Alpha")), 0.5f);
    ExpectColour(shared->GetColor(Name("_Color")), Color{0.0f, 0.0f, 0.0f, 0.0f});

    struct Case
    {
        bool simulating;
        bool showStress;
        bool broken;
        bool invalid;
        Color colour;
    };
    // With the view off or the link broken the colour is cleared to zero. The invalid colour
    // appears while nothing is simulated, and during the simulation the stress colour of 0.5 wins
    // over it. Each case sets all four flags, so none depends on the one before.
    const Case cases[] = {
        {true, false, false, false, {0.0f, 0.0f, 0.0f, 0.0f}},
        {false, true, false, true, {0.8f, 0.0f, 0.0f, 1.0f}},
        {true, true, true, false, {0.0f, 0.0f, 0.0f, 0.0f}},
        {true, true, false, true, {0.5f, 0.5f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        m_Controller->isSimulating = c.simulating;
        m_Controller->showStress = c.showStress;
        link->isBroken = c.broken;
        link->showInvalid = c.invalid;
        display->Refresh();
        ExpectColour(own->GetColor(Name("_Color")), c.colour);
        ExpectColour(display->targetColour, c.colour);
    }
    link->isBroken = false;

    // A cable's material also gets its length and slack.
    Ref<BridgeLink> cable = PaintedLink(Vector2{0.0f, 2.0f}, Vector2{2.0f, 2.0f}, PartMaterial::Cable);
    // The two values are in different units. The length of 4 is the visual one, in world units,
    // for 2 grid units; the slack of 0.4 is the rest length of 2.4 minus the current 2, in grid
    // units.
    cable->restLength = 2.4f;
    cable->stressDisplay->Refresh();
    EXPECT_FLOAT_EQ(OwnMaterial(cable)->GetFloat(Name("_Length")), 4.0f);
    EXPECT_NEAR(OwnMaterial(cable)->GetFloat(Name("_Slack")), 0.4f, 1e-5f);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(StressDisplayTest, VertexColoursRepaintOnlyOnAFarEnoughChange)
{
    // Has to be set before the link is made, because the set-up decides then between the plain and
    // the vertex-colour material and creates the mesh instance.
    m_Controller->useVertexColours = true;
    const std::vector<Vector3f> vertices = {{0.0f, 0.0f, 0.0f}, {-0.5f, 0.1f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
    Ref<BridgeLink> link = PaintedLink(Vector2{0.0f, 0.0f}, Vector2{2.6f, 0.0f}, PartMaterial::Basic, vertices);
    Ref<StressDisplay> display = link->stressDisplay;
    // Configured for its material, with the vertex-colour one.
    EXPECT_TRUE(display->useVertexColours);
    EXPECT_EQ(link->partRenderer->get_sharedMaterials()->Data()[0].Get(),
              (*m_Controller->basicSettings->materialSet)[1].Get());

    // The set-up painted the unloaded green into the display's own mesh; the tiling of 3 goes
    // into blue.
    ASSERT_FALSE(display->meshInstance.IsNull());
    // A different id from the source mesh: painting the shared one would colour every link that
    // uses it.
    EXPECT_NE(display->meshInstance->EngineObjectGetInstanceID(), m_Meshes[0]);
    for (const Color& colour : VertexColours(display))
        ExpectColour(colour, Color{0.0f, 1.0f, 0.3f, 0.5f});

    struct Step
    {
        float value;
        float tiling;
        bool invalidate;
        float red;
        float blue;
    };
    // The steps build on one another, since a new red is compared with the last one painted. In
    // the third the tiling is already 5 but blue stays at 0.3. In the fourth red moves by 0.06,
    // and the waiting tiling goes in with it as 5 / 10 = 0.5. The invalidation in the last forces
    // a paint although red is unchanged.
    const Step steps[] = {
        // Green: red changes by nothing, so nothing is painted.
        {0.0f, 3.0f, false, 0.0f, 0.3f},
        // Red by 0.05, and the tiling alone: still not.
        {0.05f, 3.0f, false, 0.0f, 0.3f},
        {0.05f, 5.0f, false, 0.0f, 0.3f},
        // Past 0.05, or after an invalidation, it is.
        {0.06f, 5.0f, false, 0.06f, 0.5f},
        {0.06f, 4.0f, true, 0.06f, 0.4f},
    };
    for (const Step& s : steps)
    {
        display->value = s.value;
        link->textureTiling = s.tiling;
        if (s.invalidate)
            display->InvalidateColour();
        display->Refresh();
        for (const Color& colour : VertexColours(display))
        {
            EXPECT_NEAR(colour.r, s.red, 1e-5f) << s.value;
            EXPECT_NEAR(colour.b, s.blue, 1e-5f) << s.value;
        }
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(StressDisplayTest, LinksOfOneKindShareTheBufferButNotTheirColours)
{
    m_Controller->useVertexColours = true;
    const std::vector<Vector3f> vertices = {{0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
    Ref<BridgeLink> first = PaintedLink(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f}, PartMaterial::Basic, vertices);
    Ref<BridgeLink> second = PaintedLink(Vector2{0.0f, 2.0f}, Vector2{2.0f, 2.0f}, PartMaterial::Basic, vertices);
    // One buffer serves both displays, so it holds the colours of whichever painted last. The
    // meshes are read after both refreshes to show that each kept its own copy: the second paint
    // overwrote the buffer but not the first link's mesh.
    EXPECT_EQ(first->stressDisplay->colours.Get(), second->stressDisplay->colours.Get());
    first->stressDisplay->value = 1.0f;
    first->stressDisplay->Refresh();
    second->stressDisplay->value = 0.5f;
    second->stressDisplay->Refresh();
    ExpectColour(VertexColours(first->stressDisplay)[1], Color{1.0f, 0.0f, 0.2f, 0.5f});
    ExpectColour(VertexColours(second->stressDisplay)[1], Color{0.5f, 0.5f, 0.2f, 0.5f});

    // A cable's blue is the vertex's place along it, its green its slack: slack 10/256 gives
    // 2/256, a change of green past 1/256, which repaints it.
    const std::vector<Vector3f> rope = {{0.0f, 0.0f, 0.0f}, {-0.25f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
    Ref<BridgeLink> cable = PaintedLink(Vector2{0.0f, 4.0f}, Vector2{2.0f, 4.0f}, PartMaterial::Cable, rope);
    // The rest length is 20/256 more than the 2 grid units between the ends, and green comes out
    // at a tenth of that. Blue is the vertex's local x with the sign turned, because the mesh
    // extends toward -x.
    cable->restLength = 2.0f + 20.0f / 256.0f;
    cable->stressDisplay->Refresh();
    const std::vector<Color> colours = VertexColours(cable->stressDisplay);
    EXPECT_NEAR(colours[0].b, 0.0f, 1e-6f);
    EXPECT_NEAR(colours[1].b, 0.25f, 1e-6f);
    EXPECT_NEAR(colours[2].b, 1.0f, 1e-6f);
    EXPECT_NEAR(colours[1].g, 2.0f / 256.0f, 1e-6f);

    // The mesh instance goes with the display.
    const int32_t instance = cable->stressDisplay->meshInstance->EngineObjectGetInstanceID();
    ME::Object::DestroyImmediate(Ref<ME::Object>(cable->get_gameObject().Get()), false);
    Frame();
    EXPECT_EQ(FindObjectInInstanceIDMap(instance), nullptr);
}

TEST_F(StressDisplayTest, ARestoredStateTakesItsMaterialAndPaintsItsColour)
{
    Ref<BridgeLink> link = PaintedLink(Vector2{0.0f, 0.0f}, Vector2{2.0f, 0.0f}, PartMaterial::Basic);
    Ref<StressDisplay> display = link->stressDisplay;
    const Color colour{0.25f, 0.75f, 0.0f, 0.5f};
    // The link was set up as Basic. Restoring switches the display to Cable's material and paints
    // the given colour directly, without working it out from the stress value.
    display->RestoreState(false, false, PartMaterial::Cable, colour);
    EXPECT_EQ(display->get_material(), PartMaterial::Cable);
    ExpectColour(display->get_targetColour(), colour);
    ExpectColour(OwnMaterial(link)->GetColor(Name("_Color")), colour);
    // The renderer's material is the copy of Cable's plain one.
    EXPECT_NE(OwnMaterial(link).Get(), (*m_Controller->cableSettings->materialSet)[0].Get());

    // Without a material only the state is stored.
    display->RestoreState(true, true, PartMaterial::None, Color{1.0f, 0.0f, 0.0f, 0.5f});
    EXPECT_TRUE(display->get_useVertexColours());
    EXPECT_TRUE(display->meshInstance.IsNull());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
