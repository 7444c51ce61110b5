#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Core/Containers/ListElement.h"
#include "Runtime/Lighting/SharedLightData.h"

#include <cstdint>

// The light component that makes a game object a light source.

struct MessagePayload;

// The component that makes a game object a light source (class 108). Its settings and derived
// values live in a reference-counted SharedLightData that culling jobs, the render thread and the
// shadow and lighting code read without locks: every change goes through UnshareLightData first,
// which copies the record when anyone else holds it. While enabled on an active game object the
// light is listed in the light manager (through its ListElement link), holds its halo and flare
// handles and follows its transform; every setter then refreshes the derived values, the halo and
// the flare at once. Main thread.
class Light : public Behaviour, public ListElement
{
    MIREL_DECLARE_OBJECT_CLASS(Light, Behaviour, 108)

public:
    // The rendering events a light runs its command buffers at (the shadow code runs them).
    enum LightEvent : int32_t
    {
        kEventBeforeShadowMap = 0,
        kEventAfterShadowMap = 1,
        kEventBeforeScreenspaceMask = 2,
        kEventAfterScreenspaceMask = 3,
        kLightEventCount = 4,
    };

    explicit Light(MemoryLabel label);
    ~Light() override;

    // The "OnTransformChanged" handler and the animation binding (with an animation module).
    static void InitializeClass();
    static void CleanupClass();

    // Gives back the light's reference on its shared record; jobs holding it keep it alive.
    void CleanupBeforeDestroy() override;
    // Registers (through Behaviour), names the owner, takes the transform when created at run
    // time (bit 0 of the mode clear) and recomputes the derived values.
    void InitializeAfterLoad(int awakeMode) override;
    // Drops a cookie of the wrong kind (logging a spot cookie that is not square) and brings every
    // setting into range.
    void CheckConsistency() override;
    // Every default of the settings; the lightmapped flag, the cookie and the flare stay.
    void ResetToDefaults() override;
    // Appends the light to the manager's list (moving it to the end when listed) with its current
    // transform, then recomputes the derived values and refreshes its halo and flare.
    void RegisterWithManager() override;
    // Leaves the list and gives back the halo and flare handles.
    void UnregisterFromManager() override;

    // The copy-on-write step: a record that anyone else references is replaced by a copy.
    void UnshareLightData();
    // The record to change: unshared first. Callers recompute what they changed.
    SharedLightData& GetWritableLightData();
    const SharedLightData& GetLightData() const { return *m_Data; }
    // A reference for another thread, which gives it back with Release.
    SharedLightData* AcquireLightData() const;

    // Recomputes the cookie flag, linear colour, spot values and vertex-light parameters, then
    // refreshes the halo and the flare.
    void UpdateDerivedData();
    // The light's halo and flare in their managers: added, updated or removed as the light's
    // settings and state say (ReleaseGlows removes both). Defined with the halos and flares they
    // feed (Runtime/Camera/LightGlows.cpp).
    void UpdateHalo();
    void UpdateFlare();
    void ReleaseGlows();

    void SetColor(const ColorRGBAf& color);
    // Clamped to [0, 8]; NaN gives 0.
    void SetIntensity(float intensity);
    // Kept when above 0, else 0 (NaN gives 0).
    void SetRange(float range);
    void SetShadowStrength(float strength);
    // The transform moved: while listed, the matrices and everything derived from them follow.
    void OnTransformChanged();

    const ColorRGBAf& GetColor() const { return m_Data->m_Color; }
    float GetIntensity() const { return m_Data->m_Intensity; }
    float GetRange() const { return m_Data->m_Range; }
    float GetSpotAngle() const { return m_Data->m_SpotAngle; }
    int32_t GetType() const { return m_Data->m_Type; }
    float GetShadowStrength() const { return m_Data->m_Shadows.m_Strength; }
    float GetBounceIntensity() const { return m_BounceIntensity; }
    // As loading sets it: stored as given.
    void SetBounceIntensity(float intensity) { m_BounceIntensity = intensity; }
    // 0 without a halo.
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    // -1 without a flare.
    int32_t GetFlareHandle() const { return m_FlareHandle; }
    // The command buffers of each light event; their temporaries go back when a camera finishes
    // rendering.
    RenderingEventLists& GetCommandBuffers() { return m_CommandBuffers; }
    const RenderingEventLists& GetCommandBuffers() const { return m_CommandBuffers; }
    // The command buffers of the light a shared record belongs to; null when that light is gone
    // (or the record has no owner). Main thread.
    static const RenderingEventLists* FindCommandBuffers(const SharedLightData& data);

private:
    bool IsGameObjectActive() const;
    void CopyTransformMatrices();
    static void OnTransformChangedMessage(Object& receiver, int32_t, MessagePayload&);

    SharedLightData* m_Data;
    float m_BounceIntensity = 1.0f;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    RenderingEventLists m_CommandBuffers;
};
