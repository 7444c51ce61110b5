#include "Platform/Host/Device/DefaultsStore.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/Digests/Sha256.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// File layout, little-endian:
//   "MirelPrf"  magic
//   u32         format version (1)
//   u32         entry count
//   u64         payload size in bytes
//   8 bytes     first 8 bytes of the SHA-256 of the payload
//   payload     entries in key order: u8 kind, u32 key size, key bytes, then
//               an i32 (integer), a float's 32 bits (float) or u32 size and bytes (text)
// The digest catches a torn or damaged file; the sizes are checked against the bytes present
// before anything is taken from them.
namespace Mirel::Host
{
namespace
{
constexpr char kMagic[8] = {'M', 'i', 'r', 'e', 'l', 'P', 'r', 'f'};
constexpr uint32_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 8;
// The smallest entry: kind, an empty key and a 4-byte value.
constexpr size_t kMinEntrySize = 1 + 4 + 4;
// Far beyond any preferences file; a larger one is not ours.
constexpr uint64_t kMaxFileSize = uint64_t(1) << 30;

void AppendU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void AppendU64(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void AppendBytes(std::string& out, const std::string& bytes)
{
    AppendU32(out, uint32_t(bytes.size()));
    out += bytes;
}

// A cursor over bytes that refuses to read past their end.
class Reader
{
public:
    Reader(const char* data, size_t size) : m_Data(data), m_Size(size) {}

    size_t Remaining() const { return m_Size - m_Position; }

    bool ReadU8(uint8_t* value)
    {
        if (Remaining() < 1)
            return false;
        *value = uint8_t(m_Data[m_Position++]);
        return true;
    }

    bool ReadU32(uint32_t* value)
    {
        if (Remaining() < 4)
            return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(m_Data[m_Position + i])) << (8 * i);
        m_Position += 4;
        *value = v;
        return true;
    }

    bool ReadU64(uint64_t* value)
    {
        uint32_t low = 0, high = 0;
        if (Remaining() < 8 || !ReadU32(&low) || !ReadU32(&high))
            return false;
        *value = uint64_t(low) | (uint64_t(high) << 32);
        return true;
    }

    bool ReadBytes(std::string* bytes)
    {
        uint32_t size = 0;
        if (!ReadU32(&size) || size > Remaining())
            return false;
        bytes->assign(m_Data + m_Position, size);
        m_Position += size;
        return true;
    }

private:
    const char* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

std::string Describe(const char* what, const std::string& path, int error)
{
    std::string text = what;
    text += " '";
    text += path;
    text += "': ";
    text += std::strerror(error);
    return text;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, int* error)
{
    // Without blocking: a FIFO in the store's place would hold the open until a writer appears.
    // The type is checked next, and a regular file's reads never block.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        *error = errno;
        return false;
    }
    struct stat info;
    *error = 0;
    if (fstat(fd, &info) != 0)
        *error = errno;
    else if (!S_ISREG(info.st_mode))
        *error = EINVAL;
    else if (uint64_t(info.st_size) > kMaxFileSize)
        *error = EFBIG;
    if (*error != 0)
    {
        close(fd);
        return false;
    }
    bytes->resize(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes->size())
    {
        const ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    // A file that shrank while it was read is judged by what was read.
    bytes->resize(done);
    close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        done += size_t(wrote);
    }
    return true;
}

// Creates the folders above path (mode 0700) that do not exist yet.
bool CreateParentFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Renames the store to "<path>.corrupt", or ".corrupt.1", ".corrupt.2", ... when that name is
// taken: a copy set aside earlier is never replaced. The name used goes to aside.
bool SetAsideWithoutReplacing(const std::string& path, std::string* aside)
{
    constexpr int kMaxCopies = 1000;
    for (int copy = 0; copy < kMaxCopies; ++copy)
    {
        *aside = path + ".corrupt" + (copy == 0 ? std::string() : "." + std::to_string(copy));
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside->c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        // A file system without the no-replace rename: a hard link refuses an existing name too.
        if (errno != EINVAL || link(path.c_str(), aside->c_str()) != 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }
        unlink(path.c_str());
        return true;
    }
    return false;
}

// An exclusive advisory lock on the lock file beside the store, for the time of one save. A save
// that cannot take it does not go on: it could tear another process's.
class SaveLock
{
public:
    explicit SaveLock(const std::string& path) : m_Descriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_Descriptor < 0)
            return;
        int result;
        while ((result = flock(m_Descriptor, LOCK_EX)) != 0 && errno == EINTR)
        {
        }
        if (result != 0)
        {
            const int error = errno;
            close(m_Descriptor);
            m_Descriptor = -1;
            errno = error;
        }
    }
    bool IsHeld() const { return m_Descriptor >= 0; }
    ~SaveLock()
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor); // Releases the lock.
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    int m_Descriptor;
};

} // namespace

