#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/Spline.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class LoftObjectAssembly : public SplineTest
{
protected:
    Ref<LoftObject> Loft(const char* name = "Loft")
    {
        Ref<ME::GameObject> object = MakeGameObject(name);
        return AddScript<LoftObject>(object);
    }
    Ref<FixedLayer> Layer(const Ref<LoftObject>& loft, const char* name, int32_t vertices, int32_t materials = 1)
    {
        Ref<FixedLayer> layer = AddScript<FixedLayer>(loft->get_gameObject());
        layer->layerName = System::String::New(name);
        layer->vertexTotal = vertices;
        layer->materialTotal = materials;
        return layer;
    }
};
using LoftObjectPathFrame = LoftObjectAssembly;

TEST_F(LoftObjectAssembly, LayersShareOneMeshWithASubMeshPerMaterial)
{
    Ref<LoftObject> loft = Loft();
    Layer(loft, "a", 100, 1);
    Ref<FixedLayer> off = Layer(loft, "off", 7, 1);
    off->switchedOn = false;
    Ref<FixedLayer> b = Layer(loft, "b", 50, 2);
    Ref<LoftLayerBase::IndexArray> two = LoftLayerBase::IndexArray::New(2);
    b->PrepareBuild(loft, 0);
    Calls().clear();
    b->tris = two;
    loft->BuildLoftMesh();

    // The switched-off layer is passed over, but still counts in the index given to the next.
    EXPECT_EQ(Calls(), "a:prepare(0)b:prepare(2)a:build(0)b:build(100)");
    Ref<ME::Mesh> mesh = loft->mesh;
    ASSERT_TRUE(ME::IsAlive(Ref<ME::Object>(mesh.Get())));
    EXPECT_EQ(mesh->get_vertexCount(), 150);
    EXPECT_EQ(mesh->get_subMeshCount(), 3);
    EXPECT_EQ(loft->vertexCount, 150);
    Ref<ME::Mesh::VertexArray> vertices = mesh->get_vertices();
    EXPECT_TRUE(Near((*vertices)[100], Vector3{0, 100, 0}));
    EXPECT_TRUE(Near((*vertices)[149], Vector3{49, 100, 0}));
    // Layer a's triangle is local to its vertices; b's two-index list gets the placeholder.
    Ref<ME::Mesh::IndexArray> first = mesh->GetTriangles(0);
    ASSERT_EQ(first->GetLength(), 3);
    EXPECT_EQ((*first)[2], 2);
    Ref<ME::Mesh::IndexArray> placeholder = mesh->GetTriangles(1);
    ASSERT_EQ(placeholder->GetLength(), 3);
    EXPECT_EQ((*placeholder)[0], 0);
    EXPECT_EQ((*placeholder)[2], 0);
    EXPECT_EQ(loft->triangleIndexCount, 3 + 2 + 2);
    // The game object got its filter and renderer on the first build.
    EXPECT_TRUE(ME::IsAlive(Ref<ME::Object>(loft->GetComponent<ME::MeshFilter>().Get())));
    EXPECT_TRUE(ME::IsAlive(Ref<ME::Object>(loft->GetComponent<ME::Renderer>().Get())));
}

TEST_F(LoftObjectAssembly, RefusesMoreThan65535VerticesAndKeepsTheMesh)
{
    struct Case
    {
        int32_t second;
        bool built;
    };
    const Case cases[] = {{65535 - 100, true}, {65536 - 100, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.second);
        Ref<LoftObject> loft = Loft();
        Layer(loft, "a", 100);
        Ref<FixedLayer> big = Layer(loft, "big", c.second);
        loft->realtime = false;
        TakeLog();
        loft->BuildLoftMesh();
        const std::string log = TakeLog();
        EXPECT_EQ(log.find(LoftObject::kTooManyVertices) != std::string::npos, !c.built) << log;
        EXPECT_EQ(big->builds, c.built ? 1 : 0);
        EXPECT_EQ(loft->vertexCount, c.built ? 100 + c.second : 0);
        // A refused build of a loft that is not realtime still takes the request.
        EXPECT_FALSE(loft->rebuild);
    }
}

