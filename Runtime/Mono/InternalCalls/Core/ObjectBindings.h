#pragma once

// The internal calls of "MirelEngine.Object": copying, destroying, finding and naming engine
// objects, their hide flags, keeping them across scene loads, their display text and whether an
// instance id still names an object.
void RegisterObjectBindings();
