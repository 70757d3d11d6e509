#pragma once
// Standard output and input at the host edge.

#include <cstdint>
#include <span>
#include <string>

#include "host/io/encoding.h"
#include "machine/host_port.h"
#include "machine/machine.h"

namespace host {

// What a descriptor is, as MS-DOS would report it: a regular file, a pipe
// or a socket is not a device (redirected); a terminal, /dev/null or a
// closed descriptor counts as the console.
machine::DeviceInfo describeDescriptor(int fd);

// Writes the console's Shift-JIS bytes to a descriptor in the locale's
// character set. A reader that went away (EPIPE) silences it; the program
// goes on and ends as it would.
class ConsoleWriter {
public:
    explicit ConsoleWriter(int fd = 1);
    ~ConsoleWriter();
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    void write(std::span<const std::uint8_t> sjis);
    void flush();
    // Hold output back (a full-screen front end owns the terminal) until
    // release(), which writes it all.
    void hold() { held_ = true; }
    void release();

private:
    void writeRaw(const std::string& bytes);

    int fd_;
    bool raw_;
    bool broken_ = false;
    bool held_ = false;
    Converter converter_;
    std::string buffer_;   // Shift-JIS not yet converted
    std::string heldOut_;  // converted, waiting for release()
};

// Buffered reads of one byte from a descriptor, without waiting: a pipe
// whose writer has sent nothing more yet gives NothingYet, not a block.
class InputReader {
public:
    explicit InputReader(int fd = 0) : fd_(fd) {}
    machine::InputRead readByte(std::uint8_t& byte);

private:
    int fd_;
    std::uint8_t buffer_[4096];
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

}  // namespace host