TEST_F(LoftObjectAssembly, RebuildsItsDirectDependantsOncePerCall)
{
    Ref<LoftObject> a = Loft("A");
    Layer(a, "a", 3);
    Ref<LoftObject> b = Loft("B");
    Ref<FixedLayer> onA = Layer(b, "b", 3);
    onA->follows = a;
    Ref<LoftObject> c = Loft("C");
    Ref<FixedLayer> onB = Layer(c, "c", 3);
    onB->follows = b;
    b->realtime = false;
    c->realtime = false;
    b->rebuild = false;
    c->rebuild = false;

    a->BuildLoftMesh();
    EXPECT_EQ(onA->builds, 1);
    // C is not even asked: B's build runs inside A's dependants pass.
    EXPECT_EQ(onB->builds, 0);
    EXPECT_FALSE(c->rebuild);
    EXPECT_FALSE(LoftObject::rebuildingDependants);
    a->BuildLoftMesh();
    EXPECT_EQ(onA->builds, 2);
}

TEST_F(LoftObjectAssembly, SteadyRealtimeRebuildsAllocateNothing)
{
    Ref<LoftObject> loft = Loft();
    Layer(loft, "a", 40, 2);
    Layer(loft, "b", 20, 1);
    loft->useColours = true;
    loft->BuildLoftMesh();
    Ref<LoftObject::PointArray> kept = loft->vertices;
    const int64_t before = SR::RuntimeApiGetThreadAllocationCount();
    for (int i = 0; i < 100; ++i)
        loft->BuildLoftMesh();
    EXPECT_EQ(SR::RuntimeApiGetThreadAllocationCount() - before, 0);
    EXPECT_EQ(loft->vertices.Get(), kept.Get());
}

TEST_F(LoftObjectAssembly, CloneCopiesSettingsAndLayersOntoItsOwnMesh)
{
    Ref<LoftObject> loft = Loft("Road");
    Ref<FixedLayer> layer = Layer(loft, "a", 5);
    layer->follows = loft;
    loft->frameDelta = 0.25f;
    loft->BuildLoftMesh();
    Ref<LoftObject> copy = loft->Clone();
    m_Made.push_back(copy->get_gameObject()->EngineObjectGetInstanceID());
    EXPECT_EQ(copy->get_gameObject()->get_name()->ToUTF8(), "Road Copy");
    EXPECT_EQ(copy->frameDelta, 0.25f);
    EXPECT_NE(copy->mesh.Get(), loft->mesh.Get());
    // The base layer copies nothing (derived layers add their own copy).
    EXPECT_EQ(copy->get_gameObject()->GetComponent<FixedLayer>().Get(), nullptr);
    // Clone shares the output arrays, CloneNew makes its own.
    EXPECT_EQ(copy->vertices.Get(), loft->vertices.Get());
    EXPECT_EQ(copy->uvs.Get(), loft->uvs.Get());
    Ref<LoftObject> separate = loft->CloneNew();
    m_Made.push_back(separate->get_gameObject()->EngineObjectGetInstanceID());
    EXPECT_NE(separate->vertices.Get(), loft->vertices.Get());

    // The reflective copy of a layer takes the switch and every public field, references shared.
    Ref<FixedLayer> target = AddScript<FixedLayer>(MakeGameObject("Target"));
    layer->set_enabled(false);
    layer->angle = 12.0f;
    LoftLayerBase::CopyComponent(Ref<ME::Component>(layer.Get()), Ref<ME::Component>(target.Get()));
    EXPECT_FALSE(target->get_enabled());
    EXPECT_EQ(target->angle, 12.0f);
    EXPECT_EQ(target->vertexTotal, 5);
    EXPECT_EQ(target->verts.Get(), layer->verts.Get());
    EXPECT_EQ(target->follows.Get(), loft.Get());
}

TEST_F(LoftObjectAssembly, RefreshLayersGathersTheLayersAndRelinksTheirShapes)
{
    Ref<LoftObject> loft = Loft("Road");
    EXPECT_FLOAT_EQ(loft->settingFloat1, -1.0f);
    EXPECT_FLOAT_EQ(loft->settingFloat7, 0.001f);
    EXPECT_FLOAT_EQ(loft->settingFloat11, 0.025f);
    EXPECT_FLOAT_EQ(loft->settingFloat12, 1.0f);
    EXPECT_FLOAT_EQ(loft->gizmoSetting3, 88.0f);
    ASSERT_FALSE(loft->settingLists.IsNull());
    EXPECT_EQ(loft->settingLists->GetLength(), 3);

    Ref<SplineShape> path = Shape({});
    Ref<FixedLayer> a = Layer(loft, "a", 3);
    Ref<FixedLayer> b = Layer(loft, "b", 3);
    b->pathShapeName = System::String::New("Shape");
    EXPECT_TRUE(loft->layers.IsNull());
    loft->RefreshLayers();
    ASSERT_EQ(loft->layers->GetLength(), 2);
    EXPECT_EQ((*loft->layers)[0].Get(), a.Get());
    EXPECT_EQ((*loft->layers)[1].Get(), b.Get());
    EXPECT_EQ(b->pathShape.Get(), path.Get());
    EXPECT_TRUE(a->pathShape.IsNull()) << "no name, no link";
}

