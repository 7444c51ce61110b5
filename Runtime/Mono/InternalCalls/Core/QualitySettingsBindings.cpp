/*
 * Lets scripts list and switch quality levels and read or change single settings of the current
 * one. Getters read the level returned by GetCurrent, so their answers can change after
 * QualitySettings_SetQualityLevel. Most setters hand the value to QualitySettings, while the
 * queued frame count goes straight to the graphics device and the colour space comes from the
 * player settings.
 */
#include "Runtime/Mono/InternalCalls/Core/QualitySettingsBindings.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// Limits for the frame count a script may request: 25 becomes 10, -7 becomes -1 and 3 stays 3. The
// minimum must not exceed the maximum, or std::clamp has undefined behaviour.
constexpr int32_t kMinQueuedFrames = -1;
constexpr int32_t kMaxQueuedFrames = 10;

// Finds the managed string class, needed as the element type of the names array. The class held by
// the manager is preferred; the lookup by name covers both a missing manager and a manager whose
// string entry is still null.
RuntimeClass* StringClass()
{
    const MonoManager* manager = GetMonoManager();
    RuntimeClass* stringClass = manager != nullptr ? manager->GetCoreScriptingClasses().string : nullptr;
    return stringClass != nullptr ? stringClass : FindClassInAssemblies("System", "String");
}

ScriptingArray* QualitySettings_get_names()
{
    const std::vector<QualitySetting>& levels = GetQualitySettings().GetLevels();
    // The elements are references to strings, hence the pointer size. The length is fixed here
    // from the level count, so the loop below fills exactly one slot per level, and no levels give
    // an array of length 0.
    ScriptingArray* names = ScriptingArrayNew(StringClass(), sizeof(void*), int32_t(levels.size()));
    // Each name as its C text: up to its first zero byte.
    for (size_t i = 0; i < levels.size(); ++i)
        ScriptingArraySetObject(names, int32_t(i), static_cast<ManagedObject*>(ScriptingStringFromText(levels[i].name.c_str())));
    return names;
}

int32_t QualitySettings_GetQualityLevel()
{
    return GetQualitySettings().GetCurrentIndex();
}

void QualitySettings_SetQualityLevel(int32_t index, int32_t applyExpensiveChanges)
{
    // The index is handed on as given; QualitySettings decides how to treat one outside the level
    // list. The script boolean arrives as an int32_t and is converted before the call.
    GetQualitySettings().SetCurrentIndex(index, ScriptingBoolToBool(applyExpensiveChanges));
}

int32_t QualitySettings_get_anisotropicFiltering()
{
    return GetQualitySettings().GetCurrent().anisotropicTextures;
}

void QualitySettings_set_anisotropicFiltering(int32_t mode)
{
    // Changes go through the setter of QualitySettings, not into the level that the getter reads
    // from.
    GetQualitySettings().SetAnisotropicTextures(mode);
}

// Nothing to tell before the graphics device exists; the quality level's own setting reaches it
// at its start.
void QualitySettings_set_maxQueuedFrames(int32_t frames)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetMaxBufferedFrames(std::clamp(frames, kMinQueuedFrames, kMaxQueuedFrames));
}

int32_t QualitySettings_get_vSyncCount()
{
    return GetQualitySettings().GetCurrent().vSyncCount;
}

void QualitySettings_set_vSyncCount(int32_t count)
{
    GetQualitySettings().SetVSyncCount(count);
}

float QualitySettings_get_shadowDistance()
{
    return GetQualitySettings().GetCurrent().shadowDistance;
}

// Negative distances are stored as 0; the current level keeps the value.
void QualitySettings_set_shadowDistance(float distance)
{
    GetQualitySettings().SetShadowDistance(distance);
}

// Gamma (0) unless the device can render the stored colour space.
int32_t QualitySettings_get_activeColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // Without player settings the answer is 0 too, so a script cannot tell that case from gamma.
    return settings != nullptr ? settings->GetDesiredColorSpace() : 0;
}
} // namespace

void RegisterQualitySettingsBindings()
{
    RegisterInternalCall("MirelEngine.QualitySettings::get_names", &QualitySettings_get_names);
    RegisterInternalCall("MirelEngine.QualitySettings::GetQualityLevel", &QualitySettings_GetQualityLevel);
    RegisterInternalCall("MirelEngine.QualitySettings::SetQualityLevel", &QualitySettings_SetQualityLevel);
    RegisterInternalCall("MirelEngine.QualitySettings::get_anisotropicFiltering", &QualitySettings_get_anisotropicFiltering);
    RegisterInternalCall("MirelEngine.QualitySettings::set_anisotropicFiltering", &QualitySettings_set_anisotropicFiltering);
    // The one property here with a setter but no getter: the clamped count goes to the device and
    // is not kept in this code.
    RegisterInternalCall("MirelEngine.QualitySettings::set_maxQueuedFrames", &QualitySettings_set_maxQueuedFrames);
    RegisterInternalCall("MirelEngine.QualitySettings::get_vSyncCount", &QualitySettings_get_vSyncCount);
    RegisterInternalCall("MirelEngine.QualitySettings::set_vSyncCount", &QualitySettings_set_vSyncCount);
    RegisterInternalCall("MirelEngine.QualitySettings::get_shadowDistance", &QualitySettings_get_shadowDistance);
    RegisterInternalCall("MirelEngine.QualitySettings::set_shadowDistance", &QualitySettings_set_shadowDistance);
    RegisterInternalCall("MirelEngine.QualitySettings::get_activeColorSpace", &QualitySettings_get_activeColorSpace);
}
