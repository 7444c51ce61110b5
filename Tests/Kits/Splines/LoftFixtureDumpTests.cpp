#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/LoftSection.h"
#include "Kits/Splines/MaterialStrip.h"
#include "Kits/Splines/MultiSectionLayer.h"
#include "Kits/Splines/MultiSectionMaterialLayer.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Three small lofts, one per layer family, dumped as text (vertices, UVs, each sub-mesh's indices)
// and held against dumps stored beside this file; MIREL_UPDATE_LOFT_DUMPS=1 writes them instead.
namespace spline_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

class LoftObjectFixtureDumps : public SplineTest
{
protected:
    std::string Dump(const Ref<LoftObject>& loft)
    {
        std::string text;
        char line[128];
        Ref<ME::Mesh> mesh = loft->mesh;
        Ref<ME::Mesh::VertexArray> vertices = mesh->get_vertices();
        Ref<ME::Mesh::Vector2Array> uvs = mesh->get_uv();
        for (int32_t i = 0; i < vertices->GetLength(); ++i)
        {
            const Vector3 v = (*vertices)[i];
            const ME::Vector2 t = (*uvs)[i];
            std::snprintf(line, sizeof(line), "v %.4f %.4f %.4f uv %.4f %.4f\n", v.x + 0.0f, v.y + 0.0f, v.z + 0.0f,
                          t.x + 0.0f, t.y + 0.0f);
            text += line;
        }
        for (int32_t s = 0; s < mesh->get_subMeshCount(); ++s)
        {
            text += "submesh " + std::to_string(s) + ":";
            Ref<ME::Mesh::IndexArray> indices = mesh->GetTriangles(s);
            for (int32_t i = 0; i < indices->GetLength(); ++i)
                text += " " + std::to_string((*indices)[i]);
            text += "\n";
        }
        return text;
    }
    // Built twice: the second build gives the same dump, which matches the stored one.
    void Check(const Ref<LoftObject>& loft, const char* name)
    {
        loft->BuildLoftMesh();
        const std::string first = Dump(loft);
        loft->BuildLoftMesh();
        EXPECT_EQ(Dump(loft), first);
        const std::string path = std::string(MIREL_LOFT_DUMPS_DIR) + "/" + name + ".txt";
        if (std::getenv("MIREL_UPDATE_LOFT_DUMPS") != nullptr)
        {
            std::ofstream(path) << first;
            return;
        }
        std::ifstream stored(path);
        ASSERT_TRUE(stored.good()) << path;
        std::stringstream content;
        content << stored.rdbuf();
        EXPECT_EQ(first, content.str()) << path;
    }
    Ref<LoftObject> Loft()
    {
        return AddScript<LoftObject>(MakeGameObject("Loft"));
    }
    // A closed ring of four knots around the origin in the XZ plane, handles for a near circle.
    static Ref<Spline> Ring(float radius)
    {
        Ref<Spline> ring(SR::New<Spline>());
        const float h = radius * 0.5523f;
        ring->AddKnot(Vector3{radius, 0, 0}, Vector3{radius, 0, -h}, Vector3{radius, 0, h});
        ring->AddKnot(Vector3{0, 0, radius}, Vector3{h, 0, radius}, Vector3{-h, 0, radius});
        ring->AddKnot(Vector3{-radius, 0, 0}, Vector3{-radius, 0, h}, Vector3{-radius, 0, -h});
        ring->AddKnot(Vector3{0, 0, -radius}, Vector3{-h, 0, -radius}, Vector3{h, 0, -radius});
        ring->closed = true;
        ring->CalculateLength();
        return ring;
    }
};

TEST_F(LoftObjectFixtureDumps, RoadWithCapsTubeOfFourSectionsAndMaterialWall)
{
    {
        SCOPED_TRACE("road");
        Ref<LoftObject> loft = Loft();
        Ref<SweptSectionLayer> road = AddScript<SweptSectionLayer>(loft->get_gameObject());
        road->pathShape = Shape({Polyline({Vector3{0, 0, 0}, Vector3{0, 0, 4}, Vector3{2, 0, 6}})});
        road->sectionShape = Shape({Polyline({Vector3{-2, 0, 0.25f}, Vector3{-2, 0, 0}, Vector3{2, 0, 0},
                                              Vector3{2, 0, 0.25f}})});
        road->pathStep = 2.0f;
        road->sectionStep = 1.0f;
        road->startCap = true;
        road->endCap = true;
        loft->buildTangents = true;
        Check(loft, "road");
        EXPECT_EQ(loft->mesh->get_subMeshCount(), 3);
        // The flat deck runs along +Z with U across it: its tangents point along +X.
        Ref<ME::Mesh::Vector4Array> tangents = loft->mesh->get_tangents();
        ASSERT_EQ(tangents->GetLength(), loft->vertexCount);
        EXPECT_NEAR(std::fabs((*tangents)[2].x), 1.0f, 1e-3f);
    }
    {
        SCOPED_TRACE("tube");
        Ref<LoftObject> loft = Loft();
        Ref<MultiSectionLayer> tube = AddScript<MultiSectionLayer>(loft->get_gameObject());
        tube->pathShape = Shape({Polyline({Vector3{0, 0, 0}, Vector3{0, 0, 8}})});
        const float radii[] = {1.0f, 1.5f, 0.75f, 1.0f};
        for (int32_t i = 0; i < 4; ++i)
        {
            Ref<LoftSection> section(SR::New<LoftSection>());
            section->shape = Shape({Ring(radii[i])});
            section->position = float(i) / 3.0f;
            tube->sections->Add(section);
        }
        tube->crossSteps = 6;
        tube->pathSteps = 6;
        tube->easeKind = 1;
        Check(loft, "tube");
    }
    {
        SCOPED_TRACE("wall");
        Ref<LoftObject> loft = Loft();
        Ref<MultiSectionMaterialLayer> wall = AddScript<MultiSectionMaterialLayer>(loft->get_gameObject());
        wall->pathShape = Shape({Polyline({Vector3{0, 0, 0}, Vector3{6, 0, 0}})});
        wall->pathStep = 3.0f;
        for (int32_t id : {1, 2})
        {
            Ref<LoftMaterial> material(SR::New<LoftMaterial>());
            material->id = id;
            material->steps = 2;
            wall->materials->Add(material);
        }
        for (float height : {2.0f, 3.0f})
        {
            Ref<Spline> profile(SR::New<Spline>());
            const Vector3 points[] = {{0, 0, 0}, {0, 0, height * 0.5f}, {0, 0, height}, {0.5f, 0, height}};
            const int32_t ids[] = {1, 1, 2, 2};
            for (int32_t k = 0; k < 4; ++k)
                profile->AddKnot(points[k], points[k], points[k])->materialId = ids[k];
            profile->CalculateLength();
            Ref<LoftSection> section(SR::New<LoftSection>());
            section->shape = Shape({profile});
            section->position = height == 2.0f ? 0.0f : 1.0f;
            wall->sections->Add(section);
        }
        Check(loft, "wall");
        EXPECT_EQ(loft->mesh->get_subMeshCount(), 2);
    }
}

} // namespace
} // namespace spline_test
