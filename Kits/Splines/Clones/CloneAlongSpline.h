/*
 * Declares the settings, cached sources and build state of two components that clone along a
 * spline curve. PrepareBuild fills the pieces and sizes the output arrays, BuildMesh sets the
 * private frame fields and then calls Deform per vertex, and Conform works on the result.
 * Templates in the source file read both classes by field name, so a shared field has to be
 * renamed in both.
 */
#pragma once

#include "Kits/Splines/Clones/CloneRecords.h"
#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/LoftObject.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"

#include <cstdint>

// Two layers that lay a start piece, `repeatCount` middle pieces and an end piece along one curve
// of the path shape, bending each copied vertex along the curve (placed by a translation, rotation
// and scale of its own), and can then drop every vertex onto a collider below it. The object
// layer takes game objects and keeps their sub-meshes and materials; the mesh layer takes meshes
// and gives one triangle list, its gaps unscaled. Main thread.
namespace Kits::Splines
{

// Its triangles sit in the sub-mesh records of the three pieces, so the sub-mesh queries answer
// for the last PrepareBuild.
class ObjectCloneAlongSpline : public LoftLayerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObjectCloneAlongSpline, LoftLayerBase, "Kits.Splines", "ObjectCloneAlongSpline")
    using Curve = Ref<MirelEngine::AnimationCurve>;
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    static constexpr const char* kHelpPage = "object-clone-along-spline";

    ObjectCloneAlongSpline();

    // A section is laid only while its switch is on and its source is alive.
    MIREL_FIELD(Ref<MirelEngine::GameObject>, startSource);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, middleSource);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, endSource);
    MIREL_FIELD(bool, startOn) = true;
    MIREL_FIELD(bool, middleOn) = true;
    MIREL_FIELD(bool, endOn) = true;
    // Multiplied by globalScale; the product scales the section's offset as well.
    MIREL_FIELD(MirelEngine::Vector3, startScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, middleScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, endScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, startOffset){};
    MIREL_FIELD(MirelEngine::Vector3, middleOffset){};
    MIREL_FIELD(MirelEngine::Vector3, endOffset){};
    // Added to the offset of each section before scaling.
    MIREL_FIELD(MirelEngine::Vector3, globalOffset){};
    // Added to the curve parameter of each vertex, so 0.5 starts the run halfway along.
    MIREL_FIELD(float, alphaStart) = 0.0f;
    MIREL_FIELD(float, globalScale) = 1.0f;
    // Times globalScale.
    MIREL_FIELD(float, startGap) = 0.0f;
    MIREL_FIELD(float, endGap) = 0.0f;
    MIREL_FIELD(float, middleGap) = 0.0f;
    // Factor on the vertical part of the travel direction: 1 follows the slope, 0 keeps the copies
    // level.
    MIREL_FIELD(float, tilt) = 1.0f;
    // PrepareBuild overwrites this while fillFraction is not 0 and the middle section is in use.
    MIREL_FIELD(int32_t, repeatCount) = 1;
    // 0 leaves repeatCount alone; 0.5 takes as many whole middle copies as go into half the
    // curve's length.
    MIREL_FIELD(float, fillFraction) = 0.0f;
    // In thousandths of the curve parameter: 0.1 looks 0.0001 ahead. StartBuild raises smaller
    // values to 0.1.
    MIREL_FIELD(float, tangentStep) = 0.1f;
    // The source axis laid along the curve: 0 x, 1 y, 2 z.
    MIREL_FIELD(int32_t, axis) = 0;
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(int32_t, curveIndex) = 0;
    // Shifts the chosen curve so that its first knot lies on that of curve 0; no effect when
    // curveIndex is 0.
    MIREL_FIELD(bool, snapToFirstCurve) = false;
    // These three move the route, not the copies' cross-section. Distances along the route still
    // use the curve's unscaled length, so a pathScale of 2 spreads the copies apart and stretches
    // them lengthwise.
    MIREL_FIELD(MirelEngine::Vector3, pathRotation){};
    MIREL_FIELD(MirelEngine::Vector3, pathOffset){};
    MIREL_FIELD(MirelEngine::Vector3, pathScale){1.0f, 1.0f, 1.0f};
    // Switched off, this also leaves out the twist stored in the path itself.
    MIREL_FIELD(bool, twistOn) = false;
    MIREL_FIELD(Curve, twistCurve);
    MIREL_FIELD(float, twistAmount) = 0.0f;
    MIREL_FIELD(bool, conformOn) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, conformTarget);
    // Fetched again from conformTarget at each drape, so a collider assigned here by itself does
    // not last.
    MIREL_FIELD(Ref<MirelEngine::Collider>, conformCollider);
    // Multiplied by the loft's conformBlend and held to 0..1. Where the ray hits, 0 keeps the
    // built height and 1 takes the draped one.
    MIREL_FIELD(float, conformAmount) = 1.0f;
    // The ray starts this far above the vertex in world space and runs rayLength straight down: 5
    // and 10 reach from 5 above to 5 below.
    MIREL_FIELD(float, rayHeight) = 0.0f;
    MIREL_FIELD(float, rayLength) = 10.0f;
    // Added to the ground height in the layer's own space, not in world space.
    MIREL_FIELD(float, conformOffset) = 0.0f;
    MIREL_FIELD(Ref<ClonePiece>, startPiece);
    MIREL_FIELD(Ref<ClonePiece>, middlePiece);
    MIREL_FIELD(Ref<ClonePiece>, endPiece);
    MIREL_FIELD(Ref<CloneMaterialList>, materials);
    MIREL_FIELD(int32_t, materialCount) = 0;
    // The drape: the least built y, each vertex's height above it and its last draped y.
    MIREL_FIELD(float, lowestY) = 0.0f;
    // Both arrays are replaced when the vertex count changes and otherwise kept, so a vertex whose
    // ray misses can take its last draped height.
    MIREL_FIELD(Ref<FloatArray>, baseHeights);
    MIREL_FIELD(Ref<FloatArray>, lastHeights);
    // StartBuild sets the frame fields from here on, except roll, which BuildMesh starts at
    // identity and Deform replaces per vertex while twistOn is set.
    MIREL_FIELD_F(MirelEngine::Matrix4x4, axisMatrix, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Quaternion, rotationQ, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Quaternion, roll, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Matrix4x4, placement, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Vector3, snapOffset, Mirel::ScriptRuntime::kFieldPrivate){};

    bool CanBuild() override;
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndexInHost) override;
    // Returns vertexBase unchanged.
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t vertexBase) override;
    int32_t GetSubMeshCount() override;
    Ref<MirelEngine::Material> GetSubMeshMaterial(int32_t subMesh) override;
    Ref<IndexArray> GetSubMeshTriangles(int32_t subMesh) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    void SetConformTarget(const Ref<MirelEngine::GameObject>& target);
    void Help();

    // v is a source vertex, s and o the section's scale and offset, d the copy's distance along
    // the run. Valid only after StartBuild.
    MirelEngine::Vector3 Deform(MirelEngine::Vector3 v, MirelEngine::Vector3 s, MirelEngine::Vector3 o, float d);
    // Needs finished vertices and a fresh lowestY; BuildMesh sees to both.
    void Conform(const Ref<LoftObject>& loft);
};

