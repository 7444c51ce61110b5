#pragma once

// The internal calls of the managed Material ("MirelEngine.Material::..."): its shader, its
// colour, float and texture properties with texture scale and offset, its passes and render
// queue, its keywords, copying another material's properties, and the two constructors, which
// make the native material and bind the managed object to it. Each is registered under its full
// signature.
void RegisterMaterialBindings();
