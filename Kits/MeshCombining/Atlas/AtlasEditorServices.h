#pragma once

#include "Kits/MeshCombining/Atlas/AtlasTextureProperty.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Texture2D.h"

#include <cstdint>

// The editor's services for bakes and mergers: texture import adjustments, saving atlases and
// destroying objects stored as editor assets, and a few checks. The player supplies none, and
// every call to it is skipped. Also the bake's progress callback type.
namespace Kits::MeshCombining
{
using Mirel::ScriptRuntime::Ref;

// Called with a message and a progress fraction; a chain calls its delegates in order.
using AtlasProgressCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>, float)>;

class AtlasEditorServices
{
    MIREL_INTERFACE(AtlasEditorServices, "Kits.MeshCombining", "AtlasEditorServices")
    using GameObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;

    virtual void BeginBuild() = 0;
    virtual void EndBuild(Ref<AtlasProgressCallback> progress) = 0;
    virtual void PrepareForReading(Ref<MirelEngine::Texture2D> texture, bool readable, bool uncompressed) = 0;
    virtual void ConvertForReading(Ref<MirelEngine::Texture2D> texture, bool needsConversion) = 0;
    virtual void SaveAtlas(Ref<MirelEngine::Texture2D> atlas, Ref<AtlasTextureProperty> property, int32_t index,
                           Ref<MirelEngine::Material> resultMaterial) = 0;
    virtual bool NeedsConversion(Ref<MirelEngine::Texture2D> texture) = 0;
    virtual void CheckAtlasArea(int32_t totalPixels) = 0;
    virtual void CheckSourceObjectKinds(int32_t sourceKind, Ref<GameObjectList> objects) = 0;
    virtual bool CheckSkinnedSources(Ref<GameObjectList> objects) = 0;
    virtual void MaterialConstantsSet() = 0;
    // Destroys an object that may be stored as an editor asset.
    virtual void DestroyAsset(Ref<MirelEngine::Object> asset) = 0;
    MIREL_METHOD(BeginBuild)
    MIREL_METHOD(EndBuild)
    MIREL_METHOD(PrepareForReading)
    MIREL_METHOD(ConvertForReading)
    MIREL_METHOD(SaveAtlas)
    MIREL_METHOD(NeedsConversion)
    MIREL_METHOD(CheckAtlasArea)
    MIREL_METHOD(CheckSourceObjectKinds)
    MIREL_METHOD(CheckSkinnedSources)
    MIREL_METHOD(MaterialConstantsSet)
    MIREL_METHOD(DestroyAsset)
};

} // namespace Kits::MeshCombining
