#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include <cstring>
#include <memory>

namespace physics2ddeterminismtest
{
using namespace physics2dtest;

constexpr int kBoxes = 50;
constexpr int kSteps = 300;
constexpr float kDt = 0.02f;

struct BodyState
{
    float x, y, angle;
};

Vector3f BoxPosition(int i)
{
    // Rows shifted against each other so that the stacks tumble and bodies meet bodies.
    return {float(i % 10) * 1.05f - 5.0f + float(i / 10) * 0.35f, 1.0f + float(i / 10) * 1.3f, 0.0f};
}

// The mass data the engine gives a dynamic body of one fixture and mass m_Mass (1): the fixture's
// inertia taken about its centre, scaled to the stored mass, moved back to the body origin.
PhysicsKit2D::MassData EngineMassData(const PhysicsKit2D::Fixture& fixture, float storedMass)
{
    PhysicsKit2D::MassData computed;
    fixture.GetMassData(&computed);
    PhysicsKit2D::MassData data;
    data.center = computed.center;
    data.mass = storedMass;
    const float central = computed.I - computed.mass * computed.center.LengthSquared();
    data.I = central * (storedMass / computed.mass) + storedMass * computed.center.LengthSquared();
    return data;
}

// The same scene with the library alone: a fresh world with the state's static ground body first,
// the same shapes, body definitions, mass data, iterations and fixed step.
std::vector<BodyState> RunBare()
{
    auto world = std::make_unique<PhysicsKit2D::World>(PhysicsKit2D::Vec2(0.0f, -9.81f));
    PhysicsKit2D::BodyDef groundDef;
    PhysicsKit2D::Body* ground = world->CreateBody(&groundDef);
    PhysicsKit2D::PolygonShape groundShape;
    groundShape.SetAsBox(20.0f, 0.5f, PhysicsKit2D::Vec2(0.0f, -0.5f), 0.0f);
    PhysicsKit2D::FixtureDef groundFixture;
    groundFixture.shape = &groundShape;
    groundFixture.density = 1.0f;
    groundFixture.friction = 0.2f;
    ground->CreateFixture(&groundFixture);

    std::vector<PhysicsKit2D::Body*> bodies;
    for (int i = 0; i < kBoxes; ++i)
    {
        PhysicsKit2D::BodyDef def;
        def.type = PhysicsKit2D::kDynamicBody;
        def.position.Set(BoxPosition(i).x, BoxPosition(i).y);
        def.angularDamping = 0.05f;
        PhysicsKit2D::Body* body = world->CreateBody(&def);
        PhysicsKit2D::PolygonShape shape;
        shape.SetAsBox(0.5f, 0.5f, PhysicsKit2D::Vec2(0.0f, 0.0f), 0.0f);
        PhysicsKit2D::FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1.0f;
        fixture.friction = 0.2f;
        const PhysicsKit2D::MassData data = EngineMassData(*body->CreateFixture(&fixture), 1.0f);
        body->SetMassData(&data);
        bodies.push_back(body);
    }
    for (int step = 0; step < kSteps; ++step)
        world->Step(kDt, 8, 3);
    std::vector<BodyState> states;
    for (PhysicsKit2D::Body* body : bodies)
        states.push_back({body->GetPosition().x, body->GetPosition().y, body->GetAngle()});
    return states;
}

class Physics2DDeterminismTest : public Physics2DFixture
{
protected:
    // The scene through game objects, rigid bodies and test colliders, stepped by the manager.
    std::vector<BodyState> RunEngine()
    {
        // A fresh world, as the bare run has.
        RecreateWorldIfEmpty(0.0f, -9.81f);
        GameObject& ground = NewGameObject("Ground", nullptr, Vector3f(0.0f, -0.5f, 0.0f));
        TestBoxCollider2D& groundBox = AddBox(ground);
        groundBox.size = {40.0f, 1.0f};
        groundBox.Recreate(false, nullptr);
        std::vector<Rigidbody2D*> bodies;
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject& box = NewGameObject("Box", nullptr, BoxPosition(i));
            bodies.push_back(&AddBody(box));
            AddBox(box);
        }
        for (int step = 0; step < kSteps; ++step)
            manager->Step(kDt);
        std::vector<BodyState> states;
        for (Rigidbody2D* body : bodies)
        {
            const PhysicsKit2D::Body& b = *body->GetBody();
            states.push_back({b.GetPosition().x, b.GetPosition().y, b.GetAngle()});
            // The written transform shows the body's pose (up to the step in which the body fell asleep).
            EXPECT_NEAR(body->GetGameObject().GetTransform().GetPosition().x, b.GetPosition().x, 0.01f);
        }
        for (GameObject* gameObject : gameObjects)
            DestroyObjectHighLevel(gameObject);
        gameObjects.clear();
        return states;
    }
};

TEST_F(Physics2DDeterminismTest, FiftyFallingBoxesMatchTheBareLibraryBitForBit)
{
    const std::vector<BodyState> bare = RunBare();
    const std::vector<BodyState> first = RunEngine();
    const std::vector<BodyState> second = RunEngine();
    ASSERT_EQ(first.size(), bare.size());
    ASSERT_EQ(second.size(), bare.size());
    // The boxes moved and met: the comparison is not of bodies at rest where they started.
    EXPECT_NE(bare[0].y, BoxPosition(0).y);
    EXPECT_NE(bare[45].angle, 0.0f);
    for (size_t i = 0; i < bare.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "box " << i);
        EXPECT_EQ(std::memcmp(&first[i], &bare[i], sizeof(BodyState)), 0)
            << first[i].x << " " << first[i].y << " " << first[i].angle << " against " << bare[i].x << " " << bare[i].y
            << " " << bare[i].angle;
        EXPECT_EQ(std::memcmp(&second[i], &first[i], sizeof(BodyState)), 0);
    }
}

} // namespace physics2ddeterminismtest
