#pragma once

// The internal calls of the random numbers ("MirelEngine.Random::..."): the seed, floats in 0 to
// 1 (both ends reachable), ranges of floats and integers and points inside the unit sphere, all
// drawn from the engine's one global xorshift-128 state.
void RegisterRandomBindings();
