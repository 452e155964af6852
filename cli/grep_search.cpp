// cli/grep_search.cpp: the Matcher of grep_search.h.
#include "grep_search.h"

#include <algorithm>

#include "report.h"
#include "strings/kernels/cpu_detect.h"

namespace zefs::grep {

namespace {

// A pattern has at most 1000 capture records per match.
constexpr Zef32s kMostRecords = 1000;

struct Freer {
    void operator()(ZefRegExpState* p) const { zefsRegExpFree(p); }
};
using Object = std::unique_ptr<ZefRegExpState, Freer>;

ZefStatus compileObject(const std::string& text, const std::string& opts, const MatchSettings& s, Object* out,
                        Zef32s* offset) {
    ZefRegExpState* p = nullptr;
    const ZefStatus st = zefsRegExpInitAlloc(text.c_str(), opts.c_str(), &p, offset);
    if (st != zefStatusOk) return st;
    out->reset(p);
    if (s.byteFormat) zefsRegExpSetFormat(zefRegExpFormatByte, p);
    if (s.matchLimit >= 0) zefsRegExpSetMatchLimit(static_cast<Zef32s>(s.matchLimit), p);
    return zefStatusOk;
}

int searchFailed(ZefStatus s) {
    zefs::fail(std::string("the search failed: ") + zefs::statusText(s));
    return -1;
}

}  // namespace

struct Matcher::Compiled {
    const PatternText* text = nullptr;
    Object line;     // the pattern as written: the exact test of a line
    Object block;    // the multiline form for blocks, when ^ or $ need it
    Object global;   // for listing matches, compiled when first needed
    std::string opts;
    std::string literal;  // a plain literal, searched with the substring search
    bool isLiteral = false;
    bool required = false;  // not a literal, but every match holds `literal`
    bool folded = false;  // -i: `literal` is in lower case and so is what it is looked for in
    bool grouped = false;  // `literal` is searched for in a LiteralGroup, with others
    // The runs of a pattern that is nothing but literals joined by `|`,
    // searched for in the groups: a line that holds one matches.
    std::vector<std::string> alternatives;
    std::vector<Zef8u> lowered;  // a line in lower case, for a folded literal
    Zef32s captureCount = 1;
    size_t next = 0;      // the candidate found last in this block
    bool known = false;   // `next` holds for the current block
    std::vector<ZefRegExpMatch> first = std::vector<ZefRegExpMatch>(kMostRecords);
    std::vector<ZefRegExpMatch> records;
    std::vector<Zef8u> dst;
    std::vector<double> templateState;  // doubles align the state's pointers

    ZefRegExpState* forBlock() const { return block ? block.get() : line.get(); }

    int matches(const Zef8u* p, Zef32s n) {
        if (isLiteral) {
            if (folded) {
                lowered.resize(static_cast<size_t>(n) + 1);
                zefsLowercaseLatin_8u(p, lowered.data(), n);
                p = lowered.data();
            }
            Zef32s at = -1;
            zefsFind_8u(p, n, reinterpret_cast<const Zef8u*>(literal.data()), static_cast<Zef32s>(literal.size()),
                        &at);
            return at >= 0;
        }
        Zef32s count = static_cast<Zef32s>(first.size());
        const ZefStatus s = zefsRegExpFind_8u(p, n, line.get(), first.data(), &count);
        if (s < 0) return searchFailed(s);
        if (count > 0) captureCount = count;
        return count > 0;
    }

    bool templateReady() {
        if (!templateState.empty()) return true;
        Zef32s size = 0;
        if (zefsRegExpReplaceGetSize(nullptr, &size) < 0) return false;
        templateState.resize(static_cast<size_t>(size) / sizeof(double) + 1);
        if (zefsRegExpReplaceInit(nullptr, reinterpret_cast<ZefRegExpReplaceState*>(templateState.data())) < 0) {
            templateState.clear();
            return false;
        }
        return true;
    }

