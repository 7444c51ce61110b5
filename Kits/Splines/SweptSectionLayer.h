#pragma once

#include "Kits/Splines/LoftLayerBase.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Physics/Collider.h"

#include <cstdint>

// The layer that sweeps a cross section along a path: one curve of the section shape sampled into
// a polygon, a copy of it placed at evenly spaced rows along one curve of the path shape, with
// per-row scale, offset, twist and colour curves, several UV modes, optional start and end caps
// (a sub-mesh each) and an optional drape onto a collider. Other layers follow its built grid as a
// surface (SurfacePoint and the queries after it). Arrays are sized by PrepareBuild and only
// overwritten by BuildMesh. Main thread.
namespace Kits::Splines
{

class SweptSectionLayer : public LoftLayerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SweptSectionLayer, LoftLayerBase, "Kits.Splines", "SweptSectionLayer")
    using Curve = Ref<MirelEngine::AnimationCurve>;
    using PointList = System::Collections::Generic::List<MirelEngine::Vector3>;
    using UVList = System::Collections::Generic::List<MirelEngine::Vector2>;
    using ColourList = System::Collections::Generic::List<MirelEngine::Color>;
    using IndexList = System::Collections::Generic::List<int32_t>;
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    static constexpr int32_t kHelpPageId = 2098;
    static constexpr const char* kHelpAddress = "https://mirel.example/kits/splines/help?page=";
    // The least spacing of rows and samples; smaller or negative steps are raised to it.
    static constexpr float kMinimumStep = 0.01f;
    static constexpr float kDegreesToRadians = 0.017453292f;

    SweptSectionLayer();

    MIREL_FIELD(int32_t, vertexOffset) = 0;
    MIREL_FIELD(int32_t, sectionFirst) = 0;
    MIREL_FIELD(int32_t, sectionLast) = 0;
    MIREL_FIELD(float, pathStart) = 0.0f;
    MIREL_FIELD(float, pathLength) = 1.0f;
    // Row spacing in the path shape's units.
    MIREL_FIELD(float, pathStep) = 0.5f;
    MIREL_FIELD(float, sectionStart) = 0.0f;
    MIREL_FIELD(float, sectionLength) = 1.0f;
    MIREL_FIELD(float, sectionStep) = 0.5f;
    MIREL_FIELD(MirelEngine::Vector3, scale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, sectionOffset){};
    MIREL_FIELD(bool, scaleXOn) = false;
    MIREL_FIELD(Curve, scaleXCurve);
    MIREL_FIELD(bool, scaleYOn) = false;
    MIREL_FIELD(Curve, scaleYCurve);
    MIREL_FIELD(MirelEngine::Vector3, sectionRotation){90.0f, 0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector3, meshOffset){};
    MIREL_FIELD(MirelEngine::Vector2, uvOffset){};
    MIREL_FIELD(MirelEngine::Vector2, uvRotate){};
    MIREL_FIELD(MirelEngine::Vector2, uvScale){1.0f, 1.0f};
    MIREL_FIELD(bool, includeKnots) = true;
    // U across the section and V along the path; off swaps them.
    MIREL_FIELD(bool, swapUV) = true;
    MIREL_FIELD(bool, uvAcrossByDistance) = true;
    MIREL_FIELD(bool, uvAlongProportional) = false;
    MIREL_FIELD(bool, planarUV) = false;
    MIREL_FIELD(int32_t, planarAxis) = 0;
    // 0 remaps the section's UVs at preparation, 1 local position, 2 position through a matrix.
    MIREL_FIELD(int32_t, planarMode) = 0;
    MIREL_FIELD(bool, useFixedMatrix) = false;
    MIREL_FIELD(MirelEngine::Matrix4x4, planarMatrix){MirelEngine::Matrix4x4GetIdentity()};
    MIREL_FIELD(bool, uvAlongFromAxis) = false;
    MIREL_FIELD(int32_t, uvAlongAxis) = 0;
    MIREL_FIELD(bool, flipFaces) = false;
    MIREL_FIELD(bool, lerpTop) = false;
    MIREL_FIELD(float, topTarget) = 0.0f;
    MIREL_FIELD(bool, lerpBottom) = false;
    MIREL_FIELD(float, bottomTarget) = 0.0f;
    MIREL_FIELD(bool, clampMin) = false;
    MIREL_FIELD(float, minHeight) = 0.0f;
    MIREL_FIELD(bool, clampMax) = false;
    MIREL_FIELD(float, maxHeight) = 0.0f;
    MIREL_FIELD(MirelEngine::Matrix4x4, uvMatrix){MirelEngine::Matrix4x4GetIdentity()};
    // The sampled section in layer space; also both caps' outline.
    MIREL_FIELD(Ref<PointArray>, sectionPoints);
    MIREL_FIELD(Ref<UVArray>, sectionUVs);
    MIREL_FIELD(Ref<PointArray>, sectionNormals);
    MIREL_FIELD(MirelEngine::Vector3, sectionSize){};
    MIREL_FIELD(MirelEngine::Vector3, sectionMin){};
    MIREL_FIELD(MirelEngine::Vector3, sectionMax){};
    MIREL_FIELD(int32_t, vertexCount) = 0;
    MIREL_FIELD(int32_t, indexCount) = 0;
    MIREL_FIELD(int32_t, pathRows) = 0;
    MIREL_FIELD(bool, uvAlongFromStart) = false;
    MIREL_FIELD(Ref<PointList>, pointList);
    MIREL_FIELD(Ref<UVList>, uvList);
    MIREL_FIELD(Ref<ColourList>, colourList);
    MIREL_FIELD(float, scaleXShift) = 0.0f;
    MIREL_FIELD(float, scaleYShift) = 0.0f;
    MIREL_FIELD(bool, separateYScale) = false;
    MIREL_FIELD(int32_t, pathCurve) = 0;
    MIREL_FIELD(int32_t, sectionCurve) = 0;
    MIREL_FIELD(bool, startCap) = false;
    MIREL_FIELD(bool, endCap) = false;
    MIREL_FIELD(Ref<MirelEngine::Material>, startCapMaterial);
    MIREL_FIELD(Ref<MirelEngine::Material>, endCapMaterial);
    MIREL_FIELD(Ref<PointArray>, startCapVerts);
    MIREL_FIELD(Ref<UVArray>, startCapUVs);
    MIREL_FIELD(Ref<IndexArray>, startCapTris);
    MIREL_FIELD(Ref<ColourArray>, startCapColours);
    MIREL_FIELD(Ref<PointArray>, endCapVerts);
    MIREL_FIELD(Ref<UVArray>, endCapUVs);
    MIREL_FIELD(Ref<IndexArray>, endCapTris);
    MIREL_FIELD(Ref<ColourArray>, endCapColours);
    // Shift the section so that its first knot sits on the first knot of the shape's curve 0.
    MIREL_FIELD(bool, alignSection) = true;
    MIREL_FIELD(MirelEngine::Vector2, startCapUVScale){1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector2, startCapUVOffset){};
    MIREL_FIELD(float, startCapUVRotation) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector2, endCapUVScale){1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector2, endCapUVOffset){};
    MIREL_FIELD(float, endCapUVRotation) = 0.0f;
    MIREL_FIELD(Ref<IndexList>, capTriangles);
    MIREL_FIELD(bool, flipCaps) = false;
    MIREL_FIELD(bool, offsetXOn) = false;
    MIREL_FIELD(Curve, offsetXCurve);
    MIREL_FIELD(bool, offsetYOn) = false;
    MIREL_FIELD(Curve, offsetYCurve);
    MIREL_FIELD(bool, offsetZOn) = false;
    MIREL_FIELD(Curve, offsetZCurve);
    MIREL_FIELD(float, builtPathLength) = 0.0f;
    MIREL_FIELD(bool, twistOn) = false;
    MIREL_FIELD(float, twistAmount) = 90.0f;
    MIREL_FIELD(Curve, twistCurve);
    MIREL_FIELD(Curve, redCurve);
    MIREL_FIELD(Curve, greenCurve);
    MIREL_FIELD(Curve, blueCurve);
    MIREL_FIELD(Curve, alphaCurve);
    // Vertical scale of the path direction given to the path frame.
    MIREL_FIELD(float, tilt) = 0.0f;
    MIREL_FIELD(bool, conform) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, conformTarget);
    MIREL_FIELD(Ref<FloatArray>, conformOffsets);
    MIREL_FIELD(Ref<FloatArray>, startCapConformOffsets);
    MIREL_FIELD(Ref<FloatArray>, endCapConformOffsets);
    MIREL_FIELD(Ref<MirelEngine::Collider>, conformCollider);
    // Per vertex the height of its last successful drape, reused when a ray misses.
    MIREL_FIELD(Ref<FloatArray>, lastHeights);
    MIREL_FIELD(Ref<FloatArray>, startCapLastHeights);
    MIREL_FIELD(Ref<FloatArray>, endCapLastHeights);
    MIREL_FIELD(Ref<PointArray>, unconformedVerts);
    MIREL_FIELD(float, rayStartHeight) = 0.0f;
    MIREL_FIELD(float, conformHeightOffset) = 0.0f;
    MIREL_FIELD(float, rayDistance) = 100.0f;
    MIREL_FIELD(float, conformAmount) = 1.0f;
    MIREL_FIELD(float, lowestPoint) = 0.0f;
    MIREL_FIELD(Ref<IndexList>, breakRows);

    // LoftLayerBase.
    bool CanBuild() override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndex) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t firstVertex) override;
    MirelEngine::Vector3 SurfacePointAt(const Ref<LoftObject>& loft, float across, float along) override;
    int32_t GetVertexCount() override;
    int32_t GetSubMeshCount() override;
    Ref<MirelEngine::Material> GetSubMeshMaterial(int32_t subMesh) override;
    Ref<IndexArray> GetSubMeshTriangles(int32_t subMesh) override;
    void CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, int32_t first) override;
    void CopyVertexArrays(Ref<PointArray>& vertices, Ref<UVArray>& uvArray, Ref<ColourArray>& colourArray,
                          int32_t first) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    // After a copy: the copy keeps the built arrays, and this layer makes new ones at its next
    // preparation.
    void ForgetArrays();

    // Told by the shapes side that a curve was edited: rebuilds the loft when it is one of ours.
    void SectionChanged(const Ref<Spline>& spline);
    virtual int32_t HelpPageId() { return kHelpPageId; }
    void Help();
    // Keys at every path knot: 0 for the twist and offsets, 1 for the scales.
    void ResetCurvesToKnots();
    float LayerLength();
    float SectionCurveLength();
    void SetConformTarget(const Ref<MirelEngine::GameObject>& target);

    // A point of the section polygon, before the path transform; fraction added to sectionStart.
    MirelEngine::Vector3 SectionPoint(float fraction);
    // The deformed surface point from the curves alone, without the built grid.
    MirelEngine::Vector3 EvaluatePoint(const Ref<LoftObject>& loft, float across, float along);

    // The built grid as a surface; fractions of the swept stretch, step in row spacings.
    virtual MirelEngine::Vector3 SurfacePoint(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead, float across,
                                              float along, float step);
    virtual MirelEngine::Vector3 SurfacePointNormal(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead,
                                                    MirelEngine::Vector3& normal, float across, float along, float step);
    virtual MirelEngine::Vector3 SurfaceFrame(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead,
                                              MirelEngine::Vector3& normal, MirelEngine::Vector3& acrossDir,
                                              MirelEngine::Vector3& alongDir, float across, float along, float step);
    virtual MirelEngine::Vector3 SurfacePointUp(const Ref<LoftObject>& loft, MirelEngine::Vector3& ahead,
                                                MirelEngine::Vector3& upDir, float across, float along, float step);

    void FindLowestPoint();
    void PrepareConform();
    // Drapes the built vertices and caps onto the collider, keeping each one's height above the
    // lowest undraped point.
    void Conform(const Ref<LoftObject>& loft);
    void FindBreaks();

    // x less its integer part (truncated), also written to `fraction`.
    static float Fraction(float x, float& fraction);
    static float EaseInOutSine(float a, float b, float t);

