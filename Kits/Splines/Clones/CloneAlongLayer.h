/*
 * Declares two layer components that follow the surface of another loft, picked by surfaceLoft and
 * layerIndex. Public fields hold the settings of the three sections, and private fields carry
 * values from one step of a build to the next. PrepareBuild refreshes the cached pieces that
 * BuildMesh copies from, so it has to come first; Deform then maps one vertex at a time. The two
 * classes share field names and method shapes but no base beyond LoftLayerBase, so a setting added
 * to one does not appear in the other.
 */
#pragma once

#include "Kits/Splines/Clones/CloneRecords.h"
#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/LoftObject.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Two layers that lay copies of up to three source meshes (a start piece, a middle piece repeated
// `repeatCount` times, an end piece) one after another along the path of a swept layer of another
// loft, bending every copied vertex onto that layer's surface. The object layer takes game objects
// and keeps each source sub-mesh with its material; the mesh layer takes meshes and gives one
// triangle list. The followed layer must be a SweptSectionLayer. Main thread.
namespace Kits::Splines
{
// No member here holds such a layer directly; the loft and the index in the classes below lead to
// it.
class SweptSectionLayer;

// Overrides the three sub-mesh queries because its output stays split by material; the mesh layer
// leaves them to the base class. Its defaults differ as well: axis 0, a source rotation of 90
// about y and a fill fraction of 0.1, so a new one works out its own repeat count.
class ObjectCloneAlongLayer : public LoftLayerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObjectCloneAlongLayer, LoftLayerBase, "Kits.Splines", "ObjectCloneAlongLayer")
    using Curve = Ref<MirelEngine::AnimationCurve>;
    static constexpr const char* kHelpPage = "object-clone-along-layer";

    ObjectCloneAlongLayer();

    MIREL_FIELD(Ref<LoftObject>, surfaceLoft);
    // The default -1 matches no layer, so a new component has nothing to follow until this is set.
    MIREL_FIELD(int32_t, layerIndex) = -1;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, startSource);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, middleSource);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, endSource);
    MIREL_FIELD(bool, startOn) = true;
    MIREL_FIELD(bool, middleOn) = true;
    MIREL_FIELD(bool, endOn) = true;
    // Ones keep the source size. A 2 here with a globalScale of 0.5 gives 1 again.
    MIREL_FIELD(MirelEngine::Vector3, startScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, middleScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, endScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, startOffset){};
    MIREL_FIELD(MirelEngine::Vector3, middleOffset){};
    MIREL_FIELD(MirelEngine::Vector3, endOffset){};
    MIREL_FIELD(MirelEngine::Vector3, globalOffset){};
    MIREL_FIELD(float, alphaStart) = 0.5f;
    // Multiplies the section scales and the gaps.
    MIREL_FIELD(float, globalScale) = 1.0f;
    MIREL_FIELD(float, startGap) = 0.0f;
    MIREL_FIELD(float, endGap) = 0.0f;
    MIREL_FIELD(float, middleGap) = 0.0f;
    MIREL_FIELD(float, tilt) = 1.0f;
    // Counts as entered only while fillFraction is 0, which is not the default here.
    MIREL_FIELD(int32_t, repeatCount) = 1;
    // Not 0: the repeat count fills this fraction of the followed path.
    MIREL_FIELD(float, fillFraction) = 0.1f;
    // Thousandths of the path parameter; raised to 0.1 at each build.
    MIREL_FIELD(float, tangentStep) = 0.1f;
    MIREL_FIELD(int32_t, axis) = 0;
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(MirelEngine::Vector3, sourceRotation){0.0f, 90.0f, 0.0f};
    MIREL_FIELD(float, crossAlpha) = 0.5f;
    MIREL_FIELD(bool, crossCurveOn) = false;
    MIREL_FIELD(Curve, crossCurve);
    MIREL_FIELD(bool, twistOn) = false;
    MIREL_FIELD(Curve, twistCurve);
    MIREL_FIELD(float, twistAmount) = 0.0f;
    MIREL_FIELD(bool, useFrame) = true;
    // Cached sources, refreshed by every preparation.
    MIREL_FIELD(Ref<ClonePiece>, startPiece);
    // Each section has a piece of its own, so reading one source does not replace the arrays of
    // another.
    MIREL_FIELD(Ref<ClonePiece>, middlePiece);
    MIREL_FIELD(Ref<ClonePiece>, endPiece);
    // One list for the three pieces: ClonePiece::ReadObject appends to the list it is given, so
    // the order of reading decides the index of each material.
    MIREL_FIELD(Ref<CloneMaterialList>, materials);
    MIREL_FIELD(int32_t, materialCount) = 0;
    // Working state of a build.
    MIREL_FIELD_F(float, invLength, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    // These values live in fields because Deform receives nothing but a vertex, a scale, an offset
    // and a distance; whatever else it needs must be set before the first vertex.
    MIREL_FIELD_F(MirelEngine::Matrix4x4, pathToLayer, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Matrix4x4, sourceMatrix, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Quaternion, rotationQ, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Quaternion, lastLook, Mirel::ScriptRuntime::kFieldPrivate){};
    // Kept for a travel direction of zero length.
    MIREL_FIELD_F(MirelEngine::Vector3, lastDirection, Mirel::ScriptRuntime::kFieldPrivate){};

    // Without this call BuildMesh would lay out the sources as they were last read.
    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndexInHost) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t vertexBase) override;
    // Both queries take a plain System::Object, so the compiler accepts a loft where a layer is
    // meant; only the parameter names tell them apart.
    bool DependsOnA(const Ref<System::Object>& layer, int32_t other) override;
    bool DependsOnB(const Ref<System::Object>& loft, int32_t other) override;
    bool CanBuild() override;
    // This query and the next two must agree on one numbering: an index has to name the same
    // sub-mesh in the material and in the triangle query.
    int32_t GetSubMeshCount() override;
    Ref<MirelEngine::Material> GetSubMeshMaterial(int32_t subMesh) override;
    Ref<IndexArray> GetSubMeshTriangles(int32_t subMesh) override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    void Help();

    MirelEngine::Vector3 Deform(MirelEngine::Vector3 v, MirelEngine::Vector3 s, MirelEngine::Vector3 o, float d);
};

