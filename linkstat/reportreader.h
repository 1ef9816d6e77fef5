// The report file reader now lives in formats/ with the layout.
#pragma once

#include "linkstat/reportformat.h"
