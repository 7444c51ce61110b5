/*
 * Resolves animation curve bindings, which name a property by hashes of its path and attribute, to
 * a memory address or a custom accessor, then reads and writes curve values through the result.
 * Binding starts by finding the component on a transform; a per-class table, built once from the
 * type tree and sorted by attribute hash, then gives the field's offset. Custom bindings
 * registered per class skip the tables and supply their own accessors. The registry owns the
 * tables and drops the script ones when the script field binder changes. The batch writers at the
 * end tell each changed target about its new values.
 */
#include "Runtime/Animation/GenericAnimationBinding.h"

#include "Runtime/Animation/Avatars/AvatarRootSearch.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Hash.h"
#include "Runtime/Veltrin/Human/HumanBindingSlots.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr ClassID kGameObjectClass = 1;
constexpr ClassID kAnimatorClass = 95;
constexpr ClassID kMonoBehaviourClass = 114;
constexpr ClassID kRectTransformClass = 224;
constexpr uint32_t kIgnoreForAnimationMetaFlag = 0x800000;
constexpr uint32_t kBoolByteMetaFlag = 0x100;
constexpr int kInitializeAfterLoadFromAnimation = 16;

bool IsOn(float value)
{
    return value > 0.001f || value < -0.001f;
}

// 5 float, 6 bool (also a byte flagged as one), 0 for anything else or a field kept from animation.
int32_t ValueBindType(const TypeTreeIterator& node)
{
    const TypeTreeNode& stored = node.GetNode();
    // Tested before the type names, so a flagged field gets no value entry even when it is a plain
    // float.
    if ((stored.m_MetaFlag & kIgnoreForAnimationMetaFlag) != 0)
        return kBindTypeNone;
    const char* type = node.GetType();
    // The size is checked together with the name because bound values are later copied as exactly
    // four bytes for a float and one for a bool.
    if (std::strcmp(type, "float") == 0 && stored.m_ByteSize == 4)
        return kBindTypeFloat;
    if (std::strcmp(type, "bool") == 0 && stored.m_ByteSize == 1)
        return kBindTypeBool;
    if (std::strcmp(type, "UInt8") == 0 && stored.m_ByteSize == 1 && (stored.m_MetaFlag & kBoolByteMetaFlag) != 0)
        return kBindTypeBool;
    return kBindTypeNone;
}

// Marks a type tree offset as relative to the script instance: 0x80000018 means byte 0x18 of the
// instance. The value -1, meaning no offset, has this bit set too, so it must be ruled out before
// the bit is tested.
constexpr uint32_t kScriptOffsetBit = 0x80000000u;

// Where CollectEntries looks: the native object's fields, or a script instance's (offsets with the
// top bit set) with the bridge answering for reference fields.
struct EntryScope
{
    // Byte size of the object or instance the offsets refer to; entries that would reach past it
    // are left out.
    size_t size;
    const IScriptFieldBinder* binder = nullptr; // set for a script instance
    const void* scriptClass = nullptr;
};

// Depth first, children in order, with the running CRC state of the dotted path.
void CollectEntries(const TypeTree& tree, const TypeTreeIterator& node, uint32_t state, bool topLevel,
                    const EntryScope& scope, dynamic_array<PropertyOffsetEntry>& out)
{
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
    {
        const char* name = child.GetName();
        uint32_t childState = state;
        // The dot goes only between levels, so field r inside m_Color is hashed as "m_Color.r" and
        // a top-level field as its bare name. This has to give the same hash that Crc32 makes of a
        // whole attribute string.
        if (!topLevel)
            childState = CRC32Update(childState, ".", 1);
        childState = CRC32Update(childState, name, std::strlen(name));
        const int32_t stored = tree.GetByteOffset(child);
        const bool inScript = stored != -1 && (uint32_t(stored) & kScriptOffsetBit) != 0;
        // A script component's tree holds native fields as well as instance fields. The next test
        // keeps an entry only when the field lives in the memory this scope describes, since the
        // two kinds of offset have different base addresses.
        const int32_t bindType = ValueBindType(child);
        // Only fields whose whole value lies inside the object (or the script instance).
        if (stored != -1 && inScript == (scope.binder != nullptr) && bindType != kBindTypeNone)
        {
            const uint32_t offset = uint32_t(stored) & ~kScriptOffsetBit;
            const size_t width = bindType == kBindTypeFloat ? 4 : 1;
            // With a size of 24, a float at offset 20 fits because it ends at 24, while one at
            // offset 21 is dropped.
            if (size_t(offset) + width <= scope.size)
                out.push_back(PropertyOffsetEntry{CRC32Finish(childState), offset, bindType});
        }
        else if (scope.binder != nullptr && topLevel && bindType == kBindTypeNone)
        {
            // The type tree does not yield a bindable value here, so the binder is asked by field
            // name whether this is a reference field. It supplies the offset itself and answers -1
            // for a field that is not one.
            uint32_t offset = 0;
            const int32_t classID = scope.binder->GetReferenceFieldClass(scope.scriptClass, name, offset);
            if (classID != -1 && size_t(offset) + sizeof(void*) <= scope.size)
                out.push_back(PropertyOffsetEntry{CRC32Finish(childState), offset, kBindTypeObjectReference, classID});
        }
        // Children continue from the unfinished CRC state. Passing the finished hash instead would
        // break the match with hashes of the full dotted path.
        CollectEntries(tree, child, childState, false, scope, out);
    }
}

