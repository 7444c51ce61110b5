/*
 * Adds, creates, destroys, finds, messages and describes game objects and their components. Adding
 * has two phases: a recursive check lists the component and its missing requirements without
 * changing the game object, then the listed components are made in order. Destroying a hierarchy
 * deactivates it, marks it parents first, detaches its root, collects the objects children first
 * and deletes them in batches. Callbacks may destroy objects on the way, so several steps keep
 * instance ids and look them up again instead of trusting a pointer. Script classes are reached
 * through one shared support pointer, which may be null.
 */
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/ComponentRequirementTable.h"
#include "Runtime/BaseClasses/DeferredDestruction.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{
constexpr ClassID kTransformClassID = 4;
constexpr ClassID kCameraClassID = 20;
constexpr ClassID kMonoBehaviourClassID = 114;
constexpr ClassID kAssetBundleClassID = 142;
constexpr ClassID kRectTransformClassID = 224;
constexpr uint32_t kHideFlagNotEditable = 8;
constexpr uint32_t kMainCameraTag = 5;
// The dot is part of the prefix, so stripping it from "MirelEngine.Camera" leaves "Camera", while
// a name such as "MirelEngineCamera" stays whole.
constexpr const char kEngineNamespacePrefix[] = "MirelEngine.";

constexpr const char kDestroyedMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
constexpr const char kGameObjectBeingActivated[] = "Cannot destroy GameObject while it is being activated or deactivated.";

// Null means that no scripting layer is connected; native components still work then.
// ScriptSideClass, MatchesType and CheckScriptValidity use the pointer without a test and rely on
// their callers having made one.
IScriptComponentSupport* s_ScriptSupport = nullptr;
// While this is null, FindMainCamera takes a camera as enabled without asking.
BehaviourEnabledQuery s_BehaviourEnabled = nullptr;

void LogObjectError(const char* text, InstanceID instanceID)
{
    LogMessage(text, 0, "", 0, kLogError, instanceID, 0, 0);
}

// Appends to out and keeps what it already holds. On a formatting failure out stays unchanged.
void VFormat(core::string& out, const char* format, va_list args)
{
    va_list copy;
    // vsnprintf uses up the list it is given, so the first try works on a copy and leaves args
    // fresh for a second pass.
    va_copy(copy, args);
    char buffer[512];
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (length < 0)
        return;
    // The length leaves out the terminator, so 511 characters still fit the 512-byte buffer, while
    // a text of 512 was cut short and has to be formatted again.
    if (size_t(length) < sizeof(buffer))
    {
        out.append(buffer, size_t(length));
        return;
    }
    // Names may be long; the rare long text takes a second pass.
    const size_t start = out.size();
    out.resize(start + size_t(length));
    // The size passed is one more than the length because vsnprintf reserves a place for the
    // terminator; with the bare length the last character would be lost.
    std::vsnprintf(out.data() + start, size_t(length) + 1, format, args);
}

