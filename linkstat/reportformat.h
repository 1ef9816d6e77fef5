// linkstat's name for the report data file's layout, which formats/ holds.
#pragma once

#include "formats/reportfile.h"

namespace linkstat {
namespace report = ::formats::report;
}  // namespace linkstat
