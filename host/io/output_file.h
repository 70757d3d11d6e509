#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside
// the target (".NAME.part-XXXXXX") that is renamed over the target only when
// everything was written; anything else removes it, an end straight from a
// signal handler included. A symbolic link at the target is replaced, not
// followed; a regular file replaced gives its mode, and its owner and group
// where the process may give them, to the new one.
//
// A FIFO or a device at the target (or a link to one: /dev/null, a
// terminal, /dev/stdout) is written in place, as a shell's redirection
// would: there is no file to replace.

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/types.h>

namespace host {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file (or opens the FIFO or device), so that a
    // target that cannot be written is known before anything is produced.
    // False with a reason in `error`.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return stream_ != nullptr; }
    std::FILE* stream() { return stream_; }
    const std::string& path() const { return path_; }
    // Empty when the target is written in place.
    const std::string& temporaryPath() const { return temporaryPath_; }
    bool inPlace() const { return inPlace_; }
    // A FIFO or a terminal cannot go back to patch what was written.
    bool seekable() const { return seekable_; }

    // Writes, with the stream's error turned into false.
    bool write(const void* bytes, std::size_t size);
    // Why the first write that failed did (0 for none).
    int writeErrno() const { return writeErrno_; }
    bool seek(std::int64_t offset, int whence);
    std::int64_t tell();
    // Reads back what was written, without moving the write position;
    // the bytes read, or -1.
    std::int64_t readAt(std::int64_t offset, void* bytes, std::size_t size);

    // Flushes and renames over the target. On failure the temporary file is
    // removed and `error` says why.
    bool commit(std::string& error);
    // Removes the temporary file (nothing when already committed).
    void discard();
    // "cannot write PATH: REASON", the path shown as messages show it.
    std::string failure(const std::string& reason) const;

private:
    bool openInPlace(bool regular, std::string& error);
#if !defined(_WIN32)
    void keepOwnership(int fd) const;
#endif
    // The temporary file's name still names the file written.
    bool stillOurs() const;

    std::string path_;
    std::string temporaryPath_;
    std::FILE* stream_ = nullptr;
    bool inPlace_ = false;
    bool seekable_ = false;
    dev_t device_ = 0;  // the temporary file's, to know it again
    ino_t inode_ = 0;
#if !defined(_WIN32)
    uid_t owner_ = static_cast<uid_t>(-1);  // the replaced file's, to keep; -1: none
    gid_t group_ = static_cast<gid_t>(-1);
#endif
    int writeErrno_ = 0;
    int pendingSlot_ = -1;  // where a signal handler finds the temporary file
};

// Two output paths that would land in one place: the same name in the
// same folder, whatever links, '.' or '..' lead to the folder.
bool sameOutputPlace(const std::string& a, const std::string& b);

}  // namespace host
