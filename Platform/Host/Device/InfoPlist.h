#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The application's information property list: "Info.json" in the bundle root, one JSON object
// whose members are the keys the application is configured by ("UIStatusBarHidden",
// "UIStatusBarStyle", "Mirel_LoadingActivityIndicatorStyle", "UILaunchStoryboardName",
// "UISupportedInterfaceOrientations", ...). A value is a boolean, an integer, a text or a list of
// texts; anything else, and a file that is not such an object, is refused whole with the reason.
namespace Mirel::Host
{

struct InfoValue
{
    enum Kind
    {
        Boolean,
        Integer,
        Text,
        TextList,
    };
    Kind kind = Text;
    bool boolean = false;
    long long integer = 0;
    std::string text;
    std::vector<std::string> list;
};

class InfoPlist
{
public:
    // Null when the key is missing or holds another kind.
    const std::string* GetText(const char* key) const;
    const std::vector<std::string>* GetTextList(const char* key) const;
    // The fallback when the key is missing or holds another kind.
    bool GetBool(const char* key, bool fallback) const;
    long long GetInteger(const char* key, long long fallback) const;

    std::map<std::string, InfoValue> values;
};

constexpr size_t kMaxInfoPlistBytes = 64u << 10;
constexpr size_t kMaxInfoPlistEntries = 1024;
constexpr size_t kMaxInfoPlistTextBytes = 4096;

// False with the reason (and the list left empty) for anything but a valid property list.
bool ParseInfoPlist(const char* text, size_t length, InfoPlist& plist, std::string& error);
// Reads a file of at most kMaxInfoPlistBytes. A missing file is an empty list (true).
bool ReadInfoPlistFile(const char* path, InfoPlist& plist, std::string& error);

// The main bundle's list, read once from GetBundlePath() + "/Info.json" on first use; empty (with
// a report of the reason) when the file is refused. Main thread.
const InfoPlist& GetMainBundleInfo();

} // namespace Mirel::Host
