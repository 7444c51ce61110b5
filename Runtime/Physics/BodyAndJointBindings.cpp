#include "Runtime/Physics/PhysicsBindingUnits.h"

void RegisterBodyAndJointBindings()
{
}
