#include "host/io/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

void removePendingFiles() {
    for (std::size_t i = 0; i < PENDING_SLOTS; ++i) {
        if (pendingUsed[i].exchange(false)) ::unlink(pendingPaths[i]);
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

// The mode a plain fopen would have given: mkstemp makes files only their
// owner can read.
mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::string OutputFile::failure(const char* what) const { return "cannot write " + path_ + ": " + what; }

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    writeErrno_ = 0;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        error = failure("not a file name");
        return false;
    }
    // Found now, not when the rename fails at the end of a long run.
    if (struct stat target{}; stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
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
    fchmod(fd, newFileMode());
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
    return stream_ != nullptr && fseeko(stream_, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t OutputFile::tell() { return stream_ != nullptr ? static_cast<std::int64_t>(ftello(stream_)) : -1; }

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
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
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
