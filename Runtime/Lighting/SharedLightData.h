#pragma once

#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// A light's settings in a shared record that jobs and the render code read without locks.

class Texture;

class Flare;

// Light types, shadow types and render modes as stored.
enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};
constexpr int32_t kLightRenderModeNotImportant = 2;

// A light's shadow settings, stored as "ShadowSettings" in this order.
struct ShadowSettings
{
    int32_t m_Type = 0; // 0 none; any other value casts shadows
    int32_t m_Resolution = -1; // -1: the current quality level's
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;

    void Reset() { *this = ShadowSettings(); }
};

// What the forward loop's vertex lighting reads of one light.
struct VertexLightParameters
{
    float position[4] = {0, 0, 0, 0}; // (position, 1), or (forward axis, 0) for a directional light
    float spotDirection[4] = {0, 0, 0, 0}; // (forward axis, 0) for a spot light, else (1, 0, 0, 0)
    float color[4] = {0, 0, 0, 0}; // colour x intensity, r, g, b converted in a linear project
    float range = 0.0f;
    float quadraticAttenuation = 0.0f; // 25 / range^2 for spot and point lights, 0 for directional
    float spotAngle = 0.0f; // degrees for a spot light, -1 otherwise
    int32_t type = 0;
};

// The plain fields of a light's shared record, copied whole by the copy-on-write step.
struct SharedLightDataFields
{
    InstanceID ownerInstanceID = 0; // the light, as the object of log messages
    ColorRGBAf m_Color {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f; // full cone, degrees
    float m_CookieSize = 10.0f;
    float spotCotangent = 3.7320508f; // cos h / sin h, h half the spot angle
    float spotInverseCosine = 1.0352762f; // 1 / cos h
    int32_t m_RenderMode = 0;
    int32_t m_Lightmapping = 4; // 1, 2 or 4
    bool hasCookie = false;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    PPtr<Flare> m_Flare;
    PPtr<Texture> m_Cookie;
    ShadowSettings m_Shadows;
    VertexLightParameters vertexLight;
    ColorRGBAf linearColor {1.0f, 1.0f, 1.0f, 1.0f}; // intensity-scaled colour in linear space
    Matrix4x4f localToWorld = Matrix4x4f::Identity(); // without scale
    Matrix4x4f worldToLocal = Matrix4x4f::Identity();
};

// A light's settings and derived values, shared by reference count with culling jobs, the render
// thread and the shadow and lighting code, which read it without locks. The owning light changes
// it only while it holds the one reference (Light::UnshareLightData copies it otherwise), so a
// holder never sees a record change. Create with MIREL_NEW under the record's label.
class SharedLightData : public ThreadSharedObject, public SharedLightDataFields
{
public:
    // Owner 0, not lightmapped, no flare or cookie, default shadows, identity matrices.
    explicit SharedLightData(MemoryLabel label) : ThreadSharedObject(label) {}
    // A copy of every field under a new reference count of 1.
    SharedLightData(MemoryLabel label, const SharedLightData& source)
        : ThreadSharedObject(label), SharedLightDataFields(source)
    {
    }

    // Every default but the owner, the lightmapped flag, the cookie, the flare and the matrices.
    void ResetToDefaults();
    // The vertex-light parameters from the type, matrices, colour, intensity, range and angle;
    // linear says whether the project renders in linear space.
    void ComputeVertexLightParameters(bool linear);
    // The derived values other than the cookie flag: linear colour, spot values and the
    // vertex-light parameters.
    void ComputeDerivedValues(bool linear);

    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
    Vector3f GetForward() const { return localToWorld.GetAxisZ(); }
};

// The sRGB encoding of a linear value: 0 at or below 0, 12.92 x up to 0.0031308, the 1/2.4 curve
// below 1, 1 at 1 and a 1/2.2 power above.
float LightLinearToGamma(float value);
