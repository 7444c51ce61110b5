/*
 * Sorts the renderers of a merge component's source objects into named groups and builds one child
 * merge object for each group. SplitMergeComponent drives it: SplitIntoClusters returns a map from
 * key to renderer list, GroupByLightmapIndex can divide each list further, and
 * CreateChildComponent turns each final list into a child whose source list it fills. Nothing is
 * merged at this point; the children only receive sources and the parent's atlas result. The gizmo
 * code reads the same settings object as the split, so the drawing follows edits to the settings
 * without a split being run.
 */
#include "Kits/MeshCombining/Components/ClusterMergeComponent.h"

#include "Kits/MeshCombining/Components/MeshMergeComponents.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>
#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using ME::Vector3;

namespace
{
Ref<System::String> Text(const std::string& text) { return System::String::New(text.c_str()); }

// The renderers of an object's active hierarchy that a merger takes.
template <class Visit>
void ForEachMergeableRenderer(const Ref<MergeClusterSettings::GameObjectList>& objects, Visit&& visit)
{
    for (int32_t i = 0; i < objects->Count(); ++i)
    {
        const Ref<ME::GameObject> object = (*objects)[i];
        const auto renderers = object->GetComponentsInChildren<ME::Renderer>(false);
        for (int32_t r = 0; r < renderers->GetLength(); ++r)
        {
            const Ref<ME::Renderer> renderer = (*renderers)[r];
            // Either kind will do, hence the two casts; a renderer of another kind is passed over
            // and adds nothing to a cell or sector.
            if (!SR::RefCast<ME::MeshRenderer>(renderer).IsNull() ||
                !SR::RefCast<ME::SkinnedMeshRenderer>(renderer).IsNull())
                visit(renderer);
        }
    }
}

// Finds or creates the list for the key. Callers build a fresh string for each renderer, so the
// grouping depends on the map comparing keys by content and not by reference.
void AddTo(const Ref<MergeClusterSettings::ClusterMap>& map, const Ref<System::String>& key,
           const Ref<ME::Renderer>& renderer)
{
    Ref<MergeClusterSettings::RendererList> list;
    if (!map->TryGetValue(key, list))
    {
        list = MergeClusterSettings::RendererList::New();
        map->Add(key, list);
    }
    list->Add(renderer);
}
} // namespace

// Whole adds its one list even when that list ends up empty. The other two modes create a list
// only when a renderer falls into it, so their lists hold at least one renderer. The objects list
// and its entries must not be null.
Ref<MergeClusterSettings::ClusterMap> MergeClusterSettings::SplitIntoClusters(Ref<GameObjectList> objects)
{
    Ref<ClusterMap> map(ClusterMap::New());
    switch (clusterMode)
    {
    case ClusterMode::Whole: {
        MergeLog::PlainLog("Clustering " + std::to_string(objects->Count()) + " objects as one");
        Ref<RendererList> list(RendererList::New());
        for (int32_t i = 0; i < objects->Count(); ++i)
        {
            // Takes one renderer from the object itself, of whatever kind; children are not
            // searched here, unlike in the other two modes.
            const Ref<ME::Renderer> renderer = (*objects)[i]->GetComponent<ME::Renderer>();
            if (ME::IsAlive(Ref<ME::Object>(renderer.Get())))
                list->Add(renderer);
        }
        map->Add(Text(kWholeKey), list);
        return map;
    }
    case ClusterMode::Cells: {
        const Vector3 s = gridCellSize;
        // A zero size would divide by zero below. The field starts at 0 on every axis, so it has
        // to be set before this mode can give clusters.
        if (s.x <= 0 || s.y <= 0 || s.z <= 0)
        {
            MergeLog::PlainError("The cluster grid's cell size must be above 0 on every axis");
            return map;
        }
        MergeLog::PlainLog("Clustering " + std::to_string(objects->Count()) + " objects by grid cell");
        const Vector3 o = clusterOrigin;
        ForEachMergeableRenderer(objects, [&](const Ref<ME::Renderer>& renderer) {
            // Flooring keeps cells equally wide across the origin: with origin 0 and size 2, x =
            // -0.5 gives floor(-0.25) = -1 and x = 0.5 gives 0, where truncation would put both in
            // cell 0.
            const Vector3 p = renderer->get_transform()->get_position();
            // The cell's integer indices: a printed corner position rounds small cells together.
            const std::string key = "(" + std::to_string(ME::MathfFloorToInt((p.x - o.x) / s.x)) + ", " +
                                    std::to_string(ME::MathfFloorToInt((p.y - o.y) / s.y)) + ", " +
                                    std::to_string(ME::MathfFloorToInt((p.z - o.z) / s.z)) + ")";
            AddTo(map, Text(key), renderer);
        });
        return map;
    }
    case ClusterMode::Sectors: {
        if (sectorCount == 0)
        {
            MergeLog::PlainError("The cluster sectors need a sector count above 0");
            return map;
        }
        if (sectorAxis.Vector3Magnitude() <= 1e-6f)
        {
            MergeLog::PlainError("The cluster sectors need an axis");
            return map;
        }
        // This changes the settings field itself, so the axis stays at unit length after the call.
        sectorAxis.Vector3NormalizeInPlace();
        // Turning the axis onto +Y lets the angle about it be read from x and z alone, whichever
        // way the axis points.
        const ME::Quaternion toUp = ME::Quaternion::FromToRotation(sectorAxis, Vector3{0, 1, 0});
        MergeLog::PlainLog("Clustering " + std::to_string(objects->Count()) + " objects by sector");
        ForEachMergeableRenderer(objects, [&](const Ref<ME::Renderer>& renderer) {
            const Vector3 p = renderer->get_transform()->get_position();
            // Unit length makes the 1e-4 test below depend on direction, not distance: a renderer
            // 1000 units along the axis and 0.05 off it gives about 0.00005 and counts as on the
            // axis. It keeps angle 0 and goes to sector 0.
            const Vector3 d = toUp * (p - clusterOrigin).Vector3Normalized();
            float angle = 0;
            if (std::fabs(d.x) >= 1e-4f || std::fabs(d.z) >= 1e-4f)
            {
                // atan2 gives -180 to 180 degrees, so negatives move up by a turn: with 4 sectors,
                // d.x = d.z = -0.7 gives -135, then 225, and 225 / 360 * 4 = 2.5 falls in sector
                // 2.
                angle = std::atan2(d.z, d.x) * 57.29578f;
                if (angle < 0)
                    angle += 360;
            }
            const int32_t sector = ME::MathfFloorToInt(angle / 360 * float(sectorCount));
            AddTo(map, Text(kSectorPrefix + std::to_string(sector)), renderer);
        });
        return map;
    }
    }
    return map;
}