// Orders a table by id for the binary search in LookupProperty. The sort is stable, so if two
// paths share a hash, the field met first in the tree stays first and is the one found.
void SortEntries(PropertyOffsetTable& table)
{
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const PropertyOffsetEntry& a, const PropertyOffsetEntry& b) { return a.id < b.id; });
}

// The entry of the binding's attribute bound at `base`: the value type for a float or bool field
// of a float curve, the referenced class id for a reference field of a reference curve; -1 with
// out unbound for a missing entry or a curve of the other kind.
int32_t LookupProperty(const PropertyOffsetTable& table, const GenericBinding& binding, Object& target, uint8_t* base,
                       BoundProperty& out)
{
    out = BoundProperty{};
    const auto found = std::lower_bound(table.entries.begin(), table.entries.end(), binding.attribute,
                                        [](const PropertyOffsetEntry& entry, uint32_t id) { return entry.id < id; });
    if (found == table.entries.end() || found->id != binding.attribute)
        return -1;
    // A reference field must not be driven by a float curve, nor a value field by a reference
    // curve, so a mismatch counts as unbound.
    const bool reference = found->bindType == kBindTypeObjectReference;
    if (reference != (binding.isPPtrCurve != 0))
        return -1;
    out.targetObject = &target;
    out.target = base + found->offset;
    out.bindType = found->bindType;
    if (reference)
    {
        // The attribute hash is no longer needed once the field is found. Its slot carries the
        // field's class id instead, which SetBoundObjectReference hands to the binder with each
        // write.
        out.attribute = uint32_t(found->classID);
        return found->classID;
    }
    return found->bindType == kBindTypeBool ? kBindingValueTypeBoolean : kBindingValueTypeFloat;
}

GameObject* GameObjectOf(Transform& transform)
{
    return transform.GetGameObjectPtr();
}

// Searches depth first, testing a child before its descendants, and returns null when nothing
// matches. The state is the unfinished hash of the parent's path, so each level hashes only its
// own name. Siblings with equal names hash alike, and the first in child order wins.
Transform* FindBelow(Transform& transform, uint32_t state, uint32_t path)
{
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        const GameObject* gameObject = child.GetGameObjectPtr();
        const uint32_t childState = animation::AppendPathHash(state, gameObject != nullptr ? gameObject->GetName() : "");
        if (CRC32Finish(childState) == path)
            return &child;
        if (Transform* found = FindBelow(child, childState, path))
            return found;
    }
    return nullptr;
}
} // namespace

// Hashes a null-terminated string in one go. A CRC does not depend on how the input is split, so
// the result equals the one CollectEntries builds piece by piece for the same path.
uint32_t Crc32(const char* text)
{
    return CRC32Finish(CRC32Update(CRC32Init(), text, std::strlen(text)));
}

GenericBindingRegistry::GenericBindingRegistry()
    : m_Registrations(kMemDynamicArray), m_ClassTables(kMemDynamicArray), m_ActiveID(Crc32("m_IsActive"))
{
}