    // After matches() returned 1 for the line: every match's whole record.
    bool list(const Zef8u* p, Zef32s n, const MatchSettings& s, std::vector<ZefRegExpMatch>* out) {
        out->clear();
        if (!global) {
            Zef32s offset = 0;
            if (compileObject(text->text, opts + "g", s, &global, &offset) != zefStatusOk) return false;
        }
        // At most two matches per byte and one more: an empty match and the
        // one-byte retry at each position, and an empty match at the end.
        const size_t most = 2 * static_cast<size_t>(n) + 2;
        if (n == 0) {
            out->push_back({p, 0});
            return true;
        }
        if (captureCount == 1) {
            // Without groups a global search reports each match's record 0.
            records.resize(most);
            Zef32s count = static_cast<Zef32s>(most);
            const ZefStatus st = zefsRegExpFind_8u(p, n, global.get(), records.data(), &count);
            if (st < 0) return searchFailed(st) == 0;
            out->assign(records.begin(), records.begin() + count);
            return true;
        }
        // With groups a global search reports only the groups, but
        // replacement keeps every match's record 0 in its work array: replace
        // each match by nothing and read the records.
        if (!templateReady()) return false;
        records.resize(most * static_cast<size_t>(captureCount));
        dst.resize(static_cast<size_t>(n) + 1);
        Zef32s srcLen = n, dstLen = n + 1;
        Zef32s count = static_cast<Zef32s>(records.size());
        const ZefStatus st =
            zefsRegExpReplace_8u(p, &srcLen, dst.data(), &dstLen, records.data(), &count, global.get(),
                                 reinterpret_cast<ZefRegExpReplaceState*>(templateState.data()));
        if (st < 0) return searchFailed(st) == 0;
        for (Zef32s k = 0; k + captureCount <= count; k += captureCount) out->push_back(records[static_cast<size_t>(k)]);
        return true;
    }
};

Matcher::Matcher() = default;

Matcher::~Matcher() {
    if (set_) zefsRegExpMultiFree(set_);
}

bool Matcher::compile(const std::vector<PatternText>& patterns, const MatchSettings& settings, CompileError* error) {
    settings_ = settings;
    blockSearch_ = !settings.perLine;
    for (const PatternText& t : patterns) {
        auto c = std::make_unique<Compiled>();
        c->text = &t;
        c->opts = settings.ignoreCase ? "i" : "";
        Zef32s offset = 0;
        ZefStatus s = compileObject(t.text, c->opts, settings, &c->line, &offset);
        if (s != zefStatusOk) {
            *error = {s, &t, offset};
            return false;
        }
        bool multiline = false;
        if (!blockSafe(t.core, &multiline)) blockSearch_ = false;
        if (t.text != t.core && t.text[0] == '^') multiline = true;  // -x
        if (multiline && (s = compileObject(t.text, c->opts + "m", settings, &c->block, &offset)) != zefStatusOk) {
            *error = {s, &t, offset};
            return false;
        }
        // A literal is found by the substring search, which the engine would
        // also use, without the engine's per-call work. Under -i the engine
        // folds the ASCII letters of a literal (the others were made classes
        // by the rewrite, so a literal that is left has only ASCII letters):
        // the literal and the text are both put in lower case with the
        // library's Latin case conversion, and the same substring search
        // finds the same places. In UTF-8 format a literal must not begin
        // with a continuation byte, where the engine would never start a
        // match; under a match limit of the user's the engine decides, since
        // a limit of 0 lets nothing match.
        std::string literal;
        const unsigned char lead = t.text.empty() ? 0 : static_cast<unsigned char>(t.text[0]);
        c->isLiteral = settings.matchLimit < 0 && !settings.perLine && t.text == t.core && literalOf(t.text, &literal) &&
                       !literal.empty() && (settings.byteFormat || lead < 0x80 || lead >= 0xC0);
        if (!c->isLiteral && blockSearch_) {
            // A pattern that every match of holds a literal has its
            // candidates where the literal is: the substring search skips the
            // lines without it, and the line of each occurrence gets the exact
            // search. A literal of one byte would make too many candidates.
            literal = requiredLiteral(t.core);
            if (literal.size() >= 2) c->required = true;
        }
        if (!c->isLiteral && settings.matchLimit < 0 && !settings.perLine && t.text == t.core &&
            alternativesOf(t.text, &c->alternatives)) {
            for (std::string& a : c->alternatives) {
                const unsigned char first = static_cast<unsigned char>(a[0]);
                if (!settings.byteFormat && first >= 0x80 && first < 0xC0) c->alternatives.clear();
                if (c->alternatives.empty()) break;
                if (settings.ignoreCase) {
                    zefsLowercaseLatin_8u_I(reinterpret_cast<Zef8u*>(&a[0]), static_cast<Zef32s>(a.size()));
                    anyFolded_ = true;
                }
            }
        }
        if (c->isLiteral || c->required) {
            c->literal = literal;
            c->folded = settings.ignoreCase;
            if (c->folded) {
                Zef8u* l = reinterpret_cast<Zef8u*>(&c->literal[0]);
                zefsLowercaseLatin_8u_I(l, static_cast<Zef32s>(c->literal.size()));
                anyFolded_ = true;
            }
        }
        patterns_.push_back(std::move(c));
    }
    if (patterns_.size() > 1) {
        const Zef32u n = static_cast<Zef32u>(patterns_.size());
        if (zefsRegExpMultiInitAlloc(&set_, n) != zefStatusOk) {
            *error = {zefStatusNullPointer, &patterns.front(), 0};
            return false;
        }
        results_.resize(n);
        records_.resize(n);
    }
    if (blockSearch_) groupLiterals();
    for (size_t i = 0; i < patterns_.size(); ++i)
        if (!patterns_[i]->grouped) loose_.push_back(i);
    return true;
}

void Matcher::groupLiterals() {
    struct Entry {
        const std::string* literal;
        size_t pattern;
    };
    std::vector<Entry> lits;
    for (size_t i = 0; i < patterns_.size(); ++i) {
        const Compiled& c = *patterns_[i];
        if ((c.isLiteral || c.required) && !c.literal.empty()) lits.push_back({&c.literal, i});
        for (const std::string& a : c.alternatives) lits.push_back({&a, i});
    }
    // One literal keeps the substring search, faster still for one.
    if (lits.size() < 2) return;
    // Without a byte shuffle the kernel looks at one window at a time,
    // slower than a vector substring pass per literal: the literals keep
    // their own searches there.
    static const zef::kernels::FewKernels& kernels = zef::kernels::fewKernelsFor(
        {zef::cpu::detectAvx2(), zef::cpu::detectSsse3(), 0, zef::cpu::detectAvx512(), zef::cpu::detectAvx512Vbmi()});
    if (&kernels == &zef::kernels::kSse2Few) return;
    few_ = &kernels;
    // Sorted, so that each group, and each bucket inside a group, holds
    // literals that begin alike: their tables then admit fewer other places.
    std::stable_sort(lits.begin(), lits.end(), [](const Entry& a, const Entry& b) { return *a.literal < *b.literal; });
    const size_t most = static_cast<size_t>(zef::kernels::kFewLiteralsMax);
    const size_t groups = (lits.size() + most - 1) / most;
    const size_t per = (lits.size() + groups - 1) / groups;
    for (size_t start = 0; start < lits.size(); start += per) {
        auto g = std::make_unique<LiteralGroup>();
        std::vector<const Zef8u*> bytes;
        std::vector<Zef32s> lengths;
        for (size_t j = start; j < lits.size() && j < start + per; ++j) {
            Compiled& c = *patterns_[lits[j].pattern];
            bytes.push_back(reinterpret_cast<const Zef8u*>(lits[j].literal->data()));
            lengths.push_back(static_cast<Zef32s>(lits[j].literal->size()));
            g->pattern.push_back(lits[j].pattern);
            g->folded = settings_.ignoreCase;
            c.grouped = true;
        }
        zef::kernels::buildFewLiterals(bytes.data(), lengths.data(), nullptr, static_cast<Zef32s>(bytes.size()),
                                       &g->tables);
        groups_.push_back(std::move(g));
    }
}

int Matcher::lineMatches(const Zef8u* p, Zef32s n) {
    for (const auto& c : patterns_) {
        const int m = c->matches(p, n);
        if (m != 0) return m;
    }
    return 0;
}

void Matcher::newBlock(const Zef8u* p, size_t n) {
    for (const auto& c : patterns_) c->known = false;
    for (const auto& g : groups_) g->known = false;
    if (anyFolded_ && blockSearch_) {
        lowered_.resize(n + 1);
        zefsLowercaseLatin_8u(p, lowered_.data(), static_cast<Zef32s>(n));
    }
}

size_t Matcher::findLiteral(const Compiled& c, const Zef8u* p, size_t n, size_t from) const {
    const Zef8u* text = c.folded ? lowered_.data() : p;
    Zef32s at = -1;
    zefsFind_8u(text + from, static_cast<Zef32s>(n - from), reinterpret_cast<const Zef8u*>(c.literal.data()),
                static_cast<Zef32s>(c.literal.size()), &at);
    return at < 0 ? kNoCandidate : from + static_cast<size_t>(at);
}

size_t Matcher::nextCandidate(const Zef8u* p, size_t n, size_t from, bool* failed, bool* certain) {
    *failed = false;
    *certain = false;
    if (patterns_.empty() || from >= n) return kNoCandidate;
    const Zef32s rest = static_cast<Zef32s>(n - from);
    if (patterns_.size() == 1 && groups_.empty()) {
        Compiled& c = *patterns_[0];
        if (c.isLiteral || c.required) {
            *certain = c.isLiteral;
            return findLiteral(c, p, n, from);
        }
        ZefRegExpMatch m;
        Zef32s count = 1;
        const ZefStatus s = zefsRegExpFind_8u(p + from, rest, c.forBlock(), &m, &count);
        if (s < 0) {
            *failed = searchFailed(s) < 0;
            return kNoCandidate;
        }
        return count > 0 ? static_cast<size_t>(m.start - p) : kNoCandidate;
    }
    // Several patterns: each one's first match from a position stays its
    // first match from any later line start before it, so only the patterns
    // whose last candidate lies behind `from` are searched again; the
    // earliest candidate of all wins. Literals go to the substring search
    // one by one: from where each was found last, every byte is looked at
    // once per literal. The other patterns are searched together through
    // the set (a set search runs each pattern's whole search, which for a
    // literal means a backward scan from the end of the block for its last
    // occurrence on every call). Literals in groups are searched a group at
    // a time, in one pass, in the same way.
    bool anyInSet = false;
    for (const size_t i : loose_) {
        Compiled& c = *patterns_[i];
        const bool stale = !c.known || (c.next != kNoCandidate && c.next < from);
        if (c.isLiteral || c.required) {
            if (stale) {
                c.next = findLiteral(c, p, n, from);
                c.known = true;
            }
            continue;
        }
        const Zef32s id = static_cast<Zef32s>(i + 1);
        zefsRegExpMultiDelete(id, set_);
        if (stale) {
            zefsRegExpMultiAdd(c.forBlock(), id, set_);
            anyInSet = true;
        }
    }
    if (anyInSet) {
        for (size_t i = 0; i < results_.size(); ++i) results_[i] = {0, 0, 1, 0, &records_[i]};
        zefsRegExpMultiFind_8u(p + from, rest, results_.data(), set_);
    }
    for (const ZefRegExpMultiResult& r : results_) {
        if (!anyInSet) break;
        if (!r.valid) continue;
        if (r.status < 0) {
            *failed = searchFailed(r.status) < 0;
            return kNoCandidate;
        }
        Compiled& c = *patterns_[static_cast<size_t>(r.id - 1)];
        c.known = true;
        c.next = r.numFind > 0 ? static_cast<size_t>(r.pMatches[0].start - p) : kNoCandidate;
    }
    for (const auto& g : groups_) {
        if (g->known && (g->next == kNoCandidate || g->next >= from)) continue;
        const Zef8u* text = g->folded ? lowered_.data() : p;
        Zef32s literal = -1;
        const Zef32s at = few_->first(&g->tables, text, static_cast<Zef32s>(n), static_cast<Zef32s>(from), &literal);
        g->known = true;
        g->next = at < 0 ? kNoCandidate : static_cast<size_t>(at);
        g->certain = false;
        if (at >= 0) {
            const Compiled& c = *patterns_[g->pattern[static_cast<size_t>(literal)]];
            g->certain = c.isLiteral || !c.alternatives.empty();
        }
    }
    size_t best = kNoCandidate;
    for (const auto& g : groups_) {
        if (g->next < best) {
            best = g->next;
            *certain = g->certain;
        } else if (g->next == best && best != kNoCandidate) {
            *certain = *certain || g->certain;
        }
    }
    for (const size_t i : loose_) {
        const Compiled* c = patterns_[i].get();
        if (c->next < best) {
            best = c->next;
            *certain = c->isLiteral;
        } else if (c->next == best && best != kNoCandidate) {
            *certain = *certain || c->isLiteral;
        }
    }
    return best;
}

bool Matcher::listMatches(const Zef8u* p, Zef32s n, std::vector<ZefRegExpMatch>* out) {
    out->clear();
    all_.clear();
    for (const auto& c : patterns_) {
        const int m = c->matches(p, n);
        if (m < 0) return false;
        if (m == 0) continue;
        if (c->isLiteral) c->captureCount = 1;
        if (!c->list(p, n, settings_, &one_)) return false;
        all_.insert(all_.end(), one_.begin(), one_.end());
    }
    std::stable_sort(all_.begin(), all_.end(), [](const ZefRegExpMatch& a, const ZefRegExpMatch& b) {
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    const Zef8u* free = p;  // the first byte no listed match covers
    for (const ZefRegExpMatch& r : all_) {
        if (r.length <= 0 || r.start < free) continue;
        out->push_back(r);
        free = r.start + r.length;
    }
    return true;
}

}  // namespace zefs::grep
