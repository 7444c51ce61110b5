#pragma once

// The internal calls of the managed Gizmos ("MirelEngine.Gizmos::..."): the player draws no
// gizmos, so every call does nothing and the gizmo colour always reads as white.
void RegisterGizmosBindings();
