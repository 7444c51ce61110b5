/*
 * Builds small ropes and checks the chain, the forces and constraints, the stepping and the meshes
 * apart from each other. Rebuild lays masses, springs and constraints between two transforms or
 * along a shape; a frame then simulates them and builds the mesh that meshType selects. The tests
 * of a single spring or constraint skip Rebuild, place bare masses and call Apply or ApplyForce
 * directly, so no solver step changes the numbers. Masses are addressed by index throughout, in
 * the order they were added.
 */
#include "Game/Levels/Records/RopeEndConstraint.h"
#include "Game/Levels/Scene/RopeDistanceConstraint.h"
#include "Kits/Splines/Rope/DavoRope.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The rope: its chain between two transforms or along a shape, its constraints, springs and
// solvers, the fixed steps of a frame, and its tube and chain meshes.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class Rope : public SplineTest
{
protected:
    Ref<ME::Transform> Point(const char* name, Vector3 at)
    {
        // Every end or anchor is an object of its own, so it can be placed without moving the
        // rope.
        Ref<ME::Transform> t = MakeGameObject(name)->get_transform();
        t->set_position(at);
        return t;
    }
    Ref<DavoRope> TwoTransformRope(Vector3 a, Vector3 b)
    {
        Ref<DavoRope> rope = AddScript<DavoRope>(MakeGameObject("Rope"));
        rope->top = Point("Top", a);
        rope->bottom = Point("Bottom", b);
        // The ends must be set first, because Rebuild lays the chain between them.
        rope->Rebuild();
        return rope;
    }
    // A rope of bare masses at the points, for the constraints.
    Ref<DavoRope> Masses(std::initializer_list<Vector3> points)
    {
        // Rebuild is not called, so the rope holds just these masses, each of mass 1, and no
        // springs or constraints that could move them.
        Ref<DavoRope> rope = AddScript<DavoRope>(MakeGameObject("Rope"));
        for (const Vector3& p : points)
            rope->masses->Add(DavoRopeMass::New(1.0f, p));
        return rope;
    }
    template <class T>
    static int32_t CountOf(const DavoRope& rope)
    {
        int32_t n = 0;
        // The list mixes constraint types; a cast to the wrong type gives null and counts as 0.
        for (int32_t i = 0; i < rope.constraints->Count(); ++i)
            n += SR::RefCast<T>(Ref<System::Object>((*rope.constraints)[i].Get())).IsNull() ? 0 : 1;
        return n;
    }
};

TEST_F(Rope, TwoTransformChainHasItsMassesSpringsAndConstraints)
{
    Ref<DavoRope> rope = TwoTransformRope(Vector3{0, 5, 0}, Vector3{0, 0, 0});
    // Eleven masses leave ten gaps of 0.5 over the length of 5, so mass 2 lies at 5 - 2 x 0.5 = 4.
    // The total mass of 0.1 is divided evenly among them.
    ASSERT_EQ(rope->MassCount(), 11);
    EXPECT_NEAR(rope->Mass(3).mass, 0.1f / 11.0f, 1e-7f);
    EXPECT_TRUE(Near(rope->Mass(2).pos, Vector3{0, 4, 0}));
    // 19 equals the 10 pairs of neighbours plus the 9 pairs two apart, and there is one length
    // constraint for each spring.
    EXPECT_EQ(rope->springs->Count(), 19);
    EXPECT_EQ(CountOf<DavoRopeLengthConstraint>(*rope), 19);
    EXPECT_EQ(CountOf<DavoRopePointConstraint>(*rope), 2);
    EXPECT_EQ(CountOf<DavoRopePointOffsetConstraint>(*rope), 1);
    // The offset constraint is built inactive and is active after the first frame. Its offset of
    // 0.5 is one gap of the chain.
    EXPECT_FALSE(rope->offsetConstraint->active);
    EXPECT_NEAR(rope->offsetConstraint->offset.y, 0.5f, 1e-5f);
    EXPECT_NEAR(rope->totalLength, 5.0f, 1e-5f);
    // Two more than the masses; the curve still starts and ends on a mass.
    ASSERT_EQ(rope->positions->GetLength(), 13);
    // The curve runs from the first mass to the last.
    EXPECT_TRUE(Near(rope->GetPoint(0.0f), Vector3{0, 5, 0}));
    EXPECT_TRUE(Near(rope->GetPoint(1.0f), Vector3{0, 0, 0}));

    Frame();
    EXPECT_TRUE(rope->offsetConstraint->active);
    // The ends stay pinned to their transforms.
    EXPECT_TRUE(Near(rope->Mass(0).pos, Vector3{0, 5, 0}));
    EXPECT_TRUE(Near(rope->Mass(10).pos, Vector3{0, 0, 0}));
}

