#pragma once

// The internal calls of the managed Gradient ("MirelEngine.Gradient::..."), a pointer holder that
// owns one native gradient: creation as a white opaque ramp (two colour and two alpha keys at
// times 0 and 1) and release.
void RegisterGradientBindings();
