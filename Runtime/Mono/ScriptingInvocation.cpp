#include "Runtime/Mono/ScriptingInvocation.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentSupport.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/Transform/Transform.h"

#include "Platform/ScriptRuntime/ManagedArray.h"

#include <bit>
#include <cstring>
#include <string>

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;
constexpr uint32_t kLogModeScriptException = 0x20104;
} // namespace

// --- ScriptingArguments --------------------------------------------------------------------------

bool ScriptingArguments::HasRoom() const
{
    MIREL_ASSERT(count < kMaxArguments);
    return count >= 0 && count < kMaxArguments;
}

bool ScriptingArguments::AddValue(int32_t typeCode, const void* value, size_t size)
{
    if (!HasRoom())
        return false;
    values[count] = 0;
    std::memcpy(&values[count], value, size);
    arguments[count] = &values[count];
    typeCodes[count] = typeCode;
    ++count;
    return true;
}

bool ScriptingArguments::AddReference(int32_t typeCode, void* reference)
{
    if (!HasRoom())
        return false;
    arguments[count] = reference;
    typeCodes[count] = typeCode;
    ++count;
    return true;
}

bool ScriptingArguments::AddBoolean(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return AddValue(kArgumentBoolean, &byte, 1);
}

bool ScriptingArguments::AddInt(int32_t value)
{
    return AddValue(kArgumentInt, &value, sizeof(value));
}

bool ScriptingArguments::AddFloat(float value)
{
    return AddValue(kArgumentFloat, &value, sizeof(value));
}

bool ScriptingArguments::AddString(const char* utf8)
{
    if (!HasRoom())
        return false;
    return AddReference(kArgumentString, ScriptingStringNew(utf8));
}

bool ScriptingArguments::AddObject(ManagedObject* object)
{
    return AddReference(kArgumentObject, object);
}

bool ScriptingArguments::AddStruct(void* address)
{
    return AddReference(kArgumentStruct, address);
}

bool ScriptingArguments::AddArray(ScriptingArray* array)
{
    return AddReference(kArgumentArray, array);
}

bool ScriptingArguments::AddEnum(int32_t value)
{
    return AddValue(kArgumentEnum, &value, sizeof(value));
}

bool ScriptingArguments::AddInt64(int64_t value)
{
    return AddValue(kArgumentInt64, &value, sizeof(value));
}

bool ScriptingArguments::AddIntPtr(void* pointer)
{
    return AddValue(kArgumentIntPtr, &pointer, sizeof(pointer));
}