// The refusal texts are only formatted when the caller asked for one.
void SetError(core::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetError(core::string* error, const char* format, ...)
{
    if (error == nullptr)
        return;
    // The old text goes before the new one is formatted, so the format arguments must not point
    // into the error string itself.
    error->clear();
    va_list args;
    va_start(args, format);
    VFormat(*error, format, args);
    va_end(args);
}

void AppendError(core::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Unlike SetError this keeps the earlier text. AddComponentInternal uses it after AddComponent has
// cleared the string, so there the appended text stands alone.
void AppendError(core::string* error, const char* format, ...)
{
    if (error == nullptr)
        return;
    va_list args;
    va_start(args, format);
    VFormat(*error, format, args);
    va_end(args);
}

void LogFormattedError(InstanceID instanceID, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogFormattedError(InstanceID instanceID, const char* format, ...)
{
    core::string text;
    va_list args;
    va_start(args, format);
    VFormat(text, format, args);
    va_end(args);
    LogObjectError(text.c_str(), instanceID);
}

bool IsComponentClass(ClassID classID)
{
    // The record is looked up first, so an id without a registered class answers false and does
    // not reach the derivation test.
    return FindClassRecord(classID) != nullptr && IsDerivedFrom(classID, Component::kClassID);
}

const char* ScriptClassName(ScriptingClassPtr klass)
{
    return s_ScriptSupport != nullptr && klass != nullptr ? s_ScriptSupport->GetScriptClassName(klass) : "";
}

// Null stands for a native component and also for a missing scripting layer. MatchesType treats
// null as no match, while CanRemoveComponent compares the results directly, so two null classes
// count as equal there.
ScriptingClassPtr ScriptClassOf(const Component& component)
{
    if (s_ScriptSupport == nullptr || component.GetClassID() != kMonoBehaviourClassID)
        return nullptr;
    return s_ScriptSupport->GetScriptClassOfComponent(component);
}

// --- Adding ---

// One component to be made: its class and, for script components, its script class.
struct AddEntry
{
    ClassID classID;
    ScriptingClassPtr script;
};
using AddList = dynamic_array<AddEntry>;

bool HasMatchingComponent(const GameObject& gameObject, ClassID classID)
{
    // A component of a derived class counts too, so a requirement for a base class is met by a
    // subclass of it.
    return gameObject.QueryComponentDerivedFrom(classID) != nullptr;
}

// Looks at what the running request has already taken up, by the same derived-class rule as
// HasMatchingComponent. Since an entry goes into the list before its requirements are examined,
// two classes that require each other do not send the check round in circles.
bool IsConsidered(const AddList& considered, ClassID classID)
{
    for (const AddEntry& entry : considered)
    {
        if (IsDerivedFrom(entry.classID, classID))
            return true;
    }
    return false;
}

// Declared ahead because the checks call each other: a component's requirements go through
// CheckRequirement, which comes back here for each one that is missing.
bool CheckAddComponent(GameObject& gameObject, ClassID classID, ScriptingClassPtr script, AddList& toAdd,
                       AddList& considered, core::string* error);

// An abstract requirement cannot be added for the caller: it must pick one of the concrete kinds.
bool CheckRequiredClass(const GameObject& gameObject, ClassID required, core::string* error)
{
    const ClassRecord* record = FindClassRecord(required);
    // An unknown class passes here on purpose of order: CheckAddComponent comes next in
    // CheckRequirement and refuses it as not derived from Component.
    if (record == nullptr || !record->isAbstract)
        return true;
    if (error != nullptr)
    {
        // The list of concrete kinds is built just for the message, hence inside the test for a
        // wanted error. With two concrete classes A and B the text names 'A' or 'B'.
        dynamic_array<ClassID> concrete(kMemTempAlloc);
        FindAllDerivedClasses(required, concrete, true);
        core::string kinds;
        for (size_t i = 0; i < concrete.size(); ++i)
        {
            if (i != 0)
                kinds += " or ";
            kinds += "'";
            kinds += ClassIdToName(concrete[i]);
            kinds += "'";
        }
        SetError(error, "Adding component failed. Add required component of type %s to the game object '%s' first.",
                 kinds.c_str(), gameObject.GetName());
    }
    return false;
}

bool CheckRequirement(GameObject& gameObject, ClassID required, ScriptingClassPtr script, AddList& toAdd,
                      AddList& considered, core::string* error)
{
    // The abstract test has to come first. CheckAddComponent refuses abstract classes as well, but
    // with a text that does not list the concrete classes to choose from.
    return CheckRequiredClass(gameObject, required, error) &&
           CheckAddComponent(gameObject, required, script, toAdd, considered, error);
}

// The script-side class an entry or component stands for.
ScriptingClassPtr ScriptSideClass(ClassID classID, ScriptingClassPtr script)
{
    // A script entry is represented by its own class and a native one by the scripting class of
    // its class id, so that both can be compared with a required script type. The support must be
    // set.
    return script != nullptr ? script : s_ScriptSupport->GetNativeScriptingClass(classID);
}

bool MatchesType(ScriptingClassPtr klass, ScriptingClassPtr type)
{
    return klass != nullptr && s_ScriptSupport->IsSameOrSubclass(klass, type);
}

bool CheckScriptValidity(Object& scriptObject, core::string* error)
{
    IScriptComponentSupport& support = *s_ScriptSupport;
    // Zero accepts the script; the other results choose a message. The editor-script question is
    // asked after -3 but before the remaining codes, so an editor script that yields -5 is
    // reported as an editor script, not as an interface.
    const int result = support.CheckScriptValidity(scriptObject);
    if (result == 0)
        return true;
    const char* name = scriptObject.GetName();
    if (result == -3)
        SetError(error, "Can't add script behaviour %s. The scripts file name does not match the name of the class "
                        "defined in the script!", name);
    else if (support.IsEditorScript(scriptObject))
        SetError(error, "Can't add script behaviour %s because it is an editor script. To attach a script it needs "
                        "to be outside the 'Editor' folder.", name);
    else if (result == -5)
        SetError(error, "Can't add script behaviour %s. The script can't be an interface!", name);
    else if (result == -4)
        SetError(error, "Can't add script behaviour %s. The script class can't be abstract!", name);
    else if (result == -1)
        SetError(error, "Script %s has not finished compilation yet. Please wait until compilation of the script "
                        "has finished and try again.", name);
    else if (result == -6)
        SetError(error, "Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
    else
        SetError(error, "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    return false;
}

bool CheckScriptComponent(GameObject& gameObject, ScriptingClassPtr script, AddList& toAdd, AddList& considered,
                          core::string* error)
{
    // A script component without a script class is let through, as is one checked while no
    // scripting layer is connected; there is nothing to validate or require in either case.
    if (s_ScriptSupport == nullptr || script == nullptr)
        return true;
    IScriptComponentSupport& support = *s_ScriptSupport;

    // A class for which no script object is found skips the validity check but still goes through
    // the rules below.
    if (Object* scriptObject = support.FindScriptObject(script))
    {
        if (!CheckScriptValidity(*scriptObject, error))
            return false;
    }

    // The type returned may be a base class of the script, and an existing component that is of
    // that type or derived from it blocks the add. If Base forbids multiples and DerivedA is
    // present, adding DerivedB is refused with the longer text, which names Base as the limit; if
    // the existing component is exactly Base, the short text is used.
    if (ScriptingClassPtr single = support.GetParentTypeDisallowingMultipleInclusion(script))
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            ScriptingClassPtr existing = ScriptClassOf(gameObject.GetComponentAtIndex(i));
            if (!MatchesType(existing, single))
                continue;
            if (existing == single)
                SetError(error, "Can't add '%s' to %s because a '%s' is already added to the game object!",
                         support.GetScriptClassName(script), gameObject.GetName(), support.GetScriptClassName(existing));
            else
                SetError(error,
                         "Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can "
                         "only contain one '%s' component.",
                         support.GetScriptClassName(script), gameObject.GetName(), support.GetScriptClassName(existing),
                         support.GetScriptClassName(single));
            return false;
        }
    }

    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    support.GetRequiredComponents(script, required);
    for (ScriptingClassPtr type : required)
    {
        if (type == nullptr)
            continue;
        // A required type counts as present when something in this request or on the game object
        // is of that type or derived from it. The request already includes the script being added,
        // so a script that requires its own type is satisfied at once.
        bool present = false;
        for (const AddEntry& entry : considered)
            present = present || MatchesType(ScriptSideClass(entry.classID, entry.script), type);
        for (int i = 0; !present && i < gameObject.GetComponentCount(); ++i)
        {
            const Component& component = gameObject.GetComponentAtIndex(i);
            present = MatchesType(ScriptSideClass(component.GetClassID(), ScriptClassOf(component)), type);
        }
        if (present)
            continue;

        // Minus one means that no native class has been found yet. A type from the engine
        // namespace, compared without regard to case, is tried as a native component class; when
        // that fails it is handled as a script type below.
        ClassID classID = -1;
        ScriptingClassPtr requiredScript = nullptr;
        const char* nameSpace = support.GetScriptClassNamespace(type);
        if (nameSpace != nullptr && strcasecmp(nameSpace, "MirelEngine") == 0)
        {
            const ClassID native = ClassNameToId(support.GetScriptClassName(type));
            if (native >= 0 && IsComponentClass(native))
                classID = native;
        }
        if (classID < 0)
        {
            // A required type that is neither a native component nor backed by a script object is
            // passed over, and the add goes on without it.
            if (support.FindScriptObject(type) == nullptr)
                continue;
            classID = kMonoBehaviourClassID;
            requiredScript = type;
        }
        if (!CheckRequirement(gameObject, classID, requiredScript, toAdd, considered, error))
            return false;
    }
    return true;
}

// Collects into toAdd, in creation order, the component and everything it needs that the game
// object lacks; considered holds what this request has looked at so far.
bool CheckAddComponent(GameObject& gameObject, ClassID classID, ScriptingClassPtr script, AddList& toAdd,
                       AddList& considered, core::string* error)
{
    // The checks from here to the push into considered concern this one component and change
    // neither list. A refusal further down can leave both lists partly filled, so the caller must
    // drop them when the result is false.
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!IsComponentClass(classID))
    {
        SetError(error, "Can't add component because '%s' is not derived from Component.", ClassIdToName(classID));
        return false;
    }

    const char* className = ClassIdToName(classID);
    // The conflicts come from the table entry of the class being added and are matched against
    // derived classes too. The entries of the components already present are not consulted, so the
    // outcome can depend on which of two classes is added first.
    const dynamic_array<ClassID>& conflicts = ComponentRequirementTable::GetConflicts(classID);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const ClassID existing = gameObject.GetComponentClassIDAtIndex(i);
        for (ClassID conflict : conflicts)
        {
            if (!IsDerivedFrom(existing, conflict))
                continue;
            SetError(error, "Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                     className, gameObject.GetName(), ClassIdToName(existing));
            return false;
        }
    }
    // The same conflicts are tested against the rest of the request, so a component and its
    // requirements cannot clash among themselves in this direction, even though none of them is on
    // the game object yet.
    for (const AddEntry& entry : considered)
    {
        for (ClassID conflict : conflicts)
        {
            if (!IsDerivedFrom(entry.classID, conflict))
                continue;
            SetError(error, "Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                     className, gameObject.GetName(), ClassIdToName(conflict));
            return false;
        }
    }

    // The test finds derived components, so a subclass that is already there also blocks its base
    // class unless the table allows several.
    if (HasMatchingComponent(gameObject, classID) && !ComponentRequirementTable::IsMultipleAllowed(classID))
    {
        SetError(error, "Can't add component '%s' to %s because such a component is already added to the game object!",
                 className, gameObject.GetName());
        return false;
    }
    // Both conditions are needed: the same hide flag on a game object that is not persistent does
    // not stop an add.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kHideFlagNotEditable) != 0)
    {
        SetError(error, "Can't add component '%s' to %s because the game object is a generated prefab and can only be "
                        "modified through an AssetPostprocessor.", className, gameObject.GetName());
        return false;
    }
    // The record cannot be null here, because IsComponentClass has already found it.
    if (FindClassRecord(classID)->isAbstract)
    {
        SetError(error, "Cannot add component of type '%s' because it is abstract. Add component of type that is "
                        "derived from '%s' instead.", className, className);
        return false;
    }

    // Entered before the requirements are walked, so that they see this component as present.
    // Moving it below the loop would let circular requirements recurse without end.
    considered.push_back(AddEntry{classID, script});
    for (ClassID required : ComponentRequirementTable::GetRequirements(classID))
    {
        if (HasMatchingComponent(gameObject, required) || IsConsidered(considered, required))
            continue;
        if (!CheckRequirement(gameObject, required, nullptr, toAdd, considered, error))
            return false;
    }
    // Native requirements were taken up first, so the script's own requirements find them in
    // considered and do not ask for them again.
    if (classID == kMonoBehaviourClassID && !CheckScriptComponent(gameObject, script, toAdd, considered, error))
        return false;
    // Pushed after its requirements, which gives the creation order. If A requires B and B
    // requires C, considered fills as A, B, C but toAdd as C, B, A, and the last entry is the
    // component that was asked for.
    toAdd.push_back(AddEntry{classID, script});
    return true;
}

// Makes one component and takes it through its set-up; the permission checks have been done by
// CheckAddComponent. Null comes back with a text when the class cannot be made, but without one
// when the component was destroyed during its own set-up, so an empty error does not prove
// success.
Component* AddComponentInternal(GameObject& gameObject, ClassID classID, ScriptingClassPtr script, core::string* error)
{
    if (classID == kTransformClassID && gameObject.QueryComponentByClassId(kTransformClassID) != nullptr)
    {
        AppendError(error, "Can't add a %s component because one is already added.", "Transform");
        return nullptr;
    }

    Object* produced = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    // The static cast below is valid only for a Component, so an object of another class is
    // destroyed and then reported in the same way as a failed production.
    if (produced != nullptr && !IsDerivedFrom(*produced, Component::kClassID))
    {
        DestroySingleObject(produced);
        produced = nullptr;
    }
    if (produced == nullptr)
    {
        AppendError(error, "Can't add component because the component '%s' can't be produced.", ClassIdToName(classID));
        return nullptr;
    }
    Component& component = static_cast<Component&>(*produced);
    // Taken while the component surely exists. The later checks go by this id because the
    // reference may be dangling by then.
    const InstanceID componentID = component.GetInstanceID();

    component.ResetToDefaults();
    // The component joins the game object before its script is set, so it already has an owner
    // when SetComponentScript runs.
    gameObject.AddComponentInternal(component);

    if (classID == kMonoBehaviourClassID && s_ScriptSupport != nullptr)
    {
        Object* scriptObject = script != nullptr ? s_ScriptSupport->FindScriptObject(script) : nullptr;
        s_ScriptSupport->SetComponentScript(component, scriptObject, script);
        // Setting the script may end with the component destroyed. Going on would use freed memory
        // in the two resets below.
        if (FindObjectInInstanceIDMap(componentID) == nullptr)
            return nullptr;
    }

    // The defaults are applied a second time, now with the owner and, for a script component, the
    // script in place.
    component.ResetToDefaults();
    component.Reset();

    // A RectTransform passes the refusal at the top, which looks for the exact Transform class, so
    // the list can briefly hold two transforms. The merge brings it back to one and has to come
    // before the message, so that receivers do not see both.
    if (classID == kTransformClassID || classID == kRectTransformClassID)
    {
        gameObject.EnsureUniqueTransform(true, true);
        // The merge may have kept the older transform and destroyed the new one.
        if (FindObjectInInstanceIDMap(componentID) == nullptr)
            return nullptr;
    }

    // By now the component is in the list, so it is among the receivers if its class supports the
    // message. Its own InitializeAfterLoad follows after the others have been told.
    MessagePayload data = MessagePayload::Pointer(Component::kClassID, &component);
    gameObject.SendMessage(kOnDidAddComponent, data);
    component.InitializeAfterLoad(4);
    return &component;
}

// The names must end with a null pointer, since that is what stops the loop; a null firstName
// gives a game object with no named components. The caller keeps ownership of the va_list and
// calls va_end.
GameObject& CreateGameObjectFromList(const char* name, bool activate, uint32_t hideFlags, bool setHideFlags,
                                     const char* firstName, va_list names)
{
    Object* produced = ProduceObject(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    MIREL_ASSERT(produced != nullptr);
    GameObject& gameObject = static_cast<GameObject&>(*produced);
    if (setHideFlags)
        gameObject.SetHideFlags(hideFlags);
    gameObject.ResetToDefaults();
    gameObject.SetName(name);
    gameObject.InitializeAfterLoad(4);
    // Activation comes before the components are added, so with activate set they join a game
    // object that has already been switched on.
    if (activate)
        gameObject.Activate();

    core::string error;
    for (const char* className = firstName; className != nullptr; className = va_arg(names, const char*))
    {
        // A name that fails is logged against the new game object and the loop goes on with the
        // next one, so the result may lack some of the components.
        if (AddComponentByName(gameObject, className, &error) == nullptr)
            LogObjectError(error.c_str(), gameObject.GetInstanceID());
    }
    return gameObject;
}

// --- Destroying ---

// Parents before children: a component told of its destruction still finds its children whole.
void MarkHierarchyForDestruction(GameObject& gameObject, size_t& count)
{
    // Returning here leaves the whole subtree unmarked and count unchanged. For the root this
    // means a count of 0, which DestroyGameObjectHierarchy takes as the sign to stop.
    if (gameObject.IsActivating())
    {
        LogObjectError(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return;
    }
    if (s_ScriptSupport != nullptr)
        s_ScriptSupport->WillDestroyGameObject(gameObject);
    gameObject.WillDestroyGameObject();
    // One for the game object plus its components: a parent with three components and a child with
    // two give 4 + 3 = 7. The number is used to reserve space and to see whether anything was
    // marked.
    count += size_t(gameObject.GetComponentCount()) + 1;
    Transform* transform = gameObject.GetTransformPtr();
    if (transform == nullptr)
        return;
    // By id: a component told of its destruction may destroy or move a child meanwhile.
    dynamic_array<InstanceID> children(kMemTempAlloc);
    for (Transform* child : transform->GetChildrenInternal())
    {
        if (GameObject* childObject = child->GetGameObjectPtr())
            children.push_back(childObject->GetInstanceID());
    }
    for (InstanceID childID : children)
    {
        Object* child = FindObjectInInstanceIDMap(childID);
        if (child == nullptr)
            continue;
        GameObject& childObject = static_cast<GameObject&>(*child);
        const Transform* childTransform = childObject.GetTransformPtr();
        // A child that was moved elsewhere by an earlier callback no longer belongs to this
        // hierarchy and must not be marked with it.
        if (childTransform != nullptr && childTransform->GetParent() == transform)
            MarkHierarchyForDestruction(childObject, count);
    }
}

void AppendForDeletion(Object& object, dynamic_array<Object*>& objects)
{
    // The store has to drop its knowledge of a persistent object while the object and its id still
    // exist; deletion comes later, in DeleteInBatches.
    if (object.IsPersistent())
    {
        if (IPersistentObjectStore* store = GetPersistentObjectStore())
            store->ForgetInstanceID(object.GetInstanceID(), true);
    }
    objects.push_back(&object);
}

// Children before their parent, so that no transform is unregistered before the children that
// point at it. A game object in the middle of its activation survives, detached.
void CollectHierarchyForDeletion(GameObject& gameObject, dynamic_array<Object*>& objects)
{
    Transform* transform = gameObject.GetTransformPtr();
    // The return comes before the children are visited, so everything below a surviving game
    // object is kept as well. Detaching it first keeps it from pointing at a parent that is about
    // to be deleted.
    if (gameObject.IsActivating())
    {
        if (transform != nullptr)
        {
            transform->RemoveFromParent(true);
            // It stays alive while its parent goes.
            transform->SetParentInternal(nullptr);
        }
        LogObjectError(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return;
    }
    if (transform != nullptr)
    {
        // Copied: detaching a surviving child edits the list.
        dynamic_array<Transform*> children(kMemTempAlloc);
        children.assign(transform->GetChildrenInternal().begin(), transform->GetChildrenInternal().end());
        for (Transform* child : children)
        {
            if (GameObject* childObject = child->GetGameObjectPtr())
                CollectHierarchyForDeletion(*childObject, objects);
        }
    }
    // Components go in before their game object. A parent P and a child C, each with just a
    // transform, give the order C's transform, C, P's transform, P.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        AppendForDeletion(gameObject.GetComponentAtIndex(i), objects);
    AppendForDeletion(gameObject, objects);
}

// Each object may appear once in the list, as every entry is handed over for deletion. If the
// batch limit were 100 and each request granted in full, 250 objects would go as 100, 100 and 50.
void DeleteInBatches(const dynamic_array<Object*>& objects)
{
    size_t done = 0;
    while (done < objects.size())
    {
        // The minimum is taken in size_t before narrowing to 32 bits. The loop then advances by
        // the capacity actually returned, not by the number asked for.
        DeleteBatch batch = BeginDeleteBatch(uint32_t(std::min<size_t>(objects.size() - done, kMaxDeleteBatchSize)));
        for (uint32_t i = 0; i < batch.capacity; ++i)
            batch.slots[i] = objects[done + i];
        batch.count = batch.capacity;
        done += batch.capacity;
        CommitDeleteBatch(batch);
    }
}

void DestroyComponent(Component& component, bool skipDependencyCheck)
{
    // Kept for the steps after the callbacks, when the reference itself may no longer be used. The
    // refusals that follow run before anything is changed, so a refused component stays as it was.
    const InstanceID componentID = component.GetInstanceID();
    if (component.GetClassID() == kMonoBehaviourClassID && s_ScriptSupport != nullptr &&
        s_ScriptSupport->HasDestructionBegun(component))
    {
        LogObjectError(kDestroyedMultipleTimes, 0);
        return;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    // Without a game object there is no list to edit and nothing that could depend on the
    // component, so the remaining refusals do not apply.
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DestroySingleObject(&component);
        return;
    }
    if (IsImmediateDestructionDisabled())
    {
        LogObjectError("Destroying components immediately is not permitted during physics trigger/contact, animation "
                       "event callbacks or OnValidate. You must use Destroy instead.",
                       componentID);
        return;
    }
    if (gameObject->IsDestroying())
    {
        LogObjectError(kDestroyedMultipleTimes, componentID);
        return;
    }
    if (gameObject->IsActivating())
    {
        LogObjectError("Cannot destroy Component while GameObject is being activated or deactivated.",
                       gameObject->GetInstanceID());
        return;
    }
    if (!skipDependencyCheck)
    {
        core::string error;
        if (!CanRemoveComponent(component, &error))
        {
            LogObjectError(error.c_str(), componentID);
            return;
        }
    }
    // This stands outside the dependency check, so skipDependencyCheck does not lift it. The
    // matching refusal for a plain Transform is part of CanRemoveComponent and is skipped together
    // with it.
    if (component.GetClassID() == kRectTransformClassID)
    {
        LogFormattedError(componentID,
                          "Can't destroy RectTransform component of '%s'. If you want to destroy the game object, "
                          "please call 'Destroy' on the game object instead. Destroying the RectTransform component "
                          "is not allowed.",
                          gameObject->GetName());
        return;
    }

    // Deactivation comes before the destroy notice, and just for a component whose game object is
    // active in the hierarchy.
    if (gameObject->IsActiveInHierarchy())
    {
        component.DeactivateComponent(1);
        // The callback may have destroyed the component. The lookup compares addresses without
        // touching the object, and a different object under the same id also ends the work here.
        if (FindObjectInInstanceIDMap(componentID) != &component)
            return;
    }
    component.WillDestroyComponent();
    if (FindObjectInInstanceIDMap(componentID) != &component)
        return;
    // The destroy messages may have detached it already.
    if (GameObject* owner = component.GetGameObjectPtr())
    {
        // The owner and the index are read anew, because the callbacks may have changed the
        // component list. If the entry is missing this is logged and the component is still
        // destroyed.
        const int index = owner->GetComponentIndex(&component);
        if (index < 0)
            LogObjectError("Component Removing internal failure", componentID);
        else
            owner->RemoveComponentAtIndex(index);
    }
    DestroySingleObject(&component);
}

void DestroyGameObject(GameObject& gameObject)
{
    if (IsImmediateDestructionDisabled())
    {
        LogObjectError("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
                       "event callbacks or OnValidate. You must use Destroy instead.",
                       gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsDestroying())
    {
        LogObjectError(kDestroyedMultipleTimes, gameObject.GetInstanceID());
        return;
    }
    // The direct parent counts too, since the destroy takes this game object out of the parent's
    // children, which must not happen in the middle of the parent's activation.
    bool activating = gameObject.IsActivating();
    if (Transform* transform = gameObject.GetTransformPtr(); transform != nullptr && transform->GetParent() != nullptr)
    {
        if (GameObject* parent = transform->GetParent()->GetGameObjectPtr())
            activating = activating || parent->IsActivating();
    }
    if (activating)
    {
        LogObjectError(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return;
    }
    // The refusals above are made here and not in DestroyGameObjectHierarchy, so a direct caller
    // of that function has to ensure them itself.
    DestroyGameObjectHierarchy(gameObject);
}

void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, ClassID classID,
                                 dynamic_array<Component*>& result)
{
    // Inactivity leaves out this game object's own components but does not end the descent; each
    // child is tested for itself. The order is parent first, then its children in their list
    // order.
    if (includeInactive || gameObject.IsActiveInHierarchy())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
                result.push_back(&gameObject.GetComponentAtIndex(i));
        }
    }
    if (Transform* transform = gameObject.GetTransformPtr())
    {
        for (Transform* child : transform->GetChildrenInternal())
        {
            if (GameObject* childObject = child->GetGameObjectPtr())
                CollectComponentsInChildren(*childObject, includeInactive, classID, result);
        }
    }
}

template <class Visit>
void ForEachActiveTaggedGameObject(uint32_t tag, Visit visit)
{
    // The lists can be null, in which case nothing is visited. They are circular, so the walk ends
    // on coming back to the sentinel, and an empty list ends it at once.
    GameObject::ActiveGameObjectLists* lists = GameObject::GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    // The next node is read after the visit, so a visitor must not destroy the game object or do
    // anything that unlinks its node, such as deactivating it.
    for (GameObject::ActiveListNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
    {
        if (node->owner->GetTag() == tag && !visit(*node->owner))
            return;
    }
}

const GameObject* OwningGameObject(const Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (IsDerivedFrom(*object, GameObject::kClassID))
        return static_cast<const GameObject*>(object);
    if (IsDerivedFrom(*object, Component::kClassID))
        return static_cast<const Component*>(object)->GetGameObjectPtr();
    return nullptr;
}
}

IScriptComponentSupport* GetScriptComponentSupport()
{
    return s_ScriptSupport;
}

void SetScriptComponentSupport(IScriptComponentSupport* support)
{
    s_ScriptSupport = support;
    // The support names the script class of every script component.
    GameObject::NoteComponentSearchesChanged();
}

void SetBehaviourEnabledQuery(BehaviourEnabledQuery query)
{
    s_BehaviourEnabled = query;
}

// A refusal by the check leaves the game object unchanged. A failure during creation does not undo
// the requirements made before it, so they stay although the result is null.
Component* AddComponent(GameObject& gameObject, ClassID classID, ScriptingClassPtr script, core::string* error)
{
    AddList toAdd(kMemTempAlloc);
    AddList considered(kMemTempAlloc);
    if (!CheckAddComponent(gameObject, classID, script, toAdd, considered, error))
        return nullptr;
    if (error != nullptr)
        error->clear();

    Component* component = nullptr;
    for (const AddEntry& entry : toAdd)
    {
        component = AddComponentInternal(gameObject, entry.classID, entry.script, error);
        // What is left depends on the one that failed.
        if (component == nullptr)
            return nullptr;
    }
    // The requested component is the last entry of toAdd, so this returns it and not one of its
    // requirements.
    return component;
}

Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error)
{
    if (className == nullptr)
        className = "";
    const size_t prefixLength = std::strlen(kEngineNamespacePrefix);
    if (std::strncmp(className, kEngineNamespacePrefix, prefixLength) == 0)
        className += prefixLength;

    // Native classes are tried before scripts, so a script that shares its name with a native
    // component class is not reached this way. Both lookups use the name without the engine
    // prefix.
    const ClassID classID = ClassNameToId(className);
    if (classID >= 0 && IsComponentClass(classID))
        return AddComponent(gameObject, classID, nullptr, error);
    if (s_ScriptSupport != nullptr)
    {
        if (ScriptingClassPtr script = s_ScriptSupport->FindScriptClassByName(className))
            return AddComponent(gameObject, kMonoBehaviourClassID, script, error);
    }
    // A negative id means the name is unknown to the class registry; otherwise the class exists
    // but is no component, and the text says so.
    if (classID < 0)
        SetError(error, "Can't add component because class '%s' doesn't exist!", className);
    else
        SetError(error, "Can't add component because '%s' is not derived from Component.", className);
    return nullptr;
}

GameObject& CreateGameObject(const char* name, const char* componentClassName, ...)
{
    va_list names;
    va_start(names, componentClassName);
    GameObject& gameObject = CreateGameObjectFromList(name, true, 0, false, componentClassName, names);
    va_end(names);
    return gameObject;
}

GameObject& CreateGameObjectFromScript(const char* name)
{
    // Just a null name gets the default; an empty one is passed on. The closing nullptr ends the
    // list of component names.
    return CreateGameObject(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags,
                                          const char* componentClassName, ...)
{
    va_list names;
    va_start(names, componentClassName);
    GameObject& gameObject = CreateGameObjectFromList(name, activate, hideFlags, true, componentClassName, names);
    va_end(names);
    return gameObject;
}

void SmartReset(Object& object)
{
    object.ResetToDefaults();
    object.Reset();
    object.InitializeAfterLoad(0);
}

bool CanRemoveComponent(Component& component, core::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    // This refusal writes no text, so a caller that passes an error string can get false with the
    // string as it was before.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const ClassID classID = component.GetClassID();
    if (classID == kTransformClassID)
    {
        SetError(error,
                 "Can't destroy Transform component of '%s'. If you want to destroy the game object, please call "
                 "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                 gameObject->GetName());
        return false;
    }

    const ScriptingClassPtr script = ScriptClassOf(component);
    // Counts the component itself, so 1 means it is the last of its kind. Script components are of
    // one kind when they share the script class, not merely the class id.
    int sameKind = 0;
    core::string dependents;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const Component& other = gameObject->GetComponentAtIndex(i);
        const ClassID otherClass = gameObject->GetComponentClassIDAtIndex(i);
        if (otherClass == classID && (classID != kMonoBehaviourClassID || ScriptClassOf(other) == script))
            ++sameKind;
        const dynamic_array<ClassID>& requirements = ComponentRequirementTable::GetRequirements(otherClass);
        // The binary search needs the requirement list in ascending order, and it matches the
        // exact class id, not base classes.
        if (std::binary_search(requirements.begin(), requirements.end(), classID))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += ClassIdToName(otherClass);
        }
    }
    // A dependent component blocks the removal of the last one of a kind. If Y requires X and
    // there are two X components, sameKind is 2 and one may go; with a single X the text reads
    // "Can't remove X because Y depends on it".
    if (sameKind <= 1 && !dependents.empty())
    {
        if (error != nullptr)
        {
            core::string name;
            if (classID == kMonoBehaviourClassID)
            {
                name = ScriptClassName(script);
                name += " (Script)";
            }
            else
            {
                name = ClassIdToName(classID);
            }
            SetError(error, "Can't remove %s because %s depends on it", name.c_str(), dependents.c_str());
        }
        return false;
    }
    if (error != nullptr)
        error->clear();
    return true;
}

void DestroyObjectHighLevel(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return;
    // A walk that holds it runs: it goes when the walk ends (DeferredDestruction.h).
    if (DeferDestructionIfClaimed(*object, skipDependencyCheck))
        return;
    // Each kind has its own path with its own refusals. Objects that are neither game objects,
    // components nor asset bundles are destroyed directly at the end, without destroy notices from
    // here.
    if (IsDerivedFrom(*object, GameObject::kClassID))
    {
        DestroyGameObject(static_cast<GameObject&>(*object));
        return;
    }
    if (IsDerivedFrom(*object, Component::kClassID))
    {
        DestroyComponent(static_cast<Component&>(*object), skipDependencyCheck);
        return;
    }
    if (object->GetClassID() == kAssetBundleClassID)
    {
        LogObjectError("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                       "AssetBundle.",
                       object->GetInstanceID());
        return;
    }
    DestroySingleObject(object);
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Done first, while the hierarchy is still whole and attached, so that deactivation runs
    // before the destroy notices.
    if (gameObject.IsActiveInHierarchy())
        gameObject.Deactivate(2);

    size_t count = 0;
    MarkHierarchyForDestruction(gameObject, count);

    if (Transform* transform = gameObject.GetTransformPtr())
        transform->RemoveFromParent(true);

    // Marking adds at least 1 for an accepted root, so 0 means that the root was refused because
    // it is being activated or deactivated.
    if (count == 0)
        return;
    // Collected before any batch is open: the detach messages above and below may run code that
    // destroys further objects.
    dynamic_array<Object*> objects(kMemTempAlloc);
    // The count is an estimate by now, as callbacks may have changed the hierarchy since marking;
    // the list can still grow beyond it.
    objects.reserve(count);
    CollectHierarchyForDeletion(gameObject, objects);
    DeleteInBatches(objects);
}

namespace
{
// The ids first: destroying one object may destroy others on the way.
std::vector<InstanceID> LiveObjectIds(ClassID classID)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(classID, found, false);
    std::vector<InstanceID> ids;
    ids.reserve(found.size());
    for (Object* object : found)
        ids.push_back(object->GetInstanceID());
    return ids;
}
} // namespace

void DestroyAllGameObjects()
{
    for (InstanceID id : LiveObjectIds(GameObject::kClassID))
    {
        // Children go with their parent, so a later id in the list may find nothing and is passed
        // over. The high-level path is used, so its refusals and deferral apply and a game object
        // can remain.
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectHighLevel(object);
    }
}

void DestroyAllRemainingObjects()
{
    for (InstanceID id : LiveObjectIds(0))
    {
        // This bypasses the high-level path: there is no deactivation, no destroy notice and no
        // refusal from this side, and hierarchies are not followed.
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroySingleObject(object);
    }
}

const dynamic_array<ClassID>& GetConflictingClasses(ClassID classID)
{
    return ComponentRequirementTable::GetConflicts(classID);
}

// Returns the first match in component order. For script components a script class is needed, and
// scripts derived from it match too; without one the result is null even if script components are
// present.
Component* FindComponentOfType(const GameObject& gameObject, ClassID classID, ScriptingClassPtr script)
{
    if (classID != kMonoBehaviourClassID)
        return gameObject.QueryComponentDerivedFrom(classID);
    if (script == nullptr || s_ScriptSupport == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (gameObject.GetComponentClassIDAtIndex(i) == kMonoBehaviourClassID &&
            MatchesType(ScriptClassOf(component), script))
            return &component;
    }
    return nullptr;
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, ClassID classID,
                             dynamic_array<Component*>& result)
{
    CollectComponentsInChildren(gameObject, includeInactive, classID, result);
}

Component* GetComponentInParent(const GameObject& gameObject, ClassID classID)
{
    // The search starts with the game object itself and goes up to the root. It compares exact
    // class ids, so unlike GetComponentsInChildren it does not find derived components, and it
    // does not look at activity.
    if (Component* component = gameObject.QueryComponentByClassId(classID))
        return component;
    Transform* transform = gameObject.GetTransformPtr();
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
    {
        if (const GameObject* ancestor = t->GetGameObjectPtr())
        {
            if (Component* component = ancestor->QueryComponentByClassId(classID))
                return component;
        }
    }
    return nullptr;
}

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    // Stops at the first match in the order of the active list, so with several matches the choice
    // follows that list and not the scene hierarchy. Inactive game objects are not found.
    GameObject* found = nullptr;
    ForEachActiveTaggedGameObject(tag, [&](GameObject& gameObject) {
        found = &gameObject;
        return false;
    });
    return found;
}

void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& result)
{
    ForEachActiveTaggedGameObject(tag, [&](GameObject& gameObject) {
        // Matches are appended; whatever the caller had in result stays in front of them.
        result.push_back(&gameObject);
        return true;
    });
}

Component* FindMainCamera()
{
    Component* found = nullptr;
    ForEachActiveTaggedGameObject(kMainCameraTag, [&](GameObject& gameObject) {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            // The exact class id is asked for. A game object whose cameras are all disabled does
            // not end the search, and the walk goes on to the next one with the tag.
            if (gameObject.GetComponentClassIDAtIndex(i) != kCameraClassID)
                continue;
            Component& camera = gameObject.GetComponentAtIndex(i);
            if (s_BehaviourEnabled == nullptr || s_BehaviourEnabled(camera))
            {
                found = &camera;
                return false;
            }
        }
        return true;
    });
    return found;
}

