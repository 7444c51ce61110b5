#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.QualitySettings: the project's quality levels and the one in use, as the quality
// settings manager keeps them. Every member is one internal call. Main thread.
namespace MirelEngine
{

// Stored in the current quality level unchanged.
enum class AnisotropicFiltering : int32_t
{
    Disable = 0,
    Enable = 1,
    ForceEnable = 2,
};
MIREL_ENUM(AnisotropicFiltering, "MirelEngine", "AnisotropicFiltering")

// The player settings' colour space.
enum class ColorSpace : int32_t
{
    Uninitialized = -1,
    Gamma = 0,
    Linear = 1,
};
MIREL_ENUM(ColorSpace, "MirelEngine", "ColorSpace")

class QualitySettings : public System::Object
{
    MIREL_CLASS(QualitySettings, System::Object, "MirelEngine", "QualitySettings")

public:
    using Names = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    // A new array with the names of all levels, in level order. The typed class is named first, so
    // that the array the native side makes is a Names object.
    static Ref<Names> get_names()
    {
        Names::StaticClass();
        return Ref<Names>::FromObject(s_GetNames());
    }
    static int32_t GetQualityLevel() { return s_GetQualityLevel(); }
    // The index is clamped to the levels, stored and written at once to the player preference
    // "MirelGraphicsQuality", and the level applied; with applyExpensiveChanges a change of
    // anti-aliasing or vertical sync also rebuilds what depends on them. Never fails.
    static void SetQualityLevel(int32_t index, bool applyExpensiveChanges)
    {
        s_SetQualityLevel(index, applyExpensiveChanges ? 1 : 0);
    }
    static void QualitySettingsSetQualityLevel(int32_t index) { SetQualityLevel(index, true); }
    static AnisotropicFiltering get_anisotropicFiltering() { return AnisotropicFiltering(s_GetAnisotropicFiltering()); }
    // A different value re-applies the level without the expensive changes.
    static void set_anisotropicFiltering(AnisotropicFiltering value) { s_SetAnisotropicFiltering(int32_t(value)); }
    // Clamped to [-1, 10] and handed to the graphics device.
    static void set_maxQueuedFrames(int32_t value) { s_SetMaxQueuedFrames(value); }
    static int32_t get_vSyncCount() { return s_GetVSyncCount(); }
    static void set_vSyncCount(int32_t value) { s_SetVSyncCount(value); }
    // How far from the camera the current level draws shadows; negative values are stored as 0.
    static float get_shadowDistance() { return s_GetShadowDistance(); }
    static void set_shadowDistance(float value) { s_SetShadowDistance(value); }
    static ColorSpace get_activeColorSpace() { return ColorSpace(s_GetActiveColorSpace()); }

    MIREL_BOUND_MEMBER(s_GetNames, System::Array*(), "MirelEngine.QualitySettings::get_names()");
    MIREL_BOUND_MEMBER(s_GetQualityLevel, int32_t(), "MirelEngine.QualitySettings::GetQualityLevel()");
    MIREL_BOUND_MEMBER(s_SetQualityLevel, void(int32_t, int32_t),
                       "MirelEngine.QualitySettings::SetQualityLevel(System.Int32,System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetAnisotropicFiltering, int32_t(), "MirelEngine.QualitySettings::get_anisotropicFiltering()");
    MIREL_BOUND_MEMBER(s_SetAnisotropicFiltering, void(int32_t),
                       "MirelEngine.QualitySettings::set_anisotropicFiltering(MirelEngine.AnisotropicFiltering)");
    MIREL_BOUND_MEMBER(s_SetMaxQueuedFrames, void(int32_t), "MirelEngine.QualitySettings::set_maxQueuedFrames(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetVSyncCount, int32_t(), "MirelEngine.QualitySettings::get_vSyncCount()");
    MIREL_BOUND_MEMBER(s_SetVSyncCount, void(int32_t), "MirelEngine.QualitySettings::set_vSyncCount(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetShadowDistance, float(), "MirelEngine.QualitySettings::get_shadowDistance()");
    MIREL_BOUND_MEMBER(s_SetShadowDistance, void(float), "MirelEngine.QualitySettings::set_shadowDistance(System.Single)");
    MIREL_BOUND_MEMBER(s_GetActiveColorSpace, int32_t(), "MirelEngine.QualitySettings::get_activeColorSpace()");
};

} // namespace MirelEngine
