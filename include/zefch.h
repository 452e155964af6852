/*
 * zefch.h: the public interface of zefCH, string primitives and a regular-expression
 * engine behind a flat C API.
 *
 * Every function returns a ZefStatus (0 success, negative an error, positive a
 * warning) except zefchGetLibVersion, zefsRegExpFree and zefsRegExpMultiFree.
 * Strings are a pointer plus a Zef32s length counted in code units; only the
 * _Z forms take zero-terminated strings. Arguments are checked in a fixed order
 * before anything is read or written: every required pointer in argument order
 * (zefStatusNullPointer), then every length and position
 * (zefStatusNegativeLength), then the operation's own checks. A failed check
 * writes nothing. The doc comment of each function lists the statuses it can
 * return beyond those two checks.
 *
 * The header is C99 and C++17 clean and includes only <stdint.h> and <stddef.h>.
 */
#ifndef ZEFCH_H
#define ZEFCH_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ZEF_API __attribute__((visibility("default")))
#else
#define ZEF_API
#endif

/* ---- Element types ------------------------------------------------------ */

typedef uint8_t Zef8u;   /* 8-bit code unit (a byte; a UTF-8 code unit) */
typedef uint16_t Zef16u; /* 16-bit code unit (a UTF-16 code unit) */
typedef uint32_t Zef32u; /* hash values */
typedef int32_t Zef32s;  /* lengths, positions, counts, comparison results */
typedef int32_t ZefStatus;

/* ---- Status values ------------------------------------------------------ */

/* Warnings: the outputs are written, but not everything was reported or fitted. */
#define zefStatusPieceTruncated 27      /* splitting cut a piece to its destination's capacity */
#define zefStatusMorePieces 26          /* splitting used every destination, source text remained */
#define zefStatusRegExpTruncated 12     /* a result array was too small for all capture records */
#define zefStatusOk 0
/* Errors. */
#define zefStatusIdNotFound (-2)        /* no pattern with that identifier in the set */
#define zefStatusBadId (-5)             /* an identifier argument is 0 */
#define zefStatusBadSize (-6)           /* a size or count is too small (or too large to represent) */
#define zefStatusOutOfRange (-7)        /* an enumerated argument is outside its range */
#define zefStatusNullPointer (-8)       /* a required pointer is null, or an allocation failed */
#define zefStatusSetFull (-9)           /* the multi-pattern set has no free slot */
#define zefStatusNegativeLength (-119)  /* a negative length, or a position outside its string */
#define zefStatusRegExpBadEscape (-183)
#define zefStatusRegExpBadClass (-184)
#define zefStatusRegExpBadBackref (-185)
#define zefStatusRegExpBadGroup (-186)
#define zefStatusRegExpBadQuantifier (-187)
#define zefStatusRegExpMatchLimit (-188)  /* the match limit was exhausted by a search attempt */
#define zefStatusRegExpNotCompiled (-189) /* the object holds no compiled pattern */
#define zefStatusRegExpBadOption (-190)   /* an options letter other than s, m, i, x, g */

/* ---- Regular-expression options and subject formats --------------------- */

#define zefRegExpDotAll 1      /* s: '.' also matches a line feed */
#define zefRegExpMultiline 2   /* m: '^' and '$' also match at line breaks */
#define zefRegExpIgnoreCase 4  /* i: case-insensitive matching */
#define zefRegExpExtended 8    /* x: white space and # comments in the pattern are ignored */
#define zefRegExpGlobal 16     /* g: find every match, not only the first */

#define zefRegExpFormatByte 0  /* the subject is a string of bytes */
#define zefRegExpFormatUtf8 1  /* the subject is UTF-8 (the default after compilation) */

/* ---- Records ------------------------------------------------------------ */

/* The static version record returned by zefchGetLibVersion. */
typedef struct ZefLibraryVersion {
    Zef32s major;
    Zef32s minor;
    Zef32s update;
    Zef32s revision;
    char cpuTarget[4];       /* "k2" and two zero bytes */
    const char* name;        /* "zefCH SSE2 (k2)" */
    const char* versionText; /* "8.2.1 (r44077)" */
    const char* buildDate;   /* "Oct  9 2014" */
} ZefLibraryVersion;

/* One capture record: where a match or a group starts and how long it is.
 * A group that took no part in the match has a null start and length -1. */
typedef struct ZefRegExpMatch {
    const Zef8u* start;
    Zef32s length;
} ZefRegExpMatch;

/* One pattern's result in a multi-pattern search. */
typedef struct ZefRegExpMultiResult {
    Zef32s valid;              /* nonzero when this record describes a pattern */
    Zef32s id;                 /* the pattern's identifier */
    Zef32s numFind;            /* in: capacity of pMatches; out: records written */
    ZefStatus status;          /* the status of this pattern's search */
    ZefRegExpMatch* pMatches;  /* the pattern's capture records */
} ZefRegExpMultiResult;

/* Objects laid out in caller memory; their sizes come from the GetSize calls. */
typedef struct ZefRegExpState ZefRegExpState;
typedef struct ZefRegExpReplaceState ZefRegExpReplaceState;
typedef struct ZefRegExpMultiState ZefRegExpMultiState;

/* ---- Version query ------------------------------------------------------ */

/* Returns the library's one static version record; the same pointer on every
 * call. The caller neither modifies nor frees it. Cannot fail. */
ZEF_API const ZefLibraryVersion* zefchGetLibVersion(void);

/* ---- Search ------------------------------------------------------------- */

/* ---- Comparison --------------------------------------------------------- */

