/*
 * Enters all physics internal calls by running both units in turn.
 */
#include "Runtime/Physics/PhysicsBindings.h"

#include "Runtime/Physics/PhysicsBindingUnits.h"

void RegisterPhysicsBindings()
{
    RegisterPhysicsQueryBindings();
    RegisterBodyAndJointBindings();
}
