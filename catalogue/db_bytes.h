#pragma once
// Opaque bytes as a catalogue stores them (a thumbnail's picture).

#include <cstdint>
#include <vector>

using DbBytes = std::vector<std::uint8_t>;
