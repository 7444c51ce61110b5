#include "Runtime/Mono/ScriptingShaderProperties.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/FastPropertyName.h"

int32_t ScriptingStringToPropertyID(const System::String* name)
{
    // No property has an empty name: "" names none, like null, rather than interning one.
    if (name == nullptr || name->GetLength() == 0)
        return -1;
    // The registry copies the text; scripts run only once it exists, so nothing parks this
    // temporary.
    const std::string utf8 = ScriptingStringToUTF8(name);
    FastPropertyName property;
    property.Init(utf8.c_str());
    return property.index;
}
