/*
 * Owns a light's shared record and keeps it in step with loading, setters and transform changes.
 * Code about to write the record first calls UnshareLightData, so that other holders keep an
 * unchanged copy. Changes that affect derived values then end in UpdateDerivedData, which
 * recomputes them and refreshes the halo and flare. Registration copies the transform's matrices
 * and lists the light in the manager; from then on transform messages keep the matrices current.
 * CheckConsistency only repairs settings and leaves the recomputation to UpdateDerivedData.
 */
#include "Runtime/Lighting/Light.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>

namespace
{
constexpr uint32_t kEditorMetaFlag = 0x800;
constexpr uint32_t kLightmappedMetaFlags = 0x800001;
constexpr uint32_t kCullingBitsMetaFlags = 0x400001;
// Upper bound used by both SetIntensity and CheckConsistency, so set and stored values obey the
// same limit.
constexpr float kMaxIntensity = 8.0f;
// The largest half float: what an HDR target can hold of a colour channel.
constexpr float kMaxColorChannel = 65504.0f;
constexpr const char kSpotCookieNotSquare[] = "Spotlight cookies must be square (width and height must be equal)";

// Gives the shadow settings their stored type name and field order. It holds only a pointer, so a
// read writes straight into the light's record.
struct StoredShadowSettings
{
    static const char* GetTypeString() { return "ShadowSettings"; }
    // Six fields of four bytes each.
    [[maybe_unused]] static constexpr size_t kMinimumStoredSize = 24;
    ShadowSettings* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->m_Type, "m_Type", kEditorMetaFlag);
        transfer.Transfer(value->m_Resolution, "m_Resolution");
        transfer.Transfer(value->m_Strength, "m_Strength");
        transfer.Transfer(value->m_Bias, "m_Bias");
        transfer.Transfer(value->m_NormalBias, "m_NormalBias");
        transfer.Transfer(value->m_NearPlane, "m_NearPlane");
    }
};

// Stores a 32-bit mask as a structure with its own type name and version, separate from the
// version of the light that contains it.
struct StoredBitField
{
    static const char* GetTypeString() { return "BitField"; }
    [[maybe_unused]] static constexpr size_t kMinimumStoredSize = 4;
    uint32_t* bits;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(*bits, "m_Bits", kCullingBitsMetaFlags);
    }
};

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

Texture* ResolveCookie(PPtr<Texture> cookie)
{
    if (cookie.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(cookie.GetInstanceID());
    // A cookie reference can name an object that is absent or of another class; both give null, so
    // callers need only one test.
    return object != nullptr && IsDerivedFrom(*object, Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

// Stored values that would poison the derived values: NaN channels become 0 and every channel
// stays within what a half-float target holds.
float RepairColorChannel(float value)
{
    // Only NaN differs from itself. It must be caught before the clamp, whose comparisons are all
    // false for NaN and would let it through.
    if (value != value)
        return 0.0f;
    return std::clamp(value, -kMaxColorChannel, kMaxColorChannel);
}
} // namespace

Light::Light(MemoryLabel label) : Behaviour(label), m_Data(MIREL_NEW(SharedLightData, label, label))
{
    m_CommandBuffers.Create(kLightEventCount);
}

Light::~Light()
{
    // Normally given back by CleanupBeforeDestroy; a light destroyed without it still frees it.
    if (m_Data != nullptr)
        m_Data->Release();
    m_CommandBuffers.Clear();
    m_CommandBuffers.Destroy();
}

void Light::InitializeClass()
{
    // The animation binding is registered even when there is no message handler, so it comes
    // before the early return.
    RegisterLightAnimationBinding();
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &Light::OnTransformChangedMessage, kMessageParamInt);
}

void Light::CleanupClass()
{
    UnregisterLightAnimationBinding();
}

void Light::OnTransformChangedMessage(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<Light&>(receiver).OnTransformChanged();
}

bool Light::IsGameObjectActive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Light::UnshareLightData()
{
    // A count of 1 means the light is the only holder and may write in place.
    if (m_Data->GetRefCount() == 1)
        return;
    // The copy is made before the release because it reads from the old record. Release gives up
    // only this light's reference; other holders keep reading the old values. References taken
    // from m_Data earlier still point to the old record and must be fetched again.
    SharedLightData* copy = MIREL_NEW(SharedLightData, GetMemoryLabel(), GetMemoryLabel(), *m_Data);
    m_Data->Release();
    m_Data = copy;
}

SharedLightData& Light::GetWritableLightData()
{
    UnshareLightData();
    return *m_Data;
}

SharedLightData* Light::AcquireLightData() const
{
    // The extra reference makes the light's next change copy the record, so the holder sees a
    // fixed snapshot until it calls Release.
    m_Data->AddRef();
    return m_Data;
}

void Light::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    if (m_Data != nullptr)
        m_Data->Release();
    // Null tells the destructor that the reference has already been given back, which prevents a
    // second Release.
    m_Data = nullptr;
}

