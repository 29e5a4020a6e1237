#pragma once
// The checksum of zip entries (CRC-32, as zlib's crc32 computes it), continued from crc over
// size more bytes. Every inflated byte of a package is checked: where the processor multiplies
// without carries, 64 bytes are folded at a time, which costs a tenth of the table lookups of
// the byte-wise form.
#include <cstddef>
#include <cstdint>

namespace platform::zip {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

} // namespace platform::zip
