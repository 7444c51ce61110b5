#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under /tmp for one test's files, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/mirel-files-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made != nullptr ? made : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool IsValid() const { return !m_Path.empty(); }

    // Writes the bytes to a file of that name and returns its path.
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        const std::string path = m_Path + "/" + name;
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    std::string PathOf(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

inline std::vector<unsigned char> CountingBytes(size_t size, unsigned start = 0)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(start + i * 7);
    return bytes;
}
