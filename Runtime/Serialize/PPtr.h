#pragma once

#include <cstdint>
#include <cstdio>

// The engine-wide identity of a live object; 0 is no object.
using InstanceID = int32_t;

// The typed reference to an engine object: in memory one InstanceID, whatever the target class.
// The class only picks the type name in built trees ("PPtr<" class ">"; "PPtr<$>" when the class
// does not name itself through a static GetClassStringStatic()). Stored as "m_FileID" (int) and
// "m_PathID" (SInt64). Dereferencing needs the object model and lives there. A plain value; not
// synchronised.
template <class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(InstanceID instanceID) : m_InstanceID(instanceID) {}

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }

    static const char* GetTypeString();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(m_InstanceID);
    }

private:
    InstanceID m_InstanceID = 0;
};

// The persistent side of object references: maps an instance id to the key of the object in the
// file being written or read (file id: 0 for that file, else an index into its external
// references; path id: the object's local identifier) and back. Installed by the persistent
// manager; tests install fakes. The implementation answers for the file currently being
// transferred on the calling thread and does its own locking.
class IFileKeyRemapper
{
public:
    virtual ~IFileKeyRemapper() = default;
    // Writing: the key of a non-null instance id (adding an external reference when needed).
    virtual void InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID) = 0;
    // Reading: the instance id of a key whose path id is not 0; 0 for a file id that is not
    // among the file's external references.
    virtual InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) = 0;
};

// The installed remapper, or null. Without one, references are stored as instance ids even when
// the transfer asks for file keys.
IFileKeyRemapper* GetFileKeyRemapper();
// Installed once at start-up (and cleared at shut-down), before any transfer runs.
void SetFileKeyRemapper(IFileKeyRemapper* remapper);

namespace serialize_detail
{
// "PPtr<" name ">" in a buffer owned by a function-local static: built once, thread-safe.
struct PPtrTypeName
{
    explicit PPtrTypeName(const char* className) { std::snprintf(text, sizeof(text), "PPtr<%s>", className); }
    char text[128];
};
}

template <class T>
const char* PPtr<T>::GetTypeString()
{
    if constexpr (requires { T::GetClassStringStatic(); })
    {
        static const serialize_detail::PPtrTypeName name(T::GetClassStringStatic());
        return name.text;
    }
    else
    {
        return "PPtr<$>";
    }
}
