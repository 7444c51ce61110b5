/*
 * Enters the mesh modelling kit's enums, data classes, components and examples in one script
 * assembly image. A single function makes a flat run of calls that pass on the same image pointer,
 * with no branch and no result read. The kind of type decides the call: enums, ordinary classes
 * and generic classes have one each. The faces, edges, vertex groups, meshes and ray hits that the
 * extrusion and picking operations work on are in the list, while the operation classes themselves
 * are not.
 */
#include "Kits/KitClasses.h"
#include "Kits/MeshModelling/AxisMask2.h"
#include "Kits/MeshModelling/BoundingRect2D.h"
#include "Kits/MeshModelling/ColorConversion.h"
#include "Kits/MeshModelling/Display/OverlayDrawing.h"
#include "Kits/MeshModelling/Display/RecyclePool.h"
#include "Kits/MeshModelling/Display/SceneSingleton.h"
#include "Kits/MeshModelling/Display/SelectionHighlighter.h"
#include "Kits/MeshModelling/EditableMesh.h"
#include "Kits/MeshModelling/Examples/AudioPulseSphereExample.h"
#include "Kits/MeshModelling/Examples/BasicExamples.h"
#include "Kits/MeshModelling/Examples/FacePickerExample.h"
#include "Kits/MeshModelling/Examples/ShapeSpawnerExample.h"
#include "Kits/MeshModelling/FaceUvSettings.h"
#include "Kits/MeshModelling/KeyShortcut.h"
#include "Kits/MeshModelling/KeyedLists.h"
#include "Kits/MeshModelling/MeshDefaults.h"
#include "Kits/MeshModelling/MeshEdge.h"
#include "Kits/MeshModelling/MeshFace.h"
#include "Kits/MeshModelling/MeshMath.h"
#include "Kits/MeshModelling/Operations/MeshPicking.h"
#include "Kits/MeshModelling/UvProjector.h"
#include "Kits/MeshModelling/VertexGroup.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Kits
{
using Mirel::ScriptRuntime::RegisterClass;

// The mesh modelling kit's classes, records before the components that keep them.
void RegisterMeshModellingKitClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Enums need RegisterEnum and not RegisterClass. These four go in ahead of the first class;
    // the fifth, SpawnShape, stands further down with the examples.
    Mirel::ScriptRuntime::RegisterEnum<MeshModelling::DominantAxis>(image);
    Mirel::ScriptRuntime::RegisterEnum<MeshModelling::UvFillMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<MeshModelling::UvAnchor>(image);
    Mirel::ScriptRuntime::RegisterEnum<MeshModelling::MeshCheckResult>(image);
    RegisterClass<MeshModelling::BoundingRect2D>(image);
    RegisterClass<MeshModelling::VertexGroup>(image);
    RegisterClass<MeshModelling::MeshEdge>(image);
    RegisterClass<MeshModelling::FaceUvSettings>(image);
    RegisterClass<MeshModelling::UvTransform2D>(image);
    RegisterClass<MeshModelling::MeshFace>(image);
    RegisterClass<MeshModelling::StoredColor>(image);
    RegisterClass<MeshModelling::LightmapUnwrapSettings>(image);
    RegisterClass<MeshModelling::MeshDefaults>(image);
    RegisterClass<MeshModelling::MeshEntity>(image);
    RegisterClass<MeshModelling::EditableMesh>(image);
    // MeshPicking creates objects of this class for its hits, and its single-hit raycast does so
    // on a miss as well.
    RegisterClass<MeshModelling::MeshRayHit>(image);
    RegisterClass<MeshModelling::ColorXyz>(image);
    RegisterClass<MeshModelling::ColorLab>(image);
    RegisterClass<MeshModelling::ColorHsv>(image);
    RegisterClass<MeshModelling::ColorConversion>(image);
    RegisterClass<MeshModelling::AxisMask2>(image);
    RegisterClass<MeshModelling::IntSpan>(image);
    RegisterClass<MeshModelling::KeyedIndexList>(image);
    RegisterClass<MeshModelling::KeyedEdgeList>(image);
    RegisterClass<MeshModelling::KeyShortcut>(image);
    // Both generic types are named without type arguments, so the call is given the template
    // itself and not one filled-in type. That is why they can't go through RegisterClass like
    // their neighbours.
    Mirel::ScriptRuntime::RegisterGenericClass<MeshModelling::SceneSingleton>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<MeshModelling::RecyclePool>(image);
    RegisterClass<MeshModelling::RenderItem>(image);
    RegisterClass<MeshModelling::RenderItemDrawer>(image);
    RegisterClass<MeshModelling::DebugLineDrawer>(image);
    RegisterClass<MeshModelling::HighlightPreferences>(image);
    RegisterClass<MeshModelling::SelectionHighlighter>(image);
    Mirel::ScriptRuntime::RegisterEnum<MeshModelling::SpawnShape>(image);
    RegisterClass<MeshModelling::OrbitCameraExample>(image);
    RegisterClass<MeshModelling::RainbowCubeExample>(image);
    RegisterClass<MeshModelling::BareExampleComponent>(image);
    RegisterClass<MeshModelling::ShapeSpawnerExample>(image);
    // The record-first order holds among the examples too: PickedFace goes in ahead of
    // FacePickerExample, and FaceRef ahead of AudioPulseSphereExample. A record added for an
    // example belongs above that example's line.
    RegisterClass<MeshModelling::PickedFace>(image);
    RegisterClass<MeshModelling::FacePickerExample>(image);
    RegisterClass<MeshModelling::FaceRef>(image);
    RegisterClass<MeshModelling::AudioPulseSphereExample>(image);
}
} // namespace Kits