protected:
    // The section matrix: sectionOffset, then sectionRotation.
    MirelEngine::Matrix4x4 SectionMatrix() const;
    MirelEngine::Vector3 Alignment() const;
    // Sizes rows, triangles, vertices and UVs from the sampled section.
    void PrepareRows(const Ref<LoftObject>& loft);
    void PrepareCaps();
    // The row frame at path fraction d, twisted; carried is the up vector of carryUp 1.
    MirelEngine::Matrix4x4 RowFrame(LoftObject& loft, const Ref<Spline>& path, MirelEngine::Vector3& carried, float d);
    // Row scales at a fraction; g is the y factor.
    void RowScale(float f, float& sx, float& g);
    MirelEngine::Vector3 RowOffset(float d);
    float ShapeHeight(float h, float top, float bottom, float g) const;
    // Writes both caps from the first and last row of `source`; returns the indices written.
    int32_t BuildCaps(const Ref<LoftObject>& loft, const Ref<PointArray>& source, int32_t firstCapVertex);
    // The cap arrays and drape of one cap.
    void ConformCap(const Ref<PointArray>& capVerts, const Ref<FloatArray>& offsets, const Ref<FloatArray>& heights,
                    const MirelEngine::Matrix4x4& toWorld, const MirelEngine::Matrix4x4& toLocal, float blend);
    float DrapeHeight(MirelEngine::Vector3 local, float undraped, float offset, float& last,
                      const MirelEngine::Matrix4x4& toWorld, const MirelEngine::Matrix4x4& toLocal, float blend);
    // The grid lookup of the five surface queries.
    struct GridSpot
    {
        int32_t row0, row1, i;
        float u, w;
        bool extrapolating;
    };
    GridSpot Locate(float across, float along, float endThreshold, bool wrapAcross) const;
    MirelEngine::Vector3 GridVertex(int32_t row, int32_t point) const;
    bool PathClosed() const;
    // Copies a list into a kept array, reallocated only when the count changes.
    template <class T>
    static void KeepArray(const Ref<System::Collections::Generic::List<T>>& list,
                          Ref<Mirel::ScriptRuntime::ManagedArray<T>>& array);
};

} // namespace Kits::Splines
