#pragma once

#include "Kits/Splines/Easing.h"
#include "Kits/Splines/LoftSection.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <cstdint>

// A swept layer over a list of cross sections: each section is sampled into the same number of
// points, and every row blends the two sections either side of its path position with an easing
// curve, so that the section changes shape along the path. One material covers the sweep; the
// caps are sub-meshes of their own. The grid has `rowCount` rows of `crossCount` points, sized and
// built with the same row count. Main thread.
namespace Kits::Splines
{

class MultiSectionLayer : public SweptSectionLayer
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MultiSectionLayer, SweptSectionLayer, "Kits.Splines", "MultiSectionLayer")
    using SectionList = System::Collections::Generic::List<Ref<LoftSection>>;
    static constexpr int32_t kMultiSectionHelpPageId = 2121;
    // Look-ahead fraction of the layer's own path frames.
    static constexpr float kFrameLookAhead = 0.01f;

    MultiSectionLayer();

    MIREL_FIELD(Ref<SectionList>, sections);
    MIREL_FIELD(bool, blendScaleXOn) = false;
    MIREL_FIELD(bool, blendScaleYOn) = false;
    // Rows from the sections: (sections - 1) x stepsPerSpan + 1.
    MIREL_FIELD(bool, rowsPerSpan) = false;
    MIREL_FIELD(int32_t, stepsPerSpan) = 1;
    MIREL_FIELD(bool, crossCountFromSection) = false;
    MIREL_FIELD(Curve, blendScaleXCurve);
    MIREL_FIELD(Curve, blendScaleYCurve);
    MIREL_FIELD(int32_t, crossSteps) = 4;
    MIREL_FIELD(int32_t, pathSteps) = 16;
    MIREL_FIELD(bool, useShapeTransform) = false;
    MIREL_FIELD(int32_t, easeKind) = 0;
    MIREL_FIELD(Ref<Easing>, easing);
    MIREL_FIELD(bool, planarUVs) = false;
    MIREL_FIELD(Ref<IndexList>, endCapTriangles);
    MIREL_FIELD(Ref<PointArray>, endCapOutline);
    MIREL_FIELD(int32_t, crossCount) = 0;
    MIREL_FIELD(int32_t, rowCount) = 0;
    MIREL_FIELD(MirelEngine::Matrix4x4, frameMatrix){};
    MIREL_FIELD(MirelEngine::Vector3, up){0.0f, 1.0f, 0.0f};
    MIREL_FIELD(float, verticalScale) = 1.0f;

    bool CanBuild() override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndex) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex) override;
    MirelEngine::Vector3 PointAt(float) override { return MirelEngine::Vector3Zero(); }
    MirelEngine::Vector3 SurfacePointAt(const Ref<LoftObject>& loft, float across, float along) override;
    void FindShapesByName() override;
    // The layer keeps no colours: the loft's colour array is left as it is.
    void CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, Ref<ColourArray>& colourArray,
                          int32_t first) override;
    using SweptSectionLayer::CopyVertexArrays;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    int32_t HelpPageId() override { return kMultiSectionHelpPageId; }
    MirelEngine::Vector3 SurfacePoint(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead, float across,
                                      float along, float step) override;
    MirelEngine::Vector3 SurfacePointNormal(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead,
                                            MirelEngine::Vector3& normal, float across, float along, float step) override;
    MirelEngine::Vector3 SurfaceFrame(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead,
                                      MirelEngine::Vector3& normal, MirelEngine::Vector3& acrossDir,
                                      MirelEngine::Vector3& alongDir, float across, float along, float step) override;
    MirelEngine::Vector3 SurfacePointUp(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead,
                                        MirelEngine::Vector3& upDir, float across, float along, float step) override;

    // Takes over another multi-section layer's shape links, section by section.
    void CopyShapeLinks(const Ref<LoftLayerBase>& source);
    void BuildSectionPoints(const Ref<LoftSection>& section, int32_t steps, MirelEngine::Vector3 alignOffset,
                            float uvLength);
    // The section that begins the span holding the position; t the fraction inside it.
    int32_t FindSpan(float& t, float pathPosition) const;
    // The span of the sections around a path position and the fraction t within it; one section (or
    // none) is span 0 with t the position itself.
    static int32_t FindSpanIn(const Ref<SectionList>& sections, float& t, float pathPosition);
    // The eased blend of the two sections around the position, into a kept array.
    void BlendSections(Ref<PointArray>& outline, float pathPosition);
    void PrepareCaps();
    MirelEngine::Matrix4x4 PathFrame(const Ref<Spline>& curve, bool byLength, float pathPosition);
    MirelEngine::Matrix4x4 PathFrameCarriedUp(const Ref<Spline>& curve, bool byLength, MirelEngine::Vector3& upVector,
                                              float pathPosition);
    MirelEngine::Vector3 SamplePointOfSection(int32_t sectionIndex, float across, MirelEngine::Vector3 extraOffset);

protected:
    MirelEngine::Matrix4x4 SectionMatrixOf(const LoftSection& section) const;
    float SectionParameter(const LoftSection& section, float across) const;
    MirelEngine::Vector3 AlignOffsetOf(int32_t sectionIndex) const;
    // The row placement at a wrapped path position; carried is the up vector of carryUp.
    MirelEngine::Matrix4x4 RowPlacement(const Ref<Spline>& path, MirelEngine::Vector3& carried, float p);
    MirelEngine::Vector3 BlendedVertex(const MirelEngine::Matrix4x4& m, MirelEngine::Vector3 q, float p);
    // The grid lookup of the queries: across wrapped or clamped, along as given.
    MirelEngine::Vector3 GridPoint(float across, float along, bool wrapAcross, float step, MirelEngine::Vector3& ahead,
                                   MirelEngine::Vector3* normal, MirelEngine::Vector3* acrossDir,
                                   MirelEngine::Vector3* alongDir, bool normalise);
    bool HasPath() const;
};

} // namespace Kits::Splines
