/*
 * Connects rect transforms to managed code: the install step stores a function pointer, and a call
 * through it invokes one static managed method with the transform.
 */
#include "Runtime/Mono/Subsystems/RectTransformScripting.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Transform/RectTransform.h"

void SendReapplyDrivenPropertiesToScripts(UI::RectTransform& rectTransform)
{
    if (!ScriptingRuntimeIsRunning())
        return;
    const CommonScriptingClasses* common = GetCommonScriptingClassesIfBuilt();
    // The null test on the table must precede reading the method from it.
    if (common == nullptr || common->rectTransform_SendReapplyDrivenProperties == nullptr)
        return;
    InvokeStaticMethodWithObject(common->rectTransform_SendReapplyDrivenProperties, &rectTransform);
}

void InstallRectTransformScripting()
{
    UI::SetReapplyDrivenPropertiesFunction(&SendReapplyDrivenPropertiesToScripts);
}
