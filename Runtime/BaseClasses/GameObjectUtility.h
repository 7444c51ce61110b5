#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Component;
class GameObject;

// Building and tearing down game objects from engine code: adding components, creating a game
// object from a list of class names, the high-level destroy and sends to every game object.
// Main thread.

// Adds a component of the class to the game object. For class 4 nothing more happens when the
// game object already has a Transform entry (null is returned). Null too when the class cannot
// be produced, or when the transform merge kept an older transform instead of the new one.
Component* AddComponent(GameObject& gameObject, ClassID classID);

// Creates a game object with a new run-time id and the name, then adds the components named by
// the null-terminated list of class names, in order.
GameObject& CreateGameObject(const char* name, const char* componentClassName, ...);

// The high-level destroy of a game object (with its children and components) or a component.
// flag is handed on by callers and not read here.
void DestroyObjectHighLevel(Object* object, bool flag = false);

// The classes that may not share a game object with the class.
const dynamic_array<ClassID>& GetConflictingClasses(ClassID classID);

// Sends the message to the components of every game object in the id map.
void SendMessageToAllGameObjects(const MessageDescriptor& message, MessagePayload& data);
void SendMessageToAllGameObjects(const MessageDescriptor& message);
