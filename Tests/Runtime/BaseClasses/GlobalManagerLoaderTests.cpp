/*
 * Runs the two start-up steps that fill the global manager slots against a fake pair of data
 * files, and checks which objects are asked for, in which order, and what each failure returns.
 * FakeFiles installs itself as both stores, so the loader's requests come back to it and end up as
 * text in its call list. The tests compare that list, the returned error string and the filled
 * slots. The manager table must be filled before the fake files, because their contents are
 * derived from it. The slots and the stores are global state, which the fake's destructor puts
 * back.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/GlobalManagerLoader.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// A stored object of whatever registered class the fake file says; it stores nothing.
class StoredObject : public GlobalGameManager
{
public:
    StoredObject(MemoryLabel label, ClassID classID) : GlobalGameManager(label), m_StoredClassID(classID) {}
    // Reports the id given at construction, so this one C++ type can pose as the right class for a
    // slot or as a wrong one.
    ClassID GetDynamicClassID() const override { return m_StoredClassID; }

private:
    ClassID m_StoredClassID;
};

constexpr const char* kManagersFile = "globalgamemanagers";
constexpr const char* kAssetsFile = "globalgamemanagers.assets";

// Two files of (local id -> class id); the managers file maps local id n to instance id 1000 + 2n,
// the assets file to 3000 + 2n. Loading produces the object and enters it under its id.
class FakeFiles : public IPersistentObjectStore, public IGlobalManagerStore
{
public:
    // From here until destruction the loader's lookups and file requests reach this object, so
    // only one instance should exist at a time.
    FakeFiles()
    {
        SetPersistentObjectStore(this);
        SetGlobalManagerStore(this);
    }
    // The order matters: the stores are detached first, then the slots are emptied, and only then
    // are the objects destroyed, so no slot is left pointing at a deleted manager. Tests that loop
    // over cases rely on this to start each case with empty slots.
    ~FakeFiles() override
    {
        SetGlobalManagerStore(nullptr);
        SetPersistentObjectStore(nullptr);
        for (int slot = 0; slot < kManagerCount; ++slot)
            SetGlobalManager(slot, nullptr);
        for (Object* object : loaded)
            DestroySingleObject(object);
    }

    InstanceID GetInstanceIDFromPathAndLocalID(const char* path, int64_t localID) override
    {
        // Any path other than the assets file counts as the managers file. Local id 2 gives 1004
        // there, and local id 1 gives 3002 in the assets file.
        return InstanceID((std::strcmp(path, kAssetsFile) == 0 ? 3000 : 1000) + 2 * localID);
    }
    void LoadPreloadedAssets(Object& preloadData) override
    {
        calls.push_back("preload " + std::to_string(preloadData.GetInstanceID()));
    }
    bool LoadFileCompletely(const char* path) override
    {
        // Recorded before the result is returned, so a failed attempt still shows in the call
        // list.
        calls.push_back(std::string("load file ") + path);
        return loadFileSucceeds;
    }
    void RaiseNextInstanceID(InstanceID minimum) override { calls.push_back("raise " + std::to_string(minimum)); }

    // Reverses the id mapping: 1022 is below 3000, so it is looked up in the managers file as
    // (1022 - 1000) / 2 = 11. This holds only while the managers file's local ids stay below 1000.
    Object* LoadObject(InstanceID instanceID) override
    {
        const bool assets = instanceID >= 3000;
        const std::map<int64_t, ClassID>& file = assets ? assetsFile : managersFile;
        const auto entry = file.find((instanceID - (assets ? 3000 : 1000)) / 2);
        // A missing entry returns before anything is recorded, so a "load" line in the call list
        // means that an object was really produced.
        if (entry == file.end())
            return nullptr;
        calls.push_back("load " + std::to_string(instanceID));
        Object* object = MIREL_NEW(StoredObject, kMemBaseObject, kMemBaseObject, entry->second);
        // The id and the class are written before the object is entered in the map, so a lookup
        // cannot find it half set up.
        object->SetInstanceID(instanceID);
        object->SetClassBits();
        Object::RegisterInstanceIdLocked(*object);
        // The fake keeps every object it made, including those the loader refuses, and destroys
        // them at the end.
        loaded.push_back(object);
        return object;
    }
    Object* FindObjectBeingCreated(InstanceID) override { return nullptr; }
    Object* FindObjectFromLoadingThread(InstanceID) override { return nullptr; }
    ClassID GetStoredObjectClassID(InstanceID) override { return -1; }
    void ForgetInstanceID(InstanceID, bool) override {}

    // Every global manager slot with a registered class, at local id slot + 1, and the preload object.
    void FillCompleteFiles()
    {
        // Slots whose class id is -1 get no entry. Slot 0 becomes local id 1 and so instance id
        // 1002.
        for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
        {
            if (GetManagerTable().classIDs[slot] != -1)
                managersFile[slot + 1] = GetManagerTable().classIDs[slot];
        }
        assetsFile[1] = 150;
    }

    std::map<int64_t, ClassID> managersFile;
    std::map<int64_t, ClassID> assetsFile;
    bool loadFileSucceeds = true;
    std::vector<std::string> calls;
    std::vector<Object*> loaded;
};

// Builds the exact error text, line breaks included, because the tests compare whole strings. The
// slot number appears in it as the internal index.
std::string FailedToLoad(const char* name, int slot)
{
    return "Failed to load " + std::string(name) + " (internal index #" + std::to_string(slot) +
           ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support "
           "versions.";
}
}

TEST(GlobalManagerLoader, NoGraphicsStepLoadsTheSixStartUpManagersInOrder)
{
    FillManagerClassIds();
    FakeFiles files;
    files.FillCompleteFiles();
    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(kManagersFile).c_str()), "");
    // The load order is by slot 0, 1, 10, 6, 11, 19, not ascending. Slot 10, for example, is local
    // id 11 and so instance id 1022.
    const std::vector<std::string> expected = {"load 1002", "load 1004", "load 1022", "load 1014", "load 1024", "load 1040"};
    EXPECT_EQ(files.calls, expected);
    for (int slot : {0, 1, 10, 6, 11, 19})
    {
        ASSERT_TRUE(HasGlobalManager(slot)) << slot;
        EXPECT_EQ(GetGlobalManager(slot)->GetInstanceID(), 1000 + 2 * (slot + 1));
    }
    EXPECT_FALSE(HasGlobalManager(kManagerTagManager));
}

TEST(GlobalManagerLoader, NoGraphicsStepStopsAtTheFirstMissingOrMistypedManager)
{
    // Each case either removes the entry at localID or replaces its class with wrongClass. The
    // slot is localID - 1, and loadedSlots is how many of the six managers are in place when the
    // step gives up.
    struct Case { int64_t localID; bool remove; ClassID wrongClass; const char* name; int slot; size_t loadedSlots; };
    const Case cases[] = {
        // Not an InputManager at local id 2: refused, and the player settings before it stay loaded.
        {2, false, 78, "InputManager", 1, 1},
        {2, true, 0, "InputManager", 1, 1},
        // Not a registered class at all.
        {1, false, 323, "PlayerSettings", 0, 0},
        {20, true, 0, "RuntimeInitializeOnLoadManager", 19, 5},
    };
    FillManagerClassIds();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fake for each case, since its destructor empties the slots that the count below
        // starts from.
        FakeFiles files;
        files.FillCompleteFiles();
        if (c.remove)
            files.managersFile.erase(c.localID);
        else
            files.managersFile[c.localID] = c.wrongClass;
        EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(kManagersFile).c_str()), FailedToLoad(c.name, c.slot));
        EXPECT_FALSE(HasGlobalManager(c.slot));
        size_t loadedSlots = 0;
        for (int slot : {0, 1, 10, 6, 11, 19})
            loadedSlots += HasGlobalManager(slot) ? 1 : 0;
        // Managers loaded before the failure are kept. Slot 19 comes last in the order, so its
        // failure leaves five, while a failure at slot 0 leaves none.
        EXPECT_EQ(loadedSlots, c.loadedSlots);
    }
}

TEST(GlobalManagerLoader, GraphicsStepLoadsTheRegisteredGlobalSlotsThenTheAssets)
{
    FillManagerClassIds();
    FakeFiles files;
    files.FillCompleteFiles();
    // A scene manager in the file is never read here; a missing global one leaves its slot null.
    files.managersFile[kManagerRenderSettings + 1] = 104;
    files.managersFile.erase(kManagerAudioManager + 1);
    // A mistyped one is refused the same way.
    files.managersFile[kManagerTimeManager + 1] = 78;
    ASSERT_EQ(std::string(LoadGlobalManagersNoGraphics(kManagersFile).c_str()), "");
    // Drops the first step's loads, so that only requests made by the graphics step are counted.
    files.calls.clear();

    // A mask of -1 has every bit set, so no slot is masked out. Unlike the first step, this one
    // returns no error for a missing or mistyped manager.
    EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(kManagersFile, kAssetsFile, -1).c_str()), "");
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        const bool expected = slot < kFirstLevelManagerSlot && GetManagerTable().classIDs[slot] != -1 &&
                              slot != kManagerAudioManager && slot != kManagerTimeManager;
        EXPECT_EQ(HasGlobalManager(slot), expected) << slot;
    }
    // The six of the first step were found in memory, not loaded again.
    std::vector<std::string> tail(files.calls.end() - 4, files.calls.end());
    const std::vector<std::string> expected = {"load 3002", "preload 3002", "load file globalgamemanagers.assets",
                                               "raise 10000"};
    EXPECT_EQ(tail, expected);
    // 17 registered global slots, less the six already loaded and the missing audio manager.
    EXPECT_EQ(files.calls.size(), size_t(10 + 4));

    // The run-time ids now continue at -10,002 or below.
    Object* object = MIREL_NEW(StoredObject, kMemBaseObject, kMemBaseObject, 5);
    Object::AssignNewInstanceId(*object);
    // Not an exact value, because ids taken earlier in the same process may have moved the counter
    // further down.
    EXPECT_LE(object->GetInstanceID(), -10002);
    DestroySingleObject(object);
}

TEST(GlobalManagerLoader, GraphicsStepFailuresLeaveTheIdRangesAlone)
{
    // With preload false the assets file is left empty, otherwise its object at local id 1 gets
    // preloadClass. The calls are the full expected list, so a failing case also proves that
    // "raise" was never reached.
    struct Case { int32_t mask; bool preload; ClassID preloadClass; bool fileLoads; const char* error; std::vector<std::string> calls; };
    // An absent preload object leaves no "load" line, while one of the wrong class is loaded first
    // and then refused, with the same error. In both cases the assets file is not requested.
    const Case cases[] = {
        // A mask of 0 loads no manager but still the preload object and the assets.
        {0, true, 150, true, "", {"load 3002", "preload 3002", "load file globalgamemanagers.assets", "raise 10000"}},
        {0, false, 150, true, "PreloadData is missing. It should always be there.", {}},
        {0, true, 78, true, "PreloadData is missing. It should always be there.", {"load 3002"}},
        {0, true, 150, false, "PlayerInitEngineGraphics: Loading game manager assets failed",
         {"load 3002", "preload 3002", "load file globalgamemanagers.assets"}},
        // Only the time manager's bit.
        {1 << kManagerTimeManager, true, 150, true, "",
         {"load 1016", "load 3002", "preload 3002", "load file globalgamemanagers.assets", "raise 10000"}},
    };
    FillManagerClassIds();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        FakeFiles files;
        files.FillCompleteFiles();
        if (c.preload)
            files.assetsFile[1] = c.preloadClass;
        else
            files.assetsFile.clear();
        files.loadFileSucceeds = c.fileLoads;
        // The first step is not run here, so no manager is in memory beforehand and every load
        // appears in the list.
        EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(kManagersFile, kAssetsFile, c.mask).c_str()), c.error);
        EXPECT_EQ(files.calls, c.calls);
    }
}
