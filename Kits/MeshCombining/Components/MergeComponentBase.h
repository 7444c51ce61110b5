#pragma once

#include "Kits/MeshCombining/AtlasResultAsset.h"
#include "Kits/MeshCombining/Atlas/AtlasEditorServices.h"
#include "Kits/MeshCombining/MeshMergerBase.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The script component every merge component derives from: it offers an atlas result and the
// source objects it merges, and checks those sources before a bake (no result, a missing or
// repeated object, one without materials or mesh: one error and false). Main thread.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class MergeComponentBase : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(MergeComponentBase, MirelEngine::MonoBehaviour, "Kits.MeshCombining", "MergeComponentBase")
    using GameObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;

    virtual Ref<AtlasResultAsset> get_atlasResult() = 0;
    virtual void set_atlasResult(Ref<AtlasResultAsset> value) = 0;
    virtual Ref<GameObjectList> GetSourceObjects() { return nullptr; }
    MIREL_METHOD(get_atlasResult)
    MIREL_METHOD(set_atlasResult)
    MIREL_METHOD(GetSourceObjects)

    // The atlas builder passes source kind 2; the kind only goes on to the editor services.
    static bool ValidateSources(const Ref<MergeComponentBase>& component, int32_t sourceKind,
                                const Ref<AtlasEditorServices>& editorServices, MergeValidationLevel level);
};

} // namespace Kits::MeshCombining
