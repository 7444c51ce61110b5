#pragma once

// Turns what a clip animates (a path below the animated root and a property text) into a compact
// GenericBinding of CRC-32 ids, resolves such a binding to a live target below a game object and
// reads and writes the bound value. Plain float and bool fields of components and scripts are found
// through the field layout that the object's own type tree describes (never through an offset
// carried by stored data); the game object's active flag is handled here; classes that serve their
// own properties register an IAnimationBinding. One process-wide registry; main thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Modules/IAnimation.h"

#include <cstddef>
#include <cstdint>

class GameObject;
class Object;
class Transform;

// The standard CRC-32 of the text's bytes (zlib's value); 0 for the empty text.
uint32_t Crc32(const char* text);

// Field entries of one component or script class: the CRC-32 of each float or bool field's dotted
// path, its byte offset in the object (in the script instance for a script class), its bind type
// (5 float, 6 bool, 9 reference to an engine object) and, for a reference, the engine class id of
// the field's type (-1 otherwise).
struct PropertyOffsetEntry
{
    uint32_t id;
    uint32_t offset;
    int32_t bindType;
    int32_t classID = -1;
};

struct PropertyOffsetTable
{
    const void* scriptClass = nullptr; // null for a native class
    int32_t classID = -1;
    dynamic_array<PropertyOffsetEntry> entries;
};

// The scripting bridge's side of script-field bindings (the animation library sits below the
// script runtime, so the bridge installs one). Main thread.
class IScriptFieldBinder
{
public:
    virtual ~IScriptFieldBinder() = default;
    // The first script component of the game object whose script instance's class is the class
    // of the script asset `scriptID`, or derives from it; null when the id names no script asset.
    virtual Object* FindScriptComponent(GameObject& gameObject, int32_t scriptID) const = 0;
    // The component's script instance with its class and byte size; null without an instance.
    virtual void* GetScriptInstance(Object& component, const void*& scriptClass, size_t& size) const = 0;
    // For the class's field `name`: the engine class id of its declared type, with the field's
    // offset in the instance, when it is a class type of an engine object other than a script
    // component; -1 otherwise.
    virtual int32_t GetReferenceFieldClass(const void* scriptClass, const char* name, uint32_t& offset) const = 0;
    // The instance id of the object in the reference field (0 for none).
    virtual int32_t GetReference(const void* field) const = 0;
    // Stores the managed twin of the object `instanceID` (none for 0 or an id that gives no object)
    // when the object is of the engine class `classID` or derives from it; whether the field
    // changed. An object of another class leaves the field as it was.
    virtual bool SetReference(void* field, int32_t instanceID, int32_t classID) const = 0;
};

constexpr int32_t kBindTypeNone = 0;
constexpr int32_t kBindTypeFloat = 5;
constexpr int32_t kBindTypeBool = 6;
constexpr int32_t kBindTypeGameObjectActive = 7;
constexpr int32_t kBindTypeObjectReference = 9;
constexpr int32_t kFirstCustomBindingType = 20;
constexpr int32_t kCustomBindingTypeCount = 26;

// The transform binding attributes and the custom type of animator muscle curves.
constexpr uint32_t kBindTransformPosition = 1;
constexpr uint32_t kBindTransformRotation = 2;
constexpr uint32_t kBindTransformScale = 3;
constexpr uint32_t kBindTransformEuler = 4;
constexpr uint8_t kCustomTypeAnimatorMuscle = 8;

class GenericBindingRegistry
{
public:
    GenericBindingRegistry();
    ~GenericBindingRegistry();
    GenericBindingRegistry(const GenericBindingRegistry&) = delete;
    GenericBindingRegistry& operator=(const GenericBindingRegistry&) = delete;

