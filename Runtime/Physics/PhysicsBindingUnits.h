#pragma once

// The units RegisterPhysicsBindings enters, one per class area.
void RegisterPhysicsQueryBindings();
void RegisterBodyAndJointBindings();
