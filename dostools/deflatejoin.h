// Large files are deflated in pieces, each a deflate stream of its own (the
// pieces go through several compressors at once); this makes such streams
// one stream that any inflater reads as the whole file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dostools {

// The room OpenEnded may need beyond a stream's bytes.
inline constexpr std::size_t kOpenEndedRoom = 5;

// Turns one whole raw deflate stream of size bytes into the head of a longer
// one: its last block loses the final mark and an empty stored block brings
// its end to a byte boundary, so that the next piece's stream can follow it
// directly (the last piece stays as it is). data has kOpenEndedRoom bytes of
// room after size. Returns the new size, or 0 when the bytes are not one
// whole deflate stream.
std::size_t OpenEnded(std::uint8_t* data, std::size_t size);

}  // namespace dostools
