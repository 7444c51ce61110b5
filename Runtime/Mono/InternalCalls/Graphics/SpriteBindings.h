#pragma once

// The internal calls of the managed Sprite ("MirelEngine.Sprite::...": rectangle, pixels per unit,
// texture, texture rectangle, border) and of "MirelEngine.Sprites.DataUtility::..." (outer and inner
// UVs, padding, minimum size). A missing or destroyed sprite raises the usual null-reference
// exception; the texture rectangle of a tightly packed sprite raises MirelException.
void RegisterSpriteBindings();
