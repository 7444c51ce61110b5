/*
 * Keeps the list of quality levels valid, reads it from the current and older stored layouts, and
 * pushes the selected level into textures, level-of-detail selection and the screen. A load goes
 * through Transfer, which converts old data in place. The list then has to pass CheckConsistency
 * before a level is looked up, because the lookup by current index has no bounds check. The
 * setters write straight into the current level; only the selected index goes to the player
 * preferences, not the edited fields.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#include <algorithm>

namespace
{
// InitializeAfterLoad reads this key and SetCurrentIndex writes it; with a different text, choices
// already stored would no longer be found.
constexpr const char* kQualityPreference = "MirelGraphicsQuality";
// Indexed by BuiltinLevel. The names are also the stored field names of the levels in layouts up
// to version 3, so a changed spelling would stop those levels from being read.
constexpr const char* kBuiltinNames[QualitySettings::kBuiltinLevelCount] = {
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic",
};

// Stored fields of a level carry this meta flag in type trees.
constexpr uint32_t kLevelFieldFlags = 0x800;

// 1, 2 or 4: clamped to 1 ... 4, then 3 becomes 2.
int32_t ClampToOneTwoOrFour(int32_t value)
{
    // Clamping first leaves 3 as the single value to map: 0 gives 1, 3 gives 2, 9 gives 4.
    value = std::clamp(value, 1, 4);
    return value == 3 ? 2 : value;
}

// Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 3 gives 2, 6 gives 4, 16 gives 8. Negative
// counts give 0.
int32_t ClampAntiAliasing(int32_t samples)
{
    if (samples <= 1)
        return 0;
    if (samples <= 3)
        return 2;
    if (samples <= 7)
        return 4;
    return 8;
}

// Values already in range come out unchanged, so the setters can run it over the whole list again
// after each edit.
void ClampLevel(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = std::clamp(level.shadows, 0, 2);
    level.shadowResolution = std::clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = std::clamp(level.shadowProjection, 0, 1);
    level.shadowCascades = ClampToOneTwoOrFour(level.shadowCascades);
    // Negative becomes 0; so does NaN, which compares false.
    if (!(level.shadowDistance >= 0.0f))
        level.shadowDistance = 0.0f;
    if (!(level.shadowNearPlaneOffset >= 0.0f))
        level.shadowNearPlaneOffset = 0.0f;
    level.blendWeights = ClampToOneTwoOrFour(level.blendWeights);
    level.textureQuality = std::clamp(level.textureQuality, 0, 10);
    level.anisotropicTextures = std::clamp(level.anisotropicTextures, 0, 2);
    level.antiAliasing = ClampAntiAliasing(level.antiAliasing);
    level.vSyncCount = std::clamp(level.vSyncCount, 0, 2);
    if (!(level.lodBias > 0.0f))
        level.lodBias = 0.0f;
    level.maximumLODLevel = std::clamp(level.maximumLODLevel, 0, 7);
}
} // namespace

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    // Version 2 is the layout in which the integer vSyncCount took the place of the bool; the
    // version test further down depends on this number. The calls follow the stored order.
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kLevelFieldFlags);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kLevelFieldFlags);
    transfer.Transfer(shadows, "shadows", kLevelFieldFlags);
    transfer.Transfer(shadowResolution, "shadowResolution", kLevelFieldFlags);
    transfer.Transfer(shadowProjection, "shadowProjection", kLevelFieldFlags);
    transfer.Transfer(shadowCascades, "shadowCascades", kLevelFieldFlags);
    transfer.Transfer(shadowDistance, "shadowDistance", kLevelFieldFlags);
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset", kLevelFieldFlags);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", kLevelFieldFlags);
    // The split node carries 0x200000 of its own; its components do not.
    StoredVector3f<0x200000> split{&shadowCascade4Split};
    transfer.Transfer(split, "shadowCascade4Split", kLevelFieldFlags);
    transfer.Transfer(blendWeights, "blendWeights", kLevelFieldFlags);
    transfer.Transfer(textureQuality, "textureQuality", kLevelFieldFlags);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kLevelFieldFlags);
    transfer.Transfer(antiAliasing, "antiAliasing", kLevelFieldFlags);
    transfer.Transfer(softParticles, "softParticles", kLevelFieldFlags);
    transfer.Transfer(softVegetation, "softVegetation", kLevelFieldFlags | 0x1);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", kLevelFieldFlags);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kLevelFieldFlags);
    transfer.Align();
    // Stored after the bools although it belongs with the integers before them; the first layout
    // had a bool "syncToVBL" in its place.
    bool syncToVBL = false;
    if (transfer.IsVersionAtMost(1))
    {
        // The old bool becomes a count of 1 or 0. When the field is absent from the data,
        // vSyncCount keeps the value it had before the read.
        transfer.Transfer(syncToVBL, "syncToVBL");
        if (transfer.DidReadLastField())
            vSyncCount = syncToVBL ? 1 : 0;
    }
    else
    {
        transfer.Transfer(vSyncCount, "vSyncCount", kLevelFieldFlags);
    }
    transfer.Transfer(lodBias, "lodBias", kLevelFieldFlags);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kLevelFieldFlags);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kLevelFieldFlags);
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice", kLevelFieldFlags);
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize", kLevelFieldFlags);
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(QualitySetting)

QualitySettings::QualitySettings(MemoryLabel label) : GlobalGameManager(label) {}

// Builds a new list on each call, so callers may change or move it freely. It serves as the reset
// state, as the source of the fallback level for an empty list, and as the starting values when
// old layouts are read.
std::vector<QualitySetting> QualitySettings::InitializeDefaultLevels()
{
    std::vector<QualitySetting> levels(kBuiltinLevelCount);
    for (int i = 0; i < kBuiltinLevelCount; ++i)
        levels[size_t(i)].name = kBuiltinNames[i];

    // The rows below fill these members by position. Neighbouring columns share a type, so a
    // member moved here without moving its column would still compile and give wrong levels.
    struct Row
    {
        int32_t pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int32_t blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool soft, fancy;
        float lodBias;
        int32_t raycastBudget;
    };
    // "Fastest" keeps the record's own values; the other five differ in these fields only.
    // soft: soft particles; fancy: soft vegetation, reflection probes and camera-facing billboards.
    constexpr Row kRows[kBuiltinLevelCount] = {
        {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 0, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, 2.0f, 4096},
    };
    for (int i = 0; i < kBuiltinLevelCount; ++i)
    {
        const Row& row = kRows[i];
        QualitySetting& level = levels[size_t(i)];
        level.pixelLightCount = row.pixelLights;
        level.shadows = row.shadows;
        level.shadowResolution = row.shadowResolution;
        level.shadowCascades = row.cascades;
        level.shadowDistance = row.shadowDistance;
        level.blendWeights = row.blendWeights;
        level.textureQuality = row.textureQuality;
        level.anisotropicTextures = row.anisotropic;
        level.antiAliasing = row.antiAliasing;
        level.vSyncCount = row.vSync;
        level.softParticles = row.soft;
        level.softVegetation = row.fancy;
        level.realtimeReflectionProbes = row.fancy;
        level.billboardsFaceCameraPosition = row.fancy;
        level.lodBias = row.lodBias;
        level.particleRaycastBudget = row.raycastBudget;
    }
    return levels;
}

void QualitySettings::ResetToDefaults()
{
    m_Levels = InitializeDefaultLevels();
    // Index 5, valid because the list was just replaced by the six built-in levels.
    m_CurrentQuality = kFantastic;
}

void QualitySettings::CheckConsistency()
{
    // An empty list would give the index clamp below an upper bound of -1, under its lower bound
    // of 0, which std::clamp does not allow. One "Good" level is put in instead.
    if (m_Levels.empty())
        m_Levels.push_back(InitializeDefaultLevels()[kGood]);
    for (QualitySetting& level : m_Levels)
        ClampLevel(level);
    // Comes after the list has its final size: with six levels an index of 7 becomes 5, with a
    // single level every index becomes 0.
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, int32_t(m_Levels.size()) - 1);
}

void QualitySettings::InitializeAfterLoad(int)
{
    // The loaded index is the fallback when no choice is stored. A stored one may come from a
    // longer list, so it is clamped again: 5 with three levels gives 2.
    const int32_t remembered = PlayerPrefs::GetInt(kQualityPreference, m_CurrentQuality);
    m_CurrentQuality = std::clamp(remembered, 0, int32_t(m_Levels.size()) - 1);
    // The previous index -1 means there is no earlier level to compare with, so the display mode
    // is left alone.
    ApplySettings(-1, false);
}

std::vector<core::string> QualitySettings::GetQualitySettingsNames() const
{
    std::vector<core::string> names;
    names.reserve(m_Levels.size());
    for (const QualitySetting& level : m_Levels)
        names.push_back(level.name);
    return names;
}

void QualitySettings::SetShadowDistance(float distance)
{
    // The argument order matters for NaN: std::max returns its first argument when the comparison
    // is false, so NaN gives 0. Nothing is applied afterwards, which keeps a temporary swap cheap.
    Current().shadowDistance = std::max(0.0f, distance);
}

void QualitySettings::SetCurrentIndex(int32_t index, bool applyExpensiveChanges)
{
    // Taken before the index is overwritten; ApplySettings needs it to see what differs between
    // the two levels.
    const int32_t previous = m_CurrentQuality;
    m_CurrentQuality = std::clamp(index, 0, int32_t(m_Levels.size()) - 1);
    // The clamped index is remembered, not the requested one.
    PlayerPrefs::SetInt(kQualityPreference, m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::SetVSyncCount(int32_t count)
{
    if (count == Current().vSyncCount)
        return;
    // Stored as requested, then brought into 0 ... 2 by CheckConsistency before the screen is
    // asked again: 5 ends up as 2.
    Current().vSyncCount = count;
    CheckConsistency();
    ReapplyDisplaySettings();
}

void QualitySettings::SetAnisotropicTextures(int32_t mode)
{
    if (mode == Current().anisotropicTextures)
        return;
    Current().anisotropicTextures = mode;
    // Has to run before ApplySettings, or the textures would receive a mode outside 0 ... 2.
    CheckConsistency();
    ApplySettings(-1, false);
}

// Safe to repeat with the same level: the texture and level-of-detail state is set again on each
// call, while the display mode is touched only for a real difference between two levels.
void QualitySettings::ApplySettings(int32_t previousIndex, bool applyExpensiveChanges)
{
    const QualitySetting& level = GetCurrent();
    Texture::SetAnisotropicFilteringMode(level.anisotropicTextures);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    // May be null; the texture settings still take effect then and both level-of-detail calls are
    // left out.
    LODGroupManager* lod = GetLODGroupManagerPtr();
    if (lod != nullptr)
        lod->SetLODBias(level.lodBias);
    // In play mode the stripped level is a lower bound: a level with 0 and a stripped value of 2
    // gives 2. Outside play mode the level's own value is used.
    int32_t maximumLOD = level.maximumLODLevel;
    if (IsPlayModeActive())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    if (lod != nullptr)
        lod->SetMaximumLOD(maximumLOD);

    if (!applyExpensiveChanges || previousIndex < 0 || previousIndex >= int32_t(m_Levels.size()))
        return;
    const QualitySetting& previous = m_Levels[size_t(previousIndex)];
    // Selecting the level already in use compares it with itself, so no new display mode is
    // requested.
    if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
        ReapplyDisplaySettings();
}

// Runs after the current fields were read and overwrites them where the data is older. The version
// tests are cumulative: data of version 2 passes through all of them, data of version 4 only
// through the first.
template <class TransferFunction>
void QualitySettings::ReadOlderLayouts(TransferFunction& transfer)
{
    if (transfer.IsVersionAtMost(4))
    {
        // Values for fields the data lacks. All four are read, but only the mobile index is kept
        // as the current quality.
        int32_t standalone = 3, webPlayer = 3, mobile = 2, editor = 0;
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
        m_CurrentQuality = mobile;
        // The size test keeps the loop inside the list; a list of another length keeps the names
        // it was read with.
        if (m_Levels.size() == size_t(kBuiltinLevelCount))
        {
            for (int i = 0; i < kBuiltinLevelCount; ++i)
                m_Levels[size_t(i)].name = kBuiltinNames[i];
        }
    }
    if (transfer.IsVersionAtMost(3))
    {
        // Here each level was a field of its own, named after the built-in level. Starting from
        // the defaults gives fields that are not stored the values of that level.
        std::vector<QualitySetting> levels = InitializeDefaultLevels();
        for (int i = 0; i < kBuiltinLevelCount; ++i)
            transfer.Transfer(levels[size_t(i)], kBuiltinNames[i]);
        if (transfer.IsVersionAtMost(2))
        {
            // Overrides the record's default of 1, so levels from these layouts end up with
            // projection 0.
            for (QualitySetting& level : levels)
                level.shadowProjection = 0;
        }
        m_Levels = std::move(levels);
    }
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kLevelFieldFlags);
    transfer.Transfer(m_Levels, "m_QualitySettings", kLevelFieldFlags);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    // Must stay last, since the conversion replaces the index and list read above. Other transfers
    // do not compile this call at all.
    if constexpr (TransferFunction::IsConvertingRead())
        ReadOlderLayouts(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(QualitySettings)

QualitySettings* GetQualitySettingsIfLoaded()
{
    return static_cast<QualitySettings*>(GetGlobalManager(kManagerQualitySettings));
}

QualitySettings& GetQualitySettings()
{
    QualitySettings* settings = GetQualitySettingsIfLoaded();
    MIREL_ASSERT(settings != nullptr);
    return *settings;
}

void ReapplyDisplaySettings()
{
    // No stereo display interface exists on this platform, so the screen is all there is to ask.
    if (ScreenManager* screen = GetScreenManager())
        screen->RerequestResolution();
}
