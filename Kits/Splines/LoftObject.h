#pragma once

#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/Spline.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/MeshCollider.h"

#include <cstdint>

// The loft component: gathers the layer components of its game object in component order,
// prepares, counts, builds and copies every buildable layer into shared arrays, and uploads one
// mesh with a sub-mesh per layer material; then rebuilds, once per call, the lofts that follow
// this one. It also gives the layers the frame that places a section along a curve. The shared
// arrays are kept while the vertex total stays, so a steady realtime rebuild allocates nothing.
// Main thread.
namespace Kits::Splines
{

class LoftObject : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LoftObject, MirelEngine::MonoBehaviour, "Kits.Splines", "LoftObject")
    using LayerArray = Mirel::ScriptRuntime::ManagedArray<Ref<LoftLayerBase>>;
    using LayerList = System::Collections::Generic::List<Ref<LoftLayerBase>>;
    using LoftList = System::Collections::Generic::List<Ref<LoftObject>>;
    using MaterialArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::Material>>;
    using PointArray = LoftLayerBase::PointArray;
    using UVArray = LoftLayerBase::UVArray;
    using ColourArray = LoftLayerBase::ColourArray;
    using IndexArray = LoftLayerBase::IndexArray;
    using ObjectArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::Object>>;
    // 65535 vertices is the most a loft mesh may have.
    static constexpr int32_t kMaxVertices = 65535;
    static constexpr const char* kTooManyVertices = "Loft has too many vertices (more than 65535); mesh not rebuilt";
    static constexpr const char* kCloneSuffix = " Copy";

    LoftObject();

    // A non-realtime loft builds once per request (a set `rebuild`).
    MIREL_FIELD(bool, realtime) = true;
    MIREL_FIELD(bool, rebuild) = true;
    MIREL_FIELD(Ref<MirelEngine::Mesh>, mesh);
    MIREL_FIELD(Ref<LayerArray>, layers);
    MIREL_FIELD(bool, buildTangents) = false;
    MIREL_FIELD(bool, optimize) = false;
    MIREL_FIELD(bool, recalcBounds) = true;
    MIREL_FIELD(bool, updateCollider) = false;
    // Stored; nothing here reads them.
    MIREL_FIELD(MirelEngine::Vector3, settingVector1){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(bool, settingFlag1) = true;
    MIREL_FIELD(MirelEngine::Vector3, settingVector2){};
    MIREL_FIELD(MirelEngine::Vector3, up){0.0f, 1.0f, 0.0f};
    // Look-ahead fraction for the path direction.
    MIREL_FIELD(float, frameDelta) = 0.001f;
    MIREL_FIELD(MirelEngine::Matrix4x4, frameMatrix){MirelEngine::Matrix4x4GetIdentity()};
    // Kept for a path step of zero length.
    MIREL_FIELD(MirelEngine::Quaternion, lastRotation){0.0f, 0.0f, 0.0f, 0.0f};
    MIREL_FIELD(Ref<MirelEngine::MeshCollider>, meshCollider);
    MIREL_FIELD(int32_t, vertexCount) = 0;
    MIREL_FIELD(int32_t, triangleIndexCount) = 0;
    MIREL_FIELD(bool, useColours) = false;
    MIREL_FIELD(Ref<PointArray>, vertices);
    MIREL_FIELD(Ref<UVArray>, uvs);
    MIREL_FIELD(Ref<ColourArray>, colours);
    // Stands in for a sub-mesh without a triangle: one degenerate triangle of vertex 0.
    MIREL_FIELD(Ref<IndexArray>, placeholderTriangles);
    // Multiplies the draping amount of every draping layer.
    MIREL_FIELD(float, conformBlend) = 1.0f;
    // Stored settings of the loft, kept with their defaults: four ranges, two steps, two gizmo
    // sizes, the gizmo's colour and scale and three list slots.
    MIREL_FIELD(float, settingFloat1) = -1.0f;
    MIREL_FIELD(float, settingFloat2) = 1.0f;
    MIREL_FIELD(float, settingFloat3) = 0.001f;
    MIREL_FIELD(float, settingFloat4) = 2.0f;
    MIREL_FIELD(float, settingFloat5) = -1.0f;
    MIREL_FIELD(float, settingFloat6) = 1.0f;
    MIREL_FIELD(float, settingFloat7) = 0.001f;
    MIREL_FIELD(float, settingFloat8) = 2.0f;
    MIREL_FIELD(float, settingFloat9) = 0.025f;
    MIREL_FIELD(float, settingFloat10) = 1.0f;
    MIREL_FIELD(float, settingFloat11) = 0.025f;
    MIREL_FIELD(float, settingFloat12) = 1.0f;
    MIREL_FIELD(float, gizmoSetting1) = 0.08f;
    MIREL_FIELD(float, gizmoSetting2) = 0.15f;
    MIREL_FIELD(float, gizmoSetting3) = 88.0f;
    MIREL_FIELD(float, gizmoSetting4) = 0.0039f;
    MIREL_FIELD(MirelEngine::Color, gizmoColour){1.0f, 1.0f, 1.0f, 1.0f};
    MIREL_FIELD(float, gizmoScale) = 1.0f;
    MIREL_FIELD(Ref<ObjectArray>, settingLists);
    // The layer components as found, and the sub-mesh materials; kept between builds.
    MIREL_FIELD_F(Ref<LayerList>, foundLayers, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MaterialArray>, materials, Mirel::ScriptRuntime::kFieldPrivate);

    // Set while a loft rebuilds its dependants, so that only the direct ones rebuild.
    MIREL_STATIC_FIELD(bool, rebuildingDependants);
    // The enabled lofts, in the order they were enabled: the dependants pass looks here.
    MIREL_STATIC_FIELD_F(Ref<LoftList>, enabledLofts, Mirel::ScriptRuntime::kFieldPrivate);

    void OnEnable();
    void OnDisable();
    // The script entry point: a realtime loft rebuilds at every call.
    void Update() { BuildLoftMesh(); }
    MIREL_METHOD(BuildLoftMesh)
    void BuildLoftMesh();

    // The frame that places a section at alpha along the spline; the vertical scale multiplies
    // the direction's y before the rotation is chosen.
    MirelEngine::Matrix4x4 GetPathFrame(const Ref<Spline>& spline, bool byLength, float alpha, float verticalScale);
    // The same with the caller's up vector, which comes back perpendicular to the path for the
    // next row.
    MirelEngine::Matrix4x4 GetPathFrameCarriedUp(const Ref<Spline>& spline, bool byLength, MirelEngine::Vector3& upVector,
                                                 float alpha, float verticalScale);

    // `layers` gathered anew from the game object, each layer relinking its shapes by name.
    void RefreshLayers();

    // Whether a layer depends on the arguments; marks the loft for rebuild at the first that does.
    bool DependsOnA(const Ref<System::Object>& first, int32_t second);
    bool DependsOnB(const Ref<System::Object>& first, int32_t second);
    // As DependsOnA: nothing happens before the layers are gathered.
    bool DependsOnC(const Ref<System::Object>& first, int32_t second);

    // The level frame at alpha (the direction's height dropped): wrapped on a closed spline,
    // continued straight past an open one's ends; kept in `frameMatrix`.
    MirelEngine::Matrix4x4 GetDeformFrame(const Ref<Spline>& spline, bool byLength, float alpha);

    // A new game object with a copy of this loft and of each of its layers, built. The copy of
    // Clone shares this loft's vertex, UV and colour arrays; that of CloneNew (and CreateCopy)
    // builds its own.
    Ref<LoftObject> Clone();
    Ref<LoftObject> CloneNew();
    Ref<LoftObject> CreateCopy() { return CloneNew(); }
    // The public instance fields of the source loft onto the new one.
    static void Copy(const Ref<LoftObject>& source, const Ref<LoftObject>& target);

private:
    MirelEngine::Matrix4x4 PathFrame(const Spline& spline, bool byLength, float alpha, float verticalScale,
                                     MirelEngine::Vector3* carriedUp);
    void GatherLayers();
    Ref<LoftObject> MakeCopy(bool shareArrays);
    void RebuildDependants();
};

} // namespace Kits::Splines
