#pragma once

// The internal calls of the frame clock ("MirelEngine.Time::..."): the current time and delta
// (the fixed step's while the fixed steps run), the fixed, unscaled, smoothed and maximum figures,
// the time scale, the frame count, the real time since start and the capture frame rate, all over
// the time manager. Times cross as floats.
void RegisterTimeBindings();
