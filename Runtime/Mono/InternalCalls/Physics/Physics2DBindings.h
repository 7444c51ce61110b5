#pragma once

// The internal calls of the managed Physics2D ("MirelEngine.Physics2D::..."): the colliders along
// a ray, asked of the 2D physics module in its slot. Without a module a ray meets nothing. The
// last query's hits are kept for the per-hit reads that follow it; main thread only.
void RegisterPhysics2DBindings();
