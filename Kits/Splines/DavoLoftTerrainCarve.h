#pragma once

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/Spline.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/MeshCollider.h"
#include "ScriptAPI/Terrain/Terrain.h"

#include <cstdint>

// The component that carves a terrain's heightmap along one path layer of a loft, a road into a
// hillside: a strip between two cross positions of the layer sets the samples under it to its
// height less `depth` plus a profile, and optional bands on either side blend back to the
// previous heights. The strip and bands become temporary mesh colliders for one pass, and each
// sample finds them with a ray straight down. The heights can be saved and restored. An editing
// operation, not a per-frame one. Main thread.
namespace Kits::Splines
{

class DavoLoftTerrainCarve : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoLoftTerrainCarve, MirelEngine::MonoBehaviour, "Kits.Splines",
                                    "DavoLoftTerrainCarve")
    using Curve = Ref<MirelEngine::AnimationCurve>;
    using HeightArray = MirelEngine::TerrainData::HeightArray;
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    using FlagArray = Mirel::ScriptRuntime::ManagedArray2D<bool>;
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using UVArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    static constexpr const char* kBadStep = "Loft terrain carve: the step must be above 0; nothing carved";
    static constexpr const char* kNoPath =
        "Loft terrain carve: the layer's path is shorter than one step; nothing carved";
    static constexpr const char* kSavedHeightsDoNotFit =
        "Loft terrain carve: the saved heights do not fit the terrain's heightmap; not restored";

    DavoLoftTerrainCarve();

    // Fetched from `terrainObject` whenever it is missing.
    MIREL_FIELD(Ref<MirelEngine::Terrain>, terrain);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, terrainObject);
    MIREL_FIELD(float, rayHeight) = 100.0f;
    MIREL_FIELD(float, rayDistance) = 1000.0f;
    MIREL_FIELD(float, depth) = 1.0f;
    MIREL_FIELD(Ref<LoftObject>, loft);
    // Clamped into the loft's layers and written back by BuildMesh.
    MIREL_FIELD(int32_t, layer) = 0;
    MIREL_FIELD(float, crossStart) = 0.0f;
    MIREL_FIELD(float, crossEnd) = 0.9999f;
    // Path distance between two vertex rows.
    MIREL_FIELD(float, step) = 1.0f;
    MIREL_FIELD(float, startExtend) = 0.0f;
    MIREL_FIELD(float, endExtend) = 0.0f;
    // Added to the carved height across the strip, 0 at the first edge and 1 at the second.
    MIREL_FIELD(Curve, profile);
    MIREL_FIELD(int32_t, smoothPasses) = 0;
    MIREL_FIELD(bool, restoreBeforeCarve) = true;
    MIREL_FIELD(bool, leftFalloff) = true;
    MIREL_FIELD(bool, rightFalloff) = true;
    MIREL_FIELD(float, leftFalloffWidth) = 1.0f;
    MIREL_FIELD(float, rightFalloffWidth) = 1.0f;
    // 0 at the strip's edge; the right curve is read mirrored.
    MIREL_FIELD(Curve, leftFalloffCurve);
    MIREL_FIELD(Curve, rightFalloffCurve);
    MIREL_FIELD(Ref<MirelEngine::TerrainData>, terrainData);
    // One value per sample, row after row.
    MIREL_FIELD(Ref<FloatArray>, savedHeights);
    MIREL_FIELD(Ref<MirelEngine::MeshCollider>, stripCollider);
    MIREL_FIELD(Ref<MirelEngine::Mesh>, mesh);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, stripObject);
    // Rows of two in world space: 2r on the first edge (a band's inner edge), 2r + 1 on the second.
    MIREL_FIELD(Ref<PointArray>, verts);
    MIREL_FIELD(Ref<UVArray>, uvs);
    MIREL_FIELD(int32_t, segments) = 0;
    MIREL_FIELD(Ref<PointArray>, leftVerts);
    MIREL_FIELD(Ref<UVArray>, leftUVs);
    MIREL_FIELD(Ref<PointArray>, rightVerts);
    MIREL_FIELD(Ref<UVArray>, rightUVs);
    MIREL_FIELD(Ref<Spline>, leftSpline);
    MIREL_FIELD(Ref<Spline>, rightSpline);
    // Percent of the outline's length.
    MIREL_FIELD(float, rightAlphaAdjust) = 0.0f;
    MIREL_FIELD(float, leftAlphaAdjust) = 0.0f;
    // Stored numbers kept with their defaults; no operation reads them.
    MIREL_FIELD(float, settingFloat1) = 0.0f;
    MIREL_FIELD(float, settingFloat2) = 1.0f;
    MIREL_FIELD(float, settingFloat3) = 0.0f;
    MIREL_FIELD(float, settingFloat4) = 0.0f;
    MIREL_FIELD(float, settingFloat5) = 0.0f;
    MIREL_FIELD(float, settingFloat6) = 1.0f;

    MIREL_METHOD(SaveHeights)
    void SaveHeights();
    // Saved heights that do not fit the heightmap any more are left unwritten, with a warning.
    MIREL_METHOD(ResetHeights)
    void ResetHeights();
    void ClearSavedHeights() { savedHeights = nullptr; }
    // A step of 0 or less is refused with a warning.
    void BuildMesh();
    void Rebuild() { BuildMesh(); }
    void Carve();
    void DrawCarveGizmos();
    void OnDrawGizmosSelected() { DrawCarveGizmos(); }
    MIREL_METHOD(OnDrawGizmosSelected)

    MirelEngine::Vector3 WorldToTerrain(const Ref<MirelEngine::Component>& c, MirelEngine::Vector3 p);
    MirelEngine::Vector3 WorldToHeightmap(const Ref<MirelEngine::Component>& c, int32_t w, int32_t h,
                                          MirelEngine::Vector3 p);

    // Fills target with a spline beside source in the x-z plane: knots pushed sideways by half
    // the offset (mitred at corners; no offset unless halve is set), handles scaled with the
    // length of the moved segment halves. The closed flag follows source.
    static void BuildOutlineSpline(const Ref<Spline>& source, const Ref<Spline>& target, bool halve, float offset);
    void BuildStripCollider();
    static Ref<MirelEngine::MeshCollider> BuildBandCollider(const Ref<PointArray>& bandVerts,
                                                            const Ref<UVArray>& bandUVs, int32_t rows,
                                                            int32_t columns, bool flip,
                                                            Ref<MirelEngine::GameObject>& holder);
    // Only changed samples move: each pass averages a sample with the mean of its neighbours
    // inside the heightmap, reading the previous pass.
    static Ref<HeightArray> SmoothHeights(Ref<HeightArray> heights, int32_t passes, int32_t width, int32_t height,
                                          const Ref<FlagArray>& changed);
    static void FlattenHeights(const Ref<HeightArray>& source, const Ref<FloatArray>& target, int32_t width,
                               int32_t height);
    static void UnflattenHeights(const Ref<FloatArray>& source, const Ref<HeightArray>& target, int32_t width,
                                 int32_t height);

private:
    bool FetchTerrain();
    // Whether the followed layer's path is long enough for one row pair of the strip; a path of
    // no length (a single knot among them) is refused with a warning. False for a loft that is gone.
    bool PathIsUsable();
    bool StepIsUsable();
};

} // namespace Kits::Splines
