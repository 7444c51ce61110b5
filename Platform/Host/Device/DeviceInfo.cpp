#include "Platform/Host/Device/DeviceInfo.h"

#include "Platform/Host/Device/DeviceInfoTesting.h"
#include "Platform/Host/Digests/Sha256.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Mirel::Host
{
namespace
{

constexpr const char* kGameFolderName = "Mirel";

// Linux keeps unprivileged extended attributes in the "user." namespace; a bare name is refused.
constexpr const char* kNoBackupAttributeName = "user.com.apple.MobileBackup";

constexpr const char* kSystemMachineIdPaths[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

// The key of the vendor identifier's hash: the identifier is the machine id seen through this key,
// so other programs deriving their own ids from the machine id cannot match ours to theirs.
constexpr uint8_t kVendorIdentifierKey[16] = {0x4d, 0x69, 0x72, 0x65, 0x6c, 0x2d, 0x76, 0x65,
                                              0x6e, 0x64, 0x6f, 0x72, 0x9b, 0x2e, 0x51, 0xc7};

const char* const kFallbackFontNames[] = {
    "Hiragino Kaku Gothic ProN", "Heiti TC",         "Heiti SC",        "AppleSDGothic Neo",
    "Apple SD Gothic Neo",       ".Sukhumvit Set UI", "AppleGothic",     "Noto Sans Yi",
    "Helvetica",                 "Helvetica Neue",   "Arial Hebrew",    "Kohinoor Devanagari",
    "Kohinoor Bangla",           "Kohinoor Telugu",  "Lao Sangam MN",   ".LastResort",
    nullptr,
};

struct DeviceInfoCache
{
    char* bundlePath = nullptr;
    char* dataFolderPath = nullptr;
    char* documentsPath = nullptr;
    char* libraryPath = nullptr;
    char* cachesPath = nullptr;
    char* vendorIdentifier = nullptr;
    char* uniqueDeviceIdentifier = nullptr;
    char* deviceName = nullptr;
    char* systemName = nullptr;
    char* systemVersion = nullptr;
    char* deviceModel = nullptr;
    char* systemLanguage = nullptr;
    int32_t processorCount = -1;
    int32_t deviceGeneration = 0;
    float screenDPI = -1.0f;
};

DeviceInfoCache g_Cache;
std::string g_MachineIdPathOverride; // empty: the system's files
// This platform has no advertising identifier; only tests give one.
std::string g_AdvertisingIdentifierForTesting;
bool g_AdvertisingTrackingForTesting = false;

int32_t QuerySystemProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 && count <= INT32_MAX ? static_cast<int32_t>(count) : -1;
}

int32_t (*g_ProcessorCountQuery)() = QuerySystemProcessorCount;

// The cached texts are read from any thread (file code asks for the folders from loader
// threads): a slot is read and set atomically, and of two threads filling it at once the second
// frees its copy.
const char* Cached(char*& slot)
{
    return std::atomic_ref<char*>(slot).load(std::memory_order_acquire);
}

// Keeps the first non-empty answer; an empty one is asked for again next time.
const char* CacheText(char*& slot, const std::string& value)
{
    std::atomic_ref<char*> cached(slot);
    char* current = cached.load(std::memory_order_acquire);
    if (current != nullptr || value.empty())
        return current;
    char* copy = strdup(value.c_str());
    if (cached.compare_exchange_strong(current, copy, std::memory_order_acq_rel, std::memory_order_acquire))
        return copy;
    std::free(copy);
    return current;
}

// XDG base folders must be absolute; anything else is ignored, as the XDG rules say.
std::string AbsoluteEnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

std::string HomeFolder()
{
    std::string home = AbsoluteEnvironmentPath("HOME");
    if (!home.empty())
        return home;
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::string buffer(static_cast<size_t>(bufferSize), '\0');
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The XDG base folder named by the variable, else the home-relative default; empty without a home.
std::string BaseFolder(const char* variable, const char* homeRelativeDefault)
{
    std::string base = AbsoluteEnvironmentPath(variable);
    if (base.empty())
    {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        base = WithoutTrailingSlashes(home) + "/" + homeRelativeDefault;
    }
    return WithoutTrailingSlashes(base);
}

// Creates every missing folder of the path. The game's folders hold the user's saves, so they are
// private to the user; a folder that already exists keeps its mode.
void CreateFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1))
    {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (slash == std::string::npos)
            return;
    }
}

const char* GameFolder(char*& slot, const char* variable, const char* homeRelativeDefault, const char* leaf)
{
    if (const char* cached = Cached(slot))
        return cached;
    const std::string base = BaseFolder(variable, homeRelativeDefault);
    if (base.empty())
        return nullptr;
    std::string path = (base == "/" ? std::string() : base) + "/" + kGameFolderName;
    if (leaf != nullptr)
        path += std::string("/") + leaf;
    CreateFolders(path);
    return CacheText(slot, path);
}

