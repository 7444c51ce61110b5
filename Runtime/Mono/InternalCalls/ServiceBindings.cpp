/*
 * Converts a script's entry name and text to UTF-8, hands them to the plugin relay sender and
 * returns its answer as a script boolean.
 */
#include "Runtime/Mono/InternalCalls/ServiceBindings.h"

#include "Platform/Services/PluginRelaySender.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <cstdint>
#include <string>

namespace
{
int32_t PluginRelaySender_Send(ManagedString* entry, ManagedString* text)
{
    // Tested before the conversions below, so a null string is answered with false and never
    // converted.
    if (entry == nullptr || text == nullptr)
        return BoolToScriptingBool(false);
    const std::string entryText = ScriptingStringToUTF8(entry);
    const std::string textText = ScriptingStringToUTF8(text);
    return BoolToScriptingBool(Mirel::Services::SendToPluginRelay(entryText, textText));
}
} // namespace

void RegisterServiceBindings()
{
    RegisterInternalCall("Mirel.Services.PluginRelaySender::Send", &PluginRelaySender_Send);
}
