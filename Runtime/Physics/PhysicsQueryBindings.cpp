#include "Runtime/Physics/PhysicsBindingUnits.h"

void RegisterPhysicsQueryBindings()
{
}
