#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

// The script methods that run when the game's first scene loads, and the manager that calls them.

class InitializeAfterLoadQueue;
#include <vector>

// The script methods marked to run when the game's first scene loads, as the build recorded them:
// each class by assembly, namespace and name, each method by name, and four ordered lists of the
// methods (the engine's and the game's, before and after the first scene's objects are woken).
// Global manager slot 19. Main thread.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, 300)

public:
    struct ClassInfo
    {
        MIREL_DECLARE_SERIALIZE(ClassInfo)
        // The fewest stored bytes of one: four ints, an empty name and the flag. A stored count is
        // checked against it before the list is sized.
        static constexpr uint64_t kMinimumStoredSize = 21;

        int32_t assemblyNameIndex = 0;
        int32_t namespaceIndex = 0;
        core::string className;
        int32_t numOfMethods = 0;
        int32_t methodIndex = 0;
        bool isEngineClass = false;
    };

    struct ClassMethodInfo
    {
        MIREL_DECLARE_SERIALIZE(ClassMethodInfo)
        // Two ints and an empty name.
        static constexpr uint64_t kMinimumStoredSize = 12;

        int32_t classIndex = 0;
        core::string methodName;
        int32_t orderNumber = 0;
    };

    explicit RuntimeInitializeOnLoadManager(MemoryLabel label);

    // Hooks the two runs into scene loading, before and after a scene's objects are woken; the
    // clean-up removes them. Class start-up and shut-down callbacks.
    static void InitializeClass();
    static void CleanupClass();

    const std::vector<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    const std::vector<core::string>& GetNamespaceNames() const { return m_NamespaceNames; }
    const std::vector<ClassInfo>& GetClassInfos() const { return m_ClassInfos; }
    const std::vector<ClassMethodInfo>& GetClassMethodInfos() const { return m_ClassMethodInfos; }
    const std::vector<int32_t>& GetBeforeEngineOrders() const { return m_BeforeEngineOrders; }
    const std::vector<int32_t>& GetAfterEngineOrders() const { return m_AfterEngineOrders; }
    const std::vector<int32_t>& GetBeforeOrders() const { return m_BeforeOrders; }
    const std::vector<int32_t>& GetAfterOrders() const { return m_AfterOrders; }

private:
    std::vector<core::string> m_AssemblyNames;
    std::vector<core::string> m_NamespaceNames;
    std::vector<ClassInfo> m_ClassInfos;
    std::vector<ClassMethodInfo> m_ClassMethodInfos;
    std::vector<int32_t> m_BeforeEngineOrders;
    std::vector<int32_t> m_AfterEngineOrders;
    std::vector<int32_t> m_BeforeOrders;
    std::vector<int32_t> m_AfterOrders;
};

// The manager in global manager slot 19, or null while none is loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

// Finds each listed method by namespace, class and name and calls it without target or
// arguments, in list order. An index outside its table, a class or a method that cannot be found
// is skipped without a message; a method that throws is logged and the walk goes on.
void RunMethodList(const RuntimeInitializeOnLoadManager& manager, const std::vector<int32_t>& list);

// The scene-loading hooks: only the start-up load of the first scene (load mode 2) and load mode 4
// run anything: the engine's list, then the game's, before the scene's objects are woken and
// after. Nothing without a manager in slot 19. Main thread.
void RunBeforeSceneAwake(int32_t sceneHandle, InitializeAfterLoadQueue& queue, int32_t loadMode);
void RunAfterSceneAwake(int32_t sceneHandle, InitializeAfterLoadQueue& queue, int32_t loadMode);