// Frees the offset tables, which the registry owns. The custom bindings are left alone, as the
// registry merely points to them.
GenericBindingRegistry::~GenericBindingRegistry()
{
    for (PropertyOffsetTable* table : m_ClassTables)
        delete table;
    ClearScriptTables();
}

// A type outside the custom range is ignored, which keeps the array index valid. One type may be
// registered for several classes, but it has a single binding slot, so the latest pointer serves
// them all. Registration order is the order in which GenerateGenericBinding tries them.
void GenericBindingRegistry::RegisterCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding)
{
    if (customType < kFirstCustomBindingType || customType >= kCustomBindingTypeCount)
        return;
    m_Registrations.push_back(Registration{classID, customType});
    m_CustomBindings[customType] = binding;
}

// Empties the registry for reuse. The class table array keeps its length with null slots, so
// GetClassTable rebuilds a table on the next request. Table pointers obtained earlier are invalid
// afterwards.
void GenericBindingRegistry::Clear()
{
    m_Registrations.clear();
    for (IAnimationBinding*& binding : m_CustomBindings)
        binding = nullptr;
    for (PropertyOffsetTable*& table : m_ClassTables)
    {
        delete table;
        table = nullptr;
    }
    ClearScriptTables();
}

// Script tables contain offsets and class ids answered by the previous binder, so they are dropped
// along with it and rebuilt on demand. A null binder turns script field binding off.
void GenericBindingRegistry::SetScriptFieldBinder(const IScriptFieldBinder* binder)
{
    m_ScriptFieldBinder = binder;
    ClearScriptTables();
}

void GenericBindingRegistry::ClearScriptTables()
{
    for (PropertyOffsetTable* table : m_ScriptTables)
        delete table;
    m_ScriptTables.clear();
}

IAnimationBinding* GenericBindingRegistry::GetCustomBinding(int32_t customType) const
{
    if (customType < 0 || customType >= kCustomBindingTypeCount)
        return nullptr;
    return m_CustomBindings[customType];
}

// Builds the stored form of a curve's address. The animator's humanoid channels are tried first,
// then custom bindings in registration order, and the first to accept sets the custom type. If
// none accepts, the binding stays a plain one, resolved later through an offset table.
void GenericBindingRegistry::GenerateGenericBinding(const char* path, int32_t classID, int32_t script,
                                                    const char* attribute, bool isPPtrCurve, GenericBinding& out) const
{
    out = GenericBinding{};
    out.path = Crc32(path);
    out.attribute = Crc32(attribute);
    out.classID = uint16_t(classID);
    out.isPPtrCurve = isPPtrCurve ? 1 : 0;
    out.script = script;
    // The animator's own curves name the humanoid channels.
    if (classID == kAnimatorClass && !isPPtrCurve)
    {
        const int32_t slot = veltrin::human::FindBindingSlot(out.attribute);
        if (slot != -1)
        {
            // For a humanoid channel the attribute holds the slot index in place of the name hash;
            // the custom type set next tells the two apart.
            out.attribute = uint32_t(slot);
            out.customType = kCustomTypeAnimatorMuscle;
            return;
        }
    }
    for (const Registration& registration : m_Registrations)
    {
        IAnimationBinding* binding = m_CustomBindings[registration.customType];
        if (binding == nullptr)
            continue;
        // A registration also covers derived classes, so a binding registered for a base class is
        // offered curves of its subclasses.
        if (registration.classID != classID && !IsDerivedFrom(ClassID(classID), ClassID(registration.classID)))
            continue;
        if (binding->GenerateBinding(attribute, isPPtrCurve, out))
        {
            out.customType = uint8_t(registration.customType);
            return;
        }
    }
}