void Light::CopyTransformMatrices()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    // Without a game object or transform the previous matrices stay. The writes below go directly
    // into the record, so callers must unshare it first.
    if (transform == nullptr)
        return;
    m_Data->localToWorld = transform->GetLocalToWorldMatrixNoScale();
    m_Data->worldToLocal = transform->GetWorldToLocalMatrixNoScale();
}

void Light::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    UnshareLightData();
    m_Data->ownerInstanceID = GetInstanceID();
    // An inactive or disabled light skips the copy, as RegisterWithManager takes the matrices when
    // the light is listed.
    if ((awakeMode & 1) == 0 && GetEnabled() && IsGameObjectActive())
        CopyTransformMatrices();
    UpdateDerivedData();
}

void Light::ResetToDefaults()
{
    Super::ResetToDefaults();
    UnshareLightData();
    m_Data->ResetToDefaults();
    m_BounceIntensity = 1.0f;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    UnshareLightData();
    // Bound after unsharing, since UnshareLightData may replace the record.
    SharedLightData& d = *m_Data;

    if (Texture* cookie = ResolveCookie(d.m_Cookie))
    {
        const bool cube = cookie->GetClassID() == Cubemap::kClassID;
        // Point lights need a cubemap and the other types must not have one, so a mismatch in
        // either direction drops the cookie.
        if ((d.m_Type == kLightPoint) != cube)
        {
            d.m_Cookie = PPtr<Texture>();
        }
        else if (d.m_Type == kLightSpot && cookie->GetWidth() != cookie->GetHeight())
        {
            LogMessage(kSpotCookieNotSquare, 0, __FILE__, __LINE__, kLogError, GetInstanceID(), 0, 0);
            d.m_Cookie = PPtr<Texture>();
        }
    }

    d.m_Type = std::clamp(d.m_Type, int32_t(kLightSpot), int32_t(kLightArea));
    const uint32_t lightmapping = uint32_t(d.m_Lightmapping);
    // Exactly one bit may be set and it must be among the lowest three, leaving 1, 2 or 4. A
    // stored 3 has two bits and a stored 8 lies outside the three, so both become 4.
    if ((lightmapping & 7u) == 0 || std::popcount(lightmapping) != 1)
        d.m_Lightmapping = 4;

    // Written as "not at least" so that a stored NaN takes the lower bound instead of passing.
    if (!(d.m_Range >= 0.0f))
        d.m_Range = 0.0f;
    // Brings an infinite range down to the largest finite float.
    d.m_Range = std::min(d.m_Range, FLT_MAX);
    if (d.m_SpotAngle > 179.0f)
        d.m_SpotAngle = 179.0f;
    // NaN fails the test above and is caught here, becoming 1.
    if (!(d.m_SpotAngle >= 1.0f))
        d.m_SpotAngle = 1.0f;
    if (d.m_CookieSize < 0.0f)
        d.m_CookieSize = 0.0f;
    ShadowSettings& shadows = d.m_Shadows;
    shadows.m_Bias = shadows.m_Bias < 0.0f ? 0.0f : std::min(shadows.m_Bias, 10.0f);
    shadows.m_NormalBias = shadows.m_NormalBias < 0.0f ? 0.0f : std::min(shadows.m_NormalBias, 3.0f);
    // The lowest near plane is one hundredth of the range, at most 0.1: range 5 gives 0.05, range
    // 50 gives 0.1. It needs the range already repaired above.
    const float lower = std::min(d.m_Range * 0.01f, 0.1f);
    shadows.m_NearPlane = shadows.m_NearPlane < lower ? lower : std::min(shadows.m_NearPlane, 10.0f);

    // The setters' ranges hold for stored values too, so that no derived value overflows.
    if (!(d.m_Intensity >= 0.0f))
        d.m_Intensity = 0.0f;
    d.m_Intensity = std::min(d.m_Intensity, kMaxIntensity);
    for (int i = 0; i < 4; ++i)
        d.m_Color[i] = RepairColorChannel(d.m_Color[i]);
}

void Light::RegisterWithManager()
{
    UnshareLightData();
    CopyTransformMatrices();
    if (LightManager* manager = GetLightManager())
        manager->AddLight(*this);
    // The matrices may have moved while the light was away; what derives from them follows, and
    // the halo and flare with them.
    UpdateDerivedData();
}