void SendMessageToAllGameObjects(const MessageDescriptor& message, MessagePayload& data)
{
    // By id: a receiver may destroy other game objects.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(GameObject::kClassID, ids, false);
    for (InstanceID id : ids)
    {
        Object* object = FindObjectInInstanceIDMap(id);
        if (object == nullptr)
            continue;
        GameObject& gameObject = static_cast<GameObject&>(*object);
        // Activity is tested at delivery, so a game object switched off by an earlier receiver
        // misses the message. One created meanwhile is not in the id list and misses it too.
        if (gameObject.IsActiveInHierarchy())
            gameObject.SendMessage(message, data);
    }
}

void SendMessageToAllGameObjects(const MessageDescriptor& message)
{
    MessagePayload none;
    SendMessageToAllGameObjects(message, none);
}

// Accepts a game object or a component; null, a component without a game object and other kinds of
// object give an empty path. A game object without a transform gives just its name.
core::string GetHierarchyPath(const Object* object)
{
    core::string path;
    const GameObject* gameObject = OwningGameObject(object);
    if (gameObject == nullptr)
        return path;
    const Transform* transform = gameObject->GetTransformPtr();
    if (transform == nullptr)
    {
        path = gameObject->GetName();
        return path;
    }
    // Leaf first, then reversed by name.
    dynamic_array<const char*> names(kMemTempAlloc);
    for (const Transform* t = transform; t != nullptr; t = t->GetParent())
        names.push_back(t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetName() : "");
    // For Hand below Arm below Root, names holds Hand, Arm, Root. The index runs 2, 1, 0 and a
    // slash follows the entries 2 and 1, which gives "Root/Arm/Hand".
    for (size_t i = names.size(); i-- > 0;)
    {
        path += names[i];
        if (i != 0)
            path += "/";
    }
    return path;
}

