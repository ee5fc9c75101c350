#pragma once

#include <cstdint>

namespace corvane {

// A colour as red, green and blue bytes.
struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

} // namespace corvane
