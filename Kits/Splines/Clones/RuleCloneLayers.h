#pragma once

#include "Kits/Splines/Clones/RuleBasedCloneLayer.h"
#include "Kits/Splines/LoftObject.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"

#include <cstdint>

// The two rule-based clone layers: the placement sequence laid out one object after another and
// every copied vertex bent onto a path, either the surface of a swept layer of another loft or a
// curve of the layer's path shape (which can then drape onto a collider). Every sub-mesh of every
// source object keeps its material. The random choices are seeded, so a rebuild with the same
// settings repeats them. Main thread.
namespace Kits::Splines
{

class RuleCloneAlongLayer : public RuleBasedCloneLayer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RuleCloneAlongLayer, RuleBasedCloneLayer, "Kits.Splines", "RuleCloneAlongLayer")
    static constexpr const char* kHelpPage = "rule-clone-along-layer";

    RuleCloneAlongLayer();

    MIREL_FIELD(Ref<LoftObject>, surfaceLoft);
    MIREL_FIELD(int32_t, layerIndex) = -1;
    MIREL_FIELD(bool, crossCurveOn) = false;
    MIREL_FIELD(Curve, crossCurve);
    // Used as at most 0.99999.
    MIREL_FIELD(float, crossAlpha) = 0.0f;
    MIREL_FIELD(bool, useFrame) = true;
    // Kept for a travel direction of zero length.
    MIREL_FIELD(MirelEngine::Vector3, lastDirection){};

    bool CanBuild() override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndexInHost) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t vertexBase) override;
    bool DependsOnA(const Ref<System::Object>& layer, int32_t other) override;
    bool DependsOnB(const Ref<System::Object>& loft, int32_t other) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    void Help();

    MirelEngine::Vector3 Deform(MirelEngine::Vector3 v, MirelEngine::Vector3 s, MirelEngine::Vector3 o, float d);
};

class RuleCloneAlongSpline : public RuleBasedCloneLayer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RuleCloneAlongSpline, RuleBasedCloneLayer, "Kits.Splines", "RuleCloneAlongSpline")
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    static constexpr const char* kHelpPage = "rule-clone-along-spline";

    RuleCloneAlongSpline() = default;

    MIREL_FIELD(bool, snapToFirstCurve) = false;
    MIREL_FIELD(bool, conformOn) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, conformTarget);
    MIREL_FIELD(Ref<MirelEngine::Collider>, conformCollider);
    MIREL_FIELD(Ref<FloatArray>, baseHeights);
    MIREL_FIELD(Ref<FloatArray>, lastHeights);
    MIREL_FIELD(float, conformAmount) = 1.0f;
    MIREL_FIELD(float, rayHeight) = 0.0f;
    MIREL_FIELD(float, rayLength) = 10.0f;
    MIREL_FIELD(float, conformOffset) = 0.0f;
    MIREL_FIELD(float, lowestY) = 0.0f;
    MIREL_FIELD_F(MirelEngine::Vector3, snapOffset, Mirel::ScriptRuntime::kFieldPrivate){};

    bool CanBuild() override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndexInHost) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t vertexBase) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    void SetConformTarget(const Ref<MirelEngine::GameObject>& target);
    void Help();

    MirelEngine::Vector3 Deform(MirelEngine::Vector3 v, MirelEngine::Vector3 s, MirelEngine::Vector3 o, float d);
    void Conform(const Ref<LoftObject>& loft);
};

} // namespace Kits::Splines