// --- Invocations ---------------------------------------------------------------------------------

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(MethodRecord* method_, ManagedObject* target)
    : method(method_), object(target)
{
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(RuntimeClass* klass, const char* methodName)
    : method(klass ? FindMethodByName(klass, methodName, -1, 0) : nullptr)
{
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(const char*, const char* nameSpace, const char* className,
                                                     const char* methodName)
{
    if (RuntimeClass* klass = FindClassInAssemblies(nameSpace, className))
        method = FindMethodByName(klass, methodName, -1, 0);
}

ManagedObject* ScriptingInvocationNoArgs::InvokeWithArguments(void** argumentBlock, ManagedObject** exceptionOut)
{
    ManagedObject* local = nullptr;
    ManagedObject** out = exceptionOut ? exceptionOut : &local;
    *out = nullptr;
    exception = nullptr;
    if (method == nullptr)
        return nullptr;
    ManagedObject* result = ScriptingInvokeMethod(method, object, argumentBlock, out);
    if (*out == nullptr)
        return result;
    exception = *out;
    if (logException)
        LogScriptingException(exception, instanceID, "");
    return nullptr;
}

ManagedObject* ScriptingInvocationNoArgs::Invoke(ManagedObject** exceptionOut)
{
    void* none[ScriptingArguments::kMaxArguments] = {};
    return InvokeWithArguments(none, exceptionOut);
}

bool ScriptingInvocationNoArgs::Check() const
{
    return true;
}

ManagedObject* ScriptingInvocationNoArgs::Invoke()
{
    ManagedObject* out = nullptr;
    return Invoke(&out);
}

bool ScriptingInvocationNoArgs::InvokeBoolean()
{
    ManagedObject* out = nullptr;
    ManagedObject* result = Invoke(&out);
    if (out != nullptr)
        return false;
    return *static_cast<const uint8_t*>(ScriptingObjectUnbox(result)) != 0;
}

int32_t ScriptingInvocationNoArgs::InvokeInt()
{
    ManagedObject* out = nullptr;
    ManagedObject* result = Invoke(&out);
    if (out != nullptr)
        return 0;
    return *static_cast<const int32_t*>(ScriptingObjectUnbox(result));
}

ManagedObject* ScriptingInvocationNoArgs::CheckAndInvoke()
{
    if (!Check())
        return nullptr;
    ManagedObject* out = nullptr;
    return Invoke(&out);
}

ManagedObject* ScriptingInvocation::Invoke(ManagedObject** exceptionOut)
{
    // The block holds ten arguments: a method of more parameters would be read past its end.
    if (method != nullptr && ScriptingMethodGetParameterCount(method) > ScriptingArguments::kMaxArguments)
    {
        MIREL_ASSERT(ScriptingMethodGetParameterCount(method) <= ScriptingArguments::kMaxArguments);
        if (exceptionOut != nullptr)
            *exceptionOut = nullptr;
        return nullptr;
    }
    return InvokeWithArguments(arguments.arguments, exceptionOut);
}

bool ScriptingInvocation::Check() const
{
    return method != nullptr && arguments.count == ScriptingMethodGetParameterCount(method);
}

void ScriptingInvocation::AdjustArgumentCount()
{
    if (method == nullptr)
        return;
    const int32_t parameters = ScriptingMethodGetParameterCount(method);
    if (arguments.count > parameters)
        arguments.count = parameters;
}

void InvokeStaticMethodWithObject(MethodRecord* method, Object* object)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ObjectToScriptingObject(object));
    invocation.Invoke();
}

void ScriptingObjectConstructLogged(ManagedObject* object)
{
    ManagedObject* exception = nullptr;
    ScriptingObjectRunDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, "");
}

void LogCaughtScriptingException(const Mirel::ScriptRuntime::ManagedFrame& frame, InstanceID instanceID)
{
    ManagedObject* exception = nullptr;
    Mirel::ScriptRuntime::RuntimeApiStoreInvocationException(&exception);
    frame.Leave();
    LogScriptingException(exception, instanceID, "");
}

void LogScriptingException(ManagedObject* exception, InstanceID instanceID, const char* prefix)
{
    ScriptingExceptionInfo info;
    ExtractExceptionInfo(exception, info);
    if (prefix != nullptr && prefix[0] != '\0')
        info.message = std::string(prefix) + info.message;
    // Straight to the formatter: the log's stack-trace hook must not replace the exception's own
    // trace with the trace of the code that logs it.
    FormatLogLine(info.message.c_str(), info.strippedStackTrace.c_str(), info.stackTrace.c_str(), info.errorNum,
                  info.file.c_str(), info.line, kLogModeScriptException, instanceID, 0, 0);
}

// --- Component queries ---------------------------------------------------------------------------

namespace
{
enum class QueryKind
{
    ClassId,
    ScriptClass,
    Interface,
};

// Whether components of one kind match one searched class, remembered per thread: the answer for
// an engine component depends only on its class id and the class-id table, for a script component
// only on its script class, and every layout pass asks the same few questions of every element.
// Class records live as long as the process and their hierarchies never change; an entry holds the
// lookup generation it was made under and is remade after the class ids change.
struct MatchEntry
{
    const RuntimeClass* searched = nullptr;
    uintptr_t subject = 0;
    uint32_t generation = 0;
    bool matches = false;
};
constexpr size_t kMatchCacheSize = 256;
thread_local MatchEntry t_Matches[kMatchCacheSize];

// A subject is a script class (an aligned pointer) or an engine class id, tagged in the low bit.
uintptr_t SubjectOfClassId(ClassID classID)
{
    return (uintptr_t(uint32_t(classID)) << 1) | 1u;
}

MatchEntry& MatchSlot(const RuntimeClass* searched, uintptr_t subject)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(searched) ^ (subject * 0x9E3779B97F4A7C15ull);
    return t_Matches[(key >> 4 ^ key >> 17) % kMatchCacheSize];
}

