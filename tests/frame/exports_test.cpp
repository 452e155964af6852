// tests/frame/exports_test.cpp: the export list, the slot table and the
// dynamic symbol table of libzefch.so agree.
//
// src/frame/exports.txt is the one list of exports. The library must export
// exactly its names and nothing else, the list must be in byte order (which
// gives the ordinals), and every name must be one of the library's 90.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zef_impl.h"

// The bound is left open, so sizeof cannot give the length here and zefSlotCount carries it. The
// tests index this table by position in the export list: slot i belongs to entry i.
extern "C" const void* const zefSlotTable[];
extern "C" const int zefSlotCount;

namespace {

// Every export of the finished library, in ordinal order.
const char* const kAllExports[] = {
    "zefchGetLibVersion",
    "zefsCompareIgnoreCaseLatin_16u",
    "zefsCompareIgnoreCaseLatin_8u",
    "zefsCompareIgnoreCase_16u",
    "zefsCompare_16u",
    "zefsCompare_8u",
    "zefsConcatC_16u_D2L",
    "zefsConcatC_8u_D2L",
    "zefsConcat_16u",
    "zefsConcat_16u_D2L",
    "zefsConcat_8u",
    "zefsConcat_8u_D2L",
    "zefsConvertUTF_16u8u",
    "zefsConvertUTF_8u16u",
    "zefsEqual_16u",
    "zefsEqual_8u",
    "zefsFindCAny_16u",
    "zefsFindCAny_8u",
    "zefsFindC_16u",
    "zefsFindC_8u",
    "zefsFindC_Z_16u",
    "zefsFindC_Z_8u",
    "zefsFindRevCAny_16u",
    "zefsFindRevCAny_8u",
    "zefsFindRevC_16u",
    "zefsFindRevC_8u",
    "zefsFindRev_16u",
    "zefsFindRev_8u",
    "zefsFind_16u",
    "zefsFind_8u",
    "zefsFind_Z_16u",
    "zefsFind_Z_8u",
    "zefsHashMSCS_16u32u",
    "zefsHashMSCS_8u32u",
    "zefsHashSJ2_16u32u",
    "zefsHashSJ2_8u32u",
    "zefsHash_16u32u",
    "zefsHash_8u32u",
    "zefsInsert_16u",
    "zefsInsert_16u_I",
    "zefsInsert_8u",
    "zefsInsert_8u_I",
    "zefsLowercaseLatin_16u",
    "zefsLowercaseLatin_16u_I",
    "zefsLowercaseLatin_8u",
    "zefsLowercaseLatin_8u_I",
    "zefsLowercase_16u",
    "zefsLowercase_16u_I",
    "zefsRegExpFind_8u",
    "zefsRegExpFree",
    "zefsRegExpGetSize",
    "zefsRegExpInit",
    "zefsRegExpInitAlloc",
    "zefsRegExpMultiAdd",
    "zefsRegExpMultiDelete",
    "zefsRegExpMultiFind_8u",
    "zefsRegExpMultiFree",
    "zefsRegExpMultiGetSize",
    "zefsRegExpMultiInit",
    "zefsRegExpMultiInitAlloc",
    "zefsRegExpMultiModify",
    "zefsRegExpReplaceGetSize",
    "zefsRegExpReplaceInit",
    "zefsRegExpReplace_8u",
    "zefsRegExpSetFormat",
    "zefsRegExpSetMatchLimit",
    "zefsRemove_16u",
    "zefsRemove_16u_I",
    "zefsRemove_8u",
    "zefsRemove_8u_I",
    "zefsReplaceC_16u",
    "zefsReplaceC_8u",
    "zefsSplitC_16u_D2L",
    "zefsSplitC_8u_D2L",
    "zefsTrimCAny_16u",
    "zefsTrimCAny_8u",
    "zefsTrimC_16u",
    "zefsTrimC_16u_I",
    "zefsTrimC_8u",
    "zefsTrimC_8u_I",
    "zefsTrimEndCAny_16u",
    "zefsTrimEndCAny_8u",
    "zefsTrimStartCAny_16u",
    "zefsTrimStartCAny_8u",
    "zefsUppercaseLatin_16u",
    "zefsUppercaseLatin_16u_I",
    "zefsUppercaseLatin_8u",
    "zefsUppercaseLatin_8u_I",
    "zefsUppercase_16u",
    "zefsUppercase_16u_I",
};
// Changing the number of names above stops the build here. The ordinal test relies on this, since
// it indexes kAllExports with a literal bound of 90.
static_assert(sizeof(kAllExports) / sizeof(kAllExports[0]) == 90, "the library has 90 exports");

// One entry of the export list. Two entries with equal `impl` are expected to hold the same
// function in their slots, and `impl` equals `name` when the line gives no other.
struct ListEntry {
    std::string name;
    std::string impl;
};

std::vector<ListEntry> readExportList() {
    std::ifstream in(ZEF_SOURCE_DIR "/src/frame/exports.txt");
    std::vector<ListEntry> out;
    std::string line;
    while (std::getline(in, line)) {
        // Skipped lines take no position, so the index in the returned vector is the slot number,
        // and the index plus one is the ordinal.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        ListEntry e;
        std::string eq;
        // The middle word is read only to step over it and is not checked. A line "A = B" gives
        // name A and impl B. On a line with just "A" the later reads fail and leave `impl` empty,
        // so the next line sets it to A.
        words >> e.name >> eq >> e.impl;
        if (e.impl.empty()) e.impl = e.name;
        out.push_back(e);
    }
    return out;
}

// Names of the defined symbols in the symbol tables of type `table`: with
// SHT_DYNSYM the globally visible ones (the exports), with SHT_SYMTAB every
// one, hidden and local included (empty when the file is stripped).
template <typename Ehdr, typename Shdr, typename Sym>
std::set<std::string> definedSymbols(const unsigned char* file, unsigned table) {
    // Section offsets in the headers count from the start of the file, so this works on a plain
    // mapping of the whole file, not on the image the loader builds. The header types are
    // parameters because the 32-bit and 64-bit layouts differ.
    auto* eh = reinterpret_cast<const Ehdr*>(file);
    auto* sh = reinterpret_cast<const Shdr*>(file + eh->e_shoff);
    std::set<std::string> out;
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != table) continue;
        // For a symbol table section, sh_link is the index of the section holding its strings, and
        // each st_name is an offset into that.
        const char* strtab = reinterpret_cast<const char*>(file + sh[sh[i].sh_link].sh_offset);
        auto* sym = reinterpret_cast<const Sym*>(file + sh[i].sh_offset);
        const size_t count = sh[i].sh_size / sizeof(Sym);
        // Entry 0 of an ELF symbol table is a reserved null entry, hence the start at 1.
        for (size_t k = 1; k < count; ++k) {
            // The upper four bits of st_info are the binding and the lower four the type: 0x12
            // gives 1, STB_GLOBAL, for a function.
            const unsigned bind = sym[k].st_info >> 4;
            // Undefined entries are what the library imports. Kept, they would show up as exports
            // that the list lacks.
            if (sym[k].st_shndx == SHN_UNDEF) continue;
            if (table == SHT_DYNSYM && bind != STB_GLOBAL && bind != STB_WEAK) continue;
            out.insert(strtab + sym[k].st_name);
        }
    }
    return out;
}

