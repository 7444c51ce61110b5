#include "Runtime/Loading/UnloadUnusedAssets.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Loading/PreloadData.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
template <class T>
T* Make(ClassID classID)
{
    return static_cast<T*>(ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

bool Alive(InstanceID id)
{
    return FindObjectInInstanceIDMap(id) != nullptr;
}

// Asks the root callbacks to keep one id.
InstanceID s_RootFromCallback = 0;
void MarkRootFromCallback(GarbageCollectorRoots& roots)
{
    roots.MarkInstanceID(s_RootFromCallback);
}

// Records what the collection asks of the scripting bridge; one asset is reachable from "statics".
class FakeScripting final : public UnusedAssetsScripting
{
public:
    void* BeginScan(size_t, MarkFunction mark, void* userData) override
    {
        m_Mark = mark;
        m_UserData = userData;
        return this;
    }
    void ScanBehaviour(void*, Object&) override {}
    void ScanStatics(void*) override { m_Mark(&staticAsset, 1, m_UserData); }
    void EndScan(void*) override { ++ended; }
    void CallDisableBeforeUnload(Object&) override {}

    InstanceID staticAsset = 0;
    int ended = 0;

private:
    MarkFunction m_Mark = nullptr;
    void* m_UserData = nullptr;
};
} // namespace

TEST(UnloadUnusedAssets, DeletesWhatOnlyListsAndBundlesHoldAndKeepsTheRoots)
{
    // Held only by a preload list (kept itself by its flag, but never followed).
    PreloadData* preload = Make<PreloadData>(PreloadData::kClassID);
    preload->SetHideFlags(32);
    Object* listed = Make<Object>(43);
    preload->m_Assets.push_back(PPtr<Object>(listed->GetInstanceID()));

    // Held only by a bundle's tables: the bundle is not considered at all.
    AssetBundle* bundle = Make<AssetBundle>(AssetBundle::kClassID);
    Object* inBundle = Make<Object>(43);
    bundle->m_PreloadTable.push_back(PPtr<Object>(inBundle->GetInstanceID()));

    // A kept persistent object keeps what it refers to; an unkept one goes with its mesh.
    MeshFilter* kept = Make<MeshFilter>(33);
    kept->SetIsPersistent(true);
    kept->SetHideFlags(32);
    Object* keptMesh = Make<Object>(43);
    kept->SetSharedMesh(keptMesh->GetInstanceID());
    MeshFilter* dropped = Make<MeshFilter>(33);
    dropped->SetIsPersistent(true);
    Object* droppedMesh = Make<Object>(43);
    dropped->SetSharedMesh(droppedMesh->GetInstanceID());

    // The keep flag counts among other hide flags: the built-in textures carry 61.
    Object* hiddenKept = Make<Object>(43);
    hiddenKept->SetHideFlags(61);

    // A run-time component is a root and keeps its mesh.
    MeshFilter* component = Make<MeshFilter>(33);
    Object* componentMesh = Make<Object>(43);
    component->SetSharedMesh(componentMesh->GetInstanceID());

    Object* fromCallback = Make<Object>(43);
    s_RootFromCallback = fromCallback->GetInstanceID();
    GetGlobalCallbacks().garbageCollectRoots.Register(&MarkRootFromCallback);

    Object* fromStatics = Make<Object>(43);
    FakeScripting scripting;
    scripting.staticAsset = fromStatics->GetInstanceID();
    UnusedAssetsScripting* previous = GetUnusedAssetsScripting();
    SetUnusedAssetsScripting(&scripting);

    const std::vector<InstanceID> gone = {listed->GetInstanceID(), inBundle->GetInstanceID(),
                                          dropped->GetInstanceID(), droppedMesh->GetInstanceID()};
    const std::vector<InstanceID> stay = {preload->GetInstanceID(),       bundle->GetInstanceID(),
                                          kept->GetInstanceID(),          keptMesh->GetInstanceID(),
                                          component->GetInstanceID(),     componentMesh->GetInstanceID(),
                                          fromCallback->GetInstanceID(),  fromStatics->GetInstanceID(),
                                          hiddenKept->GetInstanceID()};
    const size_t before = GetInstanceIDMapSize();
    LogCapture log;
    CollectUnusedAssets(true);
    GetGlobalCallbacks().garbageCollectRoots.Unregister(&MarkRootFromCallback);
    SetUnusedAssetsScripting(previous);

    for (InstanceID id : gone)
        EXPECT_FALSE(Alive(id)) << id;
    for (InstanceID id : stay)
        EXPECT_TRUE(Alive(id)) << id;
    EXPECT_EQ(scripting.ended, 1);
    const std::string first = "\nUnloading " + std::to_string(before - GetInstanceIDMapSize()) +
                              " unused Assets to reduce memory usage. Loaded Objects now: " +
                              std::to_string(GetInstanceIDMapSize()) + ".\n";
    EXPECT_NE(log.Text().find(first), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Total: "), std::string::npos);
    EXPECT_NE(log.Text().find(" ms  DeleteObjects: "), std::string::npos);

    // Without the managed pass the static field keeps nothing; a second run with nothing to
    // unload still reports.
    SetUnusedAssetsScripting(&scripting);
    CollectUnusedAssets(false);
    SetUnusedAssetsScripting(previous);
    EXPECT_FALSE(Alive(scripting.staticAsset));
    log.Clear();
    CollectUnusedAssets(false);
    EXPECT_NE(log.Text().find("\nUnloading 0 unused Assets"), std::string::npos);

    for (InstanceID id : stay)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroySingleObject(object);
}