TEST_F(LoftObjectAssembly, TheThirdNotificationWaitsForGatheredLayersAndStopsAtTheFirstThatAnswers)
{
    Ref<LoftObject> road = Loft("Road");
    Ref<LoftObject> wall = Loft("Wall");
    Ref<FixedLayer> follower = Layer(wall, "follower", 3);
    follower->follows = road;
    wall->rebuild = false;
    EXPECT_FALSE(wall->DependsOnC(Ref<System::Object>(road.Get()), 0));
    EXPECT_TRUE(wall->layers.IsNull()) << "the notification gathers nothing";
    wall->RefreshLayers();
    EXPECT_FALSE(wall->DependsOnC(Ref<System::Object>(wall.Get()), 0));
    EXPECT_FALSE(wall->rebuild);
    EXPECT_TRUE(wall->DependsOnC(Ref<System::Object>(road.Get()), 0));
    EXPECT_TRUE(wall->rebuild);
}

TEST_F(LoftObjectPathFrame, DeformFrameWrapsClosedSplinesAndStaysLevel)
{
    Ref<LoftObject> loft = Loft();
    Ref<Spline> loop = Polyline({Vector3{0, 0, 0}, Vector3{4, 1, 0}, Vector3{4, 2, 4}, Vector3{0, 0, 4}}, true);
    const ME::Matrix4x4 frame = loft->GetDeformFrame(loop, true, 1.9995f);
    int32_t knot = 0;
    const Vector3 p = loop->Interpolate(true, knot, 0.9995f);
    const Vector3 q = loop->Interpolate(true, knot, 0.0005f);
    EXPECT_TRUE(Near(Vector3{frame.m03, frame.m13, frame.m23}, p, 1e-3f));
    const Vector3 forward{frame.m02, frame.m12, frame.m22};
    EXPECT_TRUE(Near(forward, ME::Vector3NormalizeStatic(Vector3{q.x - p.x, 0, q.z - p.z}), 1e-3f));
    EXPECT_TRUE(Near(Vector3{frame.m01, frame.m11, frame.m21}, Vector3{0, 1, 0}, 1e-3f)) << "level";
}

TEST_F(LoftObjectPathFrame, PlacesTheSectionAlongTheCurve)
{
    Ref<LoftObject> loft = Loft();
    Ref<Spline> open = Polyline({Vector3{0, 0, 0}, Vector3{10, 0, 0}});
    ME::Matrix4x4 frame = loft->GetPathFrame(open, true, 0.5f, 1.0f);
    EXPECT_TRUE(Near(frame.Matrix4x4MultiplyPoint3x4(Vector3{0, 0, 0}), Vector3{5, 0, 0}));
    // The frame looks along the path: local z is +X, local y the loft's up.
    EXPECT_TRUE(Near(frame.Matrix4x4MultiplyVector(Vector3{0, 0, 1}), Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(frame.Matrix4x4MultiplyVector(Vector3{0, 1, 0}), Vector3{0, 1, 0}));
    // Past an open end: the straight extension.
    frame = loft->GetPathFrame(open, true, 1.2f, 1.0f);
    EXPECT_TRUE(Near(frame.Matrix4x4MultiplyPoint3x4(Vector3{0, 0, 0}), Vector3{12, 0, 0}));
    // A closed curve wraps.
    Ref<Spline> closed = Polyline({Vector3{0, 0, 0}, Vector3{10, 0, 0}, Vector3{10, 10, 0}}, true);
    const Vector3 wrapped = loft->GetPathFrame(closed, true, 1.2f, 1.0f).Matrix4x4MultiplyPoint3x4(Vector3{});
    const Vector3 direct = loft->GetPathFrame(closed, true, 0.2f, 1.0f).Matrix4x4MultiplyPoint3x4(Vector3{});
    EXPECT_TRUE(Near(wrapped, direct));

    // By knot, an open path's alpha is a fraction of its segments: at 0.8 of three knots the frame
    // sits on the last segment, not on the last knot, and past the end it goes on straight.
    Ref<Spline> bent = Polyline({Vector3{0, 0, 0}, Vector3{10, 0, 0}, Vector3{10, 0, 10}});
    EXPECT_TRUE(Near(loft->GetPathFrame(bent, false, 0.8f, 1.0f).Matrix4x4MultiplyPoint3x4(Vector3{}),
                     bent->InterpSegment(1, 0.6f), 1e-3f));
    EXPECT_TRUE(Near(loft->GetPathFrame(bent, false, 1.0f, 1.0f).Matrix4x4MultiplyPoint3x4(Vector3{}),
                     Vector3{10, 0, 10}, 1e-3f));
    EXPECT_TRUE(Near(loft->GetPathFrame(bent, false, 1.2f, 1.0f).Matrix4x4MultiplyPoint3x4(Vector3{}),
                     Vector3{10, 0, 10} + ME::Vector3NormalizeStatic(Vector3{10, 0, 10} - bent->InterpSegment(1, 0.98f)) *
                                              (0.2f * bent->length),
                     1e-2f));

    // Two equal points give no direction: the last rotation stays.
    Ref<Spline> still = Polyline({Vector3{1, 1, 1}, Vector3{1, 1, 1}});
    still->length = 1.0f;
    loft->GetPathFrame(open, true, 0.5f, 1.0f);
    frame = loft->GetPathFrame(still, false, 0.9f, 1.0f);
    EXPECT_TRUE(Near(frame.Matrix4x4MultiplyVector(Vector3{0, 0, 1}), Vector3{1, 0, 0}));
    EXPECT_TRUE(Near(frame.Matrix4x4MultiplyPoint3x4(Vector3{}), Vector3{1, 1, 1}));
}

TEST_F(LoftObjectPathFrame, CarriedUpStaysPerpendicularToThePath)
{
    Ref<LoftObject> loft = Loft();
    Ref<Spline> rising = Polyline({Vector3{0, 0, 0}, Vector3{10, 10, 0}});
    Vector3 up{0, 1, 0};
    loft->GetPathFrameCarriedUp(rising, true, up, 0.5f, 1.0f);
    const Vector3 along = ME::Vector3NormalizeStatic(Vector3{1, 1, 0});
    EXPECT_NEAR(ME::Vector3Dot(up, along), 0.0f, 1e-4f);
    EXPECT_GT(up.y, 0.0f);
    EXPECT_LT(up.x, 0.0f);
}

} // namespace
} // namespace spline_test

