/*
 * Turns a fixed table of asset names, classes and local identifiers into objects loaded on demand.
 * RegisterBuiltinResources obtains an instance id for each row and sorts the entries;
 * GetBuiltinResource finds an entry by binary search and dereferences its id;
 * UnloadBuiltinResources destroys what is in memory. Registration has to come before a lookup can
 * succeed, and unloading has to come before the instance is destroyed, since it walks the entry
 * list. The free functions at the end manage the single instance that holds this state.
 */
#include "Runtime/Misc/BuiltinResources.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Persistence/PersistentManager.h"

#include <algorithm>
#include <cstring>

namespace
{
// A row known at compile time. It has no instance id, because the persistent manager gives that
// out at run time.
struct ListedResource
{
    // Together with the resource file path this identifies the object, so it must match the
    // identifier inside that file.
    int64_t localIdentifier;
    const char* name;
    ClassID classID;
};

// In the order of registration. "Arial.ttf" stands three times (the font's material, the font and
// its texture): only the class tells them apart.
constexpr ListedResource kBuiltinResourceList[] = {
    {17, "Internal-ErrorShader.shader", 48},
    {62, "Camera-DepthNormalTexture.shader", 48},
    {64, "Internal-PrePassCollectShadows.shader", 48},
    {65, "Internal-CombineDepthNormals.shader", 48},
    {66, "Internal-BlitCopy.shader", 48},
    {68, "Internal-Clear.shader", 48},
    {69, "Internal-Colored.shader", 48},
    {102, "Internal-Flare.shader", 48},
    {105, "Internal-Halo.shader", 48},
    {10001, "Soft.psd", 28},
    {9000, "Internal-GUITextureClip.shader", 48},
    {9001, "Internal-GUITextureClipText.shader", 48},
    {9002, "Internal-GUITexture.shader", 48},
    {9003, "Internal-GUITextureBlit.shader", 48},
    {10100, "Arial.ttf", 21},
    {10101, "Font.shader", 48},
    {10102, "Arial.ttf", 128},
    {10103, "Arial.ttf", 28},
    {10202, "Cube.fbx", 43},
    {10206, "New-Cylinder.fbx", 43},
    {10207, "New-Sphere.fbx", 43},
    {10208, "New-Capsule.fbx", 43},
    {10209, "New-Plane.fbx", 43},
    {10210, "Quad.fbx", 43},
    {10211, "icosphere.fbx", 43},
    {10212, "icosahedron.fbx", 43},
    {10213, "pyramid.fbx", 43},
    {10200, "Sphere.fbx", 43},
    {10203, "Cylinder.fbx", 43},
    {10204, "Plane.fbx", 43},
    {10205, "Capsule.fbx", 43},
    {10401, "EscToExit_back.png", 28},
    {10402, "EscToExit_text.png", 28},
    {10411, "WarningSign.psd", 28},
    {10753, "Sprites-Default.shader", 48},
    {10754, "Sprites-Default.mat", 21},
    {11000, "GameSkin/GameSkin.guiskin", 114},
    {11001, "GameSkin/box.png", 28},
    {11002, "GameSkin/button active.png", 28},
    {11003, "GameSkin/button hover.png", 28},
    {11004, "GameSkin/button on hover.png", 28},
    {11005, "GameSkin/button on.png", 28},
    {11006, "GameSkin/button.png", 28},
    {11007, "GameSkin/horizontal scrollbar thumb.png", 28},
    {11008, "GameSkin/horizontal scrollbar.png", 28},
    {11009, "GameSkin/horizontalslider.png", 28},
    {11010, "GameSkin/slider thumb active.png", 28},
    {11011, "GameSkin/slider thumb.png", 28},
    {11012, "GameSkin/slidert humb hover.png", 28},
    {11013, "GameSkin/toggle active.png", 28},
    {11014, "GameSkin/toggle hover.png", 28},
    {11015, "GameSkin/toggle on hover.png", 28},
    {11016, "GameSkin/toggle on.png", 28},
    {11017, "GameSkin/toggle on active.png", 28},
    {11018, "GameSkin/toggle.png", 28},
    {11019, "GameSkin/vertical scrollbar thumb.png", 28},
    {11020, "GameSkin/vertical scrollbar.png", 28},
    {11021, "GameSkin/verticalslider.png", 28},
    {11022, "GameSkin/window on.png", 28},
    {11023, "GameSkin/window.png", 28},
    {11024, "GameSkin/textfield.png", 28},
    {11025, "GameSkin/textfield on.png", 28},
    {11026, "GameSkin/textfield hover.png", 28},
    {11998, "DeveloperConsole", 115},
    {11999, "UserAuthorizationDialog", 115},
    {12001, "GUISkin", 115},
};

// What start-up code may ask for before the list is registered; everything else is not there yet.
constexpr const char* kNamesBeforeRegistration[] = {
    "Internal-Halo.shader", "Internal-GUITexture.shader", "Soft.psd",
    "UI/UI-Default.shader", "UI/UI-DefaultFont.shader", "Normal-Diffuse.shader",
};

// The comparison is exact, case included: "soft.psd" is not accepted for "Soft.psd".
bool IsAskedBeforeRegistration(const char* name)
{
    for (const char* allowed : kNamesBeforeRegistration)
    {
        if (std::strcmp(name, allowed) == 0)
            return true;
    }
    return false;
}

// Both the sort and the search use this order, and the search is only valid while they agree. The
// class decides between equal names, so the three "Arial.ttf" entries stand as 21, 28, 128. Names
// compare by byte, which puts "Quad.fbx" before "icosphere.fbx".
bool EntryBefore(const BuiltinResourceEntry& entry, const char* name, ClassID classID)
{
    const int order = std::strcmp(entry.name, name);
    return order < 0 || (order == 0 && entry.classID < classID);
}

RuntimeStatic<BuiltinResources> s_BuiltinResources(kMemResource, "Resource", "BuiltinResources",
                                                   kRuntimeStaticCreateOnInitialize);
} // namespace

