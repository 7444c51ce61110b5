/*
 * Builds the small curves, meshes, source objects and the road loft that clone tests work on, with
 * sizes simple enough to work out expected vertices by hand. EvenCurve supplies both the path and
 * the section of Road, and a mesh from LineMesh can be used directly or wrapped by SourceObject.
 */
#include "Tests/Kits/Splines/CloneTestSupport.h"

#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"

namespace spline_test
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

Ref<Spline> EvenCurve(Vector3 a, Vector3 b)
{
    // A cubic with its handles at the thirds is linear in its parameter: from z 0 to 10 they fall
    // at 3.33 and 6.67, and parameter 0.5 gives z 5.
    Ref<Spline> spline(SR::New<Spline>());
    const Vector3 third = (b - a) * (1.0f / 3.0f);
    spline->AddKnot(a, a, a + third);
    spline->AddKnot(b, b - third, b);
    spline->CalculateLength();
    return spline;
}

Ref<ME::Mesh> LineMesh(int32_t count, float length, int32_t subMeshes)
{
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    Ref<LoftLayerBase::PointArray> points = LoftLayerBase::PointArray::New(count);
    Ref<LoftLayerBase::UVArray> uvs = LoftLayerBase::UVArray::New(count);
    // Dividing by count - 1 puts the last vertex at the full length: 3 vertices over a length of 2
    // stand at z 0, 1 and 2.
    for (int32_t i = 0; i < count; ++i)
    {
        (*points)[i] = Vector3{0.5f, (i % 2) * 0.25f, length * float(i) / float(count - 1)};
        (*uvs)[i] = ME::Vector2{float(i), 0.0f};
    }
    mesh->set_vertices(points);
    mesh->set_uv(uvs);
    mesh->set_subMeshCount(subMeshes);
    for (int32_t s = 0; s < subMeshes; ++s)
    {
        // The modulo keeps shifted indices inside the mesh: with 3 vertices, sub-mesh 1 lists 1,
        // 2, 0.
        Ref<LoftLayerBase::IndexArray> triangle = LoftLayerBase::IndexArray::New(3);
        for (int32_t k = 0; k < 3; ++k)
            (*triangle)[k] = (s + k) % count;
        mesh->SetTriangles(triangle, s);
    }
    return mesh;
}

std::vector<int32_t> Indices(const Ref<LoftLayerBase::IndexArray>& indices)
{
    return std::vector<int32_t>(indices->begin(), indices->end());
}

Ref<LoftObject> CloneTest::Road(float length)
{
    Ref<LoftObject> loft = AddScript<LoftObject>(MakeGameObject("Road"));
    Ref<SweptSectionLayer> layer = AddScript<SweptSectionLayer>(loft->get_gameObject());
    layer->pathShape = Shape({EvenCurve(Vector3{0, 0, 0}, Vector3{0, 0, length})});
    layer->sectionShape = Shape({EvenCurve(Vector3{-1, 0, 0}, Vector3{1, 0, 0})});
    layer->includeKnots = false;
    layer->sectionStep = 1.0f;
    layer->pathStep = 1.0f;
    // The build comes last because it works from the shapes and steps set above.
    loft->BuildLoftMesh();
    return loft;
}

Ref<ME::GameObject> CloneTest::SourceObject(const Ref<ME::Mesh>& mesh)
{
    Ref<ME::GameObject> object = MakeGameObject("Source");
    object->AddComponent<ME::MeshFilter>()->set_sharedMesh(mesh);
    const int32_t count = mesh->get_subMeshCount();
    Ref<ME::Renderer::MaterialArray> materials = ME::Renderer::MaterialArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*materials)[i] = Ref<ME::Material>(SR::New<ME::Material>(Ref<ME::Shader>()));
    object->AddComponent<ME::MeshRenderer>()->set_sharedMaterials(materials);
    return object;
}

} // namespace spline_test
