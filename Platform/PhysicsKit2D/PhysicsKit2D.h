#pragma once

// The 2D physics kit: the rigid-body world, bodies, fixtures, shapes, joints, the contact filter and
// listener, queries, time of impact and manifolds of the packaged 2D library, under our own names.
// The engine reaches the library only through this header. It also keeps the solver's tuning
// values: the package compiles most of them in, so the kit applies what the library takes per
// world, body or fixture and stores the rest.

#include "Platform/PhysicsKit2D/PhysicsKit2DTypes.h"

#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <cstdint>

namespace PhysicsKit2D
{
using Vec2 = ::b2Vec2;
using Rot = ::b2Rot;
using Transform = ::b2Transform;
using AABB = ::b2AABB;
using BodyDef = ::b2BodyDef;
using BodyType = ::b2BodyType;
using MassData = ::b2MassData;
using FixtureDef = ::b2FixtureDef;
using Filter = ::b2Filter;
using Shape = ::b2Shape;
using PolygonShape = ::b2PolygonShape;
using CircleShape = ::b2CircleShape;
using EdgeShape = ::b2EdgeShape;
using ChainShape = ::b2ChainShape;
using JointDef = ::b2JointDef;
using WheelJoint = ::b2WheelJoint;
using WheelJointDef = ::b2WheelJointDef;
using WeldJointDef = ::b2WeldJointDef;
using JointEdge = ::b2JointEdge;
using ContactEdge = ::b2ContactEdge;
using ContactImpulse = ::b2ContactImpulse;
using Manifold = ::b2Manifold;
using WorldManifold = ::b2WorldManifold;
using RayCastInput = ::b2RayCastInput;
using RayCastOutput = ::b2RayCastOutput;
using RayCastCallback = ::b2RayCastCallback;
using QueryCallback = ::b2QueryCallback;
using TOIInput = ::b2TOIInput;
using TOIOutput = ::b2TOIOutput;
using DistanceProxy = ::b2DistanceProxy;
using Sweep = ::b2Sweep;

constexpr BodyType kStaticBody = ::b2_staticBody;
constexpr BodyType kKinematicBody = ::b2_kinematicBody;
constexpr BodyType kDynamicBody = ::b2_dynamicBody;

// User data: one pointer-sized record per body, fixture and joint.
inline void SetUserData(BodyDef& def, void* data) { def.userData.pointer = reinterpret_cast<uintptr_t>(data); }
inline void SetUserData(FixtureDef& def, void* data) { def.userData.pointer = reinterpret_cast<uintptr_t>(data); }
inline void SetUserData(JointDef& def, void* data) { def.userData.pointer = reinterpret_cast<uintptr_t>(data); }
inline void* GetUserData(const Body& body) { return reinterpret_cast<void*>(const_cast<Body&>(body).GetUserData().pointer); }
inline void* GetUserData(const Fixture& fixture)
{
    return reinterpret_cast<void*>(const_cast<Fixture&>(fixture).GetUserData().pointer);
}
inline void* GetUserData(Joint& joint) { return reinterpret_cast<void*>(joint.GetUserData().pointer); }

// Active bodies take part in the simulation; the library calls the flag "enabled".
inline bool IsActive(const Body& body) { return body.IsEnabled(); }
inline void SetActive(Body& body, bool active) { body.SetEnabled(active); }
inline void SetActive(BodyDef& def, bool active) { def.enabled = active; }

// The solver's tuning values. The library takes per world the iteration counts (at each step),
// sleeping, warm starting and continuous physics; per fixture the velocity threshold (as its
// restitution threshold). The others are compiled into the package and only stored here: the
// package's own values are those of kPackageTuning.
struct Tuning
{
    int32_t velocityIterations = 8;
    int32_t positionIterations = 3;
    float velocityThreshold = 1.0f;
    float linearSlop = 0.005f;
    float maxLinearCorrection = 0.2f;
    // Radians, with the squares the library keeps beside the limits.
    float maxAngularCorrection = 8.0f / 180.0f * b2_pi;
    float maxTranslation = 2.0f;
    float maxTranslationSquared = 4.0f;
    float maxRotation = 0.5f * b2_pi;
    float maxRotationSquared = 0.25f * b2_pi * b2_pi;
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f / 180.0f * b2_pi;
    bool allowSleeping = true;
    bool warmStarting = true;
    bool continuousPhysics = true;
};

// The values the package was compiled with.
extern const Tuning kPackageTuning;

// The process-wide tuning values; new worlds and fixtures take them.
const Tuning& GetTuning();
void SetTuning(const Tuning& tuning);
// Applies the per-world values to a world.
void ApplyTuning(World& world);
// A fixture definition with the kit's per-fixture tuning applied (the restitution threshold).
FixtureDef MakeFixtureDef();

// One step with the stored iteration counts.
void Step(World& world, float dt);

// Whether a shape under a transform overlaps another under its own (any child of either).
bool ShapesOverlap(const Shape& a, const Transform& transformA, const Shape& b, const Transform& transformB);
} // namespace PhysicsKit2D
