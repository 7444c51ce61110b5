#pragma once

// The engine's class list with the C++ types of every layer that implement its classes: one class
// registration per listed class. Called once by engine start-up on the main thread, before
// InitializeClassRegistry.
void RegisterAllClasses();
