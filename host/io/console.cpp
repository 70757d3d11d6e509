#include "host/io/console.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#endif

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// Emscripten's descriptors 0 to 2 cannot be asked what they are (fstat
// fails on them); under node the process's own can. A web page has only the
// console.
// JavaScript inside: not C++ to format.
// clang-format off
EM_JS(int, crawlersIsRedirected, (int fd), {
    if (typeof process === 'undefined' || !process.versions || !process.versions.node) return 0;
    try {
        const what = require('fs').fstatSync(fd);
        return what.isFile() || what.isFIFO() || what.isSocket() ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// Node's descriptors have no poll: a pipe or a socket on standard input is
// read through a second, non-blocking opening of it, whose flags are its
// own and not shared with the shell's; a file is read as it is. At most
// `size` bytes to `buffer`: how many, 0 at the end, -1 when nothing waits
// yet, -2 when the input cannot be read (taken as its end).
EM_JS(int, crawlersReadInput, (int fd, unsigned char* buffer, int size), {
    if (typeof process === 'undefined' || !process.versions || !process.versions.node) return -2;
    const fs = require('fs');
    try {
        Module.crawlersInputs = Module.crawlersInputs || {};
        let input = Module.crawlersInputs[fd];
        if (input === undefined) {
            input = fs.fstatSync(fd).isFile()
                ? fd
                : fs.openSync('/proc/self/fd/' + fd, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
            Module.crawlersInputs[fd] = input;
        }
        return fs.readSync(input, HEAPU8, buffer, size, null);
    } catch (e) {
        return e.code === 'EAGAIN' || e.code === 'EWOULDBLOCK' ? -1 : -2;
    }
});
// clang-format on
#endif

namespace host {

machine::DeviceInfo describeDescriptor(int fd) {
#if defined(__EMSCRIPTEN__)
    if (fd <= 2) return crawlersIsRedirected(fd) ? machine::DeviceInfo{false, false, false} : machine::DeviceInfo{};
#endif
    struct stat st {};
    if (fstat(fd, &st) != 0) return machine::DeviceInfo{};
#if defined(_WIN32)
    const bool socket = false;  // a Windows socket is no descriptor
#else
    const bool socket = S_ISSOCK(st.st_mode);
#endif
    if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || socket) {
        return machine::DeviceInfo{false, false, false};
    }
    return machine::DeviceInfo{};
}

ConsoleWriter::ConsoleWriter(int fd)
    : fd_(fd), raw_(localeIsShiftJis(hostCodeset())), converter_(hostCodeset().c_str(), shiftJisCodesetName()) {}

ConsoleWriter::~ConsoleWriter() {
    flush();
    release();
}

void ConsoleWriter::write(std::span<const std::uint8_t> sjis) {
    buffer_.append(reinterpret_cast<const char*>(sjis.data()), sjis.size());
    if (!sjis.empty() && sjis.back() == '\n') flush();
}

void ConsoleWriter::flush() {
    if (buffer_.empty()) return;
    std::string out = raw_ ? buffer_ : converter_.convert(buffer_, "?");
    buffer_.clear();
    if (held_) {
        heldOut_ += out;
    } else {
        writeRaw(out);
    }
}

void ConsoleWriter::release() {
    held_ = false;
    if (!converter_.pending.empty()) {  // a lone lead byte at the very end
        heldOut_ += "?";
        converter_.pending.clear();
    }
    std::string out;
    out.swap(heldOut_);
    writeRaw(out);
}

void ConsoleWriter::writeRaw(const std::string& bytes) {
#if defined(_WIN32)
    // A console shows UTF-16 whatever its code page; files and pipes get
    // the UTF-8 bytes.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    if (DWORD mode = 0; !bytes.empty() && GetConsoleMode(handle, &mode)) {
        std::wstring wide(bytes.size(), L'\0');
        wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
            CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), static_cast<int>(wide.size()))));
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) broken_ = true;
        return;
    }
#endif
    std::size_t done = 0;
    while (!broken_ && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            broken_ = true;  // EPIPE or a closed descriptor: nobody reads any more
        }
    }
}

machine::InputRead InputReader::readByte(std::uint8_t& byte) {
    while (pos_ >= size_) {
        if (ended_) return machine::InputRead::End;
#if defined(__EMSCRIPTEN__)
        const int got = crawlersReadInput(fd_, buffer_, static_cast<int>(sizeof buffer_));
        if (got == -1) return machine::InputRead::NothingYet;
        if (got <= 0) {
            ended_ = true;
            return machine::InputRead::End;
        }
        size_ = static_cast<std::size_t>(got);
        pos_ = 0;
        continue;
#elif defined(_WIN32)
        // A pipe says what waits in it; a console is read as keys by the
        // window, never here; files and NUL never block.
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
        if (const DWORD type = GetFileType(handle); type == FILE_TYPE_PIPE) {
            DWORD available = 0;
            if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
                return machine::InputRead::NothingYet;
            }
        } else if (DWORD mode = 0; type == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode)) {
            return machine::InputRead::NothingYet;
        }
#else
        // Ask first rather than set O_NONBLOCK: the descriptor's flags are
        // shared with whoever else holds it (the shell, the writer's side).
        pollfd ready{fd_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) return machine::InputRead::NothingYet;
#endif
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return machine::InputRead::NothingYet;
        if (n <= 0) {
            ended_ = true;
            return machine::InputRead::End;
        }
        size_ = static_cast<std::size_t>(n);
        pos_ = 0;
    }
    byte = buffer_[pos_++];
    return machine::InputRead::Byte;
}

}  // namespace host