struct QueryMatcher
{
    QueryKind kind;
    ClassID classID = -1;
    RuntimeClass* klass = nullptr;

    static RuntimeClass* ScriptClassOf(const Component& component)
    {
        IScriptComponentSupport* support = GetScriptComponentSupport();
        return support ? static_cast<RuntimeClass*>(support->GetScriptClassOfComponent(component)) : nullptr;
    }

    // The uncached answer for a subject: an engine class id's table entry, or a script class.
    bool Decide(ClassID componentClassID, RuntimeClass* scriptClass) const
    {
        if (kind == QueryKind::ScriptClass)
            return scriptClass != nullptr && ScriptingClassIsDerivedFrom(scriptClass, klass);
        RuntimeClass* managed =
            componentClassID == kMonoBehaviourClassID ? scriptClass : GetScriptingClassForClassID(componentClassID);
        return managed != nullptr && ScriptingClassIsSubclassOf(managed, klass);
    }

    bool Matches(const Component& component, ClassID componentClassID) const
    {
        if (kind == QueryKind::ClassId)
            return classID >= 0 && classID < kClassIdCount && FindClassRecord(classID) != nullptr &&
                   componentClassID >= 0 && componentClassID < kClassIdCount && IsDerivedFrom(componentClassID, classID);
        if (kind == QueryKind::ScriptClass && componentClassID != kMonoBehaviourClassID)
            return false;
        RuntimeClass* scriptClass = componentClassID == kMonoBehaviourClassID ? ScriptClassOf(component) : nullptr;
        if (componentClassID == kMonoBehaviourClassID && scriptClass == nullptr)
            return false;
        const uintptr_t subject =
            scriptClass != nullptr ? reinterpret_cast<uintptr_t>(scriptClass) : SubjectOfClassId(componentClassID);
        const uint32_t generation = GetScriptingClassIdGeneration();
        MatchEntry& entry = MatchSlot(klass, subject);
        if (entry.searched != klass || entry.subject != subject || entry.generation != generation)
        {
            entry.searched = klass;
            entry.subject = subject;
            entry.generation = generation;
            entry.matches = Decide(componentClassID, scriptClass);
        }
        return entry.matches;
    }
};

class ComponentSearch
{
public:
    ComponentSearch(const QueryMatcher& matcher, bool single)
        : m_Matcher(matcher), m_Single(single), m_Overflow(kMemTempAlloc)
    {
    }

    bool Done() const { return m_Single && m_Count != 0; }

    void SearchGameObject(const GameObject& gameObject)
    {
        const int count = gameObject.GetComponentCount();
        for (int i = 0; i < count && !Done(); ++i)
        {
            Component& component = gameObject.GetComponentAtIndex(i);
            if (m_Matcher.Matches(component, gameObject.GetComponentClassIDAtIndex(i)))
                Add(&component);
        }
    }

    // The same search of one game object, answered from the game object's remembered searches
    // when it can be, and remembered there otherwise.
    void SearchGameObjectRemembering(const GameObject& gameObject)
    {
        const int count = gameObject.GetComponentCount();
        const void* searched = m_Matcher.klass;
        if (searched == nullptr || count > GameObject::kRememberedSearchMaxComponents || !CurrentThreadIsMainThread())
        {
            SearchGameObject(gameObject);
            return;
        }
        const uint32_t generation = GameObject::GetComponentSearchGeneration();
        uint32_t matches = 0;
        if (!gameObject.RecallComponentSearch(searched, generation, matches))
        {
            for (int i = 0; i < count; ++i)
                if (m_Matcher.Matches(gameObject.GetComponentAtIndex(i), gameObject.GetComponentClassIDAtIndex(i)))
                    matches |= 1u << i;
            gameObject.RememberComponentSearch(searched, generation, matches);
        }
        for (; matches != 0 && !Done(); matches &= matches - 1)
            Add(&gameObject.GetComponentAtIndex(std::countr_zero(matches)));
    }

