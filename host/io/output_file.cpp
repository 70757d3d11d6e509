#include "host/io/output_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(_WIN32)
#include <filesystem>
#include <system_error>

#include <io.h>
#include <windows.h>

// A name in a folder, as NTFS and FAT take it; PATH_MAX is Windows' own
// 260 in <climits>.
#ifndef NAME_MAX
#define NAME_MAX 255
#endif
#endif

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "host/io/quoted.h"
#include "host/io/termination_signals.h"

namespace host {

namespace {

// The temporary files not yet renamed or removed, where a signal handler
// can remove them without allocating: a few at a time (trace, screenshot,
// recording). Each is known by its device and inode too, so that a name
// another user put in its place is not removed.
// host/web/node_signals.js keeps as many, of as many bytes.
constexpr std::size_t PENDING_SLOTS = 8;
constexpr std::size_t PENDING_PATH_BYTES = 4096;
struct Pending {
    char path[PENDING_PATH_BYTES];
    dev_t device;
    ino_t inode;
};
Pending pending[PENDING_SLOTS];
std::atomic<bool> pendingUsed[PENDING_SLOTS];

#if defined(_WIN32)
// Paths are UTF-8 here and UTF-16 to Windows. No allocation: the emergency
// steps use it too.
bool widePath(const char* path, wchar_t (&wide)[PENDING_PATH_BYTES]) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, PENDING_PATH_BYTES) > 0;
}

int unlink(const char* path) {
    wchar_t wide[PENDING_PATH_BYTES];
    return widePath(path, wide) && DeleteFileW(wide) ? 0 : -1;
}

