#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/IDCollectorFunctor.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Tools/ContentBuilder/ContentError.h"
#include "Tools/ContentBuilder/ContentSourceReader.h"
#include "Tools/ContentBuilder/GIContent.h"
#include "Tools/ContentBuilder/ObjectBuilder.h"
#include "Tools/ContentBuilder/Levels/SceneObjectSets.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

// The build in its steps: every source read (ContentSourceReader.h), every object produced with
// its class's defaults so that references between them resolve, each serialized file's objects
// built (ObjectBuilder.h), the bundles' preload runs filled from what every file was built with,
// each file written, and every object released. The JSON library stays out of this unit.

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;

// References while a build runs: every object of the build is live, so a stored key maps to the
// live object's instance id and back, relative to the file being worked on. Keys of objects the
// build does not make get ids of their own, odd and negative, which no engine object ever has.
class BuildReferenceKeys : public IFileKeyRemapper
{
public:
    void SetCurrentFile(const FileSource* file) { m_Current = file; }

    void AddLiveObject(const std::string& dataName, int64_t pathID, InstanceID instanceID)
    {
        m_ByKey[{dataName, pathID}] = instanceID;
        m_ByID[instanceID] = {dataName, pathID};
    }

    void InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
        const auto found = m_ByID.find(instanceID);
        if (found == m_ByID.end() || m_Current == nullptr)
            return;
        const int32_t index = FileIndexOf(found->second.first);
        if (index < 0)
            return;
        fileID = index;
        pathID = found->second.second;
    }

    InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) override
    {
        if (m_Current == nullptr || fileID < 0 || size_t(fileID) > m_Current->externals.size())
            return 0;
        const std::string& dataName = fileID == 0 ? m_Current->source->dataName : m_Current->externals[size_t(fileID - 1)];
        const std::pair<std::string, int64_t> key{dataName, pathID};
        const auto found = m_ByKey.find(key);
        if (found != m_ByKey.end())
            return found->second;
        const InstanceID made = m_NextUnmadeID;
        m_NextUnmadeID -= 2;
        AddLiveObject(dataName, pathID, made);
        return made;
    }

    // The data name and path id an instance id of the build stands for, or null.
    const std::pair<std::string, int64_t>* FindKey(InstanceID instanceID) const
    {
        const auto found = m_ByID.find(instanceID);
        return found == m_ByID.end() ? nullptr : &found->second;
    }

private:
    // 0 for the current file, 1 + the externals index, -1 when it is neither.
    int32_t FileIndexOf(const std::string& dataName) const
    {
        if (dataName == m_Current->source->dataName)
            return 0;
        for (size_t i = 0; i < m_Current->externals.size(); ++i)
        {
            if (m_Current->externals[i] == dataName)
                return int32_t(i + 1);
        }
        return -1;
    }

    const FileSource* m_Current = nullptr;
    std::map<std::pair<std::string, int64_t>, InstanceID> m_ByKey;
    std::unordered_map<InstanceID, std::pair<std::string, int64_t>> m_ByID;
    InstanceID m_NextUnmadeID = -1;
};

// Installs the build's reference mapping for its lifetime and puts the previous one back.
class ScopedFileKeyRemapper
{
public:
    explicit ScopedFileKeyRemapper(IFileKeyRemapper* remapper) : m_Previous(GetFileKeyRemapper())
    {
        SetFileKeyRemapper(remapper);
    }
    ~ScopedFileKeyRemapper() { SetFileKeyRemapper(m_Previous); }
    ScopedFileKeyRemapper(const ScopedFileKeyRemapper&) = delete;
    ScopedFileKeyRemapper& operator=(const ScopedFileKeyRemapper&) = delete;

private:
    IFileKeyRemapper* m_Previous;
};

