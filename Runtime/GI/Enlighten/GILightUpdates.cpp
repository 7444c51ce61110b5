// Engine lights as the GI solver's lights.
#include "Runtime/GI/Enlighten/GILightUpdates.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

namespace Kit = GIKit::Enlighten;

namespace
{
constexpr float kPi = 3.1415927f;
// The inner cone's tangent as a share of the outer one's.
constexpr double kInnerConeTangentScale = 0.71875;

// A light without a game object or transform gets a default-constructed quaternion, so callers
// need no null check.
Quaternionf GetWorldRotation(const Light& light)
{
    const GameObject* gameObject = light.GetGameObjectPtr();
    const Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    return transform ? transform->GetRotation() : Quaternionf();
}

void Store(float* destination, const GILightVector& value)
{
    destination[0] = value.x;
    destination[1] = value.y;
    destination[2] = value.z;
    destination[3] = value.w;
}

void StorePosition(float* destination, const Light& light)
{
    const Vector3f position = light.GetLightData().localToWorld.GetPosition();
    Store(destination, GILightVector{position.x, position.y, position.z, 1.0f});
}

// The hash's two 64-bit words are taken in order, so a record with an unchanged hash addresses the
// same solver light in each update.
GIKit::Geo::GeoGuid ToGuid(const Hash128& hash)
{
    return GIKit::Geo::GeoGuid{hash.u64[0], hash.u64[1]};
}
} // namespace

GILightVector GetLightDirection(const Light& light)
{
    if (light.GetType() == kLightPoint)
        return GILightVector{};
    const Quaternionf q = GetWorldRotation(light);
    // This is the third column of the rotation matrix, which is right only for a unit quaternion.
    // A quarter turn about y, q = (0, 0.7071, 0, 0.7071), gives (1, 0, 0).
    return GILightVector{2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                         1.0f - 2.0f * (q.x * q.x + q.y * q.y), 0.0f};
}

GILightVector GetLightSolverColour(const Light& light)
{
    // The scale goes in before the gamma curve, so brightness does not follow it linearly: with
    // the sRGB curve, red 0.5 at scale 2 becomes 1.0, where scaling after the conversion would
    // give about 0.43.
    const float scale = light.GetIntensity() * light.GetBounceIntensity();
    const ColorRGBAf& colour = light.GetColor();
    return GILightVector{GammaToLinear(colour.r * scale), GammaToLinear(colour.g * scale),
                         GammaToLinear(colour.b * scale), colour.a * scale};
}

bool UpdateSolverLight(const GILightRecord& record, const Light& light, HLRTManager* updateManager,
                       const float* falloffTable)
{
    if (!updateManager)
        return false;
    const int32_t type = light.GetType();
    // This returns before anything is queued, so a light the solver already holds is not changed
    // by the call.
    if (light.GetBounceIntensity() == 0.0f)
        return false;
    const GIKit::Geo::GeoGuid guid = ToGuid(record.hash);
    switch (type)
    {
    case kLightSpot:
    {
        Kit::Spotlight spot;
        StorePosition(spot.position, light);
        Store(spot.direction, GetLightDirection(light));
        Store(spot.colour, GetLightSolverColour(light));
        spot.range = light.GetRange();
        const float angle = light.GetSpotAngle();
        // The solver takes the full cone angle in radians: 60 degrees becomes about 1.047.
        spot.outerAngle = angle / 360.0f * 2.0f * kPi;
        const double halfAngle = double(angle * 0.5f / 360.0f * 2.0f * kPi);
        // The share applies to the tangent of the half angle, not to the angle. For 60 degrees,
        // tan 30 = 0.577 times 0.71875 is 0.415, whose arc tangent is about 22.5 degrees; doubled,
        // that is about 0.787 radians.
        spot.innerAngle = float(2.0 * std::atan(kInnerConeTangentScale * std::tan(halfAngle)));
        spot.falloffTable = falloffTable;
        return Kit::EnqueueUpdateLight(*updateManager, guid, spot);
    }
    case kLightPoint:
    {
        Kit::PointLight point;
        StorePosition(point.position, light);
        Store(point.colour, GetLightSolverColour(light));
        point.range = light.GetRange();
        point.falloffTable = falloffTable;
        return Kit::EnqueueUpdateLight(*updateManager, guid, point);
    }
    case kLightDirectional:
    {
        // A directional light has no position, range or falloff table to fill in.
        Kit::DirectionalLight directional;
        Store(directional.direction, GetLightDirection(light));
        Store(directional.colour, GetLightSolverColour(light));
        return Kit::EnqueueUpdateLight(*updateManager, guid, directional);
    }
    default:
        // Area lights have no realtime GI.
        return false;
    }
}
