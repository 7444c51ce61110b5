#pragma once

#include "Kits/Splines/Clones/CloneRecords.h"
#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/LoftObject.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Copies of one source object strewn at random over the surface of a swept layer of another loft,
// as the surface scatter layer places them, keeping every sub-mesh of the source with its own
// material: the loft gets one sub-mesh per source material, each holding that sub-mesh's triangles
// of every copy. The copies stand on the surface's interpolated section normal
// (SurfacePointUp). Main thread.
namespace Kits::Splines
{

class MultiMaterialSurfaceScatterLayer : public LoftLayerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MultiMaterialSurfaceScatterLayer, LoftLayerBase, "Kits.Splines",
                                    "MultiMaterialSurfaceScatterLayer")
    using Curve = Ref<MirelEngine::AnimationCurve>;
    static constexpr const char* kHelpPage = "multi-material-surface-scatter-layer";

    MultiMaterialSurfaceScatterLayer();

    // Off: no copies, empty outputs.
    MIREL_FIELD(bool, scatterOn) = true;
    MIREL_FIELD(float, globalScale) = 1.0f;
    MIREL_FIELD(float, tilt) = 1.0f;
    MIREL_FIELD(int32_t, copyCount) = 1;
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(Ref<MirelEngine::GameObject>, source);
    MIREL_FIELD(Ref<LoftObject>, surfaceLoft);
    MIREL_FIELD(int32_t, layerIndex) = -1;
    MIREL_FIELD(Ref<CloneMaterialList>, materials);
    MIREL_FIELD(int32_t, materialCount) = 0;
    MIREL_FIELD(int32_t, triangleTotal) = 0;
    MIREL_FIELD(float, scroll) = 0.0f;
    MIREL_FIELD(float, scrollSpeed) = 0.0f;
    MIREL_FIELD(float, acrossOffset) = 0.0f;
    MIREL_FIELD(int32_t, randomSeed) = 0;
    MIREL_FIELD(MirelEngine::Vector3, scaleMin){};
    MIREL_FIELD(MirelEngine::Vector3, scaleMax){};
    MIREL_FIELD(bool, useDensityCurve) = false;
    MIREL_FIELD(Curve, densityCurve);
    MIREL_FIELD(MirelEngine::Vector3, scale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, rotationJitter){};
    MIREL_FIELD(float, alongStart) = 0.0f;
    MIREL_FIELD(float, alongRange) = 1.0f;
    MIREL_FIELD(float, acrossStart) = 0.0f;
    MIREL_FIELD(float, acrossRange) = 1.0f;
    MIREL_FIELD(float, inverseLength) = 0.0f;
    MIREL_FIELD(bool, alignToSurface) = true;
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    MIREL_FIELD(Ref<CloneMaterialArray>, sourceMaterials);
    MIREL_FIELD(Ref<PointArray>, sourceVertices);
    MIREL_FIELD(Ref<UVArray>, sourceUVs);
    MIREL_FIELD(Ref<CloneSubMeshList>, subMeshes);

    bool CanBuild() override;
    bool DependsOnA(const Ref<System::Object>& layer, int32_t other) override;
    bool DependsOnB(const Ref<System::Object>& loft, int32_t other) override;
    int32_t GetSubMeshCount() override;
    Ref<MirelEngine::Material> GetSubMeshMaterial(int32_t subMesh) override;
    Ref<IndexArray> GetSubMeshTriangles(int32_t subMesh) override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndexInHost) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    void Help();
    void Update();
    MIREL_METHOD(Update)

    // The source's mesh, materials and a record per sub-mesh.
    void GatherSource();
};

} // namespace Kits::Splines