class Builder
{
public:
    bool Run(const std::vector<ContentSource>& sources, BuiltContent& built, std::string& error);

private:
    void ReadSource(const ContentSource& source);
    void NameArchiveMembers(FileSource& archive);
    void ProduceObjects();
    void LinkScripts();
    void FillClassHashes();
    void BuildObjects(size_t fileIndex);
    // Bakes a scene's realtime GI, then builds the objects that take its output.
    void BuildGIObjects(size_t fileIndex, BuiltContent& built);
    void FillPreloadRuns();
    void FillBundle(FileSource& file);
    void WriteFile(size_t fileIndex, BuiltContent& built);
    void ReleaseObjects();

    // The sources with their object sets inserted; the files point into them.
    std::vector<ContentSource> m_Sources;
    std::vector<std::unique_ptr<FileSource>> m_Files;
    // One per file of m_Files, made when its objects are built; null for archives.
    std::vector<std::unique_ptr<SerializedFileWriter>> m_Writers;
    BuildReferenceKeys m_Keys;
    // Data names of the bundle files the builder renamed and of the files with a path of their own
    // ("referencedAs"), and the paths other files reference them by.
    std::map<std::string, std::string> m_ArchivePaths;
    ObjectBuilder m_Objects{m_Files};
};

void Builder::ReadSource(const ContentSource& source)
{
    if (source.dataName.empty())
        Fail(source.path + ": names no data file");
    if (FindFileSource(m_Files, source.dataName) != nullptr)
        Fail(source.path + ": the data file '" + source.dataName + "' is described twice");
    m_Files.push_back(ReadContentSource(source));
}

void Builder::ProduceObjects()
{
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        for (ObjectSource& source : file->objects)
        {
            source.object = ProduceObject(source.classID, 0, kMemBaseObject, kCreateObjectDefault);
            if (source.object == nullptr)
                Fail(file->source->path + ": object '" + source.name + "': the class '" +
                     ClassIdToName(source.classID) + "' made no object");
            source.object->ResetToDefaults();
            m_Keys.AddLiveObject(file->source->dataName, source.pathID, source.object->GetInstanceID());
        }
    }
}

// Script assets first, in every file: a script component binds to its script, wherever that is
// stored, before its own fields are set.
void Builder::LinkScripts()
{
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        if (file->isArchive)
            continue;
        m_Keys.SetCurrentFile(file.get());
        for (ObjectSource& source : file->objects)
        {
            if (IsDerivedFrom(source.classID, MonoScript::kClassID))
                m_Objects.LinkScript(*file, source);
        }
    }
    m_Keys.SetCurrentFile(nullptr);
}

void Builder::ReleaseObjects()
{
    // Links between the objects go first, then the objects. The defaults are read with their own
    // file current: a script component's defaults name its script, which it keeps.
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        m_Keys.SetCurrentFile(file->isArchive ? nullptr : file.get());
        for (ObjectSource& source : file->objects)
            RestoreStoredDefaults(source);
    }
    m_Keys.SetCurrentFile(nullptr);
    Mutex::AutoLock lock(GetObjectMutex());
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        for (ObjectSource& source : file->objects)
        {
            DeleteObjectInternal(source.object);
            source.object = nullptr;
        }
    }
}

// The scene name a scene bundle's container key stands for: its file name without extension.
std::string SceneNameOfKey(const std::string& key)
{
    const core::string name = AssetBundle::FileNameOfKey(core::string(key.c_str()));
    return std::string(name.c_str(), name.size());
}