TEST_F(Rope, AFrameRunsAtMostFiveFixedSteps)
{
    Ref<DavoRope> rope = TwoTransformRope(Vector3{0, 5, 0}, Vector3{0, 0, 0});
    Frame();
    struct Case
    {
        float timeScale;
        int32_t solver;
        float step;
        int32_t steps;
    };
    // Frames are 1/60 s: scaled by 2 that is 4 steps, by 6 it is 0.1 s, held to 0.05 s.
    const Case cases[] = {{2.0f, 0, 0.01f, 4}, {6.0f, 0, 0.01f, 5}, {6.0f, 1, 0.01f, 5}, {6.0f, 2, 0.01f, 0},
                          {6.0f, 0, 0.0f, 0}};
    // No frame passes between the cases, so they all start from the same frame time. Scaled by 2
    // it is 0.0333 s, or 3.33 steps of 0.01, and the part step counts as a whole one: 4. Solver
    // type 2 runs no step, and a step of 0 must return 0 since it could never use up the time.
    for (const Case& c : cases)
    {
        rope->timeScale = c.timeScale;
        rope->solverType = c.solver;
        rope->timeStep = c.step;
        EXPECT_EQ(rope->Simulate(), c.steps) << c.timeScale << " " << c.solver;
    }
}

TEST_F(Rope, ShapeRopeSegmentsFollowLengthOverRadius)
{
    Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {10, 0, 0}})});
    Ref<DavoRope> rope = AddScript<DavoRope>(MakeGameObject("Rope"));
    rope->shape = shape;
    rope->Rebuild();
    // Nine masses make eight segments of 1.25. There are as many springs as segments, so unlike
    // the rope between transforms this one has springs between neighbours only.
    EXPECT_EQ(rope->MassCount(), 9);
    EXPECT_NEAR(rope->totalLength, 10.0f, 1e-4f);
    EXPECT_EQ(rope->springs->Count(), 8);

    // A radius of 0 would make the segment count infinite: the chain stays as it was.
    rope->radius = 0.0f;
    rope->Rebuild();
    EXPECT_EQ(rope->MassCount(), 9);
}

TEST_F(Rope, TubeOfALengthFiveRope)
{
    Ref<DavoRope> rope = TwoTransformRope(Vector3{0, 5, 0}, Vector3{0, 0, 0});
    rope->radius = 0.1f;
    Frame();
    ASSERT_FALSE(rope->ropeMesh.IsNull());
    const DavoRopeTubeMesher& tube = *rope->tubeMesher;
    // 4 segments per unit over a length of 5. The 207 vertices fit 23 rings of 9, eight sides with
    // the seam vertex doubled: 21 rings along the body and one for each cap.
    EXPECT_EQ(tube.segments, 20);
    EXPECT_EQ(rope->ropeMesh->get_vertexCount(), 207);
    // The body takes 20 x 8 x 2 = 320 triangles and the array has room for 8 more per cap. A fan
    // over a cap ring of 9 vertices needs only 7, so 334 are filled and the last two stay zero.
    ASSERT_EQ(tube.tris->GetLength(), 336 * 3);
    for (int32_t i = 334 * 3; i < 336 * 3; ++i)
        EXPECT_EQ(tube.tris->Data()[i], 0);
    EXPECT_NE(tube.tris->Data()[333 * 3 + 1], 0);
    // The start cap ring and the first body ring lie around the rope's first point.
    for (int32_t i : {0, 4, 18, 22})
        EXPECT_NEAR(ME::Vector3Distance(tube.verts->Data()[i], rope->GetPoint(0.0f)), 0.1f, 1e-3f) << i;

    // No rings or no sides: the mesh is left as it was.
    rope->tubeMesher->segmentsPerUnit = 0.0f;
    Frame();
    EXPECT_EQ(rope->ropeMesh->get_vertexCount(), 207);
    rope->tubeMesher->segmentsPerUnit = 4.0f;
    rope->tubeMesher->sides = 0;
    Frame();
    EXPECT_EQ(rope->ropeMesh->get_vertexCount(), 207);
}

