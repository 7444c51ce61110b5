#pragma once

// The internal calls of the managed RenderSettings ("MirelEngine.RenderSettings::..."), acting on
// the active scene's render settings; without any they do nothing.
void RegisterRenderSettingsBindings();