// A bundle archive's files get the names the bundle loader mounts by: an ordinary bundle's first
// file "CAB-" and a hash of the bundle's name; a scene bundle's first file the shared assets of its
// first scene, "BuildPlayer-<scene>.sharedAssets", and each scene file "BuildPlayer-<scene>". The
// archive is then mounted under "archive:/" and the first name (its extension dropped for scene
// bundles), and the build's other files reference the renamed files by those paths.
void Builder::NameArchiveMembers(FileSource& archive)
{
    BuiltArchive& out = archive.archive;
    out.storedNames = out.files;
    const FileSource* first = out.files.empty() ? nullptr : FindFileSource(m_Files, out.files[0]);
    if (first == nullptr || first->bundle == nullptr)
        return;
    const BundleSource& bundle = *first->bundle;
    std::string folder;
    if (!bundle.scenes)
    {
        out.storedNames[0] = BundleFileName(bundle.name);
        folder = out.storedNames[0];
    }
    else
    {
        if (bundle.assets.empty())
            Fail(first->source->path + ": bundle: a scene bundle needs at least one scene");
        folder = "BuildPlayer-" + SceneNameOfKey(bundle.assets[0].first);
        out.storedNames[0] = folder + ".sharedAssets";
        for (const auto& [key, dataName] : bundle.assets)
        {
            const auto member = std::find(out.files.begin(), out.files.end(), dataName);
            if (member == out.files.end() || member == out.files.begin())
                Fail(first->source->path + ": bundle: the scene '" + key + "' names '" + dataName +
                     "', which is no other file of the bundle's archive");
            out.storedNames[size_t(member - out.files.begin())] = "BuildPlayer-" + SceneNameOfKey(key);
        }
    }
    for (size_t i = 0; i < out.files.size(); ++i)
        m_ArchivePaths[out.files[i]] = "archive:/" + folder + "/" + out.storedNames[i];
}

// Every object of the build takes the state it was built with for the time the runs are filled,
// so that the walk follows its references to the objects they name, in its own file or another.
// Each is read with its own file current: its stored file ids are relative to it.
void Builder::FillPreloadRuns()
{
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        m_Keys.SetCurrentFile(file->isArchive ? nullptr : file.get());
        for (ObjectSource& source : file->objects)
            ReadBuiltState(source);
    }
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        if (!file->isArchive && file->bundle != nullptr)
            FillBundle(*file);
    }
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        m_Keys.SetCurrentFile(file->isArchive ? nullptr : file.get());
        for (ObjectSource& source : file->objects)
            RestoreStoredDefaults(source);
    }
    m_Keys.SetCurrentFile(nullptr);
}

// The bundle object's container in key order, each asset's preload run being the asset and then
// the objects of the build its followed references reach, ordered by file id and path id in the
// bundle's file so that the bytes do not depend on instance ids. The run names them by file, so
// each must be in the bundle's file or one of its externals. A scene bundle's entries name scenes,
// which are loaded as scenes: they carry no asset and no preload run.
void Builder::FillBundle(FileSource& file)
{
    m_Keys.SetCurrentFile(&file);
    const BundleSource& source = *file.bundle;
    AssetBundle& bundle = static_cast<AssetBundle&>(*file.objects[source.objectIndex].object);
    std::vector<std::pair<std::string, std::string>> assets = source.assets;
    std::stable_sort(assets.begin(), assets.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, name] : assets)
    {
        if (source.scenes)
        {
            AssetInfo info;
            info.preloadIndex = int32_t(bundle.m_PreloadTable.size());
            bundle.m_Container.emplace(core::string(key.c_str()), info);
            continue;
        }
        Object& asset = *file.objects[file.objectsByName.at(name)].object;
        InstanceIDSet reached;
        CollectReferencedObjects(asset, reached);
        std::vector<std::pair<std::pair<int32_t, int64_t>, InstanceID>> byFileKey;
        for (InstanceID id : reached)
        {
            if (id == asset.GetInstanceID())
                continue;
            int32_t fileID = 0;
            int64_t pathID = 0;
            m_Keys.InstanceIDToFileKey(id, fileID, pathID);
            if (pathID == 0)
            {
                const std::pair<std::string, int64_t>* where = m_Keys.FindKey(id);
                const FileSource* holder = where != nullptr ? FindFileSource(m_Files, where->first) : nullptr;
                std::string object = "an object";
                if (holder != nullptr)
                {
                    for (const ObjectSource& candidate : holder->objects)
                        if (candidate.pathID == where->second)
                            object = "'" + candidate.name + "'";
                }
                Fail(file.source->path + ": bundle: the asset '" + key + "' reaches " + object + " of '" +
                     (where != nullptr ? where->first : std::string()) + "', which is not among the file's externals");
            }
            byFileKey.push_back({{fileID, pathID}, id});
        }
        std::sort(byFileKey.begin(), byFileKey.end());
        AssetInfo info;
        info.preloadIndex = int32_t(bundle.m_PreloadTable.size());
        info.preloadSize = int32_t(byFileKey.size() + 1);
        info.asset = PPtr<Object>(asset.GetInstanceID());
        bundle.m_PreloadTable.push_back(info.asset);
        for (const auto& entry : byFileKey)
            bundle.m_PreloadTable.push_back(PPtr<Object>(entry.second));
        bundle.m_Container.emplace(core::string(key.c_str()), info);
    }
    if (!bundle.m_Container.empty())
        bundle.m_MainAsset = bundle.m_Container.begin()->second;
    bundle.m_AssetBundleName.Assign(source.name.c_str(), kMemString);
    bundle.m_Dependencies.resize(source.dependencies.size());
    for (size_t i = 0; i < source.dependencies.size(); ++i)
        bundle.m_Dependencies[i].Assign(source.dependencies[i].c_str(), kMemString);
    bundle.m_IsStreamedSceneAssetBundle = source.scenes;
    bundle.RebuildLookups();
    m_Keys.SetCurrentFile(nullptr);
}

