#pragma once

#include "Runtime/Core/Diagnostics/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Collects every text the log prints while it lives, and keeps it off standard output. One at a
// time; any thread may print meanwhile.
class LogCapture
{
public:
    struct Print
    {
        int level;
        std::string format;
        std::string text;
    };

    LogCapture()
    {
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            s_Active = this;
        }
        m_PreviousHook = SetLogPrintHook(&Hook);
    }
    // A print on another thread (a loading thread closing its files) may be under way: the
    // capture is unhooked under the lock those prints take, so none reaches it once it is gone.
    ~LogCapture()
    {
        SetLogPrintHook(m_PreviousHook);
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Active = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Print> Prints() const
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        return m_Prints;
    }

    // Everything printed, in order.
    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        std::string all;
        for (const Print& print : m_Prints)
            all += print.text;
        return all;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        m_Prints.clear();
    }

private:
    static int Hook(int level, const char* format, va_list args)
    {
        va_list measure;
        va_copy(measure, args);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        std::string text(length > 0 ? size_t(length) : 0, '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, args);

        std::lock_guard<std::mutex> lock(s_Mutex);
        if (s_Active == nullptr)
            return 1;
        s_Active->m_Prints.push_back({level, format, std::move(text)});
        return 0;
    }

    static inline std::mutex s_Mutex;
    static inline LogCapture* s_Active = nullptr;
    LogPrintHook m_PreviousHook = nullptr;
    std::vector<Print> m_Prints;
};
