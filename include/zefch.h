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

/* ---- Hashing ------------------------------------------------------------ */

/* ---- Case conversion ---------------------------------------------------- */

/* ---- Trimming ----------------------------------------------------------- */

/* ---- Editing ------------------------------------------------------------ */

/* ---- Concatenation and splitting ---------------------------------------- */

/* Writes the len1 code units of pSrc1, then the len2 code units of pSrc2, to
 * pDst, which must have room for len1 + len2. Writes nothing else. */
ZEF_API ZefStatus zefsConcat_8u(const Zef8u* pSrc1, Zef32s len1, const Zef8u* pSrc2, Zef32s len2, Zef8u* pDst);
ZEF_API ZefStatus zefsConcat_16u(const Zef16u* pSrc1, Zef32s len1, const Zef16u* pSrc2, Zef32s len2, Zef16u* pDst);

/* Joins the srcCount strings pSrc[i] (srcLen[i] code units each) into pDst,
 * which must have room for the sum of the lengths. zefStatusBadSize when
 * srcCount < 1. Each element is checked when it is reached: a null pSrc[i]
 * gives zefStatusNullPointer, a negative srcLen[i] zefStatusNegativeLength,
 * and the elements before it stay written. */
ZEF_API ZefStatus zefsConcat_8u_D2L(const Zef8u* const* pSrc, const Zef32s* srcLen, Zef32s srcCount, Zef8u* pDst);
ZEF_API ZefStatus zefsConcat_16u_D2L(const Zef16u* const* pSrc, const Zef32s* srcLen, Zef32s srcCount, Zef16u* pDst);

/* As zefsConcat_8u_D2L, with sep stored between neighbours: srcCount - 1
 * separators, also around empty elements. A failing element leaves the
 * earlier elements and the separators between them written. */
ZEF_API ZefStatus zefsConcatC_8u_D2L(const Zef8u* const* pSrc, const Zef32s* srcLen, Zef32s srcCount, Zef8u sep,
                                     Zef8u* pDst);
ZEF_API ZefStatus zefsConcatC_16u_D2L(const Zef16u* const* pSrc, const Zef32s* srcLen, Zef32s srcCount, Zef16u sep,
                                      Zef16u* pDst);

/* ---- UTF conversion ----------------------------------------------------- */

/* Decodes UTF-8 from pSrc and writes UTF-16 to pDst, one character at a time,
 * until the source is used up or the next character does not fit. On entry
 * *pSrcLen is the bytes available and *pDstLen the capacity in 16-bit units;
 * on return they are the bytes consumed and the units written. A nonzero
 * bigEndian stores every unit byte-swapped. Invalid bytes never fail: a lead
 * byte that does not begin a valid (shortest-form) sequence converts alone to
 * the unit of its value. A sequence cut off by the end of the source, whose
 * bytes could still begin a valid one, is left unconsumed for the next call,
 * so a text converted in pieces gives the same units as in one call. */
ZEF_API ZefStatus zefsConvertUTF_8u16u(const Zef8u* pSrc, Zef32s* pSrcLen, Zef16u* pDst, Zef32s* pDstLen,
                                       Zef32s bigEndian);

/* Decodes UTF-16 from pSrc (byte-swapped when bigEndian is nonzero) and writes
 * UTF-8 to pDst, one character at a time, until the source is used up or the
 * next character's whole encoding does not fit. *pSrcLen: units available in,
 * units consumed out; *pDstLen: capacity in bytes in, bytes written out. A
 * surrogate pair becomes one 4-byte sequence; an unpaired surrogate, also a
 * high surrogate that is the last unit of the source, becomes its own 3-byte
 * form. */
ZEF_API ZefStatus zefsConvertUTF_16u8u(const Zef16u* pSrc, Zef32s* pSrcLen, Zef8u* pDst, Zef32s* pDstLen,
                                       Zef32s bigEndian);

/* ---- Regular-expression pattern object ---------------------------------- */

/* ---- Regular-expression search ------------------------------------------ */

/* ---- Replacement -------------------------------------------------------- */

/* ---- Multi-pattern sets ------------------------------------------------- */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEFCH_H */