// Starts from neutral defaults, unlike the object layer: axis 2, no source rotation and a path
// start of 0.
class MeshCloneAlongLayer : public LoftLayerBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MeshCloneAlongLayer, LoftLayerBase, "Kits.Splines", "MeshCloneAlongLayer")
    using Curve = Ref<MirelEngine::AnimationCurve>;
    static constexpr const char* kHelpPage = "mesh-clone-along-layer";

    MeshCloneAlongLayer();

    MIREL_FIELD(Ref<LoftObject>, surfaceLoft);
    MIREL_FIELD(int32_t, layerIndex) = -1;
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
    MIREL_FIELD(MirelEngine::Vector3, globalOffset){};
    MIREL_FIELD(float, alphaStart) = 0.0f;
    MIREL_FIELD(float, globalScale) = 1.0f;
    MIREL_FIELD(float, startGap) = 0.0f;
    MIREL_FIELD(float, endGap) = 0.0f;
    MIREL_FIELD(float, middleGap) = 0.0f;
    MIREL_FIELD(float, tilt) = 1.0f;
    MIREL_FIELD(int32_t, repeatCount) = 1;
    // At 0 repeatCount is used as entered; 0.25 would fill a quarter of the followed path.
    MIREL_FIELD(float, fillFraction) = 0.0f;
    MIREL_FIELD(float, tangentStep) = 0.1f;
    MIREL_FIELD(int32_t, axis) = 2;
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(MirelEngine::Vector3, sourceRotation){};
    MIREL_FIELD(float, crossAlpha) = 0.0f;
    MIREL_FIELD(bool, crossCurveOn) = false;
    MIREL_FIELD(Curve, crossCurve);
    MIREL_FIELD(bool, twistOn) = false;
    MIREL_FIELD(Curve, twistCurve);
    MIREL_FIELD(float, twistAmount) = 0.0f;
    MIREL_FIELD(bool, useFrame) = true;
    // No material list stands beside these pieces: ClonePiece::ReadMesh takes the whole index
    // array of a mesh at once and makes no sub-mesh records.
    MIREL_FIELD(Ref<ClonePiece>, startPiece);
    MIREL_FIELD(Ref<ClonePiece>, middlePiece);
    MIREL_FIELD(Ref<ClonePiece>, endPiece);
    MIREL_FIELD_F(float, invLength, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    MIREL_FIELD_F(MirelEngine::Matrix4x4, pathToLayer, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Matrix4x4, sourceMatrix, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Quaternion, rotationQ, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Quaternion, lastLook, Mirel::ScriptRuntime::kFieldPrivate){};
    MIREL_FIELD_F(MirelEngine::Quaternion, lastRoll, Mirel::ScriptRuntime::kFieldPrivate){};

    bool PrepareBuild(const Ref<LoftObject>& loft, int32_t layerIndexInHost) override;
    int32_t BuildMesh(const Ref<LoftObject>& loft, int32_t vertexBase) override;
    bool DependsOnA(const Ref<System::Object>& layer, int32_t other) override;
    bool DependsOnB(const Ref<System::Object>& loft, int32_t other) override;
    bool CanBuild() override;
    Ref<MirelEngine::Component> CopyTo(const Ref<MirelEngine::GameObject>& target) override;
    // which 0 the start, 1 the middle, 2 the end source; other values change nothing.
    Ref<MeshCloneAlongLayer> SetSource(const Ref<MirelEngine::Mesh>& mesh, int32_t which);
    void Help();

    // Same arguments as in the object layer, but a separate function, so a change to the bending
    // has to be made in both.
    MirelEngine::Vector3 Deform(MirelEngine::Vector3 v, MirelEngine::Vector3 s, MirelEngine::Vector3 o, float d);
};

} // namespace Kits::Splines
