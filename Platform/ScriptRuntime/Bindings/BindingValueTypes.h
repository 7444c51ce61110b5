#pragma once

#include <cstddef>
#include <cstdint>

// The value types as they cross an internal call by reference ("MirelEngine.Vector3&"): layout
// only, no behaviour. The internal-call table keys each entry by its exact C++ function type, so
// the script API's call sites and the engine's natives both spell their struct parameters with
// these. Each side asserts, field for field, that its own type (MirelEngine::Vector3 on the script
// side, Vector3f in the engine) matches; a mismatch would otherwise show only as a
// MissingMethodException at the first call.
namespace Mirel::ScriptRuntime
{
// A namespace of their own with no functions in it, so that argument-dependent lookup on a call
// with these types never finds the runtime's own functions.
namespace BindingLayouts
{

struct BindingVector2
{
    float x, y;
};

struct BindingVector3
{
    float x, y, z;
};

struct BindingVector4
{
    float x, y, z, w;
};

struct BindingQuaternion
{
    float x, y, z, w;
};

// The legacy networking's view id (level prefix, number, kind) and player (its index).
struct BindingNetworkViewID
{
    int32_t levelPrefix, id, type;
};

struct BindingNetworkPlayer
{
    int32_t index;
};

// Column by column: element (row r, column c) at index r + 4 * c.
struct BindingMatrix4x4
{
    float m[16];
};

struct BindingColor
{
    float r, g, b, a;
};

struct BindingColor32
{
    uint8_t r, g, b, a;
};

struct BindingRect
{
    float x, y, width, height;
};

// Centre and half-size.
struct BindingBounds
{
    BindingVector3 center;
    BindingVector3 extents;
};

struct BindingRay
{
    BindingVector3 origin;
    BindingVector3 direction;
};

struct BindingPlane
{
    BindingVector3 normal;
    float distance;
};

// One hit of a physics query ("MirelEngine.RaycastHit&"): point, normal, face index, distance,
// barycentric (u, v), then the collider, a managed reference on the script side and the engine's
// collider pointer on the native side until the bridge replaces it by its twin.
struct BindingRaycastHit
{
    BindingVector3 point;
    BindingVector3 normal;
    int32_t faceIndex;
    float distance;
    BindingVector2 barycentric;
    void* collider;
};

// One hit of a 2D query ("MirelEngine.RaycastHit2D&"): the cast shape's position at the hit, the
// point, the normal, the distance, the fraction along the query, then the collider (a managed
// reference on the script side, the engine's collider until the bridge replaces it by its twin).
struct BindingRaycastHit2D
{
    BindingVector2 centroid;
    BindingVector2 point;
    BindingVector2 normal;
    float distance;
    float fraction;
    void* collider;
};

// One contact point of a 2D collision as the engine writes it into the script's array: point,
// normal, the receiver's collider and the other one (managed references).
struct BindingContactPoint2D
{
    BindingVector2 point;
    BindingVector2 normal;
    void* collider;
    void* otherCollider;
};

// The argument record of the screen texture draw ("MirelEngine.InternalDrawTextureArguments&"):
// the two areas, the texture and the material as managed references (null for none), the four
// borders in pixels and the tint.
struct BindingDrawTextureArguments
{
    BindingRect screenRect;
    void* texture;
    BindingRect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    BindingColor32 color;
    void* material;
};

// A curve key: time, value, in slope, out slope.
struct BindingKeyframe
{
    float time, value, inSlope, outSlope;
};

// A display mode, returned by value ("MirelEngine.Screen::get_currentResolution()").
struct BindingResolution
{
    int32_t width, height, refreshRate;
};

// One touch: seventeen four-byte fields, packed, in this order; the shell's touch table keeps each
// touch with exactly this prefix and copies it out as one block.
struct BindingTouch
{
    int32_t fingerId;
    BindingVector2 position;
    BindingVector2 rawPosition;
    BindingVector2 positionDelta;
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
    int32_t type;
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
// What the on-screen keyboard is opened with: the keyboard kind, then autocorrection, multiline,
// secure and alert as 1 or 0.
struct BindingTouchScreenKeyboardArguments
{
    uint32_t keyboardType, autocorrection, multiline, secure, alert;
};
// One particle as scripts copy it in and out ("MirelEngine.ParticleSystem/Particle&" and the
// elements of its arrays): 112 bytes, packed, in this order.
struct BindingParticle
{
    BindingVector3 position;
    BindingVector3 velocity;
    BindingVector3 animatedVelocity;
    BindingVector3 initialVelocity;
    BindingVector3 axisOfRotation;
    BindingVector3 rotation;
    BindingVector3 angularVelocity;
    float size;
    BindingColor32 color;
    uint32_t randomSeed;
    float lifetime;
    float startLifetime;
    float emitAccumulator[2];
};
// A particle value ("MirelEngine.ParticleSystem/MinMaxCurve&"): the mode (0 constant, 1 curve,
// 2 two curves, 3 two constants), the curves' scale, the two curves as managed references (null
// for none), the two constants.
struct BindingMinMaxCurve
{
    int32_t mode;
    float curveMultiplier;
    void* curveMin;
    void* curveMax;
    float constantMin;
    float constantMax;
};
static_assert(sizeof(BindingParticle) == 112 && offsetof(BindingParticle, color) == 88);
static_assert(sizeof(BindingMinMaxCurve) == 32 && offsetof(BindingMinMaxCurve, curveMin) == 8 &&
              offsetof(BindingMinMaxCurve, constantMin) == 24);
static_assert(sizeof(BindingTouch) == 68 && sizeof(BindingTouchScreenKeyboardArguments) == 20);
static_assert(sizeof(BindingVector2) == 8 && sizeof(BindingVector3) == 12 && sizeof(BindingVector4) == 16);
static_assert(sizeof(BindingQuaternion) == 16 && sizeof(BindingMatrix4x4) == 64 && sizeof(BindingColor) == 16);
static_assert(sizeof(BindingColor32) == 4 && sizeof(BindingRect) == 16 && sizeof(BindingBounds) == 24);
static_assert(sizeof(BindingRay) == 24 && sizeof(BindingPlane) == 16 && sizeof(BindingResolution) == 12);
static_assert(sizeof(BindingKeyframe) == 16);
static_assert(sizeof(BindingRaycastHit) == 48 && offsetof(BindingRaycastHit, collider) == 40);
static_assert(sizeof(BindingRaycastHit2D) == 40 && offsetof(BindingRaycastHit2D, collider) == 32);
static_assert(sizeof(BindingContactPoint2D) == 32 && offsetof(BindingContactPoint2D, collider) == 16);
static_assert(sizeof(BindingDrawTextureArguments) == 72 && offsetof(BindingDrawTextureArguments, texture) == 16 &&
              offsetof(BindingDrawTextureArguments, color) == 56 && offsetof(BindingDrawTextureArguments, material) == 64);

} // namespace BindingLayouts

using BindingLayouts::BindingBounds;
using BindingLayouts::BindingColor;
using BindingLayouts::BindingColor32;
using BindingLayouts::BindingContactPoint2D;
using BindingLayouts::BindingDrawTextureArguments;
using BindingLayouts::BindingKeyframe;
using BindingLayouts::BindingMatrix4x4;
using BindingLayouts::BindingMinMaxCurve;
using BindingLayouts::BindingNetworkPlayer;
using BindingLayouts::BindingNetworkViewID;
using BindingLayouts::BindingParticle;
using BindingLayouts::BindingPlane;
using BindingLayouts::BindingQuaternion;
using BindingLayouts::BindingRay;
using BindingLayouts::BindingRaycastHit2D;
using BindingLayouts::BindingRaycastHit;
using BindingLayouts::BindingRect;
using BindingLayouts::BindingResolution;
using BindingLayouts::BindingTouch;
using BindingLayouts::BindingTouchScreenKeyboardArguments;
using BindingLayouts::BindingVector2;
using BindingLayouts::BindingVector3;
using BindingLayouts::BindingVector4;

} // namespace Mirel::ScriptRuntime

// Field-for-field layout check of a type against its binding struct, for either side:
//   MIREL_BINDING_SAME_FIELD(Vector3f, x, BindingVector3, x);
#define MIREL_BINDING_SAME_FIELD(Type, field, Binding, bindingField)                                         \
    static_assert(offsetof(Type, field) == offsetof(Binding, bindingField) &&                                \
                      sizeof(Type::field) == sizeof(Binding::bindingField),                                  \
                  #Type "::" #field " does not match " #Binding "::" #bindingField)
#define MIREL_BINDING_SAME_SIZE(Type, Binding)                                                               \
    static_assert(sizeof(Type) == sizeof(Binding) && alignof(Type) == alignof(Binding),                      \
                  #Type " does not match the size of " #Binding)
