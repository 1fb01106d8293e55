/*
 * Writes time-stamped text lines to a log file. Log and LogV reach WriteMessage with a null file
 * name and LogFileLine with a real one, while LogDSError prints its own line straight to the
 * stream. The object's mutex is held from the level test until the flush, so a close or a second
 * writer cannot come between them. CloseLocked and WriteLocked rely on their caller holding that
 * mutex, which is not recursive. A null stream pointer is the closed state, in which messages are
 * dropped.
 */
#include "engine/core/proto.h"

#include <cstring>

#include "platform/sound/dsound_results.h"
#include "platform/win/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/wall_clock.h"

namespace {
struct ResultName {
    HRESULT code;
    const char* name;
};

constexpr ResultName kSoundResultNames[] = {
    {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
    {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"},
    {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
    {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
    {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED"},
    {DSERR_NOINTERFACE, "DSERR_NOINTERFACE"},
    {DSERR_GENERIC, "DSERR_GENERIC"},
    {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION"},
    {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},
    {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED"},
    {DSERR_BADFORMAT, "DSERR_BADFORMAT"},
    {DSERR_NODRIVER, "DSERR_NODRIVER"},
    {DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED"},
    {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
    {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO"},
    {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"},
};

// A line under construction in a fixed buffer: every append is cut to fit, and the room for
// the line end is kept back until the end.
class LineBuilder {
public:
    // One byte is held back for the NUL besides the reserve. With the one-character end "\n" the
    // limit is 3000 - 1 - 1 = 2998, with " \r\n" it is 2996.
    explicit LineBuilder(size_t reserve) : m_nLimit(CProto::kLineBuffer - 1 - reserve) {}

    // The length never passes the limit, so the subtraction cannot wrap. Once the line is full the
    // room is 0 and further appends do nothing.
    void Append(const char* text) {
        const size_t room = m_nLimit - m_nLength;
        const size_t length = strnlen(text, room);
        std::memcpy(m_szLine + m_nLength, text, length);
        m_nLength += length;
    }
    // The line end always fits: its room was kept back.
    void Finish(const char* end) {
        // Opens up the reserved room. The end must be no longer than the reserve given to the
        // constructor, or it is cut too. The buffer has no terminator before this call, so Text()
        // is a valid string only afterwards.
        m_nLimit = CProto::kLineBuffer - 1;
        Append(end);
        m_szLine[m_nLength] = '\0';
    }
    const char* Text() const { return m_szLine; }
    size_t Length() const { return m_nLength; }

private:
    char m_szLine[CProto::kLineBuffer];
    size_t m_nLimit;
    size_t m_nLength = 0;
};

// The message text, cut to the text buffer.
void FormatMessage(char (&text)[CProto::kLineBuffer], const char* format, va_list args) {
    // vsnprintf cuts and terminates long text itself. A null format or a formatting error gives an
    // empty text, so the line still goes out with its prefix.
    if (format == nullptr || std::vsnprintf(text, sizeof text, format, args) < 0) {
        text[0] = '\0';
    }
}

void TimeStamp(char (&stamp)[kShortStampSize]) {
    FormatShortTime(WallClockNow(), stamp);
}

// Maps the C runtime's mode letters onto a binary stream of ours (line ends are written as
// given); only writing modes make sense for a log.
bool StreamMode(const char* mode, char (&out)[5]) {
    // A null mode means "w", but an empty string has NUL as its first letter and is refused.
    const char kind = mode != nullptr ? mode[0] : 'w';
    if (kind != 'w' && kind != 'a') {
        return false;
    }
    const bool update = mode != nullptr && std::strchr(mode, '+') != nullptr;
    // Only the first letter and a plus sign survive: "wt" becomes "wbe". The longest result,
    // "w+be", fills the five bytes together with its NUL.
    std::snprintf(out, sizeof out, "%c%sbe", kind, update ? "+" : "");
    return true;
}
}  // namespace

CProto::CProto(const char* fileName, const char* mode) {
    Open(fileName, mode);
}

CProto::~CProto() {
    Close();
}

int32_t CProto::Open(const char* fileName, const char* mode) {
    if (!OpenLocked(fileName, mode)) {
        // Shown with the log unlocked: a real box waits for the player.
        PlatformMessageBox("Could not open Protofile", "CProto::CProto(...)", MB_OK);
        return 0;
    }
    return 1;
}

// Takes the mutex itself, so it must not be called with the mutex held.
bool CProto::OpenLocked(const char* fileName, const char* mode) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The old file is closed and the threshold reset before the new name and mode are checked, so
    // a failed open does not leave the previous log running.
    CloseLocked();
    m_nThreshold = 1;

    char date[kShortStampSize];
    FormatShortDate(WallClockNow(), date);
    char banner[128];
    std::snprintf(banner, sizeof banner,
                  "\n***************** Protokollierung gestartet am : %s "
                  "***********************\n",
                  date);

    const char* name = fileName != nullptr ? fileName : "";
    const size_t nameLength = std::strlen(name);
    // Stored before the checks, so GetFileName also reports a name whose open failed.
    std::snprintf(m_szFileName, sizeof m_szFileName, "%s", name);

    // A cut name would be another file: such names are refused instead.
    char streamMode[5];
    // The name tests come first, and streamMode is filled only when StreamMode is reached and
    // succeeds. The longest name accepted has 259 characters.
    if (nameLength == 0 || nameLength >= kMaxFileName || !StreamMode(mode, streamMode)) {
        return false;
    }
    m_pFile = PlatformOpenFile(name, streamMode);
    if (m_pFile == nullptr) {
        return false;
    }
    // The banner skips the level test and carries no time stamp.
    WriteLocked(banner, std::strlen(banner));
    return true;
}

void CProto::Close() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
}

// Clearing the pointer makes a second close harmless, which matters because the destructor closes
// again after an explicit Close.
void CProto::CloseLocked() {
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

bool CProto::IsOpen() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_pFile != nullptr;
}

void CProto::SetThreshold(int32_t level) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The floor of 1 means that messages of level 0 or below are never written.
    m_nThreshold = level > 1 ? level : 1;
}

int32_t CProto::GetThreshold() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_nThreshold;
}

void CProto::Log(int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(level, format, args);
    va_end(args);
}

// The null file name selects the plain line form. The call uses up args, so the caller must not
// read from it again without restarting it.
void CProto::LogV(int32_t level, const char* format, va_list args) {
    WriteMessage(level, nullptr, 0, format, args);
}

void CProto::LogFileLine(int32_t level, const char* file, int32_t line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A null file name becomes an empty one, because WriteMessage takes null as the sign for the
    // plain form and would leave out the line number.
    WriteMessage(level, file != nullptr ? file : "", line, format, args);
    va_end(args);
}

void CProto::WriteMessage(int32_t level, const char* file, int32_t line, const char* format,
                          va_list args) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Tested before any formatting, so a suppressed message costs little more than the lock.
    if (level < m_nThreshold || m_pFile == nullptr) {
        return;
    }
    // Stamped under the lock, so lines stand in the file in the order in which their stamps were
    // taken.
    char stamp[kShortStampSize];
    TimeStamp(stamp);
    char text[kLineBuffer];
    FormatMessage(text, format, args);

    const char* end = file != nullptr ? " \r\n" : "\n";
    // The prefix uses the same room as the text. In the plain form an eight-character stamp and "
    // : " take 11 of the 2998 characters, leaving 2987 for the message.
    LineBuilder out(std::strlen(end));
    out.Append(stamp);
    out.Append(" : ");
    if (file != nullptr) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(line));
        out.Append("File: ");
        out.Append(file);
        out.Append(", Line: ");
        out.Append(number);
        out.Append(": ");
    }
    out.Append(text);
    out.Finish(end);
    WriteLocked(out.Text(), out.Length());
}

// The text is passed as an argument and not as a format, so percent signs in it are printed as
// they are.
void CProto::LogDSError(int32_t level, const char* text, HRESULT result) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (level < m_nThreshold || m_pFile == nullptr) {
        return;
    }
    char stamp[kShortStampSize];
    TimeStamp(stamp);
    // The line is sized from the text, so the text is never cut; it goes out as it is built.
    std::fprintf(m_pFile, "%s : Error %s: %s \r\n", stamp, DSErrorName(result),
                 text != nullptr ? text : "");
    std::fflush(m_pFile);
}

const char* CProto::DSErrorName(HRESULT result) {
    // The first match wins. The table lists error codes only, so a success code also ends in the
    // fallback name. The strings are literals, and callers must not free them.
    for (const ResultName& entry : kSoundResultNames) {
        if (entry.code == result) {
            return entry.name;
        }
    }
    return "Unknown HRESULT";
}

void CProto::WriteLocked(const char* line, size_t length) {
    if (m_pFile != nullptr) {
        std::fwrite(line, 1, length, m_pFile);
        // Flushing each line hands it to the system at once, so it is not left in the stream's
        // buffer if the program crashes later.
        std::fflush(m_pFile);
    }
}

CProto& EngineLog() {
    // Built on the first call, which C++ makes thread-safe, and starts closed. Its destructor
    // closes the file at normal program exit.
    static CProto log;
    return log;
}
