#pragma once
// The interrupt vector table: 256 entries, each naming the routine that runs
// when the interrupt is raised. A null entry is the ROM's bare "return".

#include <array>
#include <cstdint>

namespace machine {

class Machine;

using InterruptHandler = void (*)(Machine&);

class InterruptVectors {
public:
    InterruptHandler get(std::uint8_t vector) const { return table_[vector]; }
    void set(std::uint8_t vector, InterruptHandler handler) { table_[vector] = handler; }

private:
    std::array<InterruptHandler, 256> table_{};
};

// Vectors the run time touches.
inline constexpr std::uint8_t VECTOR_DIVIDE_ERROR = 0x00;
inline constexpr std::uint8_t VECTOR_OVERFLOW = 0x04;
inline constexpr std::uint8_t VECTOR_STOP_KEY = 0x06;
inline constexpr std::uint8_t VECTOR_KEYBOARD = 0x09;
inline constexpr std::uint8_t VECTOR_CRITICAL_ERROR = 0x24;
inline constexpr std::uint8_t VECTOR_GRAPHICS_FIRST = 0xA0;
inline constexpr std::uint8_t VECTOR_GRAPHICS_LAST = 0xAF;

}  // namespace machine