// The build settings carry the layout hash of every engine class the build stores, as the type
// tables of its files do, so that a later build's files without type trees can be checked
// against them. Script components are left out: their layouts are their scripts'.
void Builder::FillClassHashes()
{
    std::map<int32_t, Hash128> hashes;
    std::vector<BuildSettings*> settings;
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        for (ObjectSource& source : file->objects)
        {
            Object& object = *source.object;
            const int32_t classID = object.GetDynamicClassID();
            if (classID == BuildSettings::kClassID)
                settings.push_back(static_cast<BuildSettings*>(&object));
            if (classID == kMonoBehaviourClassID || hashes.count(classID) != 0)
                continue;
            TypeTree tree(kMemTypeTree);
            TypeTreeBuildTransfer build(tree, file->settings.transferOptions);
            object.TransferGenerateTypeTree(build);
            hashes[classID] = ComputeTypeTreeLayoutHash(tree);
        }
    }
    BuildSettings::ClassHashes table;
    table.entries.assign(hashes.begin(), hashes.end());
    for (BuildSettings* buildSettings : settings)
        buildSettings->SetRuntimeClassHashes(table);
}

// A file's objects other than its bundle object, which waits for the preload runs: those follow
// the built references of every file.
void Builder::BuildObjects(size_t fileIndex)
{
    FileSource& file = *m_Files[fileIndex];
    m_Keys.SetCurrentFile(&file);
    m_Writers[fileIndex] = std::make_unique<SerializedFileWriter>(file.settings);
    // A scene's realtime-GI renderers and lightmap settings take the bake's output, so they are
    // built after it, once every file's meshes are.
    const std::vector<size_t> baked = GIBakedObjects(file);
    for (size_t i = 0; i < file.objects.size(); ++i)
    {
        if ((file.bundle == nullptr || i != file.bundle->objectIndex) &&
            std::find(baked.begin(), baked.end(), i) == baked.end())
            m_Objects.Build(file, file.objects[i], *m_Writers[fileIndex]);
    }
    m_Keys.SetCurrentFile(nullptr);
}

void Builder::BuildGIObjects(size_t fileIndex, BuiltContent& built)
{
    FileSource& file = *m_Files[fileIndex];
    if (file.realtimeGI == nullptr)
        return;
    m_Keys.SetCurrentFile(&file);
    BakeFileGI(file, m_Files, built);
    for (size_t i : GIBakedObjects(file))
        m_Objects.Build(file, file.objects[i], *m_Writers[fileIndex]);
    m_Keys.SetCurrentFile(nullptr);
}

