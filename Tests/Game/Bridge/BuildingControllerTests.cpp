/*
 * Checks grid conversion and the registry that BuildingController keeps of joints and links,
 * through its public calls. The grid tests stand alone, while the others share a fixture that
 * gives each test a controller and a usable joint prefab. A typical test makes joints through the
 * controller, ties them with links by a helper, lets frames pass so that start-up code runs, then
 * compares lookups, counts and masses. Built and preview parts are counted apart, so many checks
 * read both sides. The log is compared too: an empty one shows that a sequence ran without
 * warnings.
 */
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Game::BridgeJoint;
using Game::BridgeLink;
using Game::BuildingController;
using Game::GridMath;
using Game::PartMaterial;
using ME::Vector2;

// One grid unit is two world units, and x changes sign: world (4, 6) becomes grid (-4 / 2, 6 / 2)
// = (-2, 3). Depth is dropped on the way in, so the way back gives z = 0 and not the 9 that went
// in.
TEST(GridMath, ConvertsBetweenWorldAndGridAndTellsCoincidingPoints)
{
    const Vector2 grid = GridMath::WorldToGrid(ME::Vector3{4.0f, 6.0f, 9.0f});
    EXPECT_FLOAT_EQ(grid.x, -2.0f);
    EXPECT_FLOAT_EQ(grid.y, 3.0f);
    const ME::Vector3 world = GridMath::GridToWorld(grid.x, grid.y);
    EXPECT_FLOAT_EQ(world.x, 4.0f);
    EXPECT_FLOAT_EQ(world.y, 6.0f);
    EXPECT_EQ(world.z, 0.0f);

    struct Case
    {
        Vector2 a, b;
        bool coincide;
    };
    // The tolerance is just under a hundredth of a grid unit: 0.009 still coincides, while 0.01 is
    // already apart. The negative offset shows that the sign of the difference does not matter.
    const Case cases[] = {
        {{0.0f, 0.0f}, {0.009f, 0.0f}, true},
        {{0.0f, 0.0f}, {0.01f, 0.0f}, false},
        {{0.0f, 0.0f}, {0.0f, -0.009f}, true},
        {{-2.0f, 0.0f}, {-2.0f, 0.0f}, true},
        {{0.0f, 0.0f}, {0.5f, 0.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridMath::PointsCoincide(c.a, c.b), c.coincide) << c.b.x << ", " << c.b.y;
}

class BuildingControllerTest : public bridge_test::BridgeTest
{
protected:
    // GoogleTest runs this once before the suite's first test, so the assemblies are open before
    // any per-test SetUp.
    static void SetUpTestSuite() { OpenAssemblies(); }

    void SetUp() override
    {
        // The base set-up goes first, since the joint prefab is installed on top of it.
        // CreateJoint fails when its prefab carries no BridgeJoint, as the last test shows.
        BridgeTest::SetUp();
        UseJointPrefab();
    }

    // A link registered with the controller between the two joints.
    Ref<BridgeLink> Connect(const Ref<BridgeJoint>& a, const Ref<BridgeJoint>& b, bool preview = false)
    {
        Ref<BridgeLink> link = AddScript<BridgeLink>(MakeGameObject("Link"));
        // Set before RegisterLink, because the flag decides whether the link counts as built or as
        // a preview.
        link->isPreview = preview;
        link->Attach(m_Controller);
        // Half of a link's mass goes to each end, so every link made here adds 1 to both of its
        // joints.
        link->mass = 2.0f;
        (*link->ends)[0] = a;
        (*link->ends)[1] = b;
        // The number is the joint's slot in the link's ends, so it must match the assignments
        // above: a in 0, b in 1.
        a->AddConnection(link, 0);
        b->AddConnection(link, 1);
        m_Controller->RegisterLink(link);
        return link;
    }

};

TEST_F(BuildingControllerTest, MaterialTableGivesEveryUnknownMaterialBasicsEntry)
{
    struct Case
    {
        int32_t material;
        float stiffness, breakForce, massPerLength, maxLength;
        int32_t price;
    };
    // Rows 4 and -1 lie outside the table on either side and must give the same numbers as
    // material 0. The cable row, 3, stands out by its reach of 20 and its low mass per length.
    const Case cases[] = {
        {0, 5000, 500, 1.0f, 4, 100},  {1, 5000, 500, 1.0f, 4, 100},   {2, 5000, 1000, 2.0f, 4, 500},
        {3, 5000, 750, 0.5f, 20, 150}, {4, 5000, 500, 1.0f, 4, 100},   {-1, 5000, 500, 1.0f, 4, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.material);
        const auto material = static_cast<PartMaterial>(c.material);
        EXPECT_EQ(m_Controller->GetStiffness(material), c.stiffness);
        EXPECT_EQ(m_Controller->GetBreakForce(material), c.breakForce);
        EXPECT_EQ(m_Controller->GetMassPerLength(material), c.massPerLength);
        EXPECT_EQ(m_Controller->GetMaxLength(material), c.maxLength);
        EXPECT_EQ(m_Controller->GetMaterialSettings(material)->pricePerLength, c.price);
    }
    // The length check allows a small excess over the maximum of 4: 4.009 passes and 4.02 does
    // not.
    EXPECT_TRUE(m_Controller->IsWithinMaxLength(PartMaterial::Basic, 4.009f));
    EXPECT_FALSE(m_Controller->IsWithinMaxLength(PartMaterial::Basic, 4.02f));
    EXPECT_TRUE(m_Controller->IsWithinMaxLength(PartMaterial::Cable, 20.0f));
}

TEST_F(BuildingControllerTest, ACreatedJointIsRegisteredBeforeTheCallReturnsAlsoInsideANestingScope)
{
    // Holding an outer scope open keeps the scope inside CreateJoint from being the outermost one.
    // Registration must therefore not wait for the outermost scope to close, or the lookup below
    // would miss the joint.
    Tarnwell::NestingCounterToken outer = Tarnwell::NestingCounter::Enter();
    Ref<BridgeJoint> built = m_Controller->CreateJoint(false, 1.0f, 2.0f);
    Ref<BridgeJoint> shown = m_Controller->CreateJoint(true, 3.0f, 0.5f);
    // A bridge loaded in one call shares the joint it has just made.
    EXPECT_EQ(m_Controller->FindOrCreateJoint(true, false, nullptr, 1.0f, 2.0f).Get(), built.Get());
    EXPECT_TRUE(built->IsRegistered());
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 1);
    EXPECT_EQ(m_Controller->GetJoints(true)->Count(), 1);
    // The scope has to close before the frames run, so that the joints' delayed start-up happens
    // between the two sets of counts.
    outer.Dispose();
    Frames(2);

    // The joint's own start-up, run once the scope has closed, registers nothing twice.
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 1);
    EXPECT_EQ(m_Controller->GetJoints(true)->Count(), 1);
    EXPECT_EQ(built->GetController().Get(), m_Controller.Get());
    // Grid (1, 2) is placed at world (-2 * 1, 2 * 2) = (-2, 4), while GetGridCell still answers in
    // grid units.
    const ME::Vector3 placed = built->get_transform()->get_position();
    EXPECT_FLOAT_EQ(placed.x, -2.0f);
    EXPECT_FLOAT_EQ(placed.y, 4.0f);
    EXPECT_FLOAT_EQ(built->GetGridCell().x, 1.0f);
    EXPECT_FLOAT_EQ(built->GetGridCell().y, 2.0f);
    EXPECT_EQ(built->baseMass, m_Controller->jointMass);
    EXPECT_TRUE(shown->isPreview);
    EXPECT_EQ(TakeLog(), "");
}

