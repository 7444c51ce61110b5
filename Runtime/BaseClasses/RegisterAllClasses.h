#pragma once

// The list of the engine's registered classes: one class registration per class, in id order, for
// every class but Object (whose record the register functions of its direct subclasses create).
// Called once by engine start-up on the main thread, before InitializeClassRegistry.
void RegisterAllClasses();