// Has no globalOffset, material list or sub-mesh overrides; its triangles go into the tris array
// of the layer.
class MeshCloneAlongSpline : public LoftLayerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MeshCloneAlongSpline, LoftLayerBase, "Kits.Splines", "MeshCloneAlongSpline")
    using Curve = Ref<MirelEngine::AnimationCurve>;
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    static constexpr const char* kHelpPage = "mesh-clone-along-spline";

    MeshCloneAlongSpline();

    MIREL_FIELD(Ref<MirelEngine::Mesh>, startSource);
    MIREL_FIELD(Ref<MirelEngine::Mesh>, middleSource);
    MIREL_FIELD(Ref<MirelEngine::Mesh>, endSource);
    MIREL_FIELD(bool, startOn) = true;
    MIREL_FIELD(bool, middleOn) = true;
    MIREL_FIELD(bool, endOn) = true;
    MIREL_FIELD(MirelEngine::Vector3, startScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, middleScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, endScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, startOffset){};
    MIREL_FIELD(MirelEngine::Vector3, middleOffset){};
    MIREL_FIELD(MirelEngine::Vector3, endOffset){};
    MIREL_FIELD(float, alphaStart) = 0.0f;
    MIREL_FIELD(float, globalScale) = 1.0f;
    // Used as they are, not scaled.
    MIREL_FIELD(float, startGap) = 0.0f;
    MIREL_FIELD(float, endGap) = 0.0f;
    MIREL_FIELD(float, middleGap) = 0.0f;
    MIREL_FIELD(float, tilt) = 1.0f;
    MIREL_FIELD(int32_t, repeatCount) = 1;
    // As in the object layer, a value other than 0 makes PrepareBuild replace repeatCount.
    MIREL_FIELD(float, fillFraction) = 0.0f;
    MIREL_FIELD(float, tangentStep) = 0.1f;
    // The source axis laid along the curve: 0 x, 1 y, 2 z.
    MIREL_FIELD(int32_t, axis) = 0;
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(int32_t, curveIndex) = 0;
    MIREL_FIELD(bool, snapToFirstCurve) = false;
    MIREL_FIELD(MirelEngine::Vector3, pathRotation){};
    MIREL_FIELD(MirelEngine::Vector3, pathOffset){};
    MIREL_FIELD(MirelEngine::Vector3, pathScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(bool, twistOn) = false;
    MIREL_FIELD(Curve, twistCurve);
    MIREL_FIELD(float, twistAmount) = 0.0f;
    MIREL_FIELD(bool, conformOn) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, conformTarget);
    MIREL_FIELD(Ref<MirelEngine::Collider>, conformCollider);
    MIREL_FIELD(float, conformAmount) = 1.0f;
    MIREL_FIELD(float, rayHeight) = 0.0f;
    MIREL_FIELD(float, rayLength) = 10.0f;
    MIREL_FIELD(float, conformOffset) = 0.0f;
    // Read from each living source, whether or not its section is on.
    MIREL_FIELD(Ref<ClonePiece>, startPiece);
    MIREL_FIELD(Ref<ClonePiece>, middlePiece);
    MIREL_FIELD(Ref<ClonePiece>, endPiece);
    // The drape: the least built y, each vertex's height above it and its last draped y.
    MIREL_FIELD(float, lowestY) = 0.0f;
    MIREL_FIELD(Ref<FloatArray>, baseHeights);
    MIREL_FIELD(Ref<FloatArray>, lastHeights);
    MIREL_FIELD_F(MirelEngine::Matrix4x4, axisMatrix, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Quaternion, rotationQ, Mirel::ScriptRuntime::kFieldPrivate){};
    // Starts each build as rotationQ, not identity, so the rotation also holds while twistOn is
    // off.
    MIREL_FIELD_F(MirelEngine::Quaternion, roll, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Matrix4x4, placement, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Vector3, snapOffset, Mirel::ScriptRuntime::kFieldPrivate){};

    bool CanBuild() override;
    // Returns true in every case, so whether there is anything to build has to be asked of
    // CanBuild.
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndexInHost) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t vertexBase) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    // Stores the target and its collider only; the vertices change at the next Conform.
    void SetConformTarget(const Ref<MirelEngine::GameObject>& target);
    void Help();

    MirelEngine::Vector3 Deform(MirelEngine::Vector3 v, MirelEngine::Vector3 s, MirelEngine::Vector3 o, float d);
    void Conform(const Ref<LoftObject>& loft);
};

} // namespace Kits::Splines
