#pragma once

#include "Kits/Splines/Easing.h"
#include "Kits/Splines/LoftSection.h"
#include "Kits/Splines/MultiMaterialLayer.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// A list of cross sections swept along a path, each cut into strips by knot material: strip i of
// every section blends point by point with strip i of the next, and each strip of the first
// section gathers the output of its sub-mesh. The layer's strip list is the first section's, so
// the counts, copies, drape and surface queries of the multi-material layer read it as they are.
// Main thread.
namespace Kits::Splines
{

class MultiSectionMaterialLayer : public MultiMaterialLayer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MultiSectionMaterialLayer, MultiMaterialLayer, "Kits.Splines",
                                    "MultiSectionMaterialLayer")
    using SectionList = System::Collections::Generic::List<Ref<LoftSection>>;
    static constexpr float kFrameLookAhead = 0.01f;

    MultiSectionMaterialLayer();

    MIREL_FIELD(Ref<SectionList>, sections);
    MIREL_FIELD(int32_t, easeKind) = 0;
    MIREL_FIELD(Ref<Easing>, easing);
    MIREL_FIELD(float, verticalScale) = 1.0f;
    MIREL_FIELD(MirelEngine::Matrix4x4, frameMatrix){};
    MIREL_FIELD(MirelEngine::Vector3, up){0.0f, 1.0f, 0.0f};

    bool CanBuild() override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndex) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    void SectionChanged(const Ref<Spline>& spline);

    void BuildSectionStrips(const Ref<LoftSection>& section, MirelEngine::Vector3 alignOffset);
    void SplitSectionByMaterial(const Ref<LoftSection>& section, const Ref<Spline>& curve);
    int32_t FindSpan(float& t, float pathPosition) const;
    MirelEngine::Matrix4x4 RowFrame(const Ref<Spline>& curve, bool byLength, float pathPosition);
    MirelEngine::Matrix4x4 RowFrameCarriedUp(const Ref<Spline>& curve, bool byLength, MirelEngine::Vector3& upVector,
                                             float pathPosition);
    // A point of one section's curve, placed and scaled, without the strips.
    MirelEngine::Vector3 SectionPoint(int32_t sectionIndex, float across, MirelEngine::Vector3 offset);
    // The point of the unsampled surface.
    MirelEngine::Vector3 EvaluatePoint(float across, float along);

protected:
    MirelEngine::Matrix4x4 SectionMatrixOf(const LoftSection& section) const;
    MirelEngine::Vector3 AlignOffsetOf(int32_t sectionIndex) const;
    MirelEngine::Matrix4x4 RowMatrix(const Ref<Spline>& path, MirelEngine::Vector3& carried, float g);
};

} // namespace Kits::Splines
