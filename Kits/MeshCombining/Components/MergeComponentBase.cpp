/*
 * Checks one merge component ahead of a bake and stops at the first error. ValidateSources tests
 * the atlas result, then each source object in list order, then the conditions that apply only to
 * mesh mergers, and last hands the sources to the editor services. Mismatched atlas results and
 * shared vertices are logged as warnings and leave the outcome alone. Sources come through the
 * component's GetSourceObjects, so a mesh merger that borrows an atlas builder's sources has the
 * builder's objects checked.
 */
#include "Kits/MeshCombining/Components/MergeComponentBase.h"

#include "Kits/MeshCombining/Components/AtlasBuilderComponent.h"
#include "Kits/MeshCombining/Components/MeshMergeComponents.h"
#include "Kits/MeshCombining/MergeLog.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Graphics/Mesh.h"

#include <string>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

// The component must not be null. editorServices may be null, which skips the skinned-source and
// object-kind checks at the end.
bool MergeComponentBase::ValidateSources(const Ref<MergeComponentBase>& component, int32_t sourceKind,
                                         const Ref<AtlasEditorServices>& editorServices, MergeValidationLevel level)
{
    const std::string componentName = MergeUtil::NameOf(Ref<ME::Object>(component.Get()));
    const Ref<AtlasResultAsset> atlas = component->get_atlasResult();
    if (!ME::IsAlive(Ref<ME::Object>(atlas.Get())))
    {
        MergeLog::PlainError("The merge component " + componentName + " has no atlas result");
        return false;
    }
    // Null for a component that is not a mesh merger; it then skips the builder comparison here
    // and the empty-list and skinned checks after the loop.
    const Ref<MeshMergeComponentBase> meshMerger = SR::RefCast<MeshMergeComponentBase>(component);
    if (!meshMerger.IsNull())
    {
        const Ref<AtlasBuilderComponent> builder = MeshMergeComponentBase::FindAtlasBuilder(Ref<ME::Component>(component.Get()));
        if (ME::IsAlive(Ref<ME::Object>(builder.Get())) &&
            !ME::EngineObjectEquals(Ref<ME::Object>(builder->get_atlasResult().Get()), Ref<ME::Object>(atlas.Get())))
            MergeLog::PlainWarning("The merge component " + componentName + " and its atlas builder " +
                                   MergeUtil::NameOf(Ref<ME::Object>(builder.Get())) + " use different atlas results");
    }
    using AnalysisCache = System::Collections::Generic::Dictionary<int32_t, MeshUvAnalysis>;
    Ref<AnalysisCache> cache;
    // Exists only at the thorough level. The block that uses it tests for the same level, so that
    // test must stay or the cache would be null there.
    if (level == MergeValidationLevel::Thorough)
        cache = AnalysisCache::New();
    const Ref<GameObjectList> sources = component->GetSourceObjects();
    // A null list counts as empty. That is an error for a mesh merger, further down, while other
    // components pass with no sources.
    const int32_t count = sources.IsNull() ? 0 : sources->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<ME::GameObject> object = (*sources)[i];
        const Ref<ME::Object> asObject(object.Get());
        if (!ME::IsAlive(asObject))
        {
            MergeLog::PlainError("The source object at position " + std::to_string(i) + " of " + componentName +
                                 " is missing");
            return false;
        }
        // Every pair once, before any material or mesh is read.
        for (int32_t j = i + 1; j < count; ++j)
            if (ME::EngineObjectEquals(asObject, Ref<ME::Object>((*sources)[j].Get())))
            {
                MergeLog::PlainError("The source object " + MergeUtil::NameOf(asObject) + " is listed twice in " +
                                     componentName + " (positions " + std::to_string(i) + " and " +
                                     std::to_string(j) + ")");
                return false;
            }
        if (MergeUtil::ResolveMaterials(object).IsNull())
        {
            MergeLog::PlainError("The source object " + MergeUtil::NameOf(asObject) + " has no materials to merge");
            return false;
        }
        const Ref<ME::Mesh> mesh = MergeUtil::ResolveMesh(object);
        if (!ME::IsAlive(Ref<ME::Object>(mesh.Get())))
        {
            MergeLog::PlainError("The source object " + MergeUtil::NameOf(asObject) + " has no mesh to merge");
            return false;
        }
        // Needs a built player that is running, so in the editor even a thorough check says
        // nothing about shared vertices.
        if (ME::Application::get_isPlaying() && !ME::Application::get_isEditor() &&
            level == MergeValidationLevel::Thorough && atlas->isMultiMaterial)
        {
            MeshUvAnalysis analysis{};
            const int32_t meshId = mesh->EngineObjectGetInstanceID();
            // Keyed by mesh, so 50 sources that use one mesh cost a single analysis, though the
            // warning is still logged for each source.
            if (!cache->TryGetValue(meshId, analysis))
            {
                MergeUtil::ClassifySubmeshSharing(mesh, analysis);
                cache->Add(meshId, analysis);
            }
            if (analysis.submeshesShareVertices)
                MergeLog::PlainWarning("The sub-meshes of " + MergeUtil::NameOf(asObject) +
                                       " share vertices, which a multi-material bake cannot separate");
        }
    }
    if (!meshMerger.IsNull())
    {
        if (count == 0)
        {
            MergeLog::PlainError("The merge component " + componentName + " has nothing to merge");
            return false;
        }
        // A refusal by the services ends the check with false and no error logged here.
        if (meshMerger->get_merger()->get_rendererKind() == MergeRendererKind::Skinned && !editorServices.IsNull() &&
            !editorServices->CheckSkinnedSources(sources))
            return false;
    }
    // Whatever this call finds, the result stays true.
    if (!editorServices.IsNull())
        editorServices->CheckSourceObjectKinds(sourceKind, sources);
    return true;
}

} // namespace Kits::MeshCombining