TEST_F(Rope, DeformedSourceWithoutExtentAlongTheRopeIsLeftAsItWas)
{
    Ref<DavoRope> rope = TwoTransformRope(Vector3{0, 0, 0}, Vector3{5, 0, 0});
    Ref<ME::GameObject> source = MakeGameObject("Source");
    // placeholder
    Ref<ME::Mesh> flat(SR::New<ME::Mesh>());
    // Vertex 3 belongs to no face.
    Ref<SplineShape::PointArray> points = SplineShape::PointArray::New(4);
    (*points)[0] = Vector3{0, 0, 0};
    (*points)[1] = Vector3{0, 1, 0};
    (*points)[2] = Vector3{1, 0, 0};
    (*points)[3] = Vector3{0, 0.5f, 0};
    flat->set_vertices(points);
    // Only the second and third index are written; the first keeps the new array's zero, which is
    // vertex 0.
    Ref<SplineShape::IndexArray> triangle = SplineShape::IndexArray::New(3);
    (*triangle)[1] = 1;
    (*triangle)[2] = 2;
    flat->set_triangles(triangle);
    source->AddComponent<ME::MeshFilter>()->set_sharedMesh(flat);
    rope->deformMesher->sourceObject = source;
    // The triangle lies flat in z, so its extent along this axis is 0 and a position along the
    // rope, which is found by dividing by the extent, has no value.
    rope->deformMesher->axis = 2;
    rope->meshType = 3;
    Frames(2);
    ASSERT_FALSE(rope->ropeMesh.IsNull());
    Ref<SplineShape::PointArray> out = rope->ropeMesh->get_vertices();
    ASSERT_EQ(out->GetLength(), 4);
    // The vertex is still where the source had it, not moved onto the rope.
    EXPECT_TRUE(Near((*out)[1], Vector3{0, 1, 0}));

    // Along y the same triangle has extent: its top lands on the rope's end.
    rope->deformMesher->axis = 1;
    Frame();
    // In y the source runs from 0 to 1, so vertex 1 is at the full fraction of 1 and goes to the
    // last point of the rope.
    EXPECT_TRUE(Near(rope->ropeMesh->get_vertices()->Data()[1], rope->GetPoint(1.0f), 1e-3f));
    Ref<SplineShape::PointArray> normals = rope->ropeMesh->get_normals();
    ASSERT_EQ(normals->GetLength(), 4);
    // Vertex 3 gets no normal from a face; there is nothing to normalise, so it receives plain up.
    EXPECT_TRUE(Near(normals->Data()[3], Vector3{0, 1, 0}));
    EXPECT_NEAR(normals->Data()[0].Vector3Magnitude(), 1.0f, 1e-4f);
}