// The arguments of FindOrCreateJoint are, in order: whether it may create, whether the joint is
// for a preview, a joint to ignore, and the grid point. The point 0.005 off the built joint is
// within the coinciding tolerance, so no second joint appears there.
TEST_F(BuildingControllerTest, FindOrCreateJointReusesBuiltJointsFirstAndNeverGivesABuiltLinkAPreviewJoint)
{
    Ref<BridgeJoint> built = m_Controller->CreateJoint(false, 0.0f, 0.0f);
    Ref<BridgeJoint> shown = m_Controller->CreateJoint(true, 2.0f, 0.0f);

    // A preview takes the built joint at a point, else the preview joint there.
    EXPECT_EQ(m_Controller->FindOrCreateJoint(true, true, nullptr, 0.005f, 0.0f).Get(), built.Get());
    EXPECT_EQ(m_Controller->FindOrCreateJoint(true, true, nullptr, 2.0f, 0.0f).Get(), shown.Get());
    EXPECT_EQ(m_Controller->GetJoints(true)->Count(), 1);

    // A built link gets a new built joint beside the preview joint.
    Ref<BridgeJoint> fresh = m_Controller->FindOrCreateJoint(true, false, nullptr, 2.0f, 0.0f);
    EXPECT_NE(fresh.Get(), shown.Get());
    EXPECT_FALSE(fresh->isPreview);
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 2);

    // Looking only: the ignored joint is skipped, nothing is made.
    EXPECT_TRUE(m_Controller->FindOrCreateJoint(false, false, built, 0.0f, 0.0f).IsNull());
    EXPECT_TRUE(m_Controller->FindOrCreateJoint(false, false, nullptr, 5.0f, 5.0f).IsNull());
    EXPECT_EQ(m_Controller->FindJointAt(2.0f, 0.0f).Get(), fresh.Get());
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 2);
}

