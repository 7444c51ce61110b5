#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// The per-scene render settings (class id 104, slot 24 of the manager table): so far the ambient
// lighting, its colours, mode and intensity, which scripts set and the render loops will read.
// Not stored yet: a scene's settings start from the defaults. Main thread.
class RenderSettings : public LevelGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)

public:
    explicit RenderSettings(MemoryLabel label) : LevelGameManager(label) {}

    void ResetToDefaults() override;

    // Stores the sky colour (the single ambient colour in flat mode) and updates the probe.
    void SetAmbientLight(const ColorRGBAf& color);
    // Stores the multiplier of the three ambient colours and updates the probe.
    void SetAmbientIntensity(float intensity);
    // Rebuilds the ambient probe the render loops read; they do not exist yet, so nothing to build.
    void UpdateAmbientProbe() {}
    // The sky colour times the intensity on all four channels.
    ColorRGBAf GetScaledAmbientSkyColor() const;

    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    int32_t GetAmbientMode() const { return m_AmbientMode; }

private:
    ColorRGBAf m_AmbientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    ColorRGBAf m_AmbientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    ColorRGBAf m_AmbientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = 0;
};

// The render settings of the active scene, or null.
RenderSettings* GetRenderSettings();
