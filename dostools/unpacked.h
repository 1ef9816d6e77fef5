// An entry's data as it was before it was stored or deflated, read from the
// archive in bounded pieces (a deflated entry through zlib's inflate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "formats/zipdir.h"

namespace dostools {

// Hands the bytes of the packed data at dataAt to take piece by piece; the
// method is stored or deflated. A deflate stream that ends early just ends
// (the entry's size and CRC tell); a damaged one is a ToolError at name.
void UnpackEntry(formats::zip::ByteSource& bytes, std::uint64_t dataAt, std::uint64_t packedSize,
                 std::uint16_t method, const std::string& name,
                 const std::function<void(const std::uint8_t*, std::size_t)>& take);

}  // namespace dostools
