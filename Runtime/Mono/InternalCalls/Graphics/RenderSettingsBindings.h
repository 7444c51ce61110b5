#pragma once

// The internal calls of the managed RenderSettings ("MirelEngine.RenderSettings::..."), acting on
// the active scene's render settings (without any they do nothing), and the two releases of a
// managed CullingGroup's native group ("MirelEngine.CullingGroup::Dispose", "...::FinalizerFailure").
void RegisterRenderSettingsBindings();
