/*
 * Opens and checks files by program path, and supplies the steps of a replacing write on machine
 * paths. Such a write runs ReplaceTarget, CreateTemporary, SyncAndClose and RenameOver in that
 * order, with RemoveFile for a temporary that will not be renamed. The rename must wait until
 * SyncAndClose succeeds, since until then data may still sit in the stream's buffer.
 * TemporaryOwner reads back the names that TemporaryName builds, so the two must change together.
 */
#include "platform/win/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/win/paths.h"

namespace {

constexpr char kTempSuffix[] = ".tmp";
constexpr int kLinkHops = 40;  // as the system gives up on link loops
constexpr int kNameTries = 100;

// The errno that the next SyncAndClose fails with (0: none); see FailNextSync.
std::atomic<int> g_failNextSync{0};

// Expects "/" as separator: "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of links ends at; false on a loop or an unreadable link.
bool FollowLinks(std::string path, std::string* end) {
    for (int hop = 0; hop < kLinkHops; ++hop) {
        struct stat info;
        // lstat looks at the link itself, not at what it points to. A path that does not exist
        // also ends the walk with success, so a link may lead to a file yet to be created.
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *end = path;
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n <= 0) {
            return false;
        }
        // readlink writes no terminator, so the length has to come from its result.
        const std::string link(buffer, static_cast<size_t>(n));
        // A relative link counts from the folder that holds it: "/a/b" pointing to "c" leads to
        // "/a/c".
        path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
    }
    return false;
}

// A name no other save uses at the same time: this process's id and a counter mixed with the
// clock; the exclusive creation catches the rest.
std::string TemporaryName(const std::string& target) {
    // Atomic, so two threads that read the same clock tick still mix in different values.
    static std::atomic<uint64_t> counter{0};
    const uint64_t tick =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mix = (tick ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    char random[7];
    for (char& c : random) {
        c = "abcdefghijklmnopqrstuvwxyz0123456789"[mix % 36];
        mix /= 36;
    }
    // The loop fills all seven places and the last gives way to the terminator, leaving the six
    // characters that TemporaryOwner expects.
    random[6] = '\0';
    return target + "." + std::to_string(getpid()) + "-" + random + kTempSuffix;
}

// The process id in "<name>.<pid>-<random>.tmp" when entry is such a name of target; 0 otherwise.
pid_t TemporaryOwner(const std::string& targetName, const std::string& entry) {
    const size_t suffix = sizeof kTempSuffix - 1;
    // The length test comes first and keeps the index and the suffix comparison after it inside
    // entry.
    if (entry.size() <= targetName.size() + 1 + suffix ||
        entry.compare(0, targetName.size(), targetName) != 0 || entry[targetName.size()] != '.' ||
        entry.compare(entry.size() - suffix, suffix, kTempSuffix) != 0) {
        return 0;
    }
    const std::string middle =
        entry.substr(targetName.size() + 1, entry.size() - targetName.size() - 1 - suffix);
    const size_t dash = middle.find('-');
    // At most nine digits may stand before the dash, so the number fits a 32-bit pid_t. The 7 is
    // the dash and six characters: in "123-abc123" the dash is at 3 and 10 - 3 is 7.
    if (dash == 0 || dash == std::string::npos || dash > 9 || middle.size() - dash != 7) {
        return 0;
    }
    pid_t pid = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (middle[i] < '0' || middle[i] > '9') {
            return 0;
        }
        pid = pid * 10 + (middle[i] - '0');
    }
    return pid;
}

}  // namespace

FILE* PlatformOpenFile(std::string_view path1252, const char* mode) {
    if (mode == nullptr) {
        return nullptr;
    }
    return std::fopen(PlatformResolvePath(path1252).c_str(), mode);
}

bool PlatformFileExists(std::string_view path1252) {
    // An empty path counts as missing, whatever the resolver would make of it.
    if (path1252.empty()) {
        return false;
    }
    struct stat info;
    return stat(PlatformResolvePath(path1252).c_str(), &info) == 0;
}

