// tests/reference/edit_ref.cpp: the naive byte move of edit_ref.h.
#include "reference/edit_ref.h"

namespace zef::ref {

std::vector<Zef8u> moved(std::vector<Zef8u> area, std::size_t from, std::size_t to, std::size_t n) {
    std::vector<Zef8u> scratch;
    for (std::size_t i = 0; i < n; ++i) scratch.push_back(area[from + i]);
    for (std::size_t i = 0; i < n; ++i) area[to + i] = scratch[i];
    return area;
}

}  // namespace zef::ref