    void SearchDown(GameObject& gameObject, bool includeInactive)
    {
        SearchGameObject(gameObject);
        Transform* transform = gameObject.GetTransformPtr();
        if (transform == nullptr)
            return;
        const int children = transform->GetChildrenCount();
        for (int i = 0; i < children && !Done(); ++i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            if (child != nullptr && (child->IsSelfActive() || includeInactive))
                SearchDown(*child, includeInactive);
        }
    }

    void SearchUp(GameObject& start, bool includeInactive)
    {
        for (GameObject* gameObject = &start; gameObject != nullptr && !Done();)
        {
            if (includeInactive || gameObject->IsActiveInHierarchy())
                SearchGameObject(*gameObject);
            Transform* transform = gameObject->GetTransformPtr();
            Transform* parent = transform ? transform->GetParent() : nullptr;
            gameObject = parent ? parent->GetGameObjectPtr() : nullptr;
        }
    }

    size_t Count() const { return m_Count; }
    Component* operator[](size_t index) const { return m_Overflow.empty() ? m_Inline[index] : m_Overflow[index]; }

private:
    // The usual handful of results stays on the stack; more move to the heap once.
    static constexpr size_t kInlineCount = 64;

    void Add(Component* component)
    {
        if (m_Count < kInlineCount)
            m_Inline[m_Count] = component;
        else
        {
            if (m_Overflow.empty())
            {
                for (Component* held : m_Inline)
                    m_Overflow.push_back(held);
            }
            m_Overflow.push_back(component);
        }
        ++m_Count;
    }

    const QueryMatcher& m_Matcher;
    bool m_Single;
    size_t m_Count = 0;
    Component* m_Inline[kInlineCount];
    dynamic_array<Component*> m_Overflow;
};

// The class id a searched class stands for, remembered per class: the manager answers it with a
// search, and the UI asks for the same few interfaces for every element of every layout pass.
// Class records live as long as the process; an entry holds the lookup generation it was made
// under and is remade after the class ids change. One table per thread, so that a query off the
// main thread never races one on it.
struct SearchedClassEntry
{
    const RuntimeClass* klass = nullptr;
    uint32_t generation = 0;
    int32_t classID = -1;
};
constexpr size_t kSearchedClassCacheSize = 64;
thread_local SearchedClassEntry t_SearchedClasses[kSearchedClassCacheSize];

int32_t RememberedClassIdForSearch(const RuntimeClass* klass)
{
    SearchedClassEntry& entry = t_SearchedClasses[(reinterpret_cast<uintptr_t>(klass) >> 4) % kSearchedClassCacheSize];
    const uint32_t generation = GetScriptingClassIdGeneration();
    if (entry.klass != klass || entry.generation != generation)
    {
        entry.klass = klass;
        entry.generation = generation;
        entry.classID = ClassIdForScriptingClass(klass);
    }
    return entry.classID;
}

QueryMatcher ClassifyType(ManagedObject* type)
{
    QueryMatcher matcher{QueryKind::ScriptClass};
    matcher.klass = ScriptingClassFromTypeObject(type);
    const int32_t id = matcher.klass ? RememberedClassIdForSearch(matcher.klass) : -1;
    if (id != -1)
    {
        matcher.kind = QueryKind::ClassId;
        matcher.classID = id;
    }
    else if (matcher.klass != nullptr && ScriptingClassIsInterface(matcher.klass))
        matcher.kind = QueryKind::Interface;
    return matcher;
}

ManagedObject* TwinOf(Component* component)
{
    if (ScriptingObjectPtr twin = component->GetCachedScriptingObject())
        return static_cast<ManagedObject*>(twin);
    return ObjectToScriptingObject(component);
}
} // namespace

