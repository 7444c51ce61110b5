#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Object.h"

// The editor's services for bakes and mergers: saving and destroying objects stored as editor
// assets. The player supplies none, and every call to it is skipped.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

class AtlasEditorServices
{
    MIREL_INTERFACE(AtlasEditorServices, "Kits.MeshCombining", "AtlasEditorServices")
    // Destroys an object that may be stored as an editor asset.
    virtual void DestroyAsset(Ref<MirelEngine::Object> asset) = 0;
    MIREL_METHOD(DestroyAsset)
};

} // namespace Kits::MeshCombining
