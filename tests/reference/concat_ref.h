// tests/reference/concat_ref.h: a naive split for the tests, stated the way
// one would explain it: cut the text at every separator, drop the empty piece
// after a trailing separator, then hand the pieces to the destinations in
// order, cutting each to its capacity.
#pragma once

#include <cstdint>
#include <vector>

namespace zef::ref {

template <typename T>
struct SplitResult {
    std::vector<std::vector<T>> pieces;  // what lands in each used destination
    int32_t status;                      // 0, zefStatusPieceTruncated or zefStatusMorePieces
};

template <typename T>
SplitResult<T> split(const std::vector<T>& text, T sep, const std::vector<int32_t>& caps) {
    std::vector<std::vector<T>> all;
    std::vector<T> cur;
    for (T c : text) {
        if (c == sep) {
            all.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) all.push_back(cur);  // no empty piece after a trailing separator
    SplitResult<T> r{{}, 0};
    for (std::size_t i = 0; i < all.size() && i < caps.size(); ++i) {
        std::vector<T> p = all[i];
        if (static_cast<int32_t>(p.size()) > caps[i]) {
            p.resize(static_cast<std::size_t>(caps[i]));
            r.status = 27;  // zefStatusPieceTruncated
        }
        r.pieces.push_back(p);
    }
    if (all.size() > caps.size()) r.status = 26;  // zefStatusMorePieces
    return r;
}

}  // namespace zef::ref