namespace spline_test
{
namespace
{
using namespace Kits::Splines;
namespace SR = Mirel::ScriptRuntime;
using LoftLayerBaseDefaults = SplineTest;

TEST_F(LoftLayerBaseDefaults, NeutralVirtualsShapeLinksAndCopies)
{
    Ref<LoftLayerBase> layer = AddScript<LoftLayerBase>(MakeGameObject("Layer"));
    EXPECT_EQ(layer->GetSubMeshCount(), 1);
    EXPECT_FALSE(layer->CanBuild());
    EXPECT_FALSE(layer->PrepareBuild(nullptr, 0));
    EXPECT_EQ(layer->BuildMesh(nullptr, 7), 7);

    // Engine-null equality: a missing shape equals a missing link.
    Ref<SplineShape> section = Shape({});
    layer->sectionShape = section;
    EXPECT_TRUE(layer->UsesShape(section));
    EXPECT_TRUE(layer->UsesShape(nullptr));
    layer->pathShape = Shape({});
    EXPECT_FALSE(layer->UsesShape(nullptr));

    // Copies land at the first index and go no further; a short target is refused.
    layer->verts = LoftLayerBase::PointArray::New(4);
    layer->uvs = LoftLayerBase::UVArray::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*layer->verts)[i] = Vector3{1, 1, 1};
    Ref<LoftLayerBase::PointArray> vertices = LoftLayerBase::PointArray::New(16);
    Ref<LoftLayerBase::UVArray> uvs = LoftLayerBase::UVArray::New(16);
    layer->CopyVertexArrays(vertices, uvs, 10);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ((*vertices)[i].x, i >= 10 && i < 14 ? 1.0f : 0.0f) << i;
    EXPECT_THROW(layer->CopyVertexArrays(vertices, uvs, 13), SR::ManagedException);

    // Relinking by name: an empty name keeps the link, an unknown one finds nothing.
    Ref<LoftLayerBase> other = AddScript<LoftLayerBase>(MakeGameObject("Other"));
    other->CopyShapeLinks(layer);
    EXPECT_EQ(other->sectionShapeName->ToUTF8(), "Shape");
    other->pathShape = nullptr;
    other->pathShapeName = System::String::New("Nowhere");
    other->FindShapesByName();
    EXPECT_TRUE(other->pathShape.IsNull());
    other->pathShapeName = System::String::New("Shape");
    other->FindShapesByName();
    EXPECT_FALSE(other->pathShape.IsNull());
}

} // namespace
} // namespace spline_test