// Unusable settings give an empty map, so no child is made. Each call that finds clusters adds a
// new set of children and leaves the parent's own source list as it was.
void ClusterMergeSplitter::SplitMergeComponent(Ref<MergeComponentBase> parent)
{
    if (settings.IsNull())
    {
        MergeLog::PlainError("The cluster splitter has no settings");
        return;
    }
    Ref<MergeClusterSettings::ClusterMap> clusters = settings->SplitIntoClusters(parent->GetSourceObjects());
    MergeLog::PlainLog("The sources fall into " + std::to_string(clusters->Count()) + " clusters");
    if (splitByLightmapIndex)
    {
        // An empty list yields no groups, so an empty Whole cluster gets a child only when this
        // step is off.
        Ref<MergeClusterSettings::ClusterMap> split(MergeClusterSettings::ClusterMap::New());
        clusters->ForEach([&](const Ref<System::String>& key, const Ref<RendererList>& renderers) {
            GroupByLightmapIndex(renderers)->ForEach([&](int32_t index, const Ref<RendererList>& group) {
                // Add can count on new keys, since cluster keys are unique and so are the indices
                // within a cluster: "Sector 2" with indices 0 and 1 becomes "Sector 2 lightmap 0"
                // and "Sector 2 lightmap 1".
                split->Add(Text(key->ToUTF8() + kLightmapSeparator + std::to_string(index)), group);
            });
        });
        clusters = split;
    }
    clusters->ForEach([&](const Ref<System::String>& key, const Ref<RendererList>& renderers) {
        CreateChildComponent(parent, key, renderers);
    });
}

Ref<ClusterMergeSplitter::LightmapMap> ClusterMergeSplitter::GroupByLightmapIndex(Ref<RendererList> renderers)
{
    Ref<LightmapMap> groups(LightmapMap::New());
    for (int32_t i = 0; i < renderers->Count(); ++i)
    {
        const int32_t index = (*renderers)[i]->get_lightmapIndex();
        Ref<RendererList> group;
        if (!groups->TryGetValue(index, group))
        {
            group = RendererList::New();
            groups->Add(index, group);
        }
        group->Add((*renderers)[i]);
    }
    return groups;
}

