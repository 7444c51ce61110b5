#pragma once

// The internal calls of the quality settings ("MirelEngine.QualitySettings::..."): the level
// names, the current level and its choice (remembered in the preferences), anisotropic
// filtering, vertical sync, the frames the graphics device may queue, and the colour space in
// effect.
void RegisterQualitySettingsBindings();