int rename(const char* from, const char* to) {
    wchar_t wideFrom[PENDING_PATH_BYTES];
    wchar_t wideTo[PENDING_PATH_BYTES];
    if (!widePath(from, wideFrom) || !widePath(to, wideTo)) return -1;
    // Over the target, as POSIX rename does.
    if (MoveFileExW(wideFrom, wideTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}

bool isFolder(const std::string& path) {
    wchar_t wide[PENDING_PATH_BYTES];
    if (!widePath(path.c_str(), wide)) return false;
    const DWORD attributes = GetFileAttributesW(wide);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A new file of a unique name from the pattern's last six X.
int mkstemp(char* pattern) {
    const std::size_t length = std::strlen(pattern);
    static unsigned counter = GetCurrentProcessId() * 7919u;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned n = counter++ ^ GetTickCount();
        for (std::size_t i = length - 6; i < length; ++i, n /= 36)
            pattern[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        wchar_t wide[PENDING_PATH_BYTES];
        if (!widePath(pattern, wide)) {
            errno = EINVAL;
            return -1;
        }
        const int fd = _wopen(wide, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int fsync(int fd) { return _commit(fd); }

// No inode to know a file by: a name is taken as the file's.
bool names(const char*, dev_t, ino_t) { return true; }
#else
bool names(const char* path, dev_t device, ino_t inode) {
    struct stat now {};
    return ::lstat(path, &now) == 0 && now.st_dev == device && now.st_ino == inode;
}
#endif

#if defined(__EMSCRIPTEN__)
// The node build takes its signals on another thread (host/web/node_signals.js),
// which removes the temporary files itself when it ends the process at
// once, the run's thread perhaps stuck: it is told of each. Elsewhere
// nothing.
// clang-format off
EM_JS(void, tellNodeOfTemporary, (int slot, const char* path, int length), {
    if (typeof crawlersNoteTemporary === 'function' && crawlersNoteTemporary) {
        crawlersNoteTemporary(slot, path ? HEAPU8.slice(path, path + length) : null);
    }
});
// clang-format on
#else
void tellNodeOfTemporary(int, const char*, int) {}
#endif

void removePendingFiles() {
    for (std::size_t i = 0; i < PENDING_SLOTS; ++i) {
        if (!pendingUsed[i].exchange(false)) continue;
        if (names(pending[i].path, pending[i].device, pending[i].inode)) unlink(pending[i].path);
    }
}

int notePending(const std::string& path, dev_t device, ino_t inode) {
    if (path.size() >= PENDING_PATH_BYTES) return -1;
    for (std::size_t i = 0; i < PENDING_SLOTS; ++i) {
        if (pendingUsed[i].load()) continue;
        std::memcpy(pending[i].path, path.c_str(), path.size() + 1);
        pending[i].device = device;
        pending[i].inode = inode;
        pendingUsed[i].store(true);
        addEmergencyStep(removePendingFiles);
        tellNodeOfTemporary(static_cast<int>(i), path.c_str(), static_cast<int>(path.size()));
        return static_cast<int>(i);
    }
    return -1;
}

void forgetPending(int slot) {
    if (slot < 0) return;
    pendingUsed[slot].store(false);
    tellNodeOfTemporary(slot, nullptr, 0);
}

#if defined(__EMSCRIPTEN__)
// Emscripten's umask is its own (0777), not the one node's files get.
// clang-format off
EM_JS(int, nodeUmask, (), {
    return typeof process !== 'undefined' && process.umask ? process.umask() : 0o022;
});
// clang-format on
#endif

#if !defined(_WIN32)
// The mode a plain fopen would have given: mkstemp makes files only their
// owner can read.
mode_t newFileMode() {
#if defined(__EMSCRIPTEN__)
    const auto mask = static_cast<mode_t>(nodeUmask());
#else
    const mode_t mask = umask(0);
    umask(mask);
#endif
    return static_cast<mode_t>(0666 & ~mask);
}
#endif

struct SplitPath {
    std::string folder;  // with its last '/', or empty for the current one
    std::string name;
};

SplitPath splitPath(const std::string& path) {
#if defined(_WIN32)
    const std::size_t slash = path.find_last_of("/\\:");
#else
    const std::size_t slash = path.rfind('/');
#endif
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

#if !defined(_WIN32)
// /dev/stdout, /dev/fd/N, /proc/self/fd/N: a descriptor already open,
// whatever it leads to, not a name in a folder that could be replaced.
bool namesADescriptor(const std::string& path, const SplitPath& split) {
    char text[64] = {};
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text - 1);
    if (length > 0 && std::strncmp(text, "/proc/", 6) == 0) return true;
    char* folder = ::realpath(split.folder.empty() ? "." : split.folder.c_str(), nullptr);
    const bool inProc = folder != nullptr && std::strncmp(folder, "/proc/", 6) == 0;
    std::free(folder);
    return inProc;
}
#endif

}  // namespace

std::string OutputFile::failure(const std::string& reason) const {
    return "cannot write " + pathForMessage(path_) + ": " + reason;
}

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    writeErrno_ = 0;
    const SplitPath split = splitPath(path);
    if (split.name.empty()) {
        error = failure("not a file name");
        return false;
    }
#if defined(_WIN32)
    // Found now, not when the rename fails at the end of a long run.
    if (isFolder(path)) {
        error = failure(std::strerror(EISDIR));
        return false;
    }
#else
    owner_ = static_cast<uid_t>(-1);
    group_ = static_cast<gid_t>(-1);
    mode_t mode = newFileMode();
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0) {
        // Found now, not when the rename fails at the end of a long run.
        struct stat target {};
        const bool resolves = ::stat(path.c_str(), &target) == 0;
        if (resolves && S_ISDIR(target.st_mode)) {
            error = failure(std::strerror(EISDIR));
            return false;
        }
        if (resolves && (!S_ISREG(target.st_mode) || namesADescriptor(path, split))) {
            return openInPlace(S_ISREG(target.st_mode), error);
        }
        if (S_ISREG(link.st_mode)) {
            mode = link.st_mode & 0777;
            owner_ = link.st_uid;
            group_ = link.st_gid;
        }
        // In a sticky folder only the file's owner, the folder's or root
        // may replace it.
        struct stat folder {};
        const std::string folderPath = split.folder.empty() ? "." : split.folder;
        if (::stat(folderPath.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 &&
            link.st_uid != ::geteuid() && folder.st_uid != ::geteuid()) {
            error = failure(
                "Operation not permitted (another user's file in a folder where only its owner may "
                "replace it)");
            return false;
        }
    }
#endif
    // Said here: some systems' mkstemp takes a name too long for one that
    // exists and tries again.
    if (split.name.size() > NAME_MAX || path.size() >= PATH_MAX) {
        error = failure(std::strerror(ENAMETOOLONG));
        return false;
    }
    // The temporary name fits where the target's does: its start is enough
    // to know it by.
    constexpr std::size_t DECORATION = sizeof ".part-XXXXXX";  // and the leading '.'
    std::string pattern = split.folder + "." + split.name.substr(0, NAME_MAX - DECORATION) + ".part-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        error = failure(std::strerror(errno));
        return false;
    }
    temporaryPath_ = buffer.data();
    struct stat made {};
    ::fstat(fd, &made);
    device_ = made.st_dev;
    inode_ = made.st_ino;
    pendingSlot_ = notePending(temporaryPath_, device_, inode_);
#if !defined(_WIN32)
    fchmod(fd, mode);
#endif
    seekable_ = true;
    stream_ = fdopen(fd, "w+b");
    if (stream_ == nullptr) {
        error = failure(std::strerror(errno));
        ::close(fd);
        discard();
        return false;
    }
    return true;
}

#if !defined(_WIN32)
bool OutputFile::openInPlace(bool regular, std::string& error) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (regular ? O_TRUNC : 0));
    if (fd < 0) {
        error = failure(std::strerror(errno));
        return false;
    }
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        error = failure(std::strerror(errno));
        ::close(fd);
        return false;
    }
    inPlace_ = true;
    seekable_ = ::lseek(fd, 0, SEEK_CUR) >= 0;
    return true;
}
#endif

