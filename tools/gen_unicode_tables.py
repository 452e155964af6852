#!/usr/bin/env python3
"""Generate the Unicode 5.1 tables of the regular-expression engine.

Reads UnicodeData.txt, Scripts.txt and Blocks.txt of Unicode 5.1 and writes
four C++ sources that define the tables declared in src/unicode/ucd.h and
(the record table, which only the test kit carries) src/unicode/ucd_testkit.h:

  ucd_properties.cpp  character property records and the ten range records
  ucd_scripts.cpp     one range table per script, and the script directory
  ucd_blocks.cpp      the block records with their "In" names
  ucd_pages.cpp       two-stage tables over every code point, derived from
                      the properties and the scripts, for constant-time look-ups

Usage:
  python3 tools/gen_unicode_tables.py UCD_DIR OUT_DIR

The committed sources were made with
  python3 tools/gen_unicode_tables.py ../shared/ucd-5.1 src/unicode
and tests/unicode/ucd_generator_test.cpp reruns this script and fails on any
difference. Only the standard library is used; the output depends on nothing
but the three input files.
"""

import os
import sys

# Category codes: one bit for the major class, one low bit for the subclass.
CATEGORY_CODES = {
    "Ll": 0x81, "Lu": 0x82, "Lt": 0x84, "Lm": 0x88, "Lo": 0x90,
    "Mn": 0x101, "Mc": 0x102, "Me": 0x104,
    "Zs": 0x201, "Zl": 0x202, "Zp": 0x204,
    "Sm": 0x401, "Sc": 0x402, "Sk": 0x404, "So": 0x408,
    "Nd": 0x801, "Nl": 0x802, "No": 0x804,
    "Pd": 0x1001, "Ps": 0x1002, "Pe": 0x1004, "Pi": 0x1008, "Pf": 0x1010,
    "Pc": 0x1020, "Po": 0x1040,
    "Cc": 0x2001, "Cf": 0x2002, "Co": 0x2004, "Cs": 0x2008, "Cn": 0x2010,
}

# The order in which a script name is tried; it is also the index that a
# script token stores.
SCRIPT_ORDER = """
Common Latin Greek Cyrillic Armenian Hebrew Arabic Syriac Thaana Devanagari
Bengali Gurmukhi Gujarati Oriya Tamil Telugu Kannada Malayalam Sinhala Thai
Lao Tibetan Myanmar Georgian Hangul Ethiopic Cherokee Canadian_Aboriginal
Ogham Runic Khmer Mongolian Hiragana Katakana Bopomofo Han Yi Old_Italic
Gothic Deseret Inherited Tagalog Hanunoo Buhid Tagbanwa Limbu Tai_Le
Linear_B Ugaritic Shavian Osmanya Cypriot Braille Buginese Coptic
New_Tai_Lue Glagolitic Tifinagh Syloti_Nagri Old_Persian Kharoshthi
Balinese Cuneiform Phoenician Phags_Pa Nko Sundanese Lepcha Ol_Chiki Vai
Saurashtra Kayah_Li Rejang Lycian Carian Lydian Cham
""".split()

EXPECTED_RECORDS = 19316
EXPECTED_RANGES = 10
EXPECTED_BLOCKS = 171

# Code points per page of the two-stage table; 128 gives the smallest table
# for this data (about 28 KiB) while keeping both stages byte-indexed.
PAGE_SHIFT = 7
CODE_SPACE = 0x110000


def fail(message):
    sys.stderr.write("gen_unicode_tables: %s\n" % message)
    sys.exit(1)