// Binds through a registered accessor. The component is found by script id for script components
// and by class, derived ones included, for the rest. Returns the value type the accessor reports,
// or -1 when the component or accessor is missing or the accessor refuses.
int32_t GenericBindingRegistry::BindCustom(const GenericBinding& binding, Transform& transform, BoundProperty& out)
{
    GameObject* gameObject = GameObjectOf(transform);
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (gameObject == nullptr || custom == nullptr)
        return -1;
    Object* target = nullptr;
    if (binding.classID == kMonoBehaviourClass)
        target = m_ScriptFieldBinder != nullptr ? m_ScriptFieldBinder->FindScriptComponent(*gameObject, binding.script)
                                                : nullptr;
    else
        target = gameObject->QueryComponentDerivedFrom(ClassID(binding.classID));
    if (target == nullptr)
        return -1;
    // Filled in before BindValue so the accessor can add to it or override it. If it refuses,
    // everything is wiped again, so no half-bound property with a live target remains.
    out = BoundProperty{};
    out.bindType = binding.customType;
    out.customBinding = custom;
    out.targetObject = target;
    const int32_t valueType = custom->BindValue(*target, binding, out);
    if (valueType == -1)
        out = BoundProperty{};
    return valueType;
}

// Returns the offset table of the object's exact class, building it from this object on first use.
// One table then serves all objects of that class. Null means the class has no usable record; that
// outcome is not cached, so the next call tries again.
const PropertyOffsetTable* GenericBindingRegistry::GetClassTable(const Object& object)
{
    const ClassID classID = object.GetDynamicClassID();
    if (classID < 0)
        return nullptr;
    // The array is indexed directly by class id, so binding class 224 first grows it to 225 slots,
    // with the new ones null.
    if (size_t(classID) >= m_ClassTables.size())
        m_ClassTables.resize(size_t(classID) + 1, nullptr);
    if (m_ClassTables[size_t(classID)] != nullptr)
        return m_ClassTables[size_t(classID)];
    const ClassRecord* record = FindClassRecord(classID);
    if (record == nullptr || record->size <= 0)
        return nullptr;
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, size_t(record->size));
        const_cast<Object&>(object).TransferGenerateTypeTree(transfer);
    }
    PropertyOffsetTable* table = new PropertyOffsetTable;
    table->classID = classID;
    TypeTreeIterator root = tree.Root();
    CollectEntries(tree, root, CRC32Init(), true, EntryScope{size_t(record->size)}, table->entries);
    SortEntries(*table);
    m_ClassTables[size_t(classID)] = table;
    return table;
}

// Finds or builds the table for a script class, keyed by the class pointer because script
// components share one native class. The given instance serves as the sample for the layout, and
// its offsets then apply to other instances of the class. The binder must be set: with a null one,
// CollectEntries would treat the scope as native.
const PropertyOffsetTable* GenericBindingRegistry::GetScriptTable(Object& component, void* instance,
                                                                  const void* scriptClass, size_t size)
{
    for (const PropertyOffsetTable* table : m_ScriptTables)
        if (table->scriptClass == scriptClass)
            return table;
    const ClassRecord* record = FindClassRecord(component.GetDynamicClassID());
    if (record == nullptr || record->size <= 0)
        return nullptr;
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &component, size_t(record->size));
        // Lets the transfer tell fields inside the script instance from those of the native
        // component.
        transfer.SetScriptInstance(instance, size);
        component.TransferGenerateTypeTree(transfer);
    }
    PropertyOffsetTable* table = new PropertyOffsetTable;
    table->scriptClass = scriptClass;
    table->classID = kMonoBehaviourClass;
    CollectEntries(tree, tree.Root(), CRC32Init(), true, EntryScope{size, m_ScriptFieldBinder, scriptClass},
                   table->entries);
    SortEntries(*table);
    m_ScriptTables.push_back(table);
    return table;
}

int32_t GenericBindingRegistry::BindScriptProperty(const GenericBinding& binding, Transform& transform,
                                                   BoundProperty& out)
{
    out = BoundProperty{};
    GameObject* gameObject = GameObjectOf(transform);
    if (gameObject == nullptr || m_ScriptFieldBinder == nullptr)
        return -1;
    Object* component = m_ScriptFieldBinder->FindScriptComponent(*gameObject, binding.script);
    if (component == nullptr)
        return -1;
    const void* scriptClass = nullptr;
    size_t size = 0;
    void* instance = m_ScriptFieldBinder->GetScriptInstance(*component, scriptClass, size);
    if (instance == nullptr)
        return -1;
    const PropertyOffsetTable* table = GetScriptTable(*component, instance, scriptClass, size);
    if (table == nullptr)
        return -1;
    // The offsets count from the script instance, so that is the base address, while the component
    // is recorded as the target object that gets notified after writes.
    return LookupProperty(*table, binding, *component, static_cast<uint8_t*>(instance), out);
}

