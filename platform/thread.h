#pragma once

#include <cstdint>

// A joinable thread whose start reports failure as a result instead of an exception.
class PlatformThread {
public:
    using Entry = void (*)(void* arg);

    PlatformThread() = default;
    ~PlatformThread();  // joins a thread still running
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

    // False when no thread could be started (or one is already there).
    bool Start(Entry entry, void* arg);
    // Waits for the thread to end; nothing without a thread.
    void Join();
    bool Joinable() const { return m_started; }

private:
    uint64_t m_handle = 0;
    bool m_started = false;
};