bool DefaultsStore::ParseFile(const std::string& bytes, std::map<std::string, Value>* values)
{
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return false;
    Reader header(bytes.data() + sizeof(kMagic), kHeaderSize - sizeof(kMagic));
    uint32_t version = 0, count = 0;
    uint64_t payloadSize = 0;
    if (!header.ReadU32(&version) || !header.ReadU32(&count) || !header.ReadU64(&payloadSize))
        return false;
    if (version != kFormatVersion || payloadSize != bytes.size() - kHeaderSize)
        return false;
    if (count > payloadSize / kMinEntrySize)
        return false;
    const char* payload = bytes.data() + kHeaderSize;
    const Sha256Digest digest = Sha256(payload, size_t(payloadSize));
    if (std::memcmp(digest.data(), bytes.data() + kHeaderSize - 8, 8) != 0)
        return false;

    Reader reader(payload, size_t(payloadSize));
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t kind = 0;
        std::string key;
        DefaultsStore::Value value;
        if (!reader.ReadU8(&kind) || !reader.ReadBytes(&key))
            return false;
        uint32_t bits = 0;
        switch (DefaultsStore::Kind(kind))
        {
            case DefaultsStore::Kind::Integer:
                if (!reader.ReadU32(&bits))
                    return false;
                value.integer = int32_t(bits);
                break;
            case DefaultsStore::Kind::Float:
                if (!reader.ReadU32(&bits))
                    return false;
                std::memcpy(&value.real, &bits, 4);
                break;
            case DefaultsStore::Kind::Text:
                if (!reader.ReadBytes(&value.text))
                    return false;
                break;
            default:
                return false;
        }
        value.kind = DefaultsStore::Kind(kind);
        if (!values->emplace(std::move(key), std::move(value)).second)
            return false;
    }
    return reader.Remaining() == 0;
}

std::string DefaultsStore::SerializeFile(const std::map<std::string, Value>& values)
{
    std::string payload;
    for (const auto& [key, value] : values)
    {
        payload.push_back(char(value.kind));
        AppendBytes(payload, key);
        uint32_t bits = 0;
        switch (value.kind)
        {
            case DefaultsStore::Kind::Integer:
                AppendU32(payload, uint32_t(value.integer));
                break;
            case DefaultsStore::Kind::Float:
                std::memcpy(&bits, &value.real, 4);
                AppendU32(payload, bits);
                break;
            case DefaultsStore::Kind::Text:
                AppendBytes(payload, value.text);
                break;
        }
    }
    std::string file(kMagic, sizeof(kMagic));
    AppendU32(file, kFormatVersion);
    AppendU32(file, uint32_t(values.size()));
    AppendU64(file, payload.size());
    const Sha256Digest digest = Sha256(payload.data(), payload.size());
    file.append(reinterpret_cast<const char*>(digest.data()), 8);
    file += payload;
    return file;
}

DefaultsStore::DefaultsStore(std::string path) : m_Path(std::move(path)) {}

DefaultsStore::LoadResult DefaultsStore::Load(std::string* error)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::string reason;
    const LoadResult result = LoadLocked(&reason);
    if (!m_Loaded)
    {
        m_Loaded = true;
        m_FirstLoadResult = result;
    }
    if (error)
        *error = reason;
    return result;
}

DefaultsStore::LoadResult DefaultsStore::EnsureLoaded(std::string* error)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Loaded)
    {
        // Values set before the first load are kept over what the file holds.
        std::map<std::string, Value> setBefore = std::move(m_Values);
        const bool dirtyBefore = m_Dirty;
        m_FirstLoadResult = LoadLocked(&m_FirstLoadError);
        m_Loaded = true;
        for (auto& [key, value] : setBefore)
            m_Values[key] = std::move(value);
        m_Dirty = m_Dirty || dirtyBefore;
    }
    if (error)
    {
        *error = std::move(m_FirstLoadError);
        m_FirstLoadError.clear();
    }
    return m_FirstLoadResult;
}

bool DefaultsStore::IsUnreadFileKept() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_UnreadFileKept;
}