#if !defined(_WIN32)
// Once the file is whole, as sed -i does: the owner and group of the file
// replaced, as far as the process may give them (root both, another user
// a group of theirs); what it may not give is no failure. Until then the
// temporary file stays the writer's own.
void OutputFile::keepOwnership(int fd) const {
    if (owner_ == static_cast<uid_t>(-1)) return;
    if (::fchown(fd, owner_, group_) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), group_);
}
#endif

bool OutputFile::stillOurs() const { return names(temporaryPath_.c_str(), device_, inode_); }

bool OutputFile::write(const void* bytes, std::size_t size) {
    if (stream_ == nullptr) return false;
    // A buffered write may take a failed flush without a short count:
    // the stream's error says so, and errno still holds why.
    if (std::fwrite(bytes, 1, size, stream_) == size && std::ferror(stream_) == 0) return true;
    if (writeErrno_ == 0) writeErrno_ = errno;
    return false;
}

bool OutputFile::seek(std::int64_t offset, int whence) {
#if defined(_WIN32)
    return stream_ != nullptr && _fseeki64(stream_, offset, whence) == 0;
#else
    return stream_ != nullptr && fseeko(stream_, static_cast<off_t>(offset), whence) == 0;
#endif
}

std::int64_t OutputFile::tell() {
#if defined(_WIN32)
    return stream_ != nullptr ? static_cast<std::int64_t>(_ftelli64(stream_)) : -1;
#else
    return stream_ != nullptr ? static_cast<std::int64_t>(ftello(stream_)) : -1;
#endif
}

std::int64_t OutputFile::readAt(std::int64_t offset, void* bytes, std::size_t size) {
    // Through the stream, which goes back to where it writes.
    const std::int64_t at = tell();
    if (at < 0 || !seek(offset, SEEK_SET)) return -1;
    const std::size_t n = std::fread(bytes, 1, size, stream_);
    const bool failed = std::ferror(stream_) != 0;
    if (!seek(at, SEEK_SET) || failed) return -1;
    return static_cast<std::int64_t>(n);
}

bool OutputFile::commit(std::string& error) {
    if (stream_ == nullptr) {
        error = failure("the file was not open");
        return false;
    }
    // A FIFO or a device has nothing to sync (EINVAL).
    const bool flushed = std::ferror(stream_) == 0 && std::fflush(stream_) == 0;
    const bool synced = flushed && (fsync(fileno(stream_)) == 0 || (inPlace_ && errno == EINVAL));
    const int writeErrno = errno;
#if !defined(_WIN32)
    if (synced && !inPlace_) keepOwnership(fileno(stream_));
#endif
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!synced || !closed) {
        error = failure(std::strerror(synced ? errno : writeErrno));
        discard();
        return false;
    }
    if (inPlace_) {
        inPlace_ = false;
        return true;
    }
    // Another user who can write the folder may have put something else
    // under the temporary name: that would land at the target instead.
    if (!stillOurs()) {
        error = failure("its temporary file " + pathForMessage(temporaryPath_) + " was replaced by another");
        temporaryPath_.clear();
        forgetPending(std::exchange(pendingSlot_, -1));
        return false;
    }
    if (rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        error = failure(std::strerror(errno));
        discard();
        return false;
    }
    temporaryPath_.clear();
    forgetPending(std::exchange(pendingSlot_, -1));
    return true;
}

void OutputFile::discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    inPlace_ = false;
    // A name that is not ours any more is left to whoever made it.
    if (!temporaryPath_.empty()) {
        if (stillOurs()) unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    forgetPending(std::exchange(pendingSlot_, -1));
}

bool sameOutputPlace(const std::string& a, const std::string& b) {
#if defined(_WIN32)
    // No inodes to compare: the names as written, '.' and '..' taken away.
    std::error_code ignored;
    return std::filesystem::absolute(a, ignored).lexically_normal() ==
           std::filesystem::absolute(b, ignored).lexically_normal();
#else
    // One FIFO or device reached by two names.
    struct stat fileA {
    }, fileB{};
    if (::stat(a.c_str(), &fileA) == 0 && ::stat(b.c_str(), &fileB) == 0 && !S_ISREG(fileA.st_mode) &&
        fileA.st_dev == fileB.st_dev && fileA.st_ino == fileB.st_ino) {
        return true;
    }
    const SplitPath splitA = splitPath(a);
    const SplitPath splitB = splitPath(b);
    if (splitA.name != splitB.name) return false;
    struct stat folderA {
    }, folderB{};
    if (::stat(splitA.folder.empty() ? "." : splitA.folder.c_str(), &folderA) != 0 ||
        ::stat(splitB.folder.empty() ? "." : splitB.folder.c_str(), &folderB) != 0) {
        return splitA.folder == splitB.folder;  // neither can be written: said when opened
    }
    return folderA.st_dev == folderB.st_dev && folderA.st_ino == folderB.st_ino;
#endif
}

}  // namespace host
