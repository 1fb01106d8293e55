/*
 * Runs a plain function on a pthread and keeps the handle as raw bytes in a 64-bit field. A second
 * Start is refused until Join has cleared m_started. The destructor joins too, so it blocks while
 * the entry runs.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <cstring>
#include <new>

static_assert(sizeof(pthread_t) <= sizeof(uint64_t));

PlatformThread::~PlatformThread() {
    Join();
}

bool PlatformThread::Start(Entry entry, void* arg) {
    if (m_started || entry == nullptr) {
        return false;
    }
    struct Start {
        Entry entry;
        void* arg;
    };
    // pthread passes one pointer: the entry and its argument travel in a record that the new
    // thread frees.
    pthread_t thread;
    auto* record = new (std::nothrow) Start{entry, arg};
    if (record == nullptr) {
        return false;
    }
    const auto trampoline = [](void* p) -> void* {
        Start* const s = static_cast<Start*>(p);
        const Start copy = *s;
        delete s;
        copy.entry(copy.arg);
        return nullptr;
    };
    if (pthread_create(&thread, nullptr, trampoline, record) != 0) {
        // No thread ran to free the record, so it is freed here.
        delete record;
        return false;
    }
    // Clears the bytes that memcpy leaves alone when pthread_t is narrower than 64 bits.
    m_handle = 0;
    std::memcpy(&m_handle, &thread, sizeof thread);
    m_started = true;
    return true;
}

void PlatformThread::Join() {
    if (!m_started) {
        return;
    }
    pthread_t thread;
    std::memcpy(&thread, &m_handle, sizeof thread);
    pthread_join(thread, nullptr);
    m_started = false;
}
