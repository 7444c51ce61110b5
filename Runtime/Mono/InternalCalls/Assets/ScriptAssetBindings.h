#pragma once

// The internal calls of text assets ("MirelEngine.TextAsset::get_text", "::get_bytes") and of
// creating game objects and adding components from scripts
// ("MirelEngine.GameObject::Internal_CreateGameObject", "::Internal_AddComponentWithType").
void RegisterScriptAssetBindings();
