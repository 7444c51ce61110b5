#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <vector>

// One quality level. A fresh record carries the values of the lowest built-in level, "Fastest".
struct QualitySetting
{
    MIREL_DECLARE_SERIALIZE(QualitySetting)

    core::string name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 2.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = {1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;
};

// The project's quality levels and the one in use. Rendering, shadows, skinning, textures and
// frame pacing read the current level's fields directly; this manager keeps the list
// consistent, remembers the user's choice in the player preference "MirelGraphicsQuality" and
// pushes the level-dependent global state into the systems that cache it. Global manager slot
// 11. Main thread only.
class QualitySettings : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47)

public:
    enum BuiltinLevel
    {
        kFastest = 0,
        kFast,
        kSimple,
        kGood,
        kBeautiful,
        kFantastic,
        kBuiltinLevelCount,
    };

    explicit QualitySettings(MemoryLabel label);

    // The six built-in levels, "Fantastic" current.
    void ResetToDefaults() override;
    // At least one level, every field in its range, the current index inside the list.
    void CheckConsistency() override;
    // Selects the level remembered in the preferences (else the loaded one) and applies it.
    void InitializeAfterLoad(int awakeMode) override;

    // The six built-in levels, from "Fastest" to "Fantastic".
    static std::vector<QualitySetting> InitializeDefaultLevels();

    const std::vector<QualitySetting>& GetLevels() const { return m_Levels; }
    const QualitySetting& GetCurrent() const { return m_Levels[size_t(m_CurrentQuality)]; }
    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    int32_t GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    std::vector<core::string> GetQualitySettingsNames() const;

    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    // Only the distance, never below 0: shadow code swaps it for one render and puts it back.
    void SetShadowDistance(float distance);

    // Clamps the index, remembers it in the preferences (also when unchanged) and applies it.
    // With applyExpensiveChanges, a change of multisampling or vertical sync re-applies the
    // display mode.
    void SetCurrentIndex(int32_t index, bool applyExpensiveChanges);
    void SetVSyncCount(int32_t count);
    void SetAnisotropicTextures(int32_t mode);

    // Pushes the current level into textures and level-of-detail selection.
    void ApplySettings(int32_t previousIndex, bool applyExpensiveChanges);

private:
    template <class TransferFunction>
    void ReadOlderLayouts(TransferFunction& transfer);
    QualitySetting& Current() { return m_Levels[size_t(m_CurrentQuality)]; }

    std::vector<QualitySetting> m_Levels;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

// The manager in global manager slot 11; GetQualitySettingsIfLoaded is the same read for callers
// that run when it may be missing (null then).
QualitySettings& GetQualitySettings();
QualitySettings* GetQualitySettingsIfLoaded();

// Asks the screen for its current mode again, so that a new multisample count or vertical sync
// reaches the drawing surface; nothing while there is no screen.
void ReapplyDisplaySettings();