// Binds a field of a native component. The query may return a component of a class derived from
// the binding's class. A missing game object, component, table or field gives -1 with the output
// unbound.
int32_t GenericBindingRegistry::BindComponentProperty(const GenericBinding& binding, Transform& transform,
                                                      BoundProperty& out)
{
    out = BoundProperty{};
    GameObject* gameObject = GameObjectOf(transform);
    if (gameObject == nullptr)
        return -1;
    Component* target = gameObject->QueryComponentDerivedFrom(ClassID(binding.classID));
    if (target == nullptr)
        return -1;
    // The table of the target's own class: a table of a base class built from another derived
    // object would give offsets of that other layout.
    const PropertyOffsetTable* table = GetClassTable(*target);
    if (table == nullptr)
        return -1;
    return LookupProperty(*table, binding, *target, reinterpret_cast<uint8_t*>(target), out);
}

// Picks the binding route for a float curve and returns its value type, or -1 if it can't be
// bound. The order matters: humanoid curves carry a custom type but have no component to bind
// here, so they are caught before the custom route. For animator curves that return early, the
// output is left as the caller passed it.
int32_t GenericBindingRegistry::BindGenericBinding(const GenericBinding& binding, Transform& transform, BoundProperty& out)
{
    // The animator consumes its own curves, the humanoid channels among them.
    if (binding.classID == kAnimatorClass && binding.customType == kCustomTypeAnimatorMuscle)
        return kBindingValueTypeFloat;
    if (binding.customType != 0)
        return BindCustom(binding, transform, out);
    if (binding.classID == kAnimatorClass)
        return kBindingValueTypeFloat;
    if (binding.classID == kMonoBehaviourClass)
        return BindScriptProperty(binding, transform, out);
    if (binding.classID != kGameObjectClass)
        return BindComponentProperty(binding, transform, out);
    // The active flag of the animated root itself is never bound.
    if (binding.attribute != m_ActiveID || binding.path == 0 || GameObjectOf(transform) == nullptr)
        return -1;
    // The active flag has no field address; reads and writes go through the game object held as
    // the target object.
    out = BoundProperty{};
    out.bindType = kBindTypeGameObjectActive;
    out.targetObject = GameObjectOf(transform);
    return kBindingValueTypeBoolean;
}

// Reference curves bind through a custom accessor or to a script's reference field. Reference
// fields of native components have no entries in the offset tables, so other bindings end as
// unbound.
int32_t GenericBindingRegistry::BindObjectReferenceBinding(const GenericBinding& binding, Transform& transform,
                                                           BoundProperty& out)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, out);
    if (binding.classID == kMonoBehaviourClass)
        return BindScriptProperty(binding, transform, out);
    out = BoundProperty{};
    return -1;
}

GenericBindingRegistry& GetGenericBindingRegistry()
{
    static GenericBindingRegistry s_Registry;
    return s_Registry;
}

void SetScriptFieldBinder(const IScriptFieldBinder* binder)
{
    GetGenericBindingRegistry().SetScriptFieldBinder(binder);
}

const IScriptFieldBinder* GetScriptFieldBinder()
{
    return GetGenericBindingRegistry().GetScriptFieldBinder();
}

// Path 0 stands for the root itself, the same convention by which BindGenericBinding refuses to
// animate the root's active flag.
Transform* FindTransformForPath(Transform& root, uint32_t path)
{
    if (path == 0)
        return &root;
    return FindBelow(root, CRC32Init(), path);
}

