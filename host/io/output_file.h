#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside
// the target (".NAME.part-XXXXXX") that is renamed over the target only when
// everything was written; anything else removes it, an end straight from a
// signal handler included. A symbolic link at the target is replaced, not
// followed.

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file, so that a target that cannot be written is
    // known before anything is produced. False with a reason in `error`.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return stream_ != nullptr; }
    std::FILE* stream() { return stream_; }
    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temporaryPath_; }

    // Writes, with the stream's error turned into false.
    bool write(const void* bytes, std::size_t size);
    // Why the first write that failed did (0 for none).
    int writeErrno() const { return writeErrno_; }
    bool seek(std::int64_t offset, int whence);
    std::int64_t tell();

    // Flushes and renames over the target. On failure the temporary file is
    // removed and `error` says why.
    bool commit(std::string& error);
    // Removes the temporary file (nothing when already committed).
    void discard();

private:
    std::string failure(const char* what) const;

    std::string path_;
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
    int writeErrno_ = 0;
    int pendingSlot_ = -1;  // where a signal handler finds the temporary file
};

}  // namespace host
