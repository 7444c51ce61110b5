#pragma once

// The internal calls of the screen ("MirelEngine.Screen::..."): the current resolution, size,
// density, full-screen state and request, the allowed autorotation directions, the requested
// orientation and the sleep timeout, all over the screen manager. get_currentResolution returns
// the managed Resolution's layout by value: width, height, refresh rate (32-bit integers).
void RegisterScreenBindings();
