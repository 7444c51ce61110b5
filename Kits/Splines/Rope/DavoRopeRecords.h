#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The rope's records: a point mass, the springs between masses, and the constraints the solvers
// apply after every integration step (ties between masses, pins to transforms and shapes).
// Plain script classes owned by their rope; main thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;
class DavoRope;
class SplineShape;

class DavoRopeMass : public System::Object
{
    MIREL_CLASS(DavoRopeMass, System::Object, "Kits.Splines", "DavoRopeMass")

    MIREL_FIELD(MirelEngine::Vector3, pos){};
    MIREL_FIELD(MirelEngine::Vector3, last){};
    MIREL_FIELD(MirelEngine::Vector3, force){};
    MIREL_FIELD(MirelEngine::Vector3, vel){};
    MIREL_FIELD(float, mass) = 0.0f;
    MIREL_FIELD(float, oneOverMass) = 0.0f;
    // Set by the Verlet ground test when the mass was put back on a surface this step.
    MIREL_FIELD(bool, collided) = false;

    static Ref<DavoRopeMass> New(float mass, MirelEngine::Vector3 position);
};

// A damped spring; its rest length is the masses' distance when it is made.
class DavoRopeSpring : public System::Object
{
    MIREL_CLASS(DavoRopeSpring, System::Object, "Kits.Splines", "DavoRopeSpring")

    MIREL_FIELD(int32_t, p1) = 0;
    MIREL_FIELD(int32_t, p2) = 0;
    MIREL_FIELD(float, restLength) = 0.0f;
    MIREL_FIELD(float, ks) = 0.0f;
    MIREL_FIELD(float, kd) = 0.0f;
    // Measured by the last Verlet force pass.
    MIREL_FIELD(float, length) = 0.0f;

    static Ref<DavoRopeSpring> New(int32_t p1, int32_t p2, float ks, float kd, DavoRope& rope);
    // Coincident masses have no direction between them: no force then.
    void ApplyForce(DavoRope& rope);
    void ApplyForceVerlet(DavoRope& rope);
    void ApplyForceChecked(DavoRope& rope) { ApplyForce(rope); }
    // The shortest distance between the two springs' segments.
    static float SegmentDistance(DavoRope& rope, const DavoRopeSpring& a, const DavoRopeSpring& b);
};

// The base of every rope constraint; subclasses do nothing while inactive (the shape pin aside).
class DavoRopeConstraint : public System::Object
{
    MIREL_CLASS(DavoRopeConstraint, System::Object, "Kits.Splines", "DavoRopeConstraint")

    MIREL_FIELD(bool, active) = false;

    virtual void Apply(DavoRope& rope) { (void)rope; }
};

// Two masses pulled or pushed half the error each towards `length` apart.
class DavoRopeLengthConstraint : public DavoRopeConstraint
{
    MIREL_CLASS(DavoRopeLengthConstraint, DavoRopeConstraint, "Kits.Splines", "DavoRopeLengthConstraint")

    MIREL_FIELD(int32_t, p1) = 0;
    MIREL_FIELD(int32_t, p2) = 0;
    MIREL_FIELD(float, length) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, delta){};

    static Ref<DavoRopeLengthConstraint> New(int32_t p1, int32_t p2, float length);
    void Apply(DavoRope& rope) override;
};

// A mass held at a transform's position.
class DavoRopePointConstraint : public DavoRopeConstraint
{
    MIREL_CLASS(DavoRopePointConstraint, DavoRopeConstraint, "Kits.Splines", "DavoRopePointConstraint")

    MIREL_FIELD(int32_t, p1) = 0;
    MIREL_FIELD(Ref<MirelEngine::Transform>, obj);

    static Ref<DavoRopePointConstraint> New(int32_t p, const Ref<MirelEngine::Transform>& target);
    void Apply(DavoRope& rope) override;
};

// A mass held at a transform plus an offset in the transform's axes (rotated and scaled).
class DavoRopePointOffsetConstraint : public DavoRopeConstraint
{
    MIREL_CLASS(DavoRopePointOffsetConstraint, DavoRopeConstraint, "Kits.Splines", "DavoRopePointOffsetConstraint")

    MIREL_FIELD(int32_t, p1) = 0;
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    MIREL_FIELD(Ref<MirelEngine::Transform>, obj);

    void Apply(DavoRope& rope) override;
};

// A mass held at a transform, the next one kept `distance` from it; both lose their velocity.
class DavoRopeTransformLengthConstraint : public DavoRopeConstraint
{
    MIREL_CLASS(DavoRopeTransformLengthConstraint, DavoRopeConstraint, "Kits.Splines",
                "DavoRopeTransformLengthConstraint")

    MIREL_FIELD(int32_t, p1) = 0;
    MIREL_FIELD(int32_t, p2) = 0;
    MIREL_FIELD(float, distance) = 0.0f;
    MIREL_FIELD(Ref<MirelEngine::Transform>, obj);

    static Ref<DavoRopeTransformLengthConstraint> New(int32_t p1, int32_t p2, const Ref<MirelEngine::Transform>& target,
                                                      float distance);
    void Apply(DavoRope& rope) override;
};

// A mass held at a point along a shape's first spline, whether active or not. Rope masses live
// in world space, so the point is the shape's world point.
class DavoRopeShapeConstraint : public DavoRopeConstraint
{
    MIREL_CLASS(DavoRopeShapeConstraint, DavoRopeConstraint, "Kits.Splines", "DavoRopeShapeConstraint")

    MIREL_FIELD(int32_t, p1) = 0;
    MIREL_FIELD(Ref<SplineShape>, shape);
    MIREL_FIELD(float, alpha) = 0.0f;

    void Apply(DavoRope& rope) override;
};

// The framework's names for the three pins.
using PinToTransform = DavoRopePointConstraint;
using PinToTransformOffset = DavoRopePointOffsetConstraint;
using PinToShapePoint = DavoRopeShapeConstraint;

} // namespace Kits::Splines