namespace platform_files {

bool ReplaceTarget(const std::string& nativePath, std::string* target, std::string* error) {
    if (!FollowLinks(nativePath, target)) {
        *error = "the link cannot be followed";
        return false;
    }
    struct stat info;
    if (stat(target->c_str(), &info) != 0) {
        return true;  // a new file
    }
    if (!S_ISREG(info.st_mode)) {
        *error = "it is no plain file";
        return false;
    }
    // A rename needs write permission on the folder, not on the file it replaces, so without this
    // check a write-protected file would be replaced all the same.
    if (access(target->c_str(), W_OK) != 0) {
        *error = "the file is write-protected";
        return false;
    }
    return true;
}

FILE* CreateTemporary(const std::string& target, std::string* temporary, std::string* error) {
    struct stat info;
    const bool exists = stat(target.c_str(), &info) == 0;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const std::string name = TemporaryName(target);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a name clash is worth another try; other errors are reported at once.
            if (errno == EEXIST) {
                continue;
            }
            *error = std::strerror(errno);
            return nullptr;
        }
        // The new file keeps the old one's permission bits (0666 less the umask for a new one).
        if (exists && fchmod(fd, info.st_mode & 07777) != 0) {
            *error = std::strerror(errno);
            // The message was taken from errno beforehand, because close and unlink may change it.
            close(fd);
            unlink(name.c_str());
            return nullptr;
        }
        // On success the stream owns the descriptor and fclose closes both; on failure the
        // descriptor must still be closed here.
        FILE* file = fdopen(fd, "wb");
        if (file == nullptr) {
            *error = std::strerror(errno);
            close(fd);
            unlink(name.c_str());
            return nullptr;
        }
        *temporary = name;
        return file;
    }
    *error = "no free temporary name";
    return nullptr;
}

bool DiskSyncWanted() {
    // Read once per process, so later changes to the environment have no effect. Unset, or any
    // value but exactly "0", means flushing.
    static const bool wanted = [] {
        const char* setting = std::getenv("ZOR_FILE_SYNC");
        return setting == nullptr || std::strcmp(setting, "0") != 0;
    }();
    return wanted;
}

bool SyncAndClose(FILE* file) {
    // The exchange reads and clears the value in one step, so only one call fails. The stream is
    // closed on this path too, so it must not be used after SyncAndClose, whatever the result.
    const int injected = g_failNextSync.exchange(0);
    if (injected != 0) {
        std::fclose(file);
        errno = injected;
        return false;
    }
    // fflush must come before fsync, which knows nothing of the stream's own buffer. ferror
    // catches an earlier write that failed even when this last flush succeeds.
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    const bool synced = written && (!DiskSyncWanted() || fsync(fileno(file)) == 0);
    const int cause = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !synced) {
        errno = cause;  // the first failure's, not the close's
    }
    return written && synced && closed;
}

void FailNextSync(int error) {
    g_failNextSync.store(error);
}

bool RenameOver(const std::string& temporary, const std::string& target) {
    // Both names lie in one folder, so the rename replaces the target in a single step: others
    // open either the old or the new file.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        return false;
    }
    if (!DiskSyncWanted()) {
        return true;
    }
    // The rename has already taken effect, so failing to open the folder does not change the
    // result.
    const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);  // the new name reaches the disk; some file systems cannot, which is fine
        close(folder);
    }
    return true;
}

// Pass the target that ReplaceTarget gave, since temporaries lie beside the file a link ends at,
// not beside the link.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const pid_t owner = TemporaryOwner(name, entry->d_name);
        // Signal 0 sends nothing and only tests whether the process exists. A refusal for lack of
        // permission means it is running, so only ESRCH marks a leftover. An owner of 0 must not
        // reach kill, where it means the caller's own process group.
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
            unlink((folder + "/" + entry->d_name).c_str());
        }
    }
    closedir(dir);
}

void RemoveFile(const std::string& nativePath) {
    unlink(nativePath.c_str());
}

}  // namespace platform_files
