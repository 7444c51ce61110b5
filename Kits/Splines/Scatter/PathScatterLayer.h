#pragma once

#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/LoftObject.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"

#include <cstdint>

// Copies of one mesh strewn at random along a curve of the layer's path shape, with no other loft
// underneath: each copy gets a random place along the curve, a random scale and rotation within
// set ranges, is turned along the curve (optionally rolled by a twist) and the copies can be
// draped onto a collider. Seeded, with a density curve and a scroll like the surface scatter
// layer; all copies share the layer's material. Main thread.
namespace Kits::Splines
{

class PathScatterLayer : public LoftLayerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PathScatterLayer, LoftLayerBase, "Kits.Splines", "PathScatterLayer")
    using Curve = Ref<MirelEngine::AnimationCurve>;
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    static constexpr const char* kHelpPage = "path-scatter-layer";

    PathScatterLayer();

    MIREL_FIELD(Ref<MirelEngine::Mesh>, sourceMesh);
    MIREL_FIELD(float, globalScale) = 1.0f;
    MIREL_FIELD(int32_t, copyCount) = 4;
    // Thousandths of the curve; raised to 0.1 at each build.
    MIREL_FIELD(float, aheadStep) = 0.1f;
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(MirelEngine::Vector3, scale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(float, alongStart) = 0.0f;
    MIREL_FIELD(float, alongRange) = 1.0f;
    MIREL_FIELD(int32_t, randomSeed) = 0;
    MIREL_FIELD(bool, useDensityCurve) = false;
    MIREL_FIELD(int32_t, pathCurve) = 0;
    MIREL_FIELD(bool, alignToFirstCurve) = false;
    MIREL_FIELD(Curve, densityCurve);
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    MIREL_FIELD(MirelEngine::Vector3, scaleMin){};
    MIREL_FIELD(MirelEngine::Vector3, scaleMax){};
    MIREL_FIELD(MirelEngine::Vector3, rotationJitter){};
    MIREL_FIELD(float, scroll) = 0.0f;
    // Curve-length units per second.
    MIREL_FIELD(float, scrollSpeed) = 0.1f;
    MIREL_FIELD(bool, twistOn) = false;
    MIREL_FIELD(float, twistAmount) = 0.0f;
    MIREL_FIELD(Curve, twistCurve);
    MIREL_FIELD(float, tilt) = 1.0f;
    MIREL_FIELD(MirelEngine::Vector3, pathRotation){};
    MIREL_FIELD(MirelEngine::Vector3, pathOffset){};
    MIREL_FIELD(MirelEngine::Vector3, pathScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(Ref<PointArray>, sourceVertices);
    MIREL_FIELD(Ref<UVArray>, sourceUVs);
    MIREL_FIELD(Ref<IndexArray>, sourceTriangles);
    MIREL_FIELD(float, inverseLength) = 0.0f;
    MIREL_FIELD(bool, conform) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, conformTarget);
    MIREL_FIELD(Ref<MirelEngine::Collider>, conformCollider);
    // Per vertex its height above the lowest point when the array was made.
    MIREL_FIELD(Ref<FloatArray>, conformOffsets);
    MIREL_FIELD(Ref<FloatArray>, lastHeights);
    MIREL_FIELD(float, conformAmount) = 1.0f;
    MIREL_FIELD(float, rayStartHeight) = 0.0f;
    MIREL_FIELD(float, rayDistance) = 10.0f;
    MIREL_FIELD(float, conformHeightOffset) = 0.0f;
    MIREL_FIELD(float, lowestPoint) = 0.0f;

    bool CanBuild() override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndexInHost) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    void Help();
    void Update();
    MIREL_METHOD(Update)

    void SetConformTarget(const Ref<MirelEngine::GameObject>& target);
    void FindLowestPoint(const Ref<PointArray>& vertices);
    void PrepareConform(const Ref<PointArray>& vertices);
    void Conform(const Ref<LoftObject>& loft, const Ref<PointArray>& vertices);
};

} // namespace Kits::Splines
