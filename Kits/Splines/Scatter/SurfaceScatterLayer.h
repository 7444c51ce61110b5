#pragma once

#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/LoftObject.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Copies of one mesh strewn at random over the surface of a swept layer of another loft: each copy
// gets a random place along and across that surface, a random scale and rotation within set
// ranges, and is turned along the surface (optionally tipped onto its normal); a density curve can
// favour some places along the path, and the pattern can scroll along it over time. All copies
// share the layer's material. The generator is reseeded at every build. Main thread.
namespace Kits::Splines
{

class SurfaceScatterLayer : public LoftLayerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SurfaceScatterLayer, LoftLayerBase, "Kits.Splines", "SurfaceScatterLayer")
    using Curve = Ref<MirelEngine::AnimationCurve>;
    static constexpr const char* kHelpPage = "surface-scatter-layer";

    SurfaceScatterLayer();

    MIREL_FIELD(Ref<MirelEngine::Mesh>, sourceMesh);
    MIREL_FIELD(float, globalScale) = 1.0f;
    MIREL_FIELD(float, tilt) = 1.0f;
    MIREL_FIELD(int32_t, copyCount) = 4;
    // Degrees.
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(Ref<LoftObject>, surfaceLoft);
    MIREL_FIELD(int32_t, layerIndex) = -1;
    MIREL_FIELD(bool, alignToSurface) = false;
    MIREL_FIELD(MirelEngine::Vector3, scale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(float, alongStart) = 0.0f;
    MIREL_FIELD(float, alongRange) = 1.0f;
    MIREL_FIELD(float, acrossStart) = 0.0f;
    MIREL_FIELD(float, acrossRange) = 1.0f;
    MIREL_FIELD(int32_t, randomSeed) = 0;
    MIREL_FIELD(bool, useDensityCurve) = false;
    MIREL_FIELD(Curve, densityCurve);
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    // Random extra scale per axis, in units of `scale`.
    MIREL_FIELD(MirelEngine::Vector3, scaleMin){};
    MIREL_FIELD(MirelEngine::Vector3, scaleMax){};
    // Degrees either way.
    MIREL_FIELD(MirelEngine::Vector3, rotationJitter){};
    MIREL_FIELD(float, scroll) = 0.0f;
    MIREL_FIELD(float, acrossOffset) = 0.0f;
    // Path-length units per second.
    MIREL_FIELD(float, scrollSpeed) = 0.1f;
    MIREL_FIELD(Ref<PointArray>, sourceVertices);
    MIREL_FIELD(Ref<UVArray>, sourceUVs);
    MIREL_FIELD(Ref<IndexArray>, sourceTriangles);
    MIREL_FIELD(float, inverseLength) = 0.0f;

    bool CanBuild() override;
    bool DependsOnB(const Ref<System::Object>& loft, int32_t other) override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndexInHost) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    void Help();
    // Advances the scroll while playing and asks the loft for a rebuild.
    void Update();
    MIREL_METHOD(Update)
};

} // namespace Kits::Splines