void BuiltinResources::RegisterBuiltinResources()
{
    m_ResourceFilePath = kResourceFilePath;
    PersistentManager& persistentManager = GetPersistentManager();
    // Starting from an empty list keeps a repeated registration from doubling the entries.
    m_Entries.clear();
    for (const ListedResource& listed : kBuiltinResourceList)
    {
        const InstanceID instanceID =
            persistentManager.InstanceIDForPathObject(m_ResourceFilePath, listed.localIdentifier);
        // Copies only the name pointer; the text is a string literal in the table and outlives the
        // entry.
        m_Entries.push_back(BuiltinResourceEntry{listed.name, listed.classID, listed.localIdentifier, instanceID});
    }
    // The table is not in name order, so a binary search would miss entries without this sort.
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b)
              { return EntryBefore(a, b.name, b.classID); });
    m_Registered = true;
}

Object* BuiltinResources::GetBuiltinResource(ClassID classID, const char* name)
{
    // Tested first, because strcmp must not be given a null pointer.
    if (name == nullptr)
        return nullptr;
    // Decides only between silence and an error. Before registration the list is empty, so an
    // accepted name is not found either, but it goes on to the logged message.
    if (!m_Registered && !IsAskedBeforeRegistration(name))
        return nullptr;

    // Gives the first entry not before the wanted name and class. For "Arial.ttf" with class 48
    // that is the entry of class 128, which is why name and class are compared again below.
    const BuiltinResourceEntry* found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                         [classID](const BuiltinResourceEntry& entry, const char* key)
                         { return EntryBefore(entry, key, classID); });
    InstanceID instanceID = 0;
    // The listed class must equal classID here, so asking for a base class of the listed one finds
    // nothing. The derived-class test below looks at the loaded object instead.
    if (found != m_Entries.end() && found->classID == classID && std::strcmp(found->name, name) == 0)
        instanceID = found->instanceID;

    Object* object = DereferenceInstanceID(instanceID);
    // The range is tested before IsDerivedFrom sees the id. The template overload casts the result
    // to T without a test of its own and depends on this one.
    if (object != nullptr && classID >= 0 && classID < kClassIdCount && IsDerivedFrom(*object, classID))
        return object;

    // An unlisted name, a failed load and a wrong class all end here with the same text, so the
    // log does not tell them apart.
    core::string message("The resource ");
    message.append(name);
    message.append(" could not be loaded from the resource file!");
    LogMessage(message.c_str(), 0, "", 0, kLogError, 0, 0, 0);
    return nullptr;
}

void BuiltinResources::UnloadBuiltinResources()
{
    for (const BuiltinResourceEntry& entry : m_Entries)
    {
        Object* object;
        {
            // Looks only among objects already in memory, so nothing is loaded just to be
            // destroyed. The lock covers the lookup alone and is released before the destruction
            // starts.
            Mutex::AutoLock lock(GetObjectMutex());
            object = FindObjectInInstanceIDMap(entry.instanceID);
        }
        DestroySingleObject(object);
    }
    // m_Registered keeps its value, so a later lookup finds no entry and ends in the logged error.
    m_Entries.clear();
}

void RegisterBuiltinResourcesModule(RuntimeCallbackRegistry& registry)
{
    s_BuiltinResources.Register(registry, 0);
}

void CreateBuiltinResources()
{
    s_BuiltinResources.Create();
}

// Frees the instance with its entry list, not the loaded assets; those are destroyed by
// UnloadBuiltinResources, which needs the list.
void DestroyBuiltinResources()
{
    s_BuiltinResources.Destroy();
}

BuiltinResources& GetResourceManagerBuiltins()
{
    return *s_BuiltinResources;
}