/* Compare the first len elements of pSrc1 and pSrc2. *pResult is 0 when they
 * are equal, else pSrc1[k] - pSrc2[k] for the first position k where they
 * differ: the exact signed difference of the unsigned elements (-255..255 or
 * -65535..65535), not clamped to -1/0/1. */
ZEF_API ZefStatus zefsCompare_8u(const Zef8u* pSrc1, const Zef8u* pSrc2, Zef32s len, Zef32s* pResult);
ZEF_API ZefStatus zefsCompare_16u(const Zef16u* pSrc1, const Zef16u* pSrc2, Zef32s len, Zef32s* pResult);
/* As zefsCompare_*, with "A".."Z" (65..90) folded to "a".."z" on both sides
 * first; every other value, 128 and up included, compares as it is. The
 * difference is that of the folded elements. */
ZEF_API ZefStatus zefsCompareIgnoreCaseLatin_8u(const Zef8u* pSrc1, const Zef8u* pSrc2, Zef32s len, Zef32s* pResult);
ZEF_API ZefStatus zefsCompareIgnoreCaseLatin_16u(const Zef16u* pSrc1, const Zef16u* pSrc2, Zef32s len, Zef32s* pResult);
/* As zefsCompare_16u, with every code unit folded first to the lowercase
 * mapping that zefsLowercase_16u applies (one unit to one unit; surrogates and
 * unmapped units compare as they are). */
ZEF_API ZefStatus zefsCompareIgnoreCase_16u(const Zef16u* pSrc1, const Zef16u* pSrc2, Zef32s len, Zef32s* pResult);
/* *pResult is 1 when the first len elements of both strings are equal
 * (also for len 0), else 0. */
ZEF_API ZefStatus zefsEqual_8u(const Zef8u* pSrc1, const Zef8u* pSrc2, Zef32s len, Zef32s* pResult);
ZEF_API ZefStatus zefsEqual_16u(const Zef16u* pSrc1, const Zef16u* pSrc2, Zef32s len, Zef32s* pResult);

/* ---- Hashing ------------------------------------------------------------ */

/* Unkeyed hashes of len elements; each element enters as its unsigned value,
 * so 8-bit and 16-bit strings of the same values hash alike. Arithmetic wraps
 * modulo 2^32.
 *   Hash:     h = 0;    h = (h << 1) ^ c        for every element
 *   HashSJ2:  h = 0;    h = h * 31 + c          for every element; *pHash is
 *             set to 0 once the checks pass, then to the result
 *   HashMSCS: h = 5381; h = (h * 33) ^ c        for the elements before the
 *             first 0 element (a 0 ends the hash) */
ZEF_API ZefStatus zefsHash_8u32u(const Zef8u* pSrc, Zef32s len, Zef32u* pHash);
ZEF_API ZefStatus zefsHash_16u32u(const Zef16u* pSrc, Zef32s len, Zef32u* pHash);
ZEF_API ZefStatus zefsHashMSCS_8u32u(const Zef8u* pSrc, Zef32s len, Zef32u* pHash);
ZEF_API ZefStatus zefsHashMSCS_16u32u(const Zef16u* pSrc, Zef32s len, Zef32u* pHash);
ZEF_API ZefStatus zefsHashSJ2_8u32u(const Zef8u* pSrc, Zef32s len, Zef32u* pHash);
ZEF_API ZefStatus zefsHashSJ2_16u32u(const Zef16u* pSrc, Zef32s len, Zef32u* pHash);

/* ---- Case conversion ---------------------------------------------------- */

/* Latin conversion touches only the 26 basic letters: Lowercase maps
 * 0x41..0x5A to +32, Uppercase maps 0x61..0x7A to -32; every other code unit
 * (Latin-1 letters included) is kept. The copying forms write exactly len
 * units to pDst, which may equal pSrc (other overlaps are not supported); the
 * _I forms convert pSrcDst in place. */
ZEF_API ZefStatus zefsLowercaseLatin_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len);
ZEF_API ZefStatus zefsLowercaseLatin_8u_I(Zef8u* pSrcDst, Zef32s len);
ZEF_API ZefStatus zefsLowercaseLatin_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len);
ZEF_API ZefStatus zefsLowercaseLatin_16u_I(Zef16u* pSrcDst, Zef32s len);
ZEF_API ZefStatus zefsUppercaseLatin_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len);
ZEF_API ZefStatus zefsUppercaseLatin_8u_I(Zef8u* pSrcDst, Zef32s len);
ZEF_API ZefStatus zefsUppercaseLatin_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len);
ZEF_API ZefStatus zefsUppercaseLatin_16u_I(Zef16u* pSrcDst, Zef32s len);
/* Full conversion through the library's 16-bit case-mapping table, strictly one
 * code unit to one code unit with no context (no final sigma, no locale);
 * surrogates and unmapped units are kept. The copying forms write all len
 * units (pDst may equal pSrc); the _I forms write only the units that change. */
ZEF_API ZefStatus zefsLowercase_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len);
ZEF_API ZefStatus zefsLowercase_16u_I(Zef16u* pSrcDst, Zef32s len);
ZEF_API ZefStatus zefsUppercase_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len);
ZEF_API ZefStatus zefsUppercase_16u_I(Zef16u* pSrcDst, Zef32s len);

/* ---- Trimming ----------------------------------------------------------- */

/* ---- Editing ------------------------------------------------------------ */

/* ---- Concatenation and splitting ---------------------------------------- */

/* ---- UTF conversion ----------------------------------------------------- */

/* ---- Regular-expression pattern object ---------------------------------- */

/* ---- Regular-expression search ------------------------------------------ */

/* ---- Replacement -------------------------------------------------------- */

/* ---- Multi-pattern sets ------------------------------------------------- */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEFCH_H */