    // Stores the binding under its number (20 to 25; others are refused) for the class and its
    // derived classes; the registry does not own it.
    void RegisterCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int32_t customType) const;
    // Forgets every registration and field table (the bindings' classes have shut down).
    void Clear();
    // The script side, or none; installing or removing one forgets the script tables.
    void SetScriptFieldBinder(const IScriptFieldBinder* binder);
    const IScriptFieldBinder* GetScriptFieldBinder() const { return m_ScriptFieldBinder; }
    // Frees every script table; each is built again on its next use.
    void ClearScriptTables();

    // The ids of the texts; the first registered binding for the class (or a base) that accepts
    // the attribute sets the custom type (and may rewrite the attribute id).
    void GenerateGenericBinding(const char* path, int32_t classID, int32_t script, const char* attribute, bool isPPtrCurve,
                                GenericBinding& out) const;

    // Binds a float binding to the object whose transform is given (the one found at the binding's
    // path): the value type (kBindingValueTypeFloat, kBindingValueTypeBoolean) or -1, out unbound.
    // Animator curves answer kBindingValueTypeFloat and leave out untouched.
    int32_t BindGenericBinding(const GenericBinding& binding, Transform& transform, BoundProperty& out);
    // Object-reference bindings, served by custom bindings and script reference fields: the
    // referenced engine class id, or -1 with out unbound. A bound script field keeps its class id
    // in out's attribute.
    int32_t BindObjectReferenceBinding(const GenericBinding& binding, Transform& transform, BoundProperty& out);

    uint32_t GetActiveID() const { return m_ActiveID; }
    // The field table of the class, built from the object on first use; null for a class whose
    // record is unknown.
    const PropertyOffsetTable* GetClassTable(const Object& object);

private:
    struct Registration
    {
        int32_t classID;
        int32_t customType;
    };
    int32_t BindCustom(const GenericBinding& binding, Transform& transform, BoundProperty& out);
    int32_t BindComponentProperty(const GenericBinding& binding, Transform& transform, BoundProperty& out);
    int32_t BindScriptProperty(const GenericBinding& binding, Transform& transform, BoundProperty& out);
    const PropertyOffsetTable* GetScriptTable(Object& component, void* instance, const void* scriptClass, size_t size);

    dynamic_array<Registration> m_Registrations;
    IAnimationBinding* m_CustomBindings[kCustomBindingTypeCount] = {};
    dynamic_array<PropertyOffsetTable*> m_ClassTables;
    dynamic_array<PropertyOffsetTable*> m_ScriptTables;
    const IScriptFieldBinder* m_ScriptFieldBinder = nullptr;
    uint32_t m_ActiveID;
};

// The script side installed in the process-wide registry (null removes it).
void SetScriptFieldBinder(const IScriptFieldBinder* binder);
const IScriptFieldBinder* GetScriptFieldBinder();

// The process-wide registry, made on first use.
GenericBindingRegistry& GetGenericBindingRegistry();

// The animation module's one instance (VeltrinAnimation, AnimationModule.h). Installed with
// SetAnimationModule by the player's start-up.
IAnimation& GetAnimationModuleInstance();

// The transform at the path id below the root (0: the root itself; the first in depth-first order
// when siblings share a name), or null.
Transform* FindTransformForPath(Transform& root, uint32_t path);

// Values: a written float counts as true when above 0.001 or below -0.001. The setters answer
// whether the stored value changed (always false for the active flag and custom bindings). Script
// reference fields are read and written through the installed script side.
float GetBoundFloat(const BoundProperty& bound);
bool SetBoundFloat(BoundProperty& bound, float value);
int32_t GetBoundObjectReference(const BoundProperty& bound);
bool SetBoundObjectReference(BoundProperty& bound, int32_t instanceID);

// Writes values[i] to every bound entry i; each run of consecutive changed entries sharing one
// target calls that target's InitializeAfterLoad once.
void WriteBoundFloats(BoundProperty* bound, const float* values, size_t count);
void WriteBoundReferences(BoundProperty* bound, const int32_t* values, size_t count);
