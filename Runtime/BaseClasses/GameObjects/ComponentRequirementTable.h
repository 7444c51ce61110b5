#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"

// The rules for a game object's components: which a class requires, which conflict, which may repeat.

class RuntimeCallbackRegistry;

// The rules that keep a game object's set of built-in components valid: which classes a class
// requires, which it may not share a game object with, and which may occur more than once.
// Built on the first lookup, once the class registry is complete: a rule given for a class also
// holds for every class registered as derived from it at that moment. Freed at shut-down. Lookups
// take the exact class id of the component concerned. Main thread.
namespace ComponentRequirementTable
{
// The required class ids, ascending; empty for a class without requirements.
const dynamic_array<ClassID>& GetRequirements(ClassID classID);
// The conflicting class ids, ascending.
const dynamic_array<ClassID>& GetConflicts(ClassID classID);
bool IsMultipleAllowed(ClassID classID);
// Frees the tables; the next lookup builds them again.
void Cleanup();
}

// The requirement tables' runtime module: built on demand, freed at clean-up (order 0).
void RegisterComponentRequirementTableModule(RuntimeCallbackRegistry& registry);
