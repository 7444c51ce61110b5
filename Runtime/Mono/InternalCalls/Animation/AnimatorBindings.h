#pragma once

// The internal calls of the managed Animator ("MirelEngine.Animator::..."): float, integer and trigger
// parameters set by name, the state a layer plays now, and the name hash. A parameter that is
// missing, of another type or driven by a curve is left alone and not reported.
void RegisterAnimatorBindings();
