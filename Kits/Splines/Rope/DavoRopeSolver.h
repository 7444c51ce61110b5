#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The rope's two integrators: semi-implicit Euler and position Verlet. Each sub-step applies
// gravity and the springs, integrates, runs the constraints `iterations` times and, when asked,
// keeps masses out of the world and out of each other. No fields; main thread.
namespace Kits::Splines
{
class DavoRope;
class DavoRopeMass;

class DavoRopeSolver : public System::Object
{
    MIREL_CLASS(DavoRopeSolver, System::Object, "Kits.Splines", "DavoRopeSolver")

    virtual void Integrate(DavoRope& rope, float timeStep)
    {
        (void)rope;
        (void)timeStep;
    }
    virtual void DoCollisions(DavoRope& rope, float timeStep)
    {
        (void)rope;
        (void)timeStep;
    }
    // Runs every constraint in list order, `iterations` times.
    static void ApplyConstraints(DavoRope& rope);
};

class DavoRopeSolverEuler : public DavoRopeSolver
{
    MIREL_CLASS(DavoRopeSolverEuler, DavoRopeSolver, "Kits.Splines", "DavoRopeSolverEuler")

    void Integrate(DavoRope& rope, float timeStep) override;
    // Only the velocity along the normal stays, scaled by the rope's response factor.
    static void ApplyCollisionResponse(DavoRope& rope, DavoRopeMass& mass, MirelEngine::Vector3 normal);
    void GroundTest(DavoRope& rope, float timeStep);
    void SelfTest(DavoRope& rope);
};

class DavoRopeSolverVerlet : public DavoRopeSolver
{
    MIREL_CLASS(DavoRopeSolverVerlet, DavoRopeSolver, "Kits.Splines", "DavoRopeSolverVerlet")

    void Integrate(DavoRope& rope, float timeStep) override;
    void GroundTest(DavoRope& rope, float timeStep);
    void SelfTest(DavoRope& rope);
};

} // namespace Kits::Splines