void Light::UnregisterFromManager()
{
    // Unlinking leaves the record and its matrices as they are; only the list link and the glow
    // handles go.
    ListElement::RemoveFromList();
    ReleaseGlows();
}

void Light::UpdateDerivedData()
{
    UnshareLightData();
    // Set from the resolved texture, so a reference whose object cannot be found counts as no
    // cookie.
    m_Data->hasCookie = ResolveCookie(m_Data->m_Cookie) != nullptr;
    m_Data->ComputeDerivedValues(IsLinearColorSpace());
    UpdateHalo();
    UpdateFlare();
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_Data->m_Color = color;
    UpdateDerivedData();
}

void Light::SetIntensity(float intensity)
{
    // NaN would pass a clamp and reach the luminance and the forward loop's ordering.
    const float clamped = intensity >= 0.0f ? std::min(intensity, kMaxIntensity) : 0.0f;
    UnshareLightData();
    m_Data->m_Intensity = clamped;
    UpdateDerivedData();
}

void Light::SetRange(float range)
{
    UnshareLightData();
    m_Data->m_Range = range > 0.0f ? range : 0.0f;
    UpdateDerivedData();
}

void Light::SetShadowStrength(float strength)
{
    UnshareLightData();
    // Stored as given, without a clamp; the derived values, halo and flare are not refreshed here.
    m_Data->m_Shadows.m_Strength = strength;
}

void Light::OnTransformChanged()
{
    // An unlisted light can ignore the move because RegisterWithManager copies the matrices when
    // it is listed.
    if (!IsAddedToManager())
        return;
    UnshareLightData();
    CopyTransformMatrices();
    UpdateDerivedData();
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    // Reading overwrites the record, so it must not be shared. Plain writing leaves it alone and
    // needs no copy.
    if constexpr (TransferFunction::IsReading())
        UnshareLightData();
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remap pass changes references in the record only when it writes back; a pass that just
        // visits them avoids the copy.
        if (transfer.IsWritingBack())
            UnshareLightData();
    }
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    SharedLightData& d = *m_Data;
    transfer.Transfer(d.m_Type, "m_Type", kEditorMetaFlag);
    StoredColorRGBAf color{&d.m_Color};
    transfer.Transfer(color, "m_Color", kEditorMetaFlag);
    transfer.Transfer(d.m_Intensity, "m_Intensity");
    transfer.Transfer(d.m_Range, "m_Range", kEditorMetaFlag);
    transfer.Transfer(d.m_SpotAngle, "m_SpotAngle", kEditorMetaFlag);
    bool cookieSizeStored = true;
    if constexpr (TransferFunction::IsConvertingRead())
        cookieSizeStored = !transfer.IsVersionAtMost(2);
    if (cookieSizeStored)
        transfer.Transfer(d.m_CookieSize, "m_CookieSize");
    else
        d.m_CookieSize = 2.0f * d.m_SpotAngle;
    StoredShadowSettings shadows{&d.m_Shadows};
    transfer.Transfer(shadows, "m_Shadows");
    transfer.Transfer(d.m_Cookie, "m_Cookie");
    transfer.Transfer(d.m_DrawHalo, "m_DrawHalo", kEditorMetaFlag);
    transfer.Transfer(d.m_ActuallyLightmapped, "m_ActuallyLightmapped", kLightmappedMetaFlags);
    transfer.Align();
    transfer.Transfer(d.m_Flare, "m_Flare");
    transfer.Transfer(d.m_RenderMode, "m_RenderMode");
    StoredBitField cullingMask{&d.m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");

    if constexpr (TransferFunction::IsConvertingRead())
    {
        // Version 5 and older: the intensity doubles, and a linear project takes its encoding.
        if (transfer.IsVersionAtMost(5))
        {
            // A stored 3 becomes 6 before any colour space conversion. A stored 5 becomes 10,
            // which CheckConsistency would bring down to 8.
            d.m_Intensity *= 2.0f;
            if (IsLinearColorSpace())
                d.m_Intensity = LightLinearToGamma(d.m_Intensity);
        }
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Light)

const RenderingEventLists* Light::FindCommandBuffers(const SharedLightData& data)
{
    // An owner ID of 0 means the record was never tied to a light.
    if (data.ownerInstanceID == 0)
        return nullptr;
    Object* object = FindObjectInInstanceIDMap(data.ownerInstanceID);
    // A record can outlive its light through references held elsewhere, so the ID may find nothing
    // or an object of another class. The returned pointer leads into the light itself and is valid
    // only while that light exists.
    if (object == nullptr || !IsDerivedFrom(*object, kClassID))
        return nullptr;
    return &static_cast<Light*>(object)->GetCommandBuffers();
}
