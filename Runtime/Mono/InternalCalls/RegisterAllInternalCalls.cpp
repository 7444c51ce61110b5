#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"

#include "Runtime/Mono/InternalCalls/ScriptAssetBindings.h"
#include "Runtime/Mono/InternalCalls/SystemInfoBindings.h"
#include "Runtime/Mono/InternalCalls/ScreenBindings.h"
#include "Runtime/Mono/InternalCalls/QualitySettingsBindings.h"
#include "Runtime/Mono/InternalCalls/LayerMaskBindings.h"

// The one explicit list of registration functions, one per unit of internal calls in this folder,
// each entering its calls by name. The order carries no meaning: no name occurs twice.
namespace
{
using RegistrationFunction = void (*)();

constexpr RegistrationFunction kRegistrations[] = {
    &RegisterScriptAssetBindings,
    &RegisterSystemInfoBindings,
    &RegisterScreenBindings,
    &RegisterQualitySettingsBindings,
    &RegisterLayerMaskBindings,
};
} // namespace

void RegisterAllInternalCalls()
{
    for (RegistrationFunction registration : kRegistrations)
    {
        if (registration != nullptr)
            registration();
    }
}