// A machine id is 32 lowercase hex digits and a newline; anything else (empty, "uninitialized"
// during first boot, a truncated file) counts as no id.
bool ReadMachineId(const char* path, uint8_t (&id)[16])
{
    FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return false;
    char text[40] = {};
    const size_t read = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    size_t length = read;
    if (length > 0 && text[length - 1] == '\n')
        --length;
    if (length != 32)
        return false;
    for (size_t i = 0; i < 16; ++i)
    {
        uint8_t byte = 0;
        for (size_t nibble = 0; nibble < 2; ++nibble)
        {
            const char c = text[i * 2 + nibble];
            uint8_t value;
            if (c >= '0' && c <= '9')
                value = static_cast<uint8_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value = static_cast<uint8_t>(c - 'a' + 10);
            else
                return false;
            byte = static_cast<uint8_t>(byte << 4 | value);
        }
        id[i] = byte;
    }
    return true;
}

std::string VendorIdentifierFromMachineId(const uint8_t (&machineId)[16])
{
    Sha256Digest digest = HmacSha256(machineId, sizeof(machineId), kVendorIdentifierKey, sizeof(kVendorIdentifierKey));
    // Shaped as a random (version 4, RFC 4122 variant) UUID, like the identifiers it stands in for.
    digest[6] = static_cast<uint8_t>((digest[6] & 0x0f) | 0x40);
    digest[8] = static_cast<uint8_t>((digest[8] & 0x3f) | 0x80);
    char text[37];
    char* out = text;
    for (size_t i = 0; i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        out += std::snprintf(out, 3, "%02X", digest[i]);
    }
    return std::string(text, 36);
}

enum class UnameField { kNodeName, kSystemName, kRelease, kMachine };

std::string ReadUname(UnameField field)
{
    utsname names {};
    if (uname(&names) != 0)
        return {};
    switch (field)
    {
        case UnameField::kNodeName: return names.nodename;
        case UnameField::kSystemName: return names.sysname;
        case UnameField::kRelease: return names.release;
        case UnameField::kMachine: return names.machine;
    }
    return {};
}