void ClusterMergeSplitter::CreateChildComponent(Ref<MergeComponentBase> parent, Ref<System::String> key,
                                                Ref<RendererList> renderers)
{
    int32_t vertices = 0;
    // A mesh shared by several renderers counts once for each of them, and a renderer without a
    // live mesh counts as 0.
    for (int32_t i = 0; i < renderers->Count(); ++i)
    {
        const Ref<ME::Mesh> mesh = MergeUtil::ResolveMesh((*renderers)[i]->get_gameObject());
        if (ME::IsAlive(Ref<ME::Object>(mesh.Get())))
            vertices += mesh->get_vertexCount();
    }
    Ref<ME::GameObject> child(SR::New<ME::GameObject>(Text(kChildPrefix + key->ToUTF8())));
    child->get_transform()->set_position(Vector3{0, 0, 0});
    Ref<MeshMergeComponentBase> component;
    // The limit itself still fits: 65534 vertices give a single-mesh component, 65535 a split one.
    if (vertices > kSingleMeshVertexLimit)
        component = Ref<MeshMergeComponentBase>(child->AddComponent<SplitMeshMergeComponent>().Get());
    else
        component = Ref<MeshMergeComponentBase>(child->AddComponent<SingleMeshMergeComponent>().Get());
    // Must come before GetSourceObjects below. With the flag set, that call would return the atlas
    // builder's sources or a temporary list, and the child's own list would stay empty.
    component->useAtlasBuilderSources = false;
    component->set_atlasResult(parent->get_atlasResult());
    child->get_transform()->set_parent(parent->get_transform());
    const Ref<MergeComponentBase::GameObjectList> sources = component->GetSourceObjects();
    for (int32_t i = 0; i < renderers->Count(); ++i)
        sources->Add((*renderers)[i]->get_gameObject());
}

ClusterMergeComponent::ClusterMergeComponent()
{
    gizmoBounds.BoundsSetCenter(Vector3{0, 0, 0});
    gizmoBounds.BoundsSetExtents(Vector3{0.5f, 0.5f, 0.5f});
}

void ClusterMergeComponent::DrawClusterGizmos()
{
    if (splitter.IsNull() || splitter->settings.IsNull())
        return;
    const Ref<MergeClusterSettings> settings = splitter->settings;
    const ME::Bounds& b = gizmoBounds;
    const Vector3 min = b.BoundsGetMin();
    const Vector3 max = b.BoundsGetMax();
    const Vector3 s = settings->gridCellSize;
    const Vector3 o = settings->clusterOrigin;
    if (settings->clusterMode == ClusterMode::Cells)
    {
        if (s.x <= 1e-5f || s.y <= 1e-5f || s.z <= 1e-5f)
            return;
        // Steps from the origin's grid to a cell edge near the low bound: origin 1, size 4 and
        // lowest -5 give 1 - 4 = -3, which is above -5, so one step back gives -7.
        auto start = [](float origin, float size, float lowest) {
            float a = std::fmod(origin, size) + size * std::nearbyint(lowest / size);
            if (a > lowest)
                a -= size;
            return a;
        };
        const Vector3 size = max - min;
        // The limit is on the sum while the loops multiply: 10 by 10 by 10 cells sum to 30, pass,
        // and draw about 1000 cubes. Above it, the one cube drawn has its low corner at the
        // cluster origin.
        if (std::ceil(size.x / s.x + size.y / s.y + size.z / s.z) > float(kMaxGizmoCells))
        {
            ME::Gizmos::DrawWireCube(o + s * 0.5f, s);
            return;
        }
        for (float x = start(o.x, s.x, min.x); x < max.x; x += s.x)
            for (float y = start(o.y, s.y, min.y); y < max.y; y += s.y)
                for (float z = start(o.z, s.z, min.z); z < max.z; z += s.z)
                    ME::Gizmos::DrawWireCube(Vector3{x, y, z} + s * 0.5f, s);
        return;
    }
    // An axis shorter than 0.1 draws nothing until a sector split has normalised it.
    if (settings->clusterMode == ClusterMode::Sectors && settings->sectorAxis.Vector3Magnitude() >= 0.1f &&
        settings->sectorCount > 0)
    {
        const float r = b.BoundsGetExtents().Vector3Magnitude();
        DrawCircle(24, settings->sectorAxis, o, r);
        const ME::Quaternion q = ME::Quaternion::FromToRotation(Vector3{0, 1, 0}, settings->sectorAxis);
        const ME::Quaternion d = ME::Quaternion::AngleAxis(180.0f / float(settings->sectorCount), Vector3{0, 1, 0});
        // Starts half a step round and then advances by two halves, so 4 sectors put the lines at
        // 45, 135, 225 and 315 degrees.
        ME::Quaternion turn = d;
        for (int32_t k = 0; k < settings->sectorCount; ++k)
        {
            ME::Gizmos::DrawLine(o, o + (q * (turn * Vector3{0, 0, 1})) * r);
            turn = d * (d * turn);
        }
    }
}

// Turns v about the axis by 360 / lines degrees at a time, 15 degrees for 24 lines, and starts
// each segment where the last one ended. lines is a divisor, so it must not be 0.
void ClusterMergeComponent::DrawCircle(int32_t lines, Vector3 axis, Vector3 centre, float radius)
{
    const ME::Quaternion step = ME::Quaternion::AngleAxis(360.0f / float(lines), axis);
    Vector3 v = Vector3{axis.y, -axis.x, axis.z}.Vector3Normalized() * radius;
    for (int32_t i = 0; i <= lines; ++i)
    {
        const Vector3 next = step * v;
        ME::Gizmos::DrawLine(centre + v, centre + next);
        v = next;
    }
}

} // namespace Kits::MeshCombining