// Reads the current value as a float, with flags given as 1 or 0. Unbound properties, and
// references without a custom binding, read as 0. The bound addresses are raw, so the target must
// still be alive.
float GetBoundFloat(const BoundProperty& bound)
{
    switch (bound.bindType)
    {
    case kBindTypeNone:
        return 0.0f;
    case kBindTypeFloat:
    {
        float value;
        std::memcpy(&value, bound.target, sizeof(value));
        return value;
    }
    case kBindTypeBool:
        return *static_cast<const uint8_t*>(bound.target) != 0 ? 1.0f : 0.0f;
    case kBindTypeGameObjectActive:
        return static_cast<const GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    default:
        return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

// Writes one value and returns true only when a field was changed directly in memory, which is
// when the target still has to be told. SetActive and custom accessors are calls on the object or
// its binding, so those cases return false.
bool SetBoundFloat(BoundProperty& bound, float value)
{
    const bool on = IsOn(value);
    switch (bound.bindType)
    {
    case kBindTypeNone:
        return false;
    case kBindTypeGameObjectActive:
        static_cast<GameObject*>(bound.targetObject)->SetActive(on);
        return false;
    case kBindTypeBool:
    {
        uint8_t& stored = *static_cast<uint8_t*>(bound.target);
        const uint8_t next = on ? 1 : 0;
        // Compares the stored byte, not its truth value: a byte of 2 written as on becomes 1 and
        // counts as changed.
        const bool changed = stored != next;
        stored = next;
        return changed;
    }
    case kBindTypeFloat:
    {
        float old;
        // Copied through memcpy because the address is untyped memory inside an object, which
        // avoids alignment and aliasing assumptions.
        std::memcpy(&old, bound.target, sizeof(old));
        std::memcpy(bound.target, &value, sizeof(value));
        return old != value;
    }
    default:
        if (bound.customBinding != nullptr)
            bound.customBinding->SetFloatValue(bound, value);
        return false;
    }
}

// Returns the instance id the property refers to, or 0 when it is not a reference, has no accessor
// or the script binder is gone.
int32_t GetBoundObjectReference(const BoundProperty& bound)
{
    if (bound.bindType == kBindTypeObjectReference)
    {
        const IScriptFieldBinder* binder = GetScriptFieldBinder();
        return binder != nullptr ? binder->GetReference(bound.target) : 0;
    }
    if (bound.bindType >= kFirstCustomBindingType && bound.customBinding != nullptr)
        return bound.customBinding->GetPPtrValue(bound);
    return 0;
}

bool SetBoundObjectReference(BoundProperty& bound, int32_t instanceID)
{
    if (bound.bindType == kBindTypeObjectReference)
    {
        const IScriptFieldBinder* binder = GetScriptFieldBinder();
        // The attribute holds the field's class id, stored there by LookupProperty. The binder's
        // result decides whether the target is notified.
        return binder != nullptr && binder->SetReference(bound.target, instanceID, int32_t(bound.attribute));
    }
    if (bound.bindType >= kFirstCustomBindingType && bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, instanceID);
    return false;
}

namespace
{
// Writes values in order and calls InitializeAfterLoad once per run of changed properties on the
// same target. If the changed targets come as A, A, B, A, the calls go to A, B, A, so keeping a
// target's properties adjacent saves calls. Unbound and unchanged entries neither start nor end a
// run.
template <class Value, class Set>
void WriteBound(BoundProperty* bound, const Value* values, size_t count, Set set)
{
    Object* pending = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        if (bound[i].bindType == kBindTypeNone)
            continue;
        if (!set(bound[i], values[i]))
            continue;
        Object* target = bound[i].targetObject;
        // Raised for each changed value, ahead of the batched InitializeAfterLoad for the same
        // target.
        if (target != nullptr && IsDerivedFrom(*target, kRectTransformClass))
            static_cast<Transform*>(target)->RaisePendingChanges(1);
        if (target != pending)
        {
            // The previous target is notified only once a changed value belongs to another one, so
            // it sees its whole run of writes together.
            if (pending != nullptr)
                pending->InitializeAfterLoad(kInitializeAfterLoadFromAnimation);
            pending = target;
        }
    }
    // The loop notifies a target when the next one begins, so the last run has to be finished
    // here.
    if (pending != nullptr)
        pending->InitializeAfterLoad(kInitializeAfterLoadFromAnimation);
}
} // namespace

// The arrays run in parallel: values[i] belongs to bound[i], and an unbound entry still takes up
// its value slot.
void WriteBoundFloats(BoundProperty* bound, const float* values, size_t count)
{
    WriteBound(bound, values, count, [](BoundProperty& b, float v) { return SetBoundFloat(b, v); });
}

void WriteBoundReferences(BoundProperty* bound, const int32_t* values, size_t count)
{
    WriteBound(bound, values, count, [](BoundProperty& b, int32_t v) { return SetBoundObjectReference(b, v); });
}