DefaultsStore::LoadResult DefaultsStore::LoadLocked(std::string* error)
{
    m_Values.clear();
    m_Dirty = false;
    m_UnreadFileKept = false;
    if (m_Path.empty())
        return LoadResult::Missing;

    std::string bytes;
    int readError = 0;
    if (!ReadWholeFile(m_Path, &bytes, &readError))
    {
        if (readError == ENOENT)
            return LoadResult::Missing;
        m_UnreadFileKept = true;
        if (error)
            *error = Describe("Cannot read the preferences file", m_Path, readError);
        return LoadResult::Failed;
    }

    std::map<std::string, Value> parsed;
    if (ParseFile(bytes, &parsed))
    {
        m_Values = std::move(parsed);
        return LoadResult::Loaded;
    }

    // Kept beside the store rather than deleted, so that nothing is lost for good; the next
    // write starts the store afresh.
    std::string aside;
    const bool setAside = SetAsideWithoutReplacing(m_Path, &aside);
    if (error)
    {
        *error = "The preferences file '" + m_Path + "' is damaged; starting with empty preferences";
        *error += setAside ? " (the damaged file was kept as '" + aside + "')" : "";
    }
    return LoadResult::Corrupt;
}

bool DefaultsStore::Sync(std::string* error)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Dirty)
        return true;
    if (m_Path.empty())
    {
        if (error)
            *error = "The preferences have no file to be written to";
        return false;
    }
    if (m_UnreadFileKept)
    {
        // Writing now would replace every value of the unread file with this session's few.
        if (error)
            *error = "The preferences file '" + m_Path +
                     "' could not be read; it is not replaced, and this session's changes are not saved";
        return false;
    }

    const std::string bytes = SerializeFile(m_Values);
    int failure = 0;
    const char* step = "Cannot write the preferences file";
    if (!CreateParentFolders(m_Path))
        failure = errno;
    // Processes saving the same store take turns; each writes a temporary file of its own, so no
    // save can tear another's.
    std::unique_ptr<SaveLock> saveLock;
    if (failure == 0)
    {
        saveLock = std::make_unique<SaveLock>(m_Path + ".lock");
        if (!saveLock->IsHeld())
            failure = errno;
    }
    std::string temporary = m_Path + ".tmp.XXXXXX";
    int fd = -1;
    if (failure == 0)
    {
        fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            failure = errno;
    }
    if (failure == 0 && (!WriteAll(fd, bytes) || fsync(fd) != 0))
        failure = errno;
    if (fd >= 0 && close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && rename(temporary.c_str(), m_Path.c_str()) != 0)
    {
        failure = errno;
        step = "Cannot replace the preferences file";
    }
    if (failure != 0)
    {
        if (fd >= 0)
            unlink(temporary.c_str());
        if (error)
            *error = Describe(step, m_Path, failure);
        return false;
    }

    // The rename is durable only once the folder itself is flushed.
    const size_t slash = m_Path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : m_Path.substr(0, slash));
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    m_Dirty = false;
    return true;
}

void DefaultsStore::Store(const std::string& key, Value value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values[key] = std::move(value);
    m_Dirty = true;
}

void DefaultsStore::SetInteger(const std::string& key, int32_t value)
{
    Value v;
    v.kind = Kind::Integer;
    v.integer = value;
    Store(key, std::move(v));
}

void DefaultsStore::SetFloat(const std::string& key, float value)
{
    Value v;
    v.kind = Kind::Float;
    v.real = value;
    Store(key, std::move(v));
}

void DefaultsStore::SetText(const std::string& key, const std::string& value)
{
    Value v;
    v.kind = Kind::Text;
    v.text = value;
    Store(key, std::move(v));
}

bool DefaultsStore::Get(const std::string& key, Value* value) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Values.find(key);
    if (found == m_Values.end())
        return false;
    *value = found->second;
    return true;
}

bool DefaultsStore::Has(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.count(key) != 0;
}

void DefaultsStore::Remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Values.erase(key) != 0)
        m_Dirty = true;
}

std::vector<std::string> DefaultsStore::Keys() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}

std::string GetStandardDefaultsPath()
{
    const char* library = GetLibraryPath();
    if (library == nullptr)
        return std::string();
    return std::string(library) + "/Preferences/PlayerPrefs.dat";
}

DefaultsStore& GetStandardDefaults()
{
    static DefaultsStore store(GetStandardDefaultsPath());
    return store;
}

} // namespace Mirel::Host
