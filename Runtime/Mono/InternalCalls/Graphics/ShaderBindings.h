#pragma once

// The internal calls of the managed Shader ("MirelEngine.Shader::..."): finding a shader by name,
// whether it runs here, its maximum LOD and batching mode, the global keywords of the pass context
// and the property id of a name. Each is registered under its full signature.
void RegisterShaderBindings();
