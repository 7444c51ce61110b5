#pragma once

// Smooth pseudo-random noise over the plane: improved gradient noise evaluated at z = 0, mirrored
// at both axes (the noise at (-x, y) is the noise at (x, y)) and repeating every 256 units. The
// value lies in about -1 to 1 and is 0 at every lattice point; NaN for a coordinate that is not
// finite. Pure; any thread.
float PerlinNoise2D(float x, float y);