namespace
{
// The build keeps the x86-64 baseline, where std::popcount is a library call; the layout passes
// count remembered matches for every element, so the instruction is used where the processor has it.
int32_t CountMatches(uint32_t matches)
{
#if defined(__x86_64__) && !defined(__POPCNT__)
    static const bool hasInstruction = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    if (hasInstruction)
    {
        uint32_t count;
        __asm__("popcntl %1, %0" : "=r"(count) : "rm"(matches) : "cc");
        return static_cast<int32_t>(count);
    }
#endif
    return static_cast<int32_t>(std::popcount(matches));
}

// The results of a remembered search of one game object, as the full query would give them. A
// remembered answer needs only the searched class, so the classification of the type and the
// search are left out: the layout passes ask every element the same few questions many times.
// False when the game object holds no remembered answer for the class.
bool AnswerFromRememberedSearch(const ComponentQuery& query, ManagedObject*& result)
{
    const GameObject& gameObject = *query.gameObject;
    RuntimeClass* klass = ScriptingClassFromTypeObject(query.type);
    if (klass == nullptr || gameObject.GetComponentCount() > GameObject::kRememberedSearchMaxComponents ||
        !CurrentThreadIsMainThread())
        return false;
    uint32_t matches = 0;
    if (!gameObject.RecallComponentSearch(klass, GameObject::GetComponentSearchGeneration(), matches))
        return false;
    if (query.single)
    {
        result = matches == 0 ? nullptr : TwinOf(&gameObject.GetComponentAtIndex(std::countr_zero(matches)));
        return true;
    }
    RuntimeClass* elementClass = query.useSearchType ? klass : GetCommonScriptingClasses().component;
    const int32_t count = CountMatches(matches);
    // The entries in list order: each call takes the lowest match left.
    auto next = [&gameObject, &matches](int32_t) {
        Component& component = gameObject.GetComponentAtIndex(std::countr_zero(matches));
        matches &= matches - 1;
        return TwinOf(&component);
    };
    result = nullptr;
    if (query.resultsList == nullptr)
    {
        ScriptingArray* array = ScriptingArrayNew(elementClass, sizeof(void*), count);
        for (int32_t i = 0; i < count; ++i)
            ScriptingArraySetObject(array, i, next(i));
        result = array;
        return true;
    }
    FillScriptingResultsList(query.resultsList, elementClass, count, next);
    return true;
}
} // namespace

ManagedObject* GetComponentsOfType(const ComponentQuery& query)
{
    if (query.type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    if (query.gameObject != nullptr && !query.recursive)
    {
        ManagedObject* remembered = nullptr;
        if (AnswerFromRememberedSearch(query, remembered))
            return remembered;
    }
    const QueryMatcher matcher = ClassifyType(query.type);
    ComponentSearch search(matcher, query.single);
    if (query.gameObject != nullptr)
    {
        if (!query.recursive)
            search.SearchGameObjectRemembering(*query.gameObject);
        else if (query.upwards != 0)
            search.SearchUp(*query.gameObject, query.includeInactive);
        else
            search.SearchDown(*query.gameObject, query.includeInactive);
    }
    const ComponentSearch& found = search;
    if (query.single)
        return found.Count() == 0 ? nullptr : TwinOf(found[0]);

    // The managed array is made once, at its final size.
    RuntimeClass* elementClass = query.useSearchType ? matcher.klass : GetCommonScriptingClasses().component;
    const int32_t count = int32_t(found.Count());
    if (query.resultsList == nullptr)
    {
        ScriptingArray* array = ScriptingArrayNew(elementClass, sizeof(void*), count);
        for (int32_t i = 0; i < count; ++i)
            ScriptingArraySetObject(array, i, TwinOf(found[size_t(i)]));
        return array;
    }
    FillScriptingResultsList(query.resultsList, elementClass, count,
                             [&found](int32_t i) { return TwinOf(found[size_t(i)]); });
    return nullptr;
}

ManagedObject* GetComponentByType(GameObject& gameObject, ManagedObject* type)
{
    RuntimeClass* klass = ScriptingClassFromTypeObject(type);
    const int32_t id = klass ? RememberedClassIdForSearch(klass) : -1;
    if (id != -1)
    {
        // Ids of message parameter kinds stand for no component class.
        if (id < 0 || id >= kClassIdCount || FindClassRecord(id) == nullptr)
            return nullptr;
        Component* component = gameObject.QueryComponentDerivedFrom(id);
        return component ? TwinOf(component) : nullptr;
    }
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type;
    query.single = true;
    query.includeInactive = true;
    query.useSearchType = true;
    return GetComponentsOfType(query);
}
