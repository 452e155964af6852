// src/strings/byte_rank.h: how common each byte value is in typical data, as a
// rank: 0 for the rarest value, 255 for the most common. The substring search
// filters candidates by the two needle bytes of lowest rank, the ones least
// likely to match by chance. Generated table: src/strings/byte_rank.cpp.
// Tested by tests/strings/byte_rank_test.cpp.
#pragma once

#include "zefch.h"

namespace zef {

extern const Zef8u kByteRank[256];

}  // namespace zef