core::string GetSceneHierarchyPathText(const Object* object)
{
    core::string path = GetHierarchyPath(object);
    core::string text;
    // An empty path gives an empty text instead of a pair of empty quotes, so the result can be
    // added to a message without a test.
    if (path.empty())
        return text;
    text = "Scene hierarchy path \"";
    text += path;
    text += "\"";
    return text;
}

core::string DescribeObject(const Object* object)
{
    core::string text;
    if (object == nullptr)
    {
        text = "null";
        return text;
    }
    core::string type;
    // The class test guards the cast, since ScriptClassOf takes a component. A script component
    // without a script class yields null here and is described by its native class name.
    const ScriptingClassPtr script = IsDerivedFrom(*object, Component::kClassID)
                                         ? ScriptClassOf(static_cast<const Component&>(*object))
                                         : nullptr;
    if (script != nullptr)
    {
        type = ScriptClassName(script);
    }
    else
    {
        type = "MirelEngine.";
        type += GetClassNameOfObject(*object);
    }
    // The result is the name followed by the type in brackets: an object named Hero gives "Hero
    // (Walker)" for a script class Walker, and "Hero (MirelEngine.Camera)" for a native Camera.
    text = object->GetName();
    text += " (";
    text += type;
    text += ")";
    return text;
}