TEST_F(Rope, SpringsPullTowardsRestAndCoincidentMassesGetNoForce)
{
    Ref<DavoRope> rope = Masses({{0, 0, 0}, {1, 0, 0}});
    Ref<DavoRopeSpring> spring = DavoRopeSpring::New(0, 1, 2.0f, 0.0f, *rope);
    // The rest length is taken from the distance of the two masses at creation, so they must be in
    // place before New.
    EXPECT_NEAR(spring->restLength, 1.0f, 1e-6f);
    rope->Mass(1).pos = Vector3{3, 0, 0};
    spring->ApplyForce(*rope);
    // Stretched from 1 to 3 with a stiffness of 2, the spring pulls with 2 x 2 = 4 on each mass,
    // towards the other.
    EXPECT_TRUE(Near(rope->Mass(0).force, Vector3{4, 0, 0}));
    EXPECT_TRUE(Near(rope->Mass(1).force, Vector3{-4, 0, 0}));

    // The forces of the first call have to be cleared, because a spring that adds nothing would
    // leave the old 4 in place.
    rope->Mass(0).force = rope->Mass(1).force = Vector3{};
    rope->Mass(1).pos = rope->Mass(0).pos;
    // A marker value: masses at the same point give no direction, and the spring must return
    // before it writes even its length.
    spring->length = 7.0f;
    spring->ApplyForce(*rope);
    spring->ApplyForceVerlet(*rope);
    EXPECT_TRUE(Near(rope->Mass(0).force, Vector3{}));
    EXPECT_TRUE(Near(rope->Mass(1).force, Vector3{}));
    EXPECT_EQ(spring->length, 7.0f);
}

TEST_F(Rope, DistanceAndEndConstraintsKeepTheirLength)
{
    struct Case
    {
        Vector3 a, b;
        float length;
        bool active;
        Vector3 endA, endB;
    };
    // The error is split evenly. At distance 2 with length 1 each mass moves in by 0.5; at
    // distance 1 with length 3 each moves out by 1. Coincident masses have no direction to move in
    // and stay, as do those of an inactive constraint.
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, 1.0f, true, {0.5f, 0, 0}, {1.5f, 0, 0}},
        {{0, 0, 0}, {4, 0, 0}, 2.0f, true, {1, 0, 0}, {3, 0, 0}},
        {{0, 0, 0}, {1, 0, 0}, 3.0f, true, {-1, 0, 0}, {2, 0, 0}},
        {{1, 1, 1}, {1, 1, 1}, 3.0f, true, {1, 1, 1}, {1, 1, 1}},
        {{0, 0, 0}, {4, 0, 0}, 2.0f, false, {0, 0, 0}, {4, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Ref<DavoRope> rope = Masses({c.a, c.b});
        Ref<Game::RopeDistanceConstraint> tie = Game::RopeDistanceConstraint::New(0, 1, c.length);
        tie->active = c.active;
        tie->Apply(*rope);
        EXPECT_TRUE(Near(rope->Mass(0).pos, c.endA));
        EXPECT_TRUE(Near(rope->Mass(1).pos, c.endB));
    }

    Ref<DavoRope> rope = Masses({{0, 0, 0}, {0, -3, 0}});
    // A previous position far away, to show that the constraint overwrites it as well.
    rope->Mass(1).last = Vector3{9, 9, 9};
    Ref<Game::RopeEndConstraint> end = Game::RopeEndConstraint::New(0, 1, 1.0f, Point("Anchor", Vector3{0, 2, 0}));
    end->Apply(*rope);
    EXPECT_TRUE(Near(rope->Mass(0).pos, Vector3{0, 2, 0}));
    EXPECT_TRUE(Near(rope->Mass(0).last, Vector3{0, 2, 0}));
    // Here the error is not shared: mass 0 goes to the anchor and mass 1 alone is brought to a
    // distance of 1 below it, from -3 to 2 - 1 = 1. Both get last equal to pos, so the jump does
    // not count as motion where speed is taken from their difference.
    EXPECT_TRUE(Near(rope->Mass(1).pos, Vector3{0, 1, 0}));
    EXPECT_TRUE(Near(rope->Mass(1).last, Vector3{0, 1, 0}));
}

