#pragma once

// The internal calls of the managed Texture ("MirelEngine.Texture::..."): its size, its filter
// and wrap modes, and the current device's native object for its texture id.
void RegisterTextureBindings();
