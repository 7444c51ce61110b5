#pragma once

// The internal calls of "MirelEngine.Resources": loading an asset of the resource folders by path
// and managed type, and finding every loaded object of a type.
void RegisterResourcesBindings();
