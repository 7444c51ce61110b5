#pragma once

// The internal call of layer names ("MirelEngine.LayerMask::NameToLayer"): a layer's index by
// its name in the tag manager, -1 for a name no layer has.
void RegisterLayerMaskBindings();
