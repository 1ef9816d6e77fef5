// The entries of an ARC archive (the older kind of outbound bag), read to
// learn what the archiver really wrote before the report day counts as done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "hostlib/ziplist.h"

namespace host {

// More entries than this mark an archive as not ours: reading stays bounded.
inline constexpr std::size_t kMaxArcEntries = 4096;

// The entries of a whole, readable ARC archive, in the form of a zip's so
// that HoldsFile answers for both; false when the file is missing, not an
// ARC archive, damaged or cut short before its end mark. Never stops the
// program.
// An entry's crc is the archive's CRC-16.
bool ReadArcDirectory(std::string_view dosPath, std::vector<ZipEntry>& entries);

// The CRC-16 an ARC archive states for an entry's bytes.
std::uint16_t ArcCrc(const std::uint8_t* data, std::size_t size);

}  // namespace host