std::set<std::string> symbolsOf(const char* path, unsigned table) {
    const int fd = open(path, O_RDONLY);
    // An empty set stands for a file that cannot be opened. Callers must test for it before
    // drawing conclusions from missing names.
    if (fd < 0) return {};
    struct stat st;
    fstat(fd, &st);
    void* m = mmap(nullptr, st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    auto* file = static_cast<const unsigned char*>(m);
    // The identification bytes sit at the same place in both ELF classes, so the class can be read
    // before a header layout is chosen.
    std::set<std::string> out = file[EI_CLASS] == ELFCLASS64
        ? definedSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(file, table)
        : definedSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(file, table);
    // The set holds its own copies of the names, so nothing in it points into the mapping.
    munmap(m, st.st_size);
    return out;
}

std::set<std::string> exportedBy(const char* path) { return symbolsOf(path, SHT_DYNSYM); }

TEST(Exports, ListIsInByteOrderAndNamesOnlyKnownExports) {
    const auto list = readExportList();
    ASSERT_FALSE(list.empty());
    const std::set<std::string> all(std::begin(kAllExports), std::end(kAllExports));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(all.count(list[i].name), 1u) << list[i].name << " is not an export of the library";
        EXPECT_EQ(all.count(list[i].impl), 1u) << list[i].impl << " is not an export of the library";
        if (i > 0) {
            // Strictly less, so a duplicate name fails too. Byte order puts '_' (0x5F) after
            // capitals: zefsCompareIgnoreCaseLatin_16u precedes zefsCompareIgnoreCase_16u because
            // 'L' is 0x4C.
            EXPECT_LT(std::strcmp(list[i - 1].name.c_str(), list[i].name.c_str()), 0)
                << list[i].name << " must come before " << list[i - 1].name;
        }
    }
}

TEST(Exports, SharedLibraryExportsExactlyTheList) {
    const auto list = readExportList();
    std::set<std::string> expected;
    for (const auto& e : list) expected.insert(e.name);
    const auto actual = exportedBy(ZEF_SHARED_LIB);
    ASSERT_FALSE(actual.empty()) << "cannot read " << ZEF_SHARED_LIB;
    // Comparing whole sets catches both a listed name that is not exported and an exported name
    // that is not listed.
    EXPECT_EQ(actual, expected);
}