def data_lines(path):
    """Yield the non-empty lines of a data file with comments removed."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield line


def parse_range(text):
    text = text.strip()
    if ".." in text:
        first, last = text.split("..")
        return int(first, 16), int(last, 16)
    value = int(text, 16)
    return value, value


def read_unicode_data(path):
    records = []   # (code point, category, upper, lower)
    ranges = []    # (first, last, category)
    pending = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split(";")
            if len(fields) != 15:
                fail("%s: malformed line %r" % (path, line))
            code = int(fields[0], 16)
            name = fields[1]
            category = CATEGORY_CODES[fields[2]]
            if name.endswith(", First>"):
                pending = (code, category, name[:-len(", First>")])
                continue
            if name.endswith(", Last>"):
                if pending is None or pending[2] != name[:-len(", Last>")]:
                    fail("%s: range end without its start: %r" % (path, line))
                ranges.append((pending[0], code, pending[1]))
                pending = None
                continue
            upper = int(fields[12], 16) if fields[12] else 0
            lower = int(fields[13], 16) if fields[13] else 0
            # A record keeps one mapping: the lowercase one when there is one
            # (so titlecase letters fold to lowercase), else the uppercase one.
            if lower:
                upper = 0
            records.append((code, category, upper, lower))
    if pending is not None:
        fail("%s: unterminated range %r" % (path, pending[2]))
    records.sort()
    ranges.sort()
    if len(records) != EXPECTED_RECORDS or len(ranges) != EXPECTED_RANGES:
        fail("%s: %d records and %d ranges, expected %d and %d" %
             (path, len(records), len(ranges), EXPECTED_RECORDS, EXPECTED_RANGES))
    for (first, last, _) in ranges:
        if any(first <= r[0] <= last for r in records):
            fail("%s: a record lies inside the range %04X..%04X" % (path, first, last))
    return records, ranges


def read_scripts(path):
    tables = dict((name, []) for name in SCRIPT_ORDER)
    for line in data_lines(path):
        codes, script = [part.strip() for part in line.split(";")]
        if script not in tables:
            fail("%s: script %r is not in the known order" % (path, script))
        tables[script].append(parse_range(codes))
    for name in SCRIPT_ORDER:
        if not tables[name]:
            fail("%s: no ranges for %s" % (path, name))
        tables[name].sort()
    return tables


def block_name(name):
    return "In" + "".join(c for c in name if c not in " -_")


def read_blocks(path):
    blocks = []
    for line in data_lines(path):
        codes, name = [part.strip() for part in line.split(";")]
        first, last = parse_range(codes)
        name = block_name(name)
        if len(name) >= 128:
            fail("%s: block name too long: %s" % (path, name))
        blocks.append((first, last, name))
    blocks.sort()
    if len(blocks) != EXPECTED_BLOCKS:
        fail("%s: %d blocks, expected %d" % (path, len(blocks), EXPECTED_BLOCKS))
    return blocks


def header(what, sources, declared_in="unicode/ucd.h"):
    return (
        "// %s\n"
        "// GENERATED FILE, do not edit. Made by tools/gen_unicode_tables.py from the\n"
        "// Unicode 5.1 data files %s. To remake it:\n"
        "//   python3 tools/gen_unicode_tables.py ../shared/ucd-5.1 src/unicode\n"
        "// The tables are declared, and their look-ups documented, in %s.\n"
        "\n"
        '#include "%s"\n'
        "\n"
        "namespace zef::ucd {\n"
        "\n" % (what, sources, declared_in, declared_in))


FOOTER = "\n}  // namespace zef::ucd\n"


def hex_value(value):
    return "0x%X" % value if value else "0"


def write_properties(path, records, ranges):
    out = [header("Character property table of Unicode 5.1: one record per code point "
                  "listed\n// individually, and the ranges listed as first/last pairs. Built into the\n"
                  "// test kit only: the engine reads the two-stage table of ucd_pages.cpp.",
                  "UnicodeData.txt", declared_in="unicode/ucd_testkit.h")]
    out.append("// Code point, category code, uppercase mapping, lowercase mapping.\n")
    out.append("const CharRecord kCharRecords[kCharRecordCount] = {\n")
    for i in range(0, len(records), 3):
        row = records[i:i + 3]
        out.append("    " + " ".join(
            "{0x%04X, 0x%X, %s, %s}," % (c, cat, hex_value(up), hex_value(lo))
            for (c, cat, up, lo) in row) + "\n")
    out.append("};\n\n")
    out.append("// First code point, last code point, category code.\n")
    out.append("const RangeRecord kRangeRecords[kRangeRecordCount] = {\n")
    for (first, last, cat) in ranges:
        out.append("    {0x%04X, 0x%04X, 0x%X},\n" % (first, last, cat))
    out.append("};\n")
    out.append(FOOTER)
    write(path, "".join(out))


def write_scripts(path, tables):
    out = [header("Script range tables of Unicode 5.1: for every script the ranges of "
                  "its\n// lines, in ascending order, unmerged.", "Scripts.txt")]
    out.append("namespace {\n\n")
    for name in SCRIPT_ORDER:
        pairs = tables[name]
        out.append("const ScriptPair k%sPairs[%d] = {\n" % (name.replace("_", ""), len(pairs)))
        for i in range(0, len(pairs), 6):
            out.append("    " + " ".join("{0x%04X, 0x%04X}," % p for p in pairs[i:i + 6]) + "\n")
        out.append("};\n")
    out.append("\n}  // namespace\n\n")
    out.append("const Script kScripts[kScriptCount] = {\n")
    for name in SCRIPT_ORDER:
        out.append('    {"%s", k%sPairs, %d},\n' % (name, name.replace("_", ""), len(tables[name])))
    out.append("};\n")
    out.append(FOOTER)
    write(path, "".join(out))


def write_blocks(path, blocks):
    out = [header("Block table of Unicode 5.1: every block in code-point order, named "
                  "\"In\" and\n// the block name without spaces, hyphens and underscores.",
                  "Blocks.txt")]
    out.append("const Block kBlocks[kBlockCount] = {\n")
    for (first, last, name) in blocks:
        out.append('    {"%s", 0x%04X, 0x%04X},\n' % (name, first, last))
    out.append("};\n")
    out.append(FOOTER)
    write(path, "".join(out))


def two_stage(values, what):
    """Cut per-code-point byte values into pages; identical pages stored once.

    Returns (stage1, pages): stage1[cp >> PAGE_SHIFT] is the page number of
    cp, pages[n][cp & (page size - 1)] its value.
    """
    size = 1 << PAGE_SHIFT
    numbers = {}
    stage1 = []
    for start in range(0, CODE_SPACE, size):
        page = tuple(values[start:start + size])
        stage1.append(numbers.setdefault(page, len(numbers)))
    if len(numbers) > 256:
        fail("%s: %d distinct pages do not fit a byte index" % (what, len(numbers)))
    pages = [page for (page, _) in sorted(numbers.items(), key=lambda kv: kv[1])]
    return stage1, pages


def emit_two_stage(out, comment, index_name, pages_name, stage1, pages):
    out.append("// %s\n" % comment)
    out.append("const Zef8u %s[kCodeSpace >> kPageShift] = {\n" % index_name)
    for i in range(0, len(stage1), 24):
        out.append("    " + " ".join("%d," % v for v in stage1[i:i + 24]) + "\n")
    out.append("};\n\n")
    out.append("const Zef8u %s[%d][1 << kPageShift] = {\n" % (pages_name, len(pages)))
    for page in pages:
        out.append("    {\n")
        for i in range(0, len(page), 32):
            out.append("        " + " ".join("%d," % v for v in page[i:i + 32]) + "\n")
        out.append("    },\n")
    out.append("};\n")


def write_pages(path, records, ranges, tables):
    """Two page tables over every code point.

    Properties: (category, lowercase delta, uppercase delta). A code point
    that is not listed gets the category Cn and no mapping, exactly as the
    record look-up answers. Scripts: 0 for none, else the script index + 1.
    """
    cn = CATEGORY_CODES["Cn"]
    props = [(cn, 0, 0)] * CODE_SPACE
    for (code, cat, upper, lower) in records:
        props[code] = (cat, lower - code if lower else 0, upper - code if upper else 0)
    for (first, last, cat) in ranges:
        for code in range(first, last + 1):
            props[code] = (cat, 0, 0)
    # Property index 0 is "unlisted", so an all-unlisted page is all zeros.
    kinds = {(cn, 0, 0): 0}
    for p in props:
        kinds.setdefault(p, len(kinds))
    if len(kinds) > 256:
        fail("%d distinct properties do not fit a byte index" % len(kinds))
    prop_stage1, prop_pages = two_stage([kinds[p] for p in props], "properties")

    scripts = [0] * CODE_SPACE
    for (index, name) in enumerate(SCRIPT_ORDER):
        for (first, last) in tables[name]:
            for code in range(first, last + 1):
                if scripts[code]:
                    fail("U+%04X is in two scripts" % code)
                scripts[code] = index + 1
    script_stage1, script_pages = two_stage(scripts, "scripts")

    out = [header("Two-stage tables of the Unicode 5.1 character properties and scripts:\n"
                  "// page of a code point, then its value. Derived from the same data as\n"
                  "// ucd_properties.cpp and ucd_scripts.cpp.",
                  "UnicodeData.txt and Scripts.txt", "unicode/ucd_pages.h")]
    out.append("static_assert(kPageShift == %d, \"generated for %d code points per page\");\n\n" %
               (PAGE_SHIFT, 1 << PAGE_SHIFT))
    out.append("// Category code, lowercase delta, uppercase delta (0: no mapping).\n")
    out.append("const PageProperty kPageProperties[%d] = {\n" % len(kinds))
    for (p, _) in sorted(kinds.items(), key=lambda kv: kv[1]):
        out.append("    {0x%X, %d, %d},\n" % p)
    out.append("};\n\n")
    emit_two_stage(out, "Property index of every code point.", "kPageIndex", "kPages",
                   prop_stage1, prop_pages)
    out.append("\n")
    emit_two_stage(out, "Script of every code point: 0 none, else index into kScripts + 1.",
                   "kScriptPageIndex", "kScriptPages", script_stage1, script_pages)
    out.append(FOOTER)
    write(path, "".join(out))


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    ucd_dir, out_dir = argv[1], argv[2]
    records, ranges = read_unicode_data(os.path.join(ucd_dir, "UnicodeData.txt"))
    tables = read_scripts(os.path.join(ucd_dir, "Scripts.txt"))
    blocks = read_blocks(os.path.join(ucd_dir, "Blocks.txt"))
    os.makedirs(out_dir, exist_ok=True)
    write_properties(os.path.join(out_dir, "ucd_properties.cpp"), records, ranges)
    write_scripts(os.path.join(out_dir, "ucd_scripts.cpp"), tables)
    write_blocks(os.path.join(out_dir, "ucd_blocks.cpp"), blocks)
    write_pages(os.path.join(out_dir, "ucd_pages.cpp"), records, ranges, tables)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
