// tests/regexp/literal_set_test.cpp: the multi-literal search of the sets
// (regexp/literal_set.h), every form (nibble filter, shift-or filter and
// automaton), against a
// naive search that tries every literal at every position.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "regexp/literal_set.h"
#include "strings/kernels/select.h"

namespace {

using zef::regexp::LiteralCursor;
using zef::regexp::LiteralHit;
using zef::regexp::LiteralSet;
using zef::regexp::SetLiteral;

using Hits = std::vector<std::pair<Zef32s, Zef32s>>;  // (start, literal), sorted

// Folds ASCII letters only: 'a' (97) becomes 'A' (65), and bytes from 128 up stay as they are, so
// \xe1 matches only itself even in a folding literal.
Zef8u up(Zef8u b) { return (b >= 'a' && b <= 'z') ? static_cast<Zef8u>(b - 32) : b; }
// Bytes from 128 up are not word bytes, so a literal right after \xe1 counts as having no word
// byte before it.
bool isWord(Zef8u b) { return (b >= '0' && b <= '9') || (up(b) >= 'A' && up(b) <= 'Z') || b == '_'; }

// Hits come out by position, then by literal index, which is the order scanAll sorts into, so the
// two lists compare directly. Equal literals at different indexes each give their own hit.
Hits naive(const std::vector<SetLiteral>& lits, const std::string& text) {
    Hits out;
    for (size_t at = 0; at < text.size(); ++at)
        for (size_t i = 0; i < lits.size(); ++i) {
            const SetLiteral& l = lits[i];
            // The subtraction cannot wrap, because at is below text.size() here.
            if (text.size() - at < static_cast<size_t>(l.length)) continue;
            bool same = true;
            for (Zef32s k = 0; k < l.length && same; ++k) {
                const Zef8u a = static_cast<Zef8u>(text[at + static_cast<size_t>(k)]);
                same = l.fold ? up(a) == up(l.bytes[k]) : a == l.bytes[k];
            }
            // At the start of the text there is no previous byte, so word is false: a literal with
            // before 1 may match there, one with before 2 may not. For "ab" in "aab" the byte
            // before position 1 is a word byte, so before 1 drops the hit, 2 keeps it, and 0 does
            // not look.
            const bool word = at > 0 && isWord(static_cast<Zef8u>(text[at - 1]));
            if ((l.before == 1 && word) || (l.before == 2 && !word)) continue;
            if (same) out.push_back({static_cast<Zef32s>(at), static_cast<Zef32s>(i)});
        }
    return out;
}

// Every hit, taken `cap` at a time; checks that one literal's hits come in
// increasing order, as the sets rely on.
Hits scanAll(const LiteralSet& set, const std::string& text, Zef32s cap) {
    Hits out;
    std::vector<LiteralHit> buf(static_cast<size_t>(cap));
    LiteralCursor cur{0, 0};
    const Zef8u* s = reinterpret_cast<const Zef8u*>(text.data());
    const Zef32s n = static_cast<Zef32s>(text.size());
    // Starting from -1 lets a first hit at position 0 pass the strictly increasing check, which
    // also catches a hit reported twice.
    std::vector<Zef32s> lastOf(static_cast<size_t>(set.count), -1);
    // The cursor carries the position from call to call. The guard bounds the number of calls, so
    // a scan that stops advancing fails the check of cur.at below instead of looping for ever.
    for (int guard = 0; cur.at < n && guard < 1000000; ++guard) {
        const Zef32s got = zef::regexp::scanLiteralSet(&set, s, n, &cur, buf.data(), cap);
        for (Zef32s k = 0; k < got; ++k) {
            EXPECT_GT(buf[k].at, lastOf[buf[k].literal]) << "literal " << buf[k].literal;
            lastOf[buf[k].literal] = buf[k].at;
            out.push_back({buf[k].at, buf[k].literal});
        }
    }
    EXPECT_EQ(cur.at, n);
    // Only the hits of one literal must come in order; those of different literals may interleave,
    // so they are sorted before the comparison.
    std::sort(out.begin(), out.end());
    return out;
}

// Keeps the lent memory together with the set built in it, so that room lives as long as the set
// is scanned.
struct Built {
    std::vector<unsigned char> room;
    LiteralSet set;
};

bool build(const std::vector<SetLiteral>& lits, Built* b) {
    // The non-zero fill keeps the build from passing by luck on memory that happens to be zeroed.
    b->room.assign(zef::regexp::literalSetRoom(lits.data(), static_cast<Zef32s>(lits.size())), 0xCD);
    return zef::regexp::buildLiteralSet(lits.data(), static_cast<Zef32s>(lits.size()), b->room.data(),
                                        b->room.size(), &b->set);
}

// Small alphabets, so literals overlap, share prefixes and suffixes, and
// occur often; some literals keep case and some fold it.
TEST(LiteralSet, EveryOccurrenceAsTheNaiveSearchFindsIt) {
    // The fixed seed makes each run draw the same cases; adding or moving a call to rng() changes
    // all those after it.
    std::mt19937 rng(15);
    const std::string alphabets[] = {"ab", "abcA", "aAbB-", "xyz\x80\xff", "a b_\xe1"};
    for (int count : {1, 2, 3, 7, 8, 9, 31, 32, 33, 60, 200, 600})
        for (const std::string& alpha : alphabets)
            for (int round = 0; round < 3; ++round) {
                std::vector<std::string> words;
                std::vector<SetLiteral> lits;
                for (int i = 0; i < count; ++i) {
                    // Round 0 draws lengths 1 to 2, the others 1 to 6. Over "ab" there are only
                    // six words of length 1 or 2, so from seven literals on round 0 must contain
                    // duplicates.
                    const size_t len = 1 + rng() % (round == 0 ? 2 : 6);
                    std::string w;
                    for (size_t k = 0; k < len; ++k) w += alpha[rng() % alpha.size()];
                    words.push_back(w);
                }
                // A separate loop, because each SetLiteral points into its string: taking the
                // pointers while words still grows would leave them dangling after a reallocation.
                for (int i = 0; i < count; ++i)
                    lits.push_back({reinterpret_cast<const Zef8u*>(words[static_cast<size_t>(i)].data()),
                                    static_cast<Zef32s>(words[static_cast<size_t>(i)].size()),
                                    static_cast<Zef32s>(rng() % 2), static_cast<Zef32s>(rng() % 3)});
                // Long enough, now and then, for several pieces of the
                // automaton's two interleaved streams.
                std::string text;
                // Round 2 gives 9000 to 17999 bytes; the other rounds give 0 to 699, so an empty
                // text can occur too.
                const size_t n = round == 2 ? 9000 + rng() % 9000 : rng() % 700;
                for (size_t k = 0; k < n; ++k) text += alpha[rng() % alpha.size()];
                Built b;
                ASSERT_TRUE(build(lits, &b)) << count;
                const Hits want = naive(lits, text);
                // The hits must not depend on how they are split over calls. No capacity below
                // maxPerPosition is tried.
                for (Zef32s cap : {b.set.maxPerPosition, b.set.maxPerPosition + 5, 4096})
                    ASSERT_EQ(scanAll(b.set, text, cap), want)
                        << "literals " << count << " alphabet " << alpha << " cap " << cap;
            }
}

TEST(LiteralSet, CaseRulesOfEachLiteral) {
    const std::string words[] = {"Time", "TIME", "tImE", "e-M", "me"};
    const Zef32s folds[] = {0, 1, 0, 1, 0};
    // 5 literals: the nibble filter; 40: the shift-or filter (where its
    // kernel is a vector one, else the automaton); 300: the automaton.
    for (int copies : {1, 8, 60}) {
        std::vector<SetLiteral> lits;
        for (int c = 0; c < copies; ++c)
            for (int i = 0; i < 5; ++i)
                lits.push_back({reinterpret_cast<const Zef8u*>(words[i].data()), static_cast<Zef32s>(words[i].size()),
                                folds[i], 0});
        Built b;
        ASSERT_TRUE(build(lits, &b));
        const bool shiftOr = copies == 8 && zef::kernels::shiftOr().vector;
        EXPECT_EQ(b.set.kind, copies == 1 ? zef::regexp::zefLiteralNibbles
                              : shiftOr   ? zef::regexp::zefLiteralShiftOr
                                          : zef::regexp::zefLiteralAutomaton);
        // "Time" keeps case and hits only at 10, while the folding "TIME" hits at 0, 5, 10 and 15.
        // "me" keeps case and hits at 2, 12 and 28, also inside longer words, since before is 0.
        // Every copy of a literal reports its own hits.
        const std::string text = "time TIME Time tImE E-m e-M me ME";
        ASSERT_EQ(scanAll(b.set, text, 4096), naive(lits, text)) << copies;
    }
}

// Both forms that take lent memory: the shift-or filter (50 literals) and
// the automaton (300).
TEST(LiteralSet, TooLittleRoomIsSaid) {
    for (int count : {50, 300}) {
        std::vector<std::string> words;
        std::vector<SetLiteral> lits;
        for (int i = 0; i < count; ++i) words.push_back("w" + std::to_string(i * 7919));
        for (const std::string& w : words)
            lits.push_back({reinterpret_cast<const Zef8u*>(w.data()), static_cast<Zef32s>(w.size()), 0, 0});
        const size_t need = zef::regexp::literalSetRoom(lits.data(), count);
        // With a need of 0, need - 1 below would wrap to a huge size and the short-room case would
        // not be tested.
        ASSERT_GT(need, 0u);
        // The 16 spare bytes hold the fill pattern, so a write past the stated size shows up in
        // the last loop.
        std::vector<unsigned char> room(need + 16, 0xCD);
        LiteralSet set;
        // One byte short is the closest failing case. The build has to refuse before its first
        // write, which lets the same room serve the exact-size build that follows.
        EXPECT_FALSE(zef::regexp::buildLiteralSet(lits.data(), count, room.data(), need - 1, &set));
        for (unsigned char c : room) ASSERT_EQ(c, 0xCD) << "nothing is written when it does not fit";
        EXPECT_TRUE(zef::regexp::buildLiteralSet(lits.data(), count, room.data(), need, &set));
        for (size_t k = need; k < room.size(); ++k) ASSERT_EQ(room[k], 0xCD) << "nothing beyond the room";
    }
}

}  // namespace