// "en_GB.UTF-8@euro" gives "en-GB", "fr" gives "fr"; "C", "POSIX" and malformed values give "".
std::string LanguageTagFromLocale(std::string_view locale)
{
    const size_t end = locale.find_first_of(".@");
    std::string_view name = locale.substr(0, end);
    const size_t underscore = name.find('_');
    const std::string_view language = name.substr(0, underscore);
    if (language.size() < 2 || language.size() > 3)
        return {};
    std::string tag;
    for (char c : language)
    {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return {};
        tag += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (underscore == std::string_view::npos)
        return tag;
    const std::string_view territory = name.substr(underscore + 1);
    const bool letters = territory.size() == 2 && std::isalpha(static_cast<unsigned char>(territory[0])) &&
                         std::isalpha(static_cast<unsigned char>(territory[1]));
    const bool digits = territory.size() == 3 && std::isdigit(static_cast<unsigned char>(territory[0])) &&
                        std::isdigit(static_cast<unsigned char>(territory[1])) &&
                        std::isdigit(static_cast<unsigned char>(territory[2]));
    if (!letters && !digits)
        return tag;
    tag += '-';
    for (char c : territory)
        tag += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tag;
}

// The locale that names the messages' language, by the POSIX precedence.
std::string_view MessagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return {};
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The number after a family prefix, read the way atoi reads it but saturating instead of
// overflowing: model identifiers are text from outside.
int NumberAfter(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        value = std::min<long long>(value * 10 + (*text - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

const char* GetBundlePath()
{
    if (const char* cached = Cached(g_Cache.bundlePath))
        return cached;
    char executable[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
        return nullptr;
    std::string path(executable, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return nullptr;
    path.resize(slash == 0 ? 1 : slash);
    return CacheText(g_Cache.bundlePath, path);
}

const char* GetDataFolderPath()
{
    return GameFolder(g_Cache.dataFolderPath, "XDG_DATA_HOME", ".local/share", nullptr);
}

const char* GetDocumentsPath()
{
    return GameFolder(g_Cache.documentsPath, "XDG_DATA_HOME", ".local/share", "Documents");
}

const char* GetLibraryPath()
{
    return GameFolder(g_Cache.libraryPath, "XDG_DATA_HOME", ".local/share", "Library");
}

const char* GetCachesPath()
{
    return GameFolder(g_Cache.cachesPath, "XDG_CACHE_HOME", ".cache", nullptr);
}

bool SetNoBackupFlagForPath(const char* path, bool set)
{
    if (path == nullptr)
        return false;
    if (set)
    {
        const uint8_t value = 1;
        return setxattr(path, kNoBackupAttributeName, &value, sizeof(value), 0) == 0;
    }
    return removexattr(path, kNoBackupAttributeName) == 0;
}

const char* const* GetFallbackFontNames()
{
    return kFallbackFontNames;
}

const char* GetAdvertisingIdentifier()
{
    return g_AdvertisingIdentifierForTesting.empty() ? nullptr : g_AdvertisingIdentifierForTesting.c_str();
}

bool IsAdvertisingTrackingEnabled()
{
    return g_AdvertisingTrackingForTesting;
}

const char* GetVendorIdentifier()
{
    if (const char* cached = Cached(g_Cache.vendorIdentifier))
        return cached;
    uint8_t machineId[16];
    bool found = false;
    if (!g_MachineIdPathOverride.empty())
        found = ReadMachineId(g_MachineIdPathOverride.c_str(), machineId);
    else
        for (const char* path : kSystemMachineIdPaths)
            if ((found = ReadMachineId(path, machineId)))
                break;
    if (!found)
        return nullptr;
    const char* identifier = CacheText(g_Cache.vendorIdentifier, VendorIdentifierFromMachineId(machineId));
    std::memset(machineId, 0, sizeof(machineId));
    return identifier;
}

const char* GetUniqueDeviceIdentifier()
{
    if (const char* cached = Cached(g_Cache.uniqueDeviceIdentifier))
        return cached;
    const char* vendor = GetVendorIdentifier();
    return vendor != nullptr ? CacheText(g_Cache.uniqueDeviceIdentifier, vendor) : nullptr;
}

const char* GetDeviceName()
{
    return Cached(g_Cache.deviceName) != nullptr ? Cached(g_Cache.deviceName)
                                         : CacheText(g_Cache.deviceName, ReadUname(UnameField::kNodeName));
}

const char* GetSystemName()
{
    return Cached(g_Cache.systemName) != nullptr ? Cached(g_Cache.systemName)
                                         : CacheText(g_Cache.systemName, ReadUname(UnameField::kSystemName));
}

const char* GetSystemVersion()
{
    return Cached(g_Cache.systemVersion) != nullptr ? Cached(g_Cache.systemVersion)
                                         : CacheText(g_Cache.systemVersion, ReadUname(UnameField::kRelease));
}

const char* GetDeviceModel()
{
    return Cached(g_Cache.deviceModel) != nullptr ? Cached(g_Cache.deviceModel)
                                         : CacheText(g_Cache.deviceModel, ReadUname(UnameField::kMachine));
}

std::string GetOperatingSystemText()
{
    const char* name = GetSystemName();
    const char* version = GetSystemVersion();
    std::string text = name != nullptr ? name : "";
    text += ' ';
    text += version != nullptr ? version : "";
    return text;
}

int32_t GetProcessorCount()
{
    if (g_Cache.processorCount <= 0)
        g_Cache.processorCount = g_ProcessorCountQuery();
    return g_Cache.processorCount;
}

namespace
{
bool s_MTRenderingDisabledByPlayer = false;
bool s_MTRenderingDisabledByDevice = false;
} // namespace

void SetMultithreadedRenderingSwitches(bool disabledByPlayer, bool disabledByDevice)
{
    s_MTRenderingDisabledByPlayer = disabledByPlayer;
    s_MTRenderingDisabledByDevice = disabledByDevice;
}

bool IsMultithreadedRenderingAllowed()
{
    return !s_MTRenderingDisabledByPlayer && !s_MTRenderingDisabledByDevice;
}

int32_t GetPhysicalMemoryMB()
{
    static const int32_t s_PhysicalMemoryMB = [] {
        const long pageSize = sysconf(_SC_PAGESIZE);
        long pages = sysconf(_SC_PHYS_PAGES);
        if (pages <= 0)
            pages = sysconf(_SC_AVPHYS_PAGES);
        if (pageSize <= 0 || pages <= 0)
            return 0;
        const int64_t mb = static_cast<int64_t>(pages) * pageSize / (1024 * 1024);
        return static_cast<int32_t>(std::min<int64_t>(mb, INT32_MAX));
    }();
    return s_PhysicalMemoryMB;
}

const char* GetSystemLanguage()
{
    return Cached(g_Cache.systemLanguage) != nullptr ? Cached(g_Cache.systemLanguage)
                                         : CacheText(g_Cache.systemLanguage, LanguageTagFromLocale(MessagesLocale()));
}

int32_t GetDeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    const auto n = [model](const char* prefix) { return NumberAfter(model + std::strlen(prefix)); };

    if (std::strcmp(model, "iPhone2,1") == 0) return 3;
    if (StartsWith(model, "iPhone3,")) return 8;
    if (StartsWith(model, "iPhone4,")) return 11;
    if (StartsWith(model, "iPhone5,")) return n("iPhone5,") <= 2 ? 13 : 17;
    if (StartsWith(model, "iPhone6,")) return 18;
    if (StartsWith(model, "iPhone7,2")) return 21;
    if (StartsWith(model, "iPhone7,1")) return 22;
    if (StartsWith(model, "iPhone8,1")) return 25;
    if (StartsWith(model, "iPhone8,2")) return 26;
    if (StartsWith(model, "iPhone8,4")) return 29;
    if (StartsWith(model, "iPhone9,1") || StartsWith(model, "iPhone9,3")) return 31;
    if (StartsWith(model, "iPhone9,2") || StartsWith(model, "iPhone9,4")) return 32;
    if (std::strcmp(model, "iPod4,1") == 0) return 9;
    if (StartsWith(model, "iPod5,")) return 14;
    if (StartsWith(model, "iPad2,")) return n("iPad2,") <= 4 ? 10 : 15;
    if (StartsWith(model, "iPad3,")) return n("iPad3,") <= 3 ? 12 : 16;
    if (StartsWith(model, "iPad4,"))
    {
        const int number = n("iPad4,");
        return number < 4 ? 19 : number < 7 ? 20 : 23;
    }
    if (StartsWith(model, "iPad5,"))
    {
        const int number = n("iPad5,");
        if (number == 1 || number == 2) return 28;
        if (number >= 3) return 24;
    }
    if (StartsWith(model, "iPad6,"))
    {
        const int number = n("iPad6,");
        if (number == 7 || number == 8) return 27;
        if (number == 3 || number == 4) return 30;
    }
    if (StartsWith(model, "iPhone")) return 10001;
    if (StartsWith(model, "iPad")) return 10002;
    if (StartsWith(model, "iPod")) return 10003;
    return 0;
}

float GetScreenDPIForGeneration(int32_t generation)
{
    switch (generation)
    {
        case 3: case 15:
            return 163.0f;
        case 10:
            return 132.0f;
        case 12: case 16: case 19: case 24: case 27: case 30: case 10002:
            return 264.0f;
        case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25:
        case 28: case 29: case 31: case 10001: case 10003:
            return 326.0f;
        case 22: case 26: case 32:
            return 401.0f;
        default:
            return 0.0f;
    }
}

int32_t GetDeviceGeneration()
{
    if (g_Cache.deviceGeneration == 0)
        g_Cache.deviceGeneration = GetDeviceGenerationForModel(GetDeviceModel());
    return g_Cache.deviceGeneration;
}

bool IsIPadPro()
{
    const int32_t generation = GetDeviceGeneration();
    return generation == 27 || generation == 30;
}

float GetScreenDPI()
{
    if (g_Cache.screenDPI < 0.0f)
        g_Cache.screenDPI = GetScreenDPIForGeneration(GetDeviceGeneration());
    return g_Cache.screenDPI;
}

void ResetDeviceInfoCachesForTesting()
{
    for (char* text : {g_Cache.bundlePath, g_Cache.dataFolderPath, g_Cache.documentsPath, g_Cache.libraryPath,
                       g_Cache.cachesPath, g_Cache.vendorIdentifier, g_Cache.uniqueDeviceIdentifier, g_Cache.deviceName,
                       g_Cache.systemName, g_Cache.systemVersion, g_Cache.deviceModel, g_Cache.systemLanguage})
        std::free(text);
    g_Cache = DeviceInfoCache {};
}

void SetBundlePathForTesting(const char* path)
{
    std::free(g_Cache.bundlePath);
    g_Cache.bundlePath = nullptr;
    if (path != nullptr)
        CacheText(g_Cache.bundlePath, path);
}

void SetMachineIdPathForTesting(const char* path)
{
    g_MachineIdPathOverride = path != nullptr ? path : "";
}

void SetProcessorCountQueryForTesting(int32_t (*query)())
{
    g_ProcessorCountQuery = query != nullptr ? query : QuerySystemProcessorCount;
}

void SetAdvertisingIdentifierForTesting(const char* identifier, bool trackingEnabled)
{
    g_AdvertisingIdentifierForTesting = identifier != nullptr ? identifier : "";
    g_AdvertisingTrackingForTesting = identifier != nullptr && trackingEnabled;
}

} // namespace Mirel::Host
