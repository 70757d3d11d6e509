// The MS-DOS services of the machine.
#include "machine/machine.h"

#include <string_view>

namespace machine {

Machine::Machine(const MachineConfig& config)
    : version_(config.version),
      memory_(config.memory),
      standardInput_(config.standardInput),
      standardOutput_(config.standardOutput),
      network_(config.networkInstalled) {
    graphics.setPaletteSize(config.paletteSize);
}

DosError Machine::resizeProgramBlock(std::uint32_t bytes) {
    if (memory_.chainDamaged) return DosError::MemoryChainDestroyed;
    bytes = (bytes + 15) & ~15u;
    if (bytes > largestProgramBlock()) return DosError::InsufficientMemory;
    memory_.programBlockBytes = bytes;
    return DosError::None;
}

void Machine::consoleOutput(std::uint8_t byte) {
    consoleLog_.push_back(byte);
    if (!escape_.empty() || byte == 0x1B) {
        escape_.push_back(byte);
        consoleEscape();
        return;
    }
    textScreen.putByte(byte);
    if (host_) host_->consoleOutput(std::span<const std::uint8_t>(&byte, 1));
}

// The NEC console escapes the run time uses: ESC [>1h / [>1l hide and show
// the function-key line, ESC [>3h / [>3l select 20 or 25 lines, ESC [l;cH
// places the cursor and ESC [2J clears the text. They act on the text screen
// and are not passed to the host's own terminal.
void Machine::consoleEscape() {
    if (escape_.size() == 1) return;
    if (escape_[1] != '[') {
        escape_.clear();
        return;
    }
    const std::uint8_t last = escape_.back();
    const bool final = escape_.size() > 2 && last >= 0x40 && last <= 0x7E;
    if (!final) {
        if (escape_.size() > 16) escape_.clear();  // not a sequence we know
        return;
    }
    const std::string_view body(reinterpret_cast<const char*>(escape_.data()) + 2, escape_.size() - 2);
    if (body == ">1h") {
        textScreen.setFunctionKeyLineShown(false);
    } else if (body == ">1l") {
        textScreen.setFunctionKeyLineShown(true);
    } else if (body == ">3h") {
        textScreen.setLineCount(20);
    } else if (body == ">3l") {
        textScreen.setLineCount(25);
    } else if (body == "2J") {
        textScreen.clearText();
        textScreen.setCursor(0, 0);
    } else if (last == 'H' || last == 'f') {
        int fields[2] = {0, 0};
        int index = 0;
        for (char ch : body.substr(0, body.size() - 1)) {
            if (ch == ';') {
                if (++index > 1) break;
            } else if (ch >= '0' && ch <= '9') {
                fields[index] = fields[index] * 10 + (ch - '0');
            }
        }
        // Missing or zero fields mean the first line or column.
        textScreen.setCursor(fields[1] > 0 ? fields[1] - 1 : 0, fields[0] > 0 ? fields[0] - 1 : 0);
    }
    escape_.clear();
}

InputRead Machine::readHandle0(std::uint8_t& byte) {
    if (scriptedInputSet_) {
        if (scriptedInputPos_ >= scriptedInput_.size()) return InputRead::End;
        byte = scriptedInput_[scriptedInputPos_++];
        return InputRead::Byte;
    }
    return host_ != nullptr ? host_->readStandardInput(byte) : InputRead::End;
}

void Machine::discardTypeAhead() {
    keyboard.flush();
    consoleInput_.flush();
    pumpHost();
    keyboard.flush();
}

void Machine::terminate(int exitCode) { throw ProgramTerminated{exitCode}; }

}  // namespace machine
