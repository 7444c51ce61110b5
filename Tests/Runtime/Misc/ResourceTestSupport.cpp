/*
 * Makes one C++ type answer for several class ids, writes instances of it into serialized files,
 * and tracks the instances that are alive. Constructor and destructor keep a shared set up to
 * date, and loading appends each value to a shared list that tests can compare. The fixture clears
 * that list and creates the persistent manager before a test, then destroys leftover objects, the
 * manager and the folder in that order.
 */
#include "Tests/Runtime/Misc/ResourceTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFileWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

namespace
{
std::mutex s_AssetsMutex;
std::set<ResourceTestAsset*> s_Assets;

// The produce callback receives no class id, so each id gets its own instantiation. Without the
// assignment the object would answer with its default, 312.
template <ClassID kID>
Object* ProduceTestAsset(MemoryLabel label, ObjectCreationMode)
{
    ResourceTestAsset* asset = MIREL_NEW(ResourceTestAsset, label, label);
    asset->m_AnswerClassID = kID;
    return asset;
}

template <ClassID kID, ClassID kBase>
void RegisterTestAssetClass()
{
    // Static, so the characters behind c_str() outlive this call. For id 313 the name is
    // "ResourceTestAsset313".
    static const std::string name = "ResourceTestAsset" + std::to_string(kID);
    AddClassRecord(kID, kBase, name.c_str(), int32_t(sizeof(ResourceTestAsset)), &ProduceTestAsset<kID>, false);
}
} // namespace

ResourceTestAsset::ResourceTestAsset(MemoryLabel label) : ResourceTestFields(label)
{
    std::lock_guard<std::mutex> lock(s_AssetsMutex);
    s_Assets.insert(this);
}

ResourceTestAsset::~ResourceTestAsset()
{
    std::lock_guard<std::mutex> lock(s_AssetsMutex);
    s_Assets.erase(this);
}

void ResourceTestAsset::InitializeAfterLoad(int)
{
    LoadedAssetValues().push_back(m_Value);
}

template <class TransferFunction>
void ResourceTestFields::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ResourceTestFields)

void RegisterResourceTestClasses()
{
    // SetUpTestSuite runs once per suite, so a second suite on this fixture arrives here again and
    // must not register twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddClassRegistration(kTestShaderClass, &RegisterTestAssetClass<kTestShaderClass, 48>, nullptr, nullptr, nullptr);
    AddClassRegistration(kTestTextureClass, &RegisterTestAssetClass<kTestTextureClass, 28>, nullptr, nullptr, nullptr);
    AddClassRegistration(kTestFontClass, &RegisterTestAssetClass<kTestFontClass, 128>, nullptr, nullptr, nullptr);
    AddClassRegistration(kTestMaterialClass, &RegisterTestAssetClass<kTestMaterialClass, 21>, nullptr, nullptr,
                         nullptr);
    AddClassRegistration(kTestScriptClass, &RegisterTestAssetClass<kTestScriptClass, 115>, nullptr, nullptr, nullptr);
    AddClassRegistration(kTestMeshClass, &RegisterTestAssetClass<kTestMeshClass, 43>, nullptr, nullptr, nullptr);
    InitializeClassRegistry();
}

std::vector<int32_t>& LoadedAssetValues()
{
    static std::vector<int32_t> values;
    return values;
}

std::vector<ResourceTestAsset*> LiveTestAssets()
{
    std::lock_guard<std::mutex> lock(s_AssetsMutex);
    // A copy, because deleting an asset runs its destructor, which takes the same mutex and erases
    // from the set. Walking the set itself while deleting would break the iteration.
    return std::vector<ResourceTestAsset*>(s_Assets.begin(), s_Assets.end());
}

dynamic_array<uint8_t> TestAssetFile(const std::vector<StoredAsset>& assets)
{
    SerializedFileWriter writer{SerializedFileWriteSettings()};
    for (const StoredAsset& stored : assets)
    {
        // The asset dies at the end of each pass, before Write runs, and leaves the live set with
        // it.
        ResourceTestAsset asset(kMemBaseObject);
        asset.m_AnswerClassID = stored.classID;
        asset.m_Value = stored.value;
        EXPECT_TRUE(writer.AddObject(stored.pathID, asset));
    }
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

void ResourceFileTest::SetUp()
{
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/resources-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    m_Folder = made;
    CreatePersistentManager();
    LoadedAssetValues().clear();
}

void ResourceFileTest::TearDown()
{
    for (Object* object : m_Owned)
        DestroySingleObject(object);
    m_Owned.clear();
    // The snapshot is taken after the owned objects are gone, so assets destroyed along with them
    // are no longer in it.
    for (ResourceTestAsset* asset : LiveTestAssets())
    {
        Mutex::AutoLock lock(GetObjectMutex());
        DeleteObjectInternal(asset);
    }
    CleanupPersistentManager();
    // With an error code, remove_all reports failure without throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
}

void ResourceFileTest::WriteFile(const std::string& name, const dynamic_array<uint8_t>& bytes)
{
    const std::string path = m_Folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the bytes to disk before the name can lead a reader to the path.
    out.close();
    GetPersistentManager().SetPathRemap(core::string(name.c_str()), core::string(path.c_str()));
}
