#pragma once

// The internal calls of the managed Font ("MirelEngine.Font::...") and TextGenerator
// ("MirelEngine.TextGenerator::..."), each under its full signature: a font's material, characters,
// kind and size; a generator's native record, its populate and the copies of its results into
// script lists.
void RegisterTextBindings();
