/*
 * Answers the script call that turns a layer name into its index by asking the tag manager.
 */
#include "Runtime/Mono/InternalCalls/Core/LayerMaskBindings.h"

#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>
#include <string>

namespace
{
int32_t LayerMask_NameToLayer(ManagedString* name)
{
    if (name == nullptr)
        RaiseNullReferenceException();
    const std::string text = ScriptingStringToUTF8(&name);
    const TagManager* tags = GetTagManager();
    // A missing tag manager gives -1 as well, so scripts see it as an unknown layer.
    return tags != nullptr ? tags->LayerFromName(core::string(text.data(), text.size())) : -1;
}
} // namespace

void RegisterLayerMaskBindings()
{
    RegisterInternalCall("MirelEngine.LayerMask::NameToLayer", &LayerMask_NameToLayer);
}
