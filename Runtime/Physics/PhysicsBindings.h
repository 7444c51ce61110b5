#pragma once

// The internal calls of the physics classes ("MirelEngine.Physics::...", "MirelEngine.Rigidbody::...",
// the colliders, the joints, "MirelEngine.RaycastHit::..."), each entered under its full name.
void RegisterPhysicsBindings();
