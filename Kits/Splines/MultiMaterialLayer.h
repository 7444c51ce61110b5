#pragma once

#include "Kits/Splines/MaterialStrip.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// A swept layer whose section is cut into strips wherever the knots' material number changes:
// each strip is sampled with its material's step and becomes one sub-mesh with that entry's
// material, UV mapping and colour curves. The strips are new records at every preparation; each
// keeps the drape heights of the strip at its place before, so a missed ray reuses them. Main
// thread.
namespace Kits::Splines
{

class MultiMaterialLayer : public SweptSectionLayer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MultiMaterialLayer, SweptSectionLayer, "Kits.Splines", "MultiMaterialLayer")
    using MaterialList = System::Collections::Generic::List<Ref<LoftMaterial>>;
    using StripList = System::Collections::Generic::List<Ref<MaterialStrip>>;
    static constexpr int32_t kMultiMaterialHelpPageId = 5218;

    MultiMaterialLayer();

    MIREL_FIELD(Ref<MaterialList>, materials);
    MIREL_FIELD(Ref<StripList>, strips);

    bool CanBuild() override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndex) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex) override;
    int32_t GetVertexCount() override;
    int32_t GetSubMeshCount() override { return strips->Count(); }
    Ref<MirelEngine::Material> GetSubMeshMaterial(int32_t subMesh) override;
    Ref<IndexArray> GetSubMeshTriangles(int32_t subMesh) override;
    void CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, int32_t first) override;
    void CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, Ref<ColourArray>& colourArray,
                          int32_t first) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    // The quads of every enabled strip's rows, two triangles each, into the strips' triangle lists
    // (the strips' vertices start at firstVertex, row after row); the count of indices written.
    int32_t AppendStripTriangles(const StripList& built, int32_t firstVertex, int32_t rows);
    int32_t HelpPageId() override { return kMultiMaterialHelpPageId; }
    MirelEngine::Vector3 SurfacePointAt(const Ref<LoftObject>& loft, float across, float along) override;
    MirelEngine::Vector3 SurfacePoint(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead, float across,
                                      float along, float step) override;
    MirelEngine::Vector3 SurfacePointNormal(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead,
                                            MirelEngine::Vector3& normal, float across, float along, float step) override;
    MirelEngine::Vector3 SurfaceFrame(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead,
                                      MirelEngine::Vector3& normal, MirelEngine::Vector3& acrossDir,
                                      MirelEngine::Vector3& alongDir, float across, float along, float step) override;
    MirelEngine::Vector3 SurfacePointUp(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead,
                                        MirelEngine::Vector3& upDir, float across, float along, float step) override;

    // The first table entry with the id; 0 when none has it.
    int32_t FindMaterialIndex(int32_t id) const;
    void SplitSectionByMaterial(const Ref<Spline>& curve);
    void PrepareStripRows();
    // Per strip: the lowest raw height, the offsets above it and the drape onto the collider.
    void FindStripLowestPoint();
    void PrepareStripConform();
    void ConformStrips(const Ref<LoftObject>& loft);

protected:
    float StripStep(const LoftMaterial& material) const;
    // Triangle indices a build writes over the prepared strips.
    int32_t TriangleIndexCount();
    void SamplePoints(const Spline& curve, const MirelEngine::Matrix4x4& s);
    // The grid lookup of the queries over one strip: across already wrapped or clamped, the local
    // across left (0), clamped (1) or wrapped (2), along already wrapped where the query does.
    struct StripSpot
    {
        MaterialStrip* strip;
        int32_t row0, row1, i;
        float w, g;
        bool fromUpper;
    };
    StripSpot LocateStrip(float across, int localMode, float along, float endThreshold);
    MirelEngine::Vector3 StripVertex(const StripSpot& spot, int32_t row, int32_t point) const;
    MirelEngine::Vector3 SpotResult(const StripSpot& spot, float step, MirelEngine::Vector3& ahead) const;
};

} // namespace Kits::Splines
