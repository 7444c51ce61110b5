#pragma once

#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptComponentSupport.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// Building and tearing down game objects and their components while keeping them valid.

class Component;
class GameObject;

// Building and tearing down game objects from engine code while keeping each game object's set of
// components valid (ComponentRequirementTable): adding components with what they require,
// refusing conflicts and duplicates, removing and destroying components and game objects, creating
// game objects from lists of class names; and the small searches and texts built on component
// lists. Refusals come back as text (adding, removing) or are logged as errors (destroying).
// Main thread.

// --- Adding ---

// Adds a component of the class (for script components, class 114, of the script class) with every
// component it requires that the game object lacks, required ones first. Returns the requested
// component, or null when the add is refused or a component cannot be made; the reason goes to
// error when one is asked for.
Component* AddComponent(GameObject& gameObject, ClassID classID, ScriptingClassPtr script = nullptr,
                        core::string* error = nullptr);
// The same by name: an engine class deriving from Component ("MirelEngine." in front is allowed),
// else a script class of that name.
Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error = nullptr);

// Creates an active game object with a new run-time id and the name, then adds the components
// named by the null-terminated list of class names, in order; each refusal is logged and the next
// name tried.
GameObject& CreateGameObject(const char* name, const char* componentClassName, ...);
// What a script's new game object is: the name (null gives "New Game Object") with one Transform.
GameObject& CreateGameObjectFromScript(const char* name);
// The same with the hide flags set first; without activate the game object is set up but left
// inactive.
GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags,
                                          const char* componentClassName, ...);

// ResetToDefaults, Reset, then the plain set-up.
void SmartReset(Object& object);

// --- Removing and destroying ---

// Whether the component may be taken off its game object: not its Transform, and nothing else on
// it depends on it unless another component of the same kind stays.
bool CanRemoveComponent(Component& component, core::string* error = nullptr);

// Destroys a game object with its children and their components, a component, or any other
// object; refusals are logged. A game object's hierarchy is taken out of the registry at once and
// freed by the batch deletion. skipDependencyCheck lets a component go although others depend on it.
void DestroyObjectHighLevel(Object* object, bool skipDependencyCheck = false);
// The hierarchy part of the above, without its checks on the root.
void DestroyGameObjectHierarchy(GameObject& gameObject);
// The two halves of the engine's shut-down: every game object (its components with it), then
// every object still standing, one by one. The global managers are the caller's to clear between.
void DestroyAllGameObjects();
void DestroyAllRemainingObjects();

// The classes that may not share a game object with the class.
const dynamic_array<ClassID>& GetConflictingClasses(ClassID classID);

// --- Searches ---

// The first component deriving from the class; for class 114 the first script component whose
// script class is script or derives from it (null without script).
Component* FindComponentOfType(const GameObject& gameObject, ClassID classID, ScriptingClassPtr script = nullptr);
// Appends the components deriving from the class of the game object and of everything below it,
// parents before children, leaving out game objects that are not active in the hierarchy unless
// includeInactive is set.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, ClassID classID,
                             dynamic_array<Component*>& result);
// The first component of exactly the class on the game object or its ancestors, nearest first.
Component* GetComponentInParent(const GameObject& gameObject, ClassID classID);

// The tag searches walk the list of active tagged game objects.
GameObject* FindGameObjectWithTag(uint32_t tag);
void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& result);
// The first enabled Camera (exact class) on a game object tagged "MainCamera" (tag 5), or null.
Component* FindMainCamera();

// Whether a behaviour's enabled flag is set. The behaviour classes install it; until then every
// behaviour counts as enabled.
using BehaviourEnabledQuery = bool (*)(const Component& behaviour);
void SetBehaviourEnabledQuery(BehaviourEnabledQuery query);

// --- Messages ---

// Sends the message to every game object that still exists and is active in the hierarchy when
// its turn comes.
void SendMessageToAllGameObjects(const MessageDescriptor& message, MessagePayload& data);
void SendMessageToAllGameObjects(const MessageDescriptor& message);

// --- Texts for messages ---

// The names from the root down to the object's game object, joined with "/"; empty for objects
// that are neither game objects nor attached components.
core::string GetHierarchyPath(const Object* object);
// Scene hierarchy path "<path>", or empty when the path is.
core::string GetSceneHierarchyPathText(const Object* object);
// "null", or "<name> (<type>)" with the script class name for a script component, else
// "MirelEngine.<class name>".
core::string DescribeObject(const Object* object);
