#include "host/io/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "host/io/termination_signals.h"

namespace host {

namespace {

// The temporary files not yet renamed or removed, where a signal handler
// can remove them without allocating: a few at a time (trace, screenshot,
// recording).
constexpr std::size_t PENDING_SLOTS = 8;
constexpr std::size_t PENDING_PATH_BYTES = 4096;
char pendingPaths[PENDING_SLOTS][PENDING_PATH_BYTES];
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
        for (std::size_t i = length - 6; i < length; ++i, n /= 36) pattern[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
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
#else
bool isFolder(const std::string& path) {
    struct stat target {};
    return stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}
#endif

void removePendingFiles() {
    for (std::size_t i = 0; i < PENDING_SLOTS; ++i) {
        if (pendingUsed[i].exchange(false)) unlink(pendingPaths[i]);
    }
}

int notePending(const std::string& path) {
    if (path.size() >= PENDING_PATH_BYTES) return -1;
    for (std::size_t i = 0; i < PENDING_SLOTS; ++i) {
        if (pendingUsed[i].load()) continue;
        std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
        pendingUsed[i].store(true);
        addEmergencyStep(removePendingFiles);
        return static_cast<int>(i);
    }
    return -1;
}

void forgetPending(int slot) {
    if (slot >= 0) pendingUsed[slot].store(false);
}

#if !defined(_WIN32)
// The mode a plain fopen would have given: mkstemp makes files only their
// owner can read.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}
#endif

}  // namespace

std::string OutputFile::failure(const char* what) const { return "cannot write " + path_ + ": " + what; }

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    writeErrno_ = 0;
#if defined(_WIN32)
    const std::size_t slash = path.find_last_of("/\\:");
#else
    const std::size_t slash = path.rfind('/');
#endif
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        error = failure("not a file name");
        return false;
    }
    // Found now, not when the rename fails at the end of a long run.
    if (isFolder(path)) {
        error = failure(std::strerror(EISDIR));
        return false;
    }
    std::string pattern = folder + "." + name + ".part-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) {
        error = failure(std::strerror(errno));
        return false;
    }
    temporaryPath_ = buffer.data();
    pendingSlot_ = notePending(temporaryPath_);
#if !defined(_WIN32)
    fchmod(fd, newFileMode());
#endif
    stream_ = fdopen(fd, "w+b");
    if (stream_ == nullptr) {
        error = failure(std::strerror(errno));
        ::close(fd);
        unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
        forgetPending(std::exchange(pendingSlot_, -1));
        return false;
    }
    return true;
}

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

bool OutputFile::commit(std::string& error) {
    if (stream_ == nullptr) {
        error = failure("the file was not open");
        return false;
    }
    const bool written = std::ferror(stream_) == 0 && std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) {
        error = failure(std::strerror(written ? errno : writeErrno));
        discard();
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
    if (!temporaryPath_.empty()) {
        unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    forgetPending(std::exchange(pendingSlot_, -1));
}

}  // namespace host
