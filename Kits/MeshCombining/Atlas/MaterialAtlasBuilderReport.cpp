/*
 * Walks the source objects twice and gathers all warnings into one string that is logged at the
 * end. The first walk looks at each live object's material count and at its mesh, measuring uv
 * ranges and vertex sharing once per mesh. The second walk turns the relation round, from object
 * to materials into material to users, so that a tiling warning can name the objects concerned.
 * The last stage tests those materials against the texture properties collected for the target
 * materials. No source object, mesh or material is changed here.
 */
#include "Kits/MeshCombining/Atlas/MaterialAtlasBuilder.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Graphics/Mesh.h"

#include <string>
#include <vector>

// The editor's report on sources the plain atlas bake cannot reproduce unchanged.
namespace Kits::MeshCombining
{
namespace ME = MirelEngine;

namespace
{
std::string Name(const Ref<ME::Object>& object) { return MergeUtil::NameOf(object); }
// std::to_string writes a float with six decimals, so 0.5 appears in the report as 0.500000.
std::string Number(float value) { return std::to_string(value); }
std::string VectorText(ME::Vector2 v) { return "(" + Number(v.x) + ", " + Number(v.y) + ")"; }
} // namespace

// Puts "; " after every name, the last one included: two objects give "A; B; ", and an empty list
// gives an empty text.
Ref<System::String> MaterialAtlasBuilder::ObjectNamesText(const Ref<GameObjectList>& objects)
{
    std::string text;
    for (int32_t i = 0; i < objects->Count(); ++i)
        text += Name(Ref<ME::Object>((*objects)[i].Get())) + "; ";
    return System::String::New(text.c_str());
}

// Collects its findings in a fixed order: objects with their sub-meshes first, then material
// tiling for each target material. The extra properties passed in stay stored on the builder after
// the report is done.
void MaterialAtlasBuilder::ReportAtlasIssues(const Ref<GameObjectList>& objects, const Ref<MaterialArray>& targetMaterials,
                                             const Ref<PropertyList>& extra)
{
    // Must be set before CollectTextureProperties is called for the target materials further down.
    extraTextureProperties = extra;
    std::string report;
    using AnalysisArray = Mirel::ScriptRuntime::ManagedArray<MeshUvAnalysis>;
    using AnalysisCache = System::Collections::Generic::Dictionary<int32_t, Ref<AnalysisArray>>;
    // Keyed by the mesh's instance ID, because the measurements depend on the mesh alone. Ten
    // objects that share one mesh cost one analysis, yet each of them still gets its own lines in
    // the report.
    Ref<AnalysisCache> cache(AnalysisCache::New());
    for (int32_t o = 0; o < objects->Count(); ++o)
    {
        const Ref<ME::GameObject> object = (*objects)[o];
        if (!ME::IsAlive(Ref<ME::Object>(object.Get())))
            continue;
        const std::string objectName = Name(Ref<ME::Object>(object.Get()));
        const Ref<MaterialArray> mats = MergeUtil::ResolveMaterials(object);
        // Counts material slots, not distinct materials, so an object with the same material in
        // two slots is reported as well.
        if (mats->GetLength() >= 2)
            report += "The object " + objectName + " uses " + std::to_string(mats->GetLength()) +
                      " materials.\n  Its sub-meshes are merged into one; give each material its own result\n"
                      "  or bake them all into one atlas.\n";
        const Ref<ME::Mesh> mesh = MergeUtil::ResolveMesh(object);
        Ref<AnalysisArray> analysis;
        const int32_t meshId = mesh->EngineObjectGetInstanceID();
        if (!cache->TryGetValue(meshId, analysis))
        {
            analysis = AnalysisArray::New(mesh->get_subMeshCount());
            // Sharing is a property of the whole mesh and is written to slot 0 only; the second
            // loop below spreads it to the other slots.
            MergeUtil::ClassifySubmeshSharing(mesh, (*analysis)[0]);
            for (int32_t j = 0; j < analysis->GetLength(); ++j)
            {
                // Needed only as an output argument; the report reads the range from uvRect in the
                // analysis slot instead.
                ME::Rect bounds{};
                MergeUtil::MeasureUvRect(mesh, bounds, (*analysis)[j], j);
            }
            // Runs after the measuring loop and gives every slot the mesh-wide flags, so that any
            // cached entry is complete by itself. Slot 0 is merely copied onto itself.
            for (int32_t j = 0; j < analysis->GetLength(); ++j)
            {
                (*analysis)[j].submeshesShareVertices = (*analysis)[0].submeshesShareVertices;
                (*analysis)[j].submeshesShareTriangles = (*analysis)[0].submeshesShareTriangles;
            }
            cache->Add(meshId, analysis);
        }
        // Material slot i is paired with sub-mesh i.
        for (int32_t i = 0; i < mats->GetLength(); ++i)
        {
            const MeshUvAnalysis& a = (*analysis)[i];
            if (a.uvsOutsideUnitSquare)
            {
                // The rectangle holds a minimum and a size, so the upper corner has to be added
                // up: a minimum of -0.5 with a width of 2 is reported as running from -0.5 to 1.5.
                const ME::Rect& r = a.uvRect;
                report += "The object " + objectName + " sub-mesh " + std::to_string(i) + " (" +
                          Name(Ref<ME::Object>((*mats)[i].Get())) + ") has uvs from " + Number(r.m_XMin) + ", " +
                          Number(r.m_YMin) + " to " + Number(r.m_XMin + r.m_Width) + ", " +
                          Number(r.m_YMin + r.m_Height) +
                          ".\n  Uvs outside the unit square repeat the texture, which an atlas cannot do.\n"
                          "  Bake the out-of-range uvs into the atlas,\n  or keep this material out of the bake,\n"
                          "  or change the mesh's uvs.\n";
            }
        }
        // Slot 0 speaks for the whole mesh, which gives one warning per object instead of one per
        // sub-mesh.
        if ((*analysis)[0].submeshesShareVertices)
            report += "The mesh of " + objectName +
                      " has sub-meshes that share vertices.\n  A shared vertex can take only one atlas rectangle;\n"
                      "  split the vertices or bake the sub-meshes' materials into one set.\n";
    }
    using UserList = GameObjectList;
    using UserMap = System::Collections::Generic::Dictionary<Ref<ME::Material>, Ref<UserList>>;
    Ref<UserMap> users(UserMap::New());
    // Remembers the materials in the order they are first met, so the warnings below follow the
    // object list and do not depend on how the dictionary enumerates its keys.
    Mirel::ScriptRuntime::TracedVector<Ref<ME::Material>> order;
    for (int32_t o = 0; o < objects->Count(); ++o)
    {
        const Ref<ME::GameObject> object = (*objects)[o];
        if (!ME::IsAlive(Ref<ME::Object>(object.Get())))
            continue;
        const Ref<MaterialArray> mats = MergeUtil::ResolveMaterials(object);
        for (const Ref<ME::Material>& material : *mats)
        {
            // Empty or destroyed material slots must not become keys, since everything in the
            // order list is queried for its properties later.
            if (!ME::IsAlive(Ref<ME::Object>(material.Get())))
                continue;
            Ref<UserList> list;
            if (!users->TryGetValue(material, list))
            {
                list = UserList::New();
                users->Add(material, list);
                order.push_back(material);
            }
            // An object that uses the material in several slots is listed once as its user; the
            // comparison is by identity, so two objects with equal names both stay.
            bool held = false;
            for (int32_t k = 0; k < list->Count() && !held; ++k)
                held = (*list)[k].Get() == object.Get();
            if (!held)
                list->Add(object);
        }
    }
    Ref<PropertyList> properties(PropertyList::New());
    for (const Ref<ME::Material>& result : *targetMaterials)
    {
        CollectTextureProperties(result, properties);
        for (const Ref<ME::Material>& m : order)
            for (int32_t p = 0; p < properties->Count(); ++p)
            {
                const Ref<System::String> name = (*properties)[p]->propertyName;
                // The property test comes first, so a texture is requested only for a property the
                // material has. Without a texture there is nothing to tile, whatever the offset
                // and scale say.
                if (!m->HasProperty(name) || m->GetTexture(name).IsNull())
                    continue;
                const ME::Vector2 offset = m->GetTextureOffset(name);
                const ME::Vector2 scale = m->GetTextureScale(name);
                // Reports a sampled range that leaves 0 to 1 on either axis. Offset 0.5 with scale
                // 0.5 ends exactly at 1 and passes; offset 0.5 with scale 0.75 ends at 1.25 and is
                // reported.
                if (offset.x < 0 || offset.x + scale.x > 1 || offset.y < 0 || offset.y + scale.y > 1)
                {
                    Ref<UserList> list;
                    // This lookup finds its entry, because a material enters the order list in the
                    // same step that adds it to the dictionary.
                    users->TryGetValue(m, list);
                    report += "The material " + Name(Ref<ME::Object>(m.Get())) + " (used by " +
                              ObjectNamesText(list)->ToUTF8() + ") tiles " +
                              Name(Ref<ME::Object>(m->GetTexture(name).Get())) + " by " + VectorText(scale) +
                              " from " + VectorText(offset) +
                              ".\n  The tiling is baked into the atlas at the tiling size limit;\n"
                              "  a large tiling may lose detail.\n  Lower the tiling or raise the limit.\n";
                }
            }
    }
    // A message is logged in either case, so a run without findings can be told from one that
    // never took place.
    if (!report.empty())
        MergeLog::PlainLog("Atlas bake report:\n" + report);
    else
        MergeLog::PlainLog("Atlas bake report: nothing found that the bake cannot reproduce");
}

} // namespace Kits::MeshCombining
