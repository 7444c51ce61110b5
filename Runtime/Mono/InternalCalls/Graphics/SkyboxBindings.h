#pragma once

// The internal calls of the managed Skybox ("MirelEngine.Skybox::..."): its material.
void RegisterSkyboxBindings();