// The test kit (the Unicode record table and its searches, the token dump)
// is linked into tests, benchmarks and fuzzers only: the shared library
// carries none of it, not even as a hidden symbol.
TEST(Exports, SharedLibraryCarriesNoTestKit) {
    const auto all = symbolsOf(ZEF_SHARED_LIB, SHT_SYMTAB);
    // Without a symbol table the loop below would pass without having looked at anything, so the
    // test is skipped instead.
    if (all.empty()) GTEST_SKIP() << ZEF_SHARED_LIB << " has no symbol table to look at";
    // Pieces of mangled C++ names, each identifier preceded by its length: "3ucd12kCharRecords" is
    // `ucd` (3 letters) followed by `kCharRecords` (12). They are searched as substrings because a
    // full symbol also carries the outer namespace and any parameter types.
    const char* const kTestKit[] = {"3ucd12kCharRecords", "3ucd13kRangeRecords", "3ucd10findRecord",
                                    "3ucd9findRange", "3ucd18lookupPropertyName", "3ucd11uppercaseOf",
                                    "3ucd8scriptOf", "3ucd12scriptByName", "6regexp4dump", "6regexp9dumpToken"};
    for (const std::string& name : all)
        for (const char* kit : kTestKit) EXPECT_EQ(name.find(kit), std::string::npos) << name;
}

TEST(Exports, SlotTableFollowsTheList) {
    const auto list = readExportList();
    // Must stop the test on a mismatch, since the loops below index the slot table by list
    // position.
    ASSERT_EQ(zefSlotCount, static_cast<int>(list.size()));
    // The slot of an export shared with another holds the other's implementation.
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = 0; j < list.size(); ++j)
            EXPECT_EQ(zefSlotTable[i] == zefSlotTable[j], list[i].impl == list[j].impl)
                << list[i].name << " and " << list[j].name;
    // The pairwise check compares slots only with one another; this ties slot 0 to a known
    // function address.
    EXPECT_EQ(zefSlotTable[0], reinterpret_cast<const void*>(&zef::impl::zefchGetLibVersion));
}

TEST(Exports, FinishedLibraryHasAllNinetyInOrdinalOrder) {
    const auto list = readExportList();
    // A fatal check, so that the loop cannot read past the end of a shorter list.
    ASSERT_EQ(list.size(), 90u) << "every family is in: the list must hold all 90 exports";
    for (size_t i = 0; i < 90; ++i) EXPECT_EQ(list[i].name, kAllExports[i]) << "ordinal " << i + 1;
    EXPECT_EQ(list.front().name, "zefchGetLibVersion");
    EXPECT_EQ(list.back().name, "zefsUppercase_16u_I");
}

// The set's free operation is the pattern object's: two exports, two slots,
// one function.
TEST(Exports, BothFreeOperationsShareOneFunctionInTwoSlots) {
    const auto list = readExportList();
    // -1 means not found; the two ASSERT_GE checks below keep it from being used as an index.
    int patternFree = -1, setFree = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == "zefsRegExpFree") patternFree = static_cast<int>(i);
        if (list[i].name == "zefsRegExpMultiFree") setFree = static_cast<int>(i);
    }
    ASSERT_GE(patternFree, 0);
    ASSERT_GE(setFree, 0);
    EXPECT_NE(patternFree, setFree);
    EXPECT_EQ(zefSlotTable[setFree], zefSlotTable[patternFree]);
    EXPECT_EQ(zefSlotTable[patternFree], reinterpret_cast<const void*>(&zef::impl::zefsRegExpFree));

    // RTLD_NOW resolves every function reference at load, so a missing one fails here rather than
    // at a later call. RTLD_LOCAL keeps the library's symbols from resolving references in objects
    // loaded later.
    void* lib = dlopen(ZEF_SHARED_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // dlsym gives the addresses of the exported entries, not the slot contents, so these two
    // differ although both slots hold one function.
    void* a = dlsym(lib, "zefsRegExpFree");
    void* b = dlsym(lib, "zefsRegExpMultiFree");
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b) << "each export keeps its own entry";
    dlclose(lib);
}

TEST(Exports, EntriesReachTheirImplementationThroughTheSharedLibrary) {
    void* lib = dlopen(ZEF_SHARED_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using GetVersion = const ZefLibraryVersion* (*)();
    auto get = reinterpret_cast<GetVersion>(dlsym(lib, "zefchGetLibVersion"));
    ASSERT_NE(get, nullptr);
    // All reads through `v` come before dlclose, which may unmap the library.
    const ZefLibraryVersion* v = get();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->revision, 44077);
    EXPECT_EQ(dlsym(lib, "zefSlotTable"), nullptr) << "internals must stay hidden";
    dlclose(lib);
}

}  // namespace