TEST_F(BuildingControllerTest, FindLinkBetweenTakesEitherOrderAndUnregisteringALinkDetachesItsJoints)
{
    Ref<BridgeJoint> a = m_Controller->CreateJoint(false, 0.0f, 0.0f);
    Ref<BridgeJoint> b = m_Controller->CreateJoint(false, 2.0f, 0.0f);
    Ref<BridgeJoint> c = m_Controller->CreateJoint(false, 2.0f, 1.0f);
    // Being fixed makes this joint an anchor: GetAllParts(false) leaves it out, and it survives
    // the loss of its last link.
    a->isFixed = true;
    Ref<BridgeLink> ab = Connect(a, b);
    Ref<BridgeLink> bc = Connect(b, c);
    Frame();

    EXPECT_EQ(m_Controller->FindLinkBetween(Vector2{0, 0}, Vector2{2, 0}).Get(), ab.Get());
    EXPECT_EQ(m_Controller->FindLinkBetween(Vector2{2, 0}, Vector2{0, 0}).Get(), ab.Get());
    EXPECT_EQ(m_Controller->FindLinkBetween(Vector2{2, 1}, Vector2{2, 0}).Get(), bc.Get());
    // Both joints exist here, but only a path through b joins them, which is not a link. The next
    // check has no joint at its second point.
    EXPECT_TRUE(m_Controller->FindLinkBetween(Vector2{0, 0}, Vector2{2, 1}).IsNull());
    EXPECT_TRUE(m_Controller->FindLinkBetween(Vector2{0, 0}, Vector2{9, 9}).IsNull());
    // The joint's own mass of 1 plus half of each of its two links: 1 + 1 + 1 = 3. It falls to 2
    // once ab is gone.
    EXPECT_FLOAT_EQ(b->mass, 1.0f + 2.0f);

    // Anchors only when asked; joints first, newest first, then links.
    Ref<BuildingController::PartList> parts = m_Controller->GetAllParts(false);
    // The four are c, b, bc and ab, so the first link sits at index 2. Asking for anchors adds a
    // and makes five.
    ASSERT_EQ(parts->Count(), 4);
    EXPECT_EQ((*parts)[0].Get(), static_cast<Game::BridgeElement*>(c.Get()));
    EXPECT_EQ((*parts)[2].Get(), static_cast<Game::BridgeElement*>(bc.Get()));
    EXPECT_EQ(m_Controller->GetAllParts(true)->Count(), 5);

    // Unregistering ab detaches it from both ends; the anchor stays without links, b keeps bc.
    m_Controller->UnregisterLink(ab);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
    EXPECT_TRUE((*ab->ends)[0].IsNull());
    EXPECT_EQ(a->GetLinks()->Count(), 0);
    EXPECT_EQ(b->GetLinks()->Count(), 1);
    EXPECT_FLOAT_EQ(b->mass, 2.0f);
    EXPECT_TRUE(a->IsRegistered());

    // Losing its last link despawns a joint that is no anchor, and it leaves the registry.
    m_Controller->UnregisterLink(bc);
    EXPECT_FALSE(c->IsRegistered());
    // This call takes the last link from b as well as c, so both go and only the anchor a remains.
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 1);
    EXPECT_EQ(TakeLog(), "");

    // A second unregistering is warned about, with the flag in the text, and changes nothing.
    m_Controller->UnregisterLink(ab);
    EXPECT_NE(TakeLog().find("isPreview: False"), std::string::npos);
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 1);
}