TEST_F(Rope, PinsHoldMassesAtTransformsAndShapePoints)
{
    Ref<DavoRope> rope = Masses({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}});
    Ref<ME::Transform> target = Point("Target", Vector3{1, 2, 3});
    // The scale shows that the offset is in the target's local space: 1 up becomes 2, so the mass
    // ends at y = 2 + 2 = 4.
    target->set_localScale(Vector3{2, 2, 2});

    Ref<PinToTransform> pin = PinToTransform::New(0, target);
    // Its active flag is not set here and starts out false, which the first round of Apply relies
    // on.
    Ref<PinToTransformOffset> offset(SR::New<PinToTransformOffset>());
    offset->p1 = 1;
    offset->obj = target;
    offset->offset = Vector3{0, 1, 0};
    Ref<SplineShape> shape = Shape({Polyline({{0, 0, 0}, {4, 0, 0}})});
    shape->get_transform()->set_position(Vector3{0, 10, 0});
    Ref<PinToShapePoint> onShape(SR::New<PinToShapePoint>());
    onShape->p1 = 2;
    onShape->shape = shape;
    // Half way along a curve of length 4 is x = 2, and the shape's own position adds 10 in y.
    onShape->alpha = 0.5f;

    // Inactive pins leave their masses; the shape pin moves its mass regardless.
    pin->active = false;
    pin->Apply(*rope);
    offset->Apply(*rope);
    onShape->Apply(*rope);
    EXPECT_TRUE(Near(rope->Mass(0).pos, Vector3{7, 7, 7}));
    EXPECT_TRUE(Near(rope->Mass(1).pos, Vector3{7, 7, 7}));
    EXPECT_TRUE(Near(rope->Mass(2).pos, Vector3{2, 10, 0}));

    pin->active = true;
    offset->active = true;
    pin->Apply(*rope);
    offset->Apply(*rope);
    EXPECT_TRUE(Near(rope->Mass(0).pos, Vector3{1, 2, 3}));
    EXPECT_TRUE(Near(rope->Mass(1).pos, Vector3{1, 4, 3}));
}

TEST_F(Rope, ChainLinksFollowTheRopeLength)
{
    Ref<DavoRope> rope = TwoTransformRope(Vector3{0, 1, 0}, Vector3{0, 0, 0});
    rope->meshType = 1;
    DavoRopeChainMesher& chain = *rope->chainMesher;
    for (const char* name : {"A", "B", "C"})
        chain.linkObjects->Add(MakeGameObject(name));
    Frame();
    // Links of 0.1 over a rope of length 1. They are children of the rope's transform, and the
    // first sits at the top end.
    EXPECT_EQ(chain.linkCount, 10);
    EXPECT_EQ(rope->get_transform()->get_childCount(), 10);
    ASSERT_FALSE(chain.links.IsNull());
    EXPECT_TRUE(Near((*chain.links)[0]->get_position(), Vector3{0, 1, 0}, 1e-3f));

    // Sources in turn start from index 1; a random draw of exactly 1 takes the last one.
    chain.lastSource = 0;
    // The index moves on before it is returned and wraps after the third source, giving 1, 2, 0.
    EXPECT_EQ(chain.ChooseSource(), 1);
    EXPECT_EQ(chain.ChooseSource(), 2);
    EXPECT_EQ(chain.ChooseSource(), 0);
    // 1.0 x 3 would be index 3, one past the end, so it is held to 2; 0.5 x 3 = 1.5 is cut to 1.
    EXPECT_EQ(DavoRopeChainMesher::RandomSource(1.0f, 3), 2);
    EXPECT_EQ(DavoRopeChainMesher::RandomSource(0.5f, 3), 1);

    // A link without length would make the count infinite: nothing is rebuilt.
    chain.linkSize = 0.05f;
    chain.linkEnd = Vector3{};
    chain.BuildMesh(*rope);
    EXPECT_EQ(chain.linkSize, 0.1f);
    EXPECT_EQ(chain.linkCount, 10);
}

} // namespace
} // namespace spline_test
