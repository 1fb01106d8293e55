#pragma once

// The log.
//
// One process-wide log serves the whole engine and game: EngineLog(). The application opens it
// once at start-up (named after its "AppName" setting with ".log" appended) and every subsystem
// writes through it:
//
//     EngineLog().Log(kLogInfo, "Loading %s", name);
//     EngineLog().Log(kLogError, "%s\tFAILED", step);
//
// Until it is opened, and after a failed open, messages are dropped. Classes that keep a log
// file of their own (the sound device and the sound manager) construct their own CProto with a
// file name; everything else uses EngineLog().
//
// A message is written when its level is at least the threshold (1 after construction and after
// every Open, never below 1), as one time-stamped line flushed at once:
//     Log          "HH:MM:SS : text\n"
//     LogFileLine  "HH:MM:SS : File: file, Line: n: text \r\n"
//     LogDSError   "HH:MM:SS : Error DSERR_NAME: text \r\n"
// Texts too long for the 3000-character line are cut; the line end is always kept. Time stamps
// come from the wall clock (platform/win/wall_clock.h), which tests can fix. Opening writes the
// banner with the date (MM/DD/YY) into a new, empty file.
//
// Safe to call from any thread; lines never interleave.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/result.h"

// Levels in use.
inline constexpr int32_t kLogInfo = 1;   // start-up steps, "\tOK" lines
inline constexpr int32_t kLogGroup = 2;  // lines that bracket a group of steps
inline constexpr int32_t kLogError = 3;  // "\tFAILED" lines, readers' errors
inline constexpr int32_t kLogFatal = 4;  // failures that end the program

class CProto {
public:
    // Capacity of the file name, of the message text and of a finished line (with NUL).
    static constexpr size_t kMaxFileName = 260;
    static constexpr size_t kLineBuffer = 3000;

    CProto() = default;
    // Opens at once; when that fails the log stays closed.
    CProto(const char* fileName, const char* mode);
    virtual ~CProto();
    CProto(const CProto&) = delete;
    CProto& operator=(const CProto&) = delete;

    // Closes any open file, resets the threshold to 1 and opens fileName, replacing it. mode may
    // be null (write); "w..." and "a..." are accepted. Returns 1 on success; on failure shows
    // "Could not open Protofile" once (a message box, or standard error without a display) and
    // returns 0. File names of 260 characters or more are refused, not cut.
    int32_t Open(const char* fileName, const char* mode);
    void Close();
    bool IsOpen() const;

    // The threshold; values below 1 are raised to 1.
    void SetThreshold(int32_t level);
    int32_t GetThreshold() const;
    // The name given to the last Open (cut to 259 characters).
    const char* GetFileName() const { return m_szFileName; }

    void Log(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogV(int32_t level, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));
    void LogFileLine(int32_t level, const char* file, int32_t line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // For a failed sound-device call.
    void LogDSError(int32_t level, const char* text, HRESULT result);

    // Name of a sound-device result code; "Unknown HRESULT" for any other code.
    static const char* DSErrorName(HRESULT result);

private:
    // Open without the message box: true when the file is open.
    bool OpenLocked(const char* fileName, const char* mode);
    void CloseLocked();
    // The lines of Log (file null) and of LogFileLine.
    void WriteMessage(int32_t level, const char* file, int32_t line, const char* format,
                      va_list args) __attribute__((format(printf, 5, 0)));
    // Writes the finished line and flushes, when a file is open.
    void WriteLocked(const char* line, size_t length);

    mutable std::mutex m_mutex;
    int32_t m_nThreshold = 1;
    char m_szFileName[kMaxFileName] = {};
    std::FILE* m_pFile = nullptr;
};

// The process-wide log (see the top of this file).
CProto& EngineLog();