TEST_F(BuildingControllerTest, DestroyedPartsAreSkippedAndTheLinkLimitIsExceededOnlyPastIt)
{
    Ref<BridgeJoint> a = m_Controller->CreateJoint(false, 0.0f, 0.0f);
    Ref<BridgeJoint> b = m_Controller->CreateJoint(false, 1.0f, 0.0f);
    Ref<BridgeJoint> gone = m_Controller->CreateJoint(false, 3.0f, 0.0f);
    a->isFixed = true;
    b->isFixed = true;
    Frame();
    // No frame passes between the destruction and the checks, so the count and the lookup must
    // leave the joint out at once.
    ME::Object::DestroyImmediate(Ref<ME::Object>(gone->get_gameObject().Get()), false);
    EXPECT_EQ(m_Controller->GetJoints(false)->Count(), 2);
    EXPECT_TRUE(m_Controller->FindJointAt(3.0f, 0.0f).IsNull());

    // Built and preview links count together towards the limit: 60 + 40 = 100 is still allowed,
    // and the 101st link exceeds it. All of them join the same two joints, so registering does not
    // reject duplicates.
    for (int i = 0; i < 60; ++i)
        Connect(a, b);
    for (int i = 0; i < 40; ++i)
        Connect(a, b, true);
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 60);
    EXPECT_EQ(m_Controller->GetPreviewLinkCount(), 40);
    EXPECT_FALSE(m_Controller->IsLinkLimitExceeded());
    Connect(a, b, true);
    EXPECT_TRUE(m_Controller->IsLinkLimitExceeded());
    EXPECT_EQ(m_Controller->GetLinks(true)->Count(), 41);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(BuildingControllerTest, AMissingJointComponentIsLoggedAndFailsTheCall)
{
    Ref<ME::GameObject> shelf = MakeGameObject("Plain");
    shelf->SetActive(false);
    // The prefab is a plain object under an inactive parent, and it has no BridgeJoint for
    // CreateJoint to find. The call must then both log the reason and throw, instead of returning
    // a null joint.
    m_Controller->jointPrefab = MakeGameObject("NoJoint", shelf);
    EXPECT_THROW(m_Controller->CreateJoint(false, 0.0f, 0.0f), SR::ManagedException);
    EXPECT_NE(TakeLog().find("no BridgeJoint"), std::string::npos);
    // The scope is left: a later nesting scope still opens and closes at depth 0.
    EXPECT_EQ(Tarnwell::InjectionManager::GetBatchDepth(), 0);
}

} // namespace
