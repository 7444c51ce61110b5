#pragma once

// The internal calls of the managed Light ("MirelEngine.Light::..."): colour, intensity, shadow
// strength and range through the light's setters. A missing or destroyed light raises the usual
// null-reference exception.
void RegisterLightBindings();