void Builder::WriteFile(size_t fileIndex, BuiltContent& built)
{
    FileSource& file = *m_Files[fileIndex];
    SerializedFileWriter& writer = *m_Writers[fileIndex];
    m_Keys.SetCurrentFile(&file);
    if (file.bundle != nullptr)
        m_Objects.Build(file, file.objects[file.bundle->objectIndex], writer);
    for (const std::string& name : file.externals)
    {
        ExternalReference reference;
        const auto renamed = m_ArchivePaths.find(name);
        reference.filePath = core::string(renamed != m_ArchivePaths.end() ? renamed->second.c_str() : name.c_str());
        writer.AddExternal(reference);
    }
    dynamic_array<uint8_t> bytes(kMemSerialization);
    if (!writer.Write(bytes))
        Fail(file.source->path + ": the serialized file could not be written");
    built.serializedFiles.push_back({file.source->dataName, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    m_Keys.SetCurrentFile(nullptr);
}

bool Builder::Run(const std::vector<ContentSource>& sources, BuiltContent& built, std::string& error)
{
    built = BuiltContent();
    error.clear();
    ScopedFileKeyRemapper remapper(&m_Keys);
    bool produced = false;
    try
    {
        m_Sources = sources;
        if (!InsertSceneObjectSets(m_Sources, error))
            Fail(error);
        for (const ContentSource& source : m_Sources)
            ReadSource(source);
        for (const std::unique_ptr<FileSource>& file : m_Files)
        {
            if (!file->isArchive)
                continue;
            for (const std::string& name : file->archive.files)
            {
                const FileSource* member = FindFileSource(m_Files, name);
                if (member == nullptr || member->isArchive)
                    Fail(file->source->path + ": the archive's file '" + name +
                         "' is not a serialized file of this build");
            }
            NameArchiveMembers(*file);
            built.archives.push_back(file->archive);
        }
        for (const std::unique_ptr<FileSource>& file : m_Files)
        {
            if (file->referencedAs.empty())
                continue;
            if (!m_ArchivePaths.emplace(file->source->dataName, file->referencedAs).second)
                Fail(file->source->path + ": 'referencedAs': a file of a bundle's archive is referenced by its "
                                          "archive path");
        }
        produced = true;
        ProduceObjects();
        LinkScripts();
        FillClassHashes();
        m_Writers.resize(m_Files.size());
        bool anyBundle = false;
        for (size_t i = 0; i < m_Files.size(); ++i)
        {
            if (m_Files[i]->isArchive)
                continue;
            BuildObjects(i);
            anyBundle = anyBundle || m_Files[i]->bundle != nullptr;
        }
        for (size_t i = 0; i < m_Files.size(); ++i)
        {
            if (!m_Files[i]->isArchive)
                BuildGIObjects(i, built);
        }
        if (anyBundle)
            FillPreloadRuns();
        for (size_t i = 0; i < m_Files.size(); ++i)
        {
            if (!m_Files[i]->isArchive)
                WriteFile(i, built);
        }
        for (const TextureStreamFile& stream : m_Objects.GetStreamFiles())
        {
            if (!stream.bytes.empty())
                built.streamFiles.push_back({stream.dataName + ".resS", stream.bytes});
        }
        for (const AudioResourceFile& resource : m_Objects.GetAudioResourceFiles())
        {
            if (!resource.bytes.empty())
                built.streamFiles.push_back({resource.dataName + kAudioResourceSuffix, resource.bytes});
        }
        if (m_Objects.HasScriptManager())
        {
            built.managedAssemblies.push_back(kCoreLibraryFileName);
            for (const std::string& name : m_Objects.GetManagedAssemblies())
            {
                if (name != kCoreLibraryFileName)
                    built.managedAssemblies.push_back(name);
            }
        }
    }
    catch (const ContentError& e)
    {
        error = e.message;
    }
    if (!error.empty())
    {
        if (produced)
            ReleaseObjects();
        built = BuiltContent();
        return false;
    }
    ReleaseObjects();
    return true;
}
} // namespace

bool BuildContent(const std::vector<ContentSource>& sources, BuiltContent& built, std::string& error)
{
    Builder builder;
    return builder.Run(sources, built, error);
}

std::string BundleFileName(const std::string& bundleName)
{
    Hash128 hash;
    HashInto(hash, bundleName.data(), bundleName.size());
    const core::string text = Hash128ToString(hash);
    return "CAB-" + std::string(text.c_str(), text.size());
}

std::string DataNameOfContentPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string suffix = ".json";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}
