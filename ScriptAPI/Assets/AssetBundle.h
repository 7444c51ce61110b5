#pragma once

#include "ScriptAPI/Core/Object.h"

// MirelEngine.AssetBundle: the script side of a loaded bundle, so far only as the result that a
// bundle load's request hands to scripts; its loading and unloading members come with the bundle
// API. No managed field. Main thread, like every script.
namespace MirelEngine
{

class AssetBundle final : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AssetBundle, Object, "MirelEngine", "AssetBundle")
    AssetBundle() {}
};

} // namespace MirelEngine
