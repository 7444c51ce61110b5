#include "Runtime/Dynamics/Colliders/PhysicMaterial.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Tests/Runtime/Dynamics/DynamicsTestSupport.h"
#include "Tests/Runtime/Dynamics/OldPhysicsLayouts.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace dynamicstest;

namespace
{
// The name, then the five values.
StoredBytes MaterialBytes(float dynamicFriction, float staticFriction, float bounciness, int32_t frictionCombine,
                          int32_t bounceCombine)
{
    StoredBytes b;
    b.Int(4).Raw("rock", 4).Float(dynamicFriction).Float(staticFriction).Float(bounciness);
    b.Int(frictionCombine).Int(bounceCombine);
    return b;
}

PhysicMaterial& NewMaterial(const StoredBytes& bytes)
{
    PhysicMaterial* material =
        static_cast<PhysicMaterial*>(ProduceObject(PhysicMaterial::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_TRUE(ReadBinary(*material, bytes.Array()));
    material->InitializeAfterLoad(0);
    return *material;
}

using PhysicMaterialTests = PhysicsManagerFixture;
} // namespace


namespace
{
TEST_F(PhysicMaterialTests, StoredValuesStayAndReachTheKitWithinItsRanges)
{
    struct Case
    {
        float bounciness;
        int32_t combine;
        float restitution;
        PhysicsKit::CombineMode mode;
    };
    const Case cases[] = {
        {0.5f, 0, 0.5f, PhysicsKit::kCombineAverage},
        {1.5f, 3, 1.0f, PhysicsKit::kCombineMax},
        {-0.2f, 1, 0.0f, PhysicsKit::kCombineMin},
        {std::nanf(""), 7, 0.0f, PhysicsKit::kCombineMax},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bounciness);
        LogCapture log;
        PhysicMaterial& material = NewMaterial(MaterialBytes(0.3f, 0.4f, c.bounciness, c.combine, 2));
        EXPECT_TRUE(std::isnan(c.bounciness) ? std::isnan(material.GetBounciness()) : material.GetBounciness() == c.bounciness);
        ASSERT_NE(material.GetMaterial(), nullptr);
        EXPECT_EQ(material.GetMaterial()->getRestitution(), c.restitution);
        EXPECT_EQ(material.GetMaterial()->getDynamicFriction(), 0.3f);
        EXPECT_EQ(material.GetMaterial()->getStaticFriction(), 0.4f);
        EXPECT_EQ(material.GetMaterial()->getFrictionCombineMode(), c.mode);
        EXPECT_EQ(material.GetMaterial()->getRestitutionCombineMode(), PhysicsKit::kCombineMultiply);
        EXPECT_EQ(log.Text(), "");
        // The stored form keeps what was read.
        const dynamic_array<uint8_t> written = ObjectTransferTesting::Write(material);
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), MaterialBytes(0.3f, 0.4f, c.bounciness, c.combine, 2).bytes);
        const uint32_t materialsBefore = GetPhysics()->getNbMaterials();
        DestroySingleObject(&material);
        EXPECT_EQ(GetPhysics()->getNbMaterials(), materialsBefore - 1);
    }
}

TEST_F(PhysicMaterialTests, OldFieldNameBouncynessLoads)
{
    OldPhysicMaterial old(kMemDefault);
    PhysicMaterial material(kMemDefault);
    ObjectTransferTesting::Read(material, old, sizeof(OldPhysicMaterial), true);
    EXPECT_EQ(material.GetBounciness(), 0.75f);
    EXPECT_EQ(material.GetDynamicFriction(), 0.25f);
    EXPECT_EQ(material.GetStaticFriction(), 0.5f);
    EXPECT_EQ(material.GetFrictionCombine(), 1);
    EXPECT_EQ(material.GetBounceCombine(), 2);
}

TEST_F(PhysicMaterialTests, DefaultMaterialWithMaximumFrictionHoldsShapesWithoutAMaterial)
{
    // A 30 degree slope of a rough material; the box has no material of its own. The settings'
    // default material is slippery: averaged the box slides, with combine 3 the larger wins.
    PhysicMaterial& rough = NewMaterial(MaterialBytes(0.9f, 0.9f, 0.0f, 0, 0));
    for (int32_t combine : {0, 3})
    {
        SCOPED_TRACE(combine);
        PhysicMaterial& slippery = NewMaterial(MaterialBytes(0.1f, 0.1f, 0.0f, combine, 0));
        ASSERT_TRUE(ReadBinary(*manager, ManagerBytes(0.01f, 6, 0, slippery.GetInstanceID()).Array()));
        manager->InitializeAfterLoad(0);
        EXPECT_EQ(manager->GetCachedDefaultMaterial(), &slippery);
        EXPECT_EQ(GetDefaultKitMaterial()->getFrictionCombineMode(), PhysicsKit::CombineMode(combine));
        EXPECT_EQ(GetDefaultKitMaterial()->getStaticFriction(), 0.1f);

        const float half = 0.2617994f;
        const PhysicsKit::Quat tilt{0.0f, 0.0f, std::sin(half), std::cos(half)};
        PhysicsKit::RigidStatic* slope = GetPhysics()->createRigidStatic({tilt, {}});
        slope->createShape(PhysicsKit::Geometry::Box({10.0f, 0.5f, 10.0f}), rough.GetMaterial());
        GetDynamicsScene()->addActor(*slope);
        statics.push_back(slope);
        SimBody& box = AddBody(NewGameObject("box"), {-0.5f, 0.8660254f + 0.01f, 0.0f});
        box.GetActor()->setGlobalPose({tilt, {-0.5f, 0.8660254f + 0.01f, 0.0f}});
        for (int i = 0; i < 30; ++i)
            manager->FixedUpdate();
        const float start = box.GetActor()->getGlobalPose().p.x;
        for (int i = 0; i < 60; ++i)
            manager->FixedUpdate();
        const float moved = std::fabs(box.GetActor()->getGlobalPose().p.x - start);
        if (combine == 3)
        {
            EXPECT_LT(moved, 0.01f);
        }
        else
        {
            EXPECT_GT(moved, 0.2f);
        }
        manager->RemoveRigidbody(box.node);
        box.GetActor()->release();
        bodies.pop_back();
        delete &box;
        statics.back()->release();
        statics.pop_back();
        DestroySingleObject(&slippery);
    }
    DestroySingleObject(&rough);
}

TEST_F(PhysicMaterialTests, TheKitsMaterialLimitIsReportedAndLeavesNoMaterial)
{
    std::vector<PhysicsKit::Material*> filler;
    while (PhysicsKit::Material* m = GetPhysics()->createMaterial(0.5f, 0.5f, 0.0f))
        filler.push_back(m);
    LogCapture log;
    PhysicMaterial& material = NewMaterial(MaterialBytes(0.3f, 0.4f, 0.0f, 0, 0));
    EXPECT_EQ(material.GetMaterial(), nullptr);
    EXPECT_NE(log.Text().find("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed."),
              std::string::npos);
    for (PhysicsKit::Material* m : filler)
        m->release();
    DestroySingleObject(&material);
}
} // namespace
