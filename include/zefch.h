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

/* Every search writes one Zef32s through pIndex: the position (an element index
 * from 0) of what it looked for, or -1 when it is not there. Not finding
 * anything is not an error: once the argument checks pass, the status is
 * zefStatusOk. The counted forms read only the len elements at pSrc (and the
 * subLen or setLen elements at pSub or pSet); the _Z forms read their strings up
 * to and including the terminating 0 element and nothing after it. There are
 * no statuses beyond the null-pointer and length checks. */

/* Start of the first occurrence of the subLen bytes at pSub in the len bytes at
 * pSrc. An empty substring is never found (-1, also in an empty string);
 * occurrences may overlap. */
ZEF_API ZefStatus zefsFind_8u(const Zef8u* pSrc, Zef32s len, const Zef8u* pSub, Zef32s subLen, Zef32s* pIndex);
/* zefsFind_8u for 16-bit strings; lengths and the result count elements. */
ZEF_API ZefStatus zefsFind_16u(const Zef16u* pSrc, Zef32s len, const Zef16u* pSub, Zef32s subLen,
                               Zef32s* pIndex);
/* Start of the last occurrence of pSub in pSrc; -1 for an empty substring. */
ZEF_API ZefStatus zefsFindRev_8u(const Zef8u* pSrc, Zef32s len, const Zef8u* pSub, Zef32s subLen,
                                 Zef32s* pIndex);
/* zefsFindRev_8u for 16-bit strings. */
ZEF_API ZefStatus zefsFindRev_16u(const Zef16u* pSrc, Zef32s len, const Zef16u* pSub, Zef32s subLen,
                                  Zef32s* pIndex);
/* zefsFind_8u on two zero-terminated strings, without their terminators; an
 * empty pSub gives -1. */
ZEF_API ZefStatus zefsFind_Z_8u(const Zef8u* pSrc, const Zef8u* pSub, Zef32s* pIndex);
/* zefsFind_16u on two zero-terminated 16-bit strings. */
ZEF_API ZefStatus zefsFind_Z_16u(const Zef16u* pSrc, const Zef16u* pSub, Zef32s* pIndex);

/* Position of the first byte equal to ch among the len bytes at pSrc (0 is an
 * ordinary value here). */
ZEF_API ZefStatus zefsFindC_8u(const Zef8u* pSrc, Zef32s len, Zef8u ch, Zef32s* pIndex);
/* Position of the first element equal to ch among the len elements at pSrc. */
ZEF_API ZefStatus zefsFindC_16u(const Zef16u* pSrc, Zef32s len, Zef16u ch, Zef32s* pIndex);
/* Position of the last byte equal to ch among the len bytes at pSrc. */
ZEF_API ZefStatus zefsFindRevC_8u(const Zef8u* pSrc, Zef32s len, Zef8u ch, Zef32s* pIndex);
/* Position of the last element equal to ch among the len elements at pSrc. */
ZEF_API ZefStatus zefsFindRevC_16u(const Zef16u* pSrc, Zef32s len, Zef16u ch, Zef32s* pIndex);
/* Position of the first byte equal to ch in the zero-terminated pSrc; for ch 0
 * the position of the terminator (the string's length), so the terminator is
 * reported only when asked for. */
ZEF_API ZefStatus zefsFindC_Z_8u(const Zef8u* pSrc, Zef8u ch, Zef32s* pIndex);
/* zefsFindC_Z_8u for a zero-terminated 16-bit string. */
ZEF_API ZefStatus zefsFindC_Z_16u(const Zef16u* pSrc, Zef16u ch, Zef32s* pIndex);

/* Position of the first byte of pSrc that is equal to any of the setLen bytes
 * at pSet (their order and repeats do not matter); -1 for an empty set. */
ZEF_API ZefStatus zefsFindCAny_8u(const Zef8u* pSrc, Zef32s len, const Zef8u* pSet, Zef32s setLen,
                                  Zef32s* pIndex);
/* zefsFindCAny_8u for 16-bit strings and sets. */
ZEF_API ZefStatus zefsFindCAny_16u(const Zef16u* pSrc, Zef32s len, const Zef16u* pSet, Zef32s setLen,
                                   Zef32s* pIndex);
/* Position of the last byte of pSrc that is equal to any byte of pSet. */
ZEF_API ZefStatus zefsFindRevCAny_8u(const Zef8u* pSrc, Zef32s len, const Zef8u* pSet, Zef32s setLen,
                                     Zef32s* pIndex);
/* zefsFindRevCAny_8u for 16-bit strings and sets. */
ZEF_API ZefStatus zefsFindRevCAny_16u(const Zef16u* pSrc, Zef32s len, const Zef16u* pSet, Zef32s setLen,
                                      Zef32s* pIndex);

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

/* Copies to pDst the part of pSrc[0, srcLen) left after removing every leading
 * and every trailing trimUnit, and writes its length to *pDstLen; pDst
 * receives nothing when that part is empty. pDst may equal pSrc: the result
 * then starts the buffer, as with the _I form. */
ZEF_API ZefStatus zefsTrimC_8u(const Zef8u* pSrc, Zef32s srcLen, Zef8u trimUnit, Zef8u* pDst, Zef32s* pDstLen);
ZEF_API ZefStatus zefsTrimC_16u(const Zef16u* pSrc, Zef32s srcLen, Zef16u trimUnit, Zef16u* pDst, Zef32s* pDstLen);
/* In place: moves what is left after removing every leading and trailing
 * trimUnit to the start of pSrcDst and sets *pLen to its length. */
ZEF_API ZefStatus zefsTrimC_8u_I(Zef8u* pSrcDst, Zef32s* pLen, Zef8u trimUnit);
ZEF_API ZefStatus zefsTrimC_16u_I(Zef16u* pSrcDst, Zef32s* pLen, Zef16u trimUnit);
/* Copies to pDst the part of pSrc left after removing the leading and trailing
 * code units that occur in pSet[0, setLen) (order and repetition in the set do
 * not matter; an empty set removes nothing) and writes its length to *pDstLen.
 * pDst must not overlap pSrc. */
ZEF_API ZefStatus zefsTrimCAny_8u(const Zef8u* pSrc, Zef32s srcLen, const Zef8u* pSet, Zef32s setLen, Zef8u* pDst, Zef32s* pDstLen);
ZEF_API ZefStatus zefsTrimCAny_16u(const Zef16u* pSrc, Zef32s srcLen, const Zef16u* pSet, Zef32s setLen, Zef16u* pDst, Zef32s* pDstLen);
/* As zefsTrimCAny, removing set members at the start only. */
ZEF_API ZefStatus zefsTrimStartCAny_8u(const Zef8u* pSrc, Zef32s srcLen, const Zef8u* pSet, Zef32s setLen, Zef8u* pDst, Zef32s* pDstLen);
ZEF_API ZefStatus zefsTrimStartCAny_16u(const Zef16u* pSrc, Zef32s srcLen, const Zef16u* pSet, Zef32s setLen, Zef16u* pDst, Zef32s* pDstLen);
/* As zefsTrimCAny, removing set members at the end only. */
ZEF_API ZefStatus zefsTrimEndCAny_8u(const Zef8u* pSrc, Zef32s srcLen, const Zef8u* pSet, Zef32s setLen, Zef8u* pDst, Zef32s* pDstLen);
ZEF_API ZefStatus zefsTrimEndCAny_16u(const Zef16u* pSrc, Zef32s srcLen, const Zef16u* pSet, Zef32s setLen, Zef16u* pDst, Zef32s* pDstLen);

/* ---- Editing ------------------------------------------------------------ */

/* Writes to pDst the first pos code units of pSrc, then pIns[0, insLen), then
 * the rest of pSrc: srcLen + insLen code units (with insLen 0, a copy of the
 * source). pDst may equal pSrc when that buffer has room for the result.
 * zefStatusNegativeLength also when pos > srcLen. */
ZEF_API ZefStatus zefsInsert_8u(const Zef8u* pSrc, Zef32s srcLen, const Zef8u* pIns, Zef32s insLen, Zef8u* pDst, Zef32s pos);
ZEF_API ZefStatus zefsInsert_16u(const Zef16u* pSrc, Zef32s srcLen, const Zef16u* pIns, Zef32s insLen, Zef16u* pDst, Zef32s pos);
/* Inserts pIns[0, insLen) into pSrcDst before position pos and adds insLen to
 * *pLen; the buffer needs room for *pLen + insLen code units, and pIns must not
 * lie inside it. zefStatusNegativeLength also when pos > *pLen. */
ZEF_API ZefStatus zefsInsert_8u_I(const Zef8u* pIns, Zef32s insLen, Zef8u* pSrcDst, Zef32s* pLen, Zef32s pos);
ZEF_API ZefStatus zefsInsert_16u_I(const Zef16u* pIns, Zef32s insLen, Zef16u* pSrcDst, Zef32s* pLen, Zef32s pos);
/* Writes to pDst the source without its remLen code units from pos on:
 * srcLen - remLen code units. pDst must not overlap pSrc.
 * zefStatusNegativeLength also when pos + remLen > srcLen. */
ZEF_API ZefStatus zefsRemove_8u(const Zef8u* pSrc, Zef32s srcLen, Zef8u* pDst, Zef32s pos, Zef32s remLen);
ZEF_API ZefStatus zefsRemove_16u(const Zef16u* pSrc, Zef32s srcLen, Zef16u* pDst, Zef32s pos, Zef32s remLen);
/* Removes remLen code units from pSrcDst at pos and subtracts remLen from
 * *pLen; what lies beyond the new length is left as it was.
 * zefStatusNegativeLength also when pos + remLen > *pLen. */
ZEF_API ZefStatus zefsRemove_8u_I(Zef8u* pSrcDst, Zef32s* pLen, Zef32s pos, Zef32s remLen);
ZEF_API ZefStatus zefsRemove_16u_I(Zef16u* pSrcDst, Zef32s* pLen, Zef32s pos, Zef32s remLen);
/* Writes pSrc[0, len) to pDst with every fromUnit replaced by toUnit. pDst may
 * equal pSrc; other overlaps are not allowed. */
ZEF_API ZefStatus zefsReplaceC_8u(const Zef8u* pSrc, Zef8u* pDst, Zef32s len, Zef8u fromUnit, Zef8u toUnit);
ZEF_API ZefStatus zefsReplaceC_16u(const Zef16u* pSrc, Zef16u* pDst, Zef32s len, Zef16u fromUnit, Zef16u toUnit);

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

/* Cuts pSrc at every sep into the destinations pDst[i]. On entry pDstLen[i] is
 * the capacity of pDst[i] and *pPieceCount the number of destinations; on
 * return pDstLen[i] is the length of piece i and *pPieceCount the number of
 * pieces. Adjacent separators give an empty piece, a leading one an empty
 * first piece, a trailing one no empty last piece; an empty source gives no
 * pieces. zefStatusBadSize when *pPieceCount < 1. Warnings:
 * zefStatusPieceTruncated when a piece was cut to its capacity,
 * zefStatusMorePieces when every destination was used and text remains.
 * A destination is checked when it is reached: a null pDst[i] gives
 * zefStatusNullPointer, a negative pDstLen[i] zefStatusNegativeLength; the
 * earlier pieces and their lengths stay written, *pPieceCount unchanged. */
ZEF_API ZefStatus zefsSplitC_8u_D2L(const Zef8u* pSrc, Zef32s srcLen, Zef8u sep, Zef8u* const* pDst, Zef32s* pDstLen,
                                    Zef32s* pPieceCount);
ZEF_API ZefStatus zefsSplitC_16u_D2L(const Zef16u* pSrc, Zef32s srcLen, Zef16u sep, Zef16u* const* pDst,
                                     Zef32s* pDstLen, Zef32s* pPieceCount);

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

/* The object size, in bytes, that a pattern needs: 40052 + 20 x (bytes before
 * the pattern's terminating zero), written to *pSize. The pattern is not
 * examined: an invalid one still gets a size. zefStatusBadSize when the size
 * would not fit in a Zef32s. */
ZEF_API ZefStatus zefsRegExpGetSize(const char* pPattern, Zef32s* pSize);

/* Compiles the zero-terminated pattern into pState, memory of at least the
 * size zefsRegExpGetSize reports for it. pOptions (may be null) holds option
 * letters: s dot-all, m multiline, i ignore case, x extended, g global.
 * Afterwards the match limit is 10000 and the format zefRegExpFormatUtf8.
 * On a syntax error writes the byte offset of the offending place to
 * *pErrOffset; the object then holds no compiled pattern (searches refuse it
 * with zefStatusRegExpNotCompiled). Statuses: zefStatusRegExpBadOption (offset
 * 0), zefStatusRegExpBadQuantifier, zefStatusRegExpBadGroup,
 * zefStatusRegExpBadBackref, zefStatusRegExpBadClass, zefStatusRegExpBadEscape;
 * zefStatusBadSize for a pattern whose object size does not fit in a Zef32s. */
ZEF_API ZefStatus zefsRegExpInit(const char* pPattern, const char* pOptions, ZefRegExpState* pState,
                                 Zef32s* pErrOffset);

/* Allocates an object of the pattern's size through zefMalloc, stores its
 * address in *ppState and compiles the pattern into it as zefsRegExpInit does.
 * A failed allocation gives zefStatusNullPointer; a failed compilation releases
 * the block, stores null and returns the compilation's status. Release the
 * object with zefsRegExpFree. Checks ppState, then pPattern. */
ZEF_API ZefStatus zefsRegExpInitAlloc(const char* pPattern, const char* pOptions, ZefRegExpState** ppState,
                                      Zef32s* pErrOffset);

/* Releases an object from zefsRegExpInitAlloc through zefFree. */
ZEF_API void zefsRegExpFree(ZefRegExpState* pState);

/* Sets the match limit of the object (0 accepted; negative:
 * zefStatusNegativeLength). Does not look at whether the object is compiled.
 * The limit counts nesting, not work: it bounds how deeply the matcher's steps
 * nest on one path (about two levels per iteration of a repeated group; a
 * repeated single character or class costs one level whatever its count). A
 * path that would nest deeper fails there, silently, and the search reports
 * a shorter or later match, or none, with zefStatusOk. The matcher also never
 * nests deeper than the running thread's stack allows (see below), whatever
 * the limit. A search can still take long: nested repetitions that fail try
 * very many paths, each within the limit. A caller that must bound the time
 * searches shorter pieces of the subject, writes such repetitions as atomic
 * groups (?>...), which never give text back, or lowers the limit, which
 * shortens every path but does not bound their number.
 *
 * Stack: compiling and searching need little C stack, and the matcher bounds
 * its depth by the real stack of the running thread: the main thread's and
 * any thread's that the C library created (the first search on a thread asks
 * the system for it, which takes a few KiB; leave at least 16 KiB free at a
 * call). On a stack the system cannot describe (a makecontext fiber, a
 * coroutine) a call must have at least 64 KiB of stack free; the matcher then
 * takes at most 32 KiB of it. */
ZEF_API ZefStatus zefsRegExpSetMatchLimit(Zef32s matchLimit, ZefRegExpState* pState);

/* Sets the subject format: zefRegExpFormatByte or zefRegExpFormatUtf8; any
 * other value gives zefStatusOutOfRange and changes nothing. */
ZEF_API ZefStatus zefsRegExpSetFormat(Zef32s format, ZefRegExpState* pState);

/* ---- Regular-expression search ------------------------------------------ */

/* Finds the first match of a compiled pattern in pSrc[0..srcLen), or every
 * match when the pattern was compiled with the g option, and writes capture
 * records (start inside pSrc, length; null and -1 for a group that took no
 * part) to pMatches. *pMatchCount is the capacity of pMatches in records on
 * entry and the number of records written on return. A single search writes
 * the records of its match: record 0 the whole match, record n group n. A
 * global search writes, per match, records 1 and up (the groups) or, for a
 * pattern without groups, record 0. The subject is read as UTF-8 where the
 * pattern names non-ASCII characters; the pattern's format decides whether
 * start positions step by byte or by UTF-8 sequence. The pattern's group and
 * capture scratch areas are overwritten.
 * Global search goes on at the end of each match. After an empty match at a
 * position, one more attempt there looks for a non-empty match of at most one
 * character, then the search goes on one character further. A character is a
 * whole UTF-8 sequence in zefRegExpFormatUtf8 (an invalid byte counts as one),
 * so no empty match falls inside a sequence, and one byte in
 * zefRegExpFormatByte. That attempt reads the subject as every search does
 * (characters whole; anchors, \b and lookarounds see all of it): only where
 * its match may end is bounded.
 * Statuses: zefStatusBadSize (*pMatchCount below 1), zefStatusRegExpNotCompiled
 * (the object holds no compiled pattern), zefStatusRegExpTruncated (a warning:
 * a match's records did not all fit; those that fit are written and counted),
 * zefStatusRegExpMatchLimit (a negative match limit). No match gives
 * zefStatusOk with *pMatchCount 0. */
ZEF_API ZefStatus zefsRegExpFind_8u(const Zef8u* pSrc, Zef32s srcLen, ZefRegExpState* pPattern,
                                    ZefRegExpMatch* pMatches, Zef32s* pMatchCount);

/* ---- Replacement -------------------------------------------------------- */

/* A parsed replacement template, laid out in caller memory of the size that
 * zefsRegExpReplaceGetSize reports: this header, then one item per piece of the
 * template. Literal items point into the caller's template text, which must stay
 * unchanged while the state is used; the state holds its own address, so it is
 * not moved or copied once initialised. */
typedef struct ZefRegExpReplaceItem {
    Zef32u kind;        /* 0x10000001 a literal piece, 0x10000002 a group reference */
    Zef32s arg;         /* literal: its length (>= 1); reference: the group number, 0 the whole match */
    const Zef8u* text;  /* literal: its first byte inside the template; unused for a reference */
} ZefRegExpReplaceItem;

struct ZefRegExpReplaceState {
    Zef32s reserved;              /* neither written nor read */
    Zef32s itemCount;             /* number of items */
    ZefRegExpReplaceItem* items;  /* the items, right after this header; null for a null template */
};

#define zefRegExpReplaceLiteral 0x10000001u
#define zefRegExpReplaceGroup 0x10000002u

/* Writes to *pSize the bytes a ZefRegExpReplaceState needs for pTemplate (a
 * zero-terminated string; null stands for the empty template): the header plus
 * one item per template byte. The template is not parsed.
 * zefStatusBadSize: the size would not fit in a positive Zef32s (nothing written). */
ZEF_API ZefStatus zefsRegExpReplaceGetSize(const char* pTemplate, Zef32s* pSize);

/* Parses pTemplate into pTemplateState, which must have the size GetSize reports.
 * Template language: "$&" the whole match; "$" and decimal digits the group of
 * that number (the longest run of digits; group numbers the pattern lacks give
 * nothing); a backslash takes the next byte literally (a backslash at the very
 * end is dropped); every other byte is literal. A null template replaces each
 * match by nothing.
 * zefStatusRegExpBadBackref: a "$" followed by neither "&" nor a digit, or a
 * group number 0 ("$0"); the state is then left unwritten. */
ZEF_API ZefStatus zefsRegExpReplaceInit(const char* pTemplate, ZefRegExpReplaceState* pTemplateState);

/* Replaces the first match of pPattern in pSrc (every match with the pattern's
 * global option) by the expansion of the template and writes the result to
 * pDst. pMatches/pMatchCount are the work array of the search (capacity in,
 * records written out); each match takes the pattern's capture count of records.
 * Each piece of output (text between matches, each item of an expansion, the
 * tail) is written only while it is smaller than the room left, so one byte of
 * pDst always stays free (except when nothing matched: then as much of the source
 * as fits is copied). On return *pSrcLen is the number of source bytes turned into
 * the *pDstLen bytes written: when it is below the source length, continue from
 * pSrc + *pSrcLen with an emptied destination (0 means even the first piece did
 * not fit: give more room). In global mode a record array that fills up also ends
 * the call early, at the start of the last match it holds, which the next call
 * finds again (when all it holds start at pSrc, the call finds what follows
 * at that place itself and ends after it); room for at least two matches'
 * records saves searching again. The search
 * covers as much source as the record array reaches, so a destination that
 * stops the call long before that makes the next call search the rest again:
 * streaming callers size the two together.
 * zefStatusBadSize: *pSrcLen or *pDstLen below 1 (nothing written); or
 * *pMatchCount below 1, after the source was copied as for no match.
 * zefStatusRegExpNotCompiled, zefStatusRegExpMatchLimit: from the search; the
 * destination and both lengths are left unwritten.
 * zefStatusRegExpTruncated (warning): a match's records did not all fit in
 * pMatches; references to the missing records expand to nothing. */
ZEF_API ZefStatus zefsRegExpReplace_8u(const Zef8u* pSrc, Zef32s* pSrcLen, Zef8u* pDst, Zef32s* pDstLen,
                                       ZefRegExpMatch* pMatches, Zef32s* pMatchCount,
                                       ZefRegExpState* pPattern, ZefRegExpReplaceState* pTemplateState);

/* ---- Multi-pattern sets ------------------------------------------------- */

/* A set of compiled patterns under caller-chosen non-zero identifiers, in one
 * block of the size zefsRegExpMultiGetSize reports: this header, then the slot
 * array of pattern addresses (null in a free slot), then the slot array of
 * identifiers (0 in a free slot). The set refers to the patterns; it does not
 * own or copy them. It holds its own addresses, so it is not moved or copied. */
struct ZefRegExpMultiState {
    Zef32s capacity;            /* number of slots */
    ZefRegExpState** patterns;  /* capacity pattern addresses, right after this header */
    Zef32s* ids;                /* capacity identifiers, right after patterns */
};

/* Writes to *pSize the bytes a set of slotCount slots needs.
 * zefStatusBadSize: slotCount 0, or a size that would not fit in a positive Zef32s. */
ZEF_API ZefStatus zefsRegExpMultiGetSize(Zef32u slotCount, Zef32s* pSize);

/* Lays out an empty set of slotCount slots in pPatternSet (memory of the size
 * GetSize reports). zefStatusBadSize: as for GetSize (nothing written). */
ZEF_API ZefStatus zefsRegExpMultiInit(ZefRegExpMultiState* pPatternSet, Zef32u slotCount);

/* Allocates a set of slotCount slots with zefMalloc, stores its address in
 * *ppPatternSet and initialises it; give it back with zefsRegExpMultiFree.
 * zefStatusBadSize: as for GetSize; zefStatusNullPointer also when the
 * allocation fails (*ppPatternSet is then null). */
ZEF_API ZefStatus zefsRegExpMultiInitAlloc(ZefRegExpMultiState** ppPatternSet, Zef32u slotCount);

/* Releases a set from zefsRegExpMultiInitAlloc (the patterns in it are the
 * caller's and are not freed). The same function as zefsRegExpFree. */
ZEF_API void zefsRegExpMultiFree(ZefRegExpMultiState* pPatternSet);

/* Puts pPattern under identifier id into the lowest free slot. Identifiers need
 * not be unique; the pattern is not examined until the set is searched.
 * zefStatusBadId: id 0; zefStatusSetFull: no free slot. */
ZEF_API ZefStatus zefsRegExpMultiAdd(ZefRegExpState* pPattern, Zef32s id, ZefRegExpMultiState* pPatternSet);

/* Frees the lowest slot holding identifier id.
 * zefStatusBadId: id 0; zefStatusIdNotFound: no slot holds id. */
ZEF_API ZefStatus zefsRegExpMultiDelete(Zef32s id, ZefRegExpMultiState* pPatternSet);

/* Makes the lowest slot holding identifier id refer to pPattern.
 * zefStatusBadId: id 0; zefStatusIdNotFound: no slot holds id. */
ZEF_API ZefStatus zefsRegExpMultiModify(ZefRegExpState* pPattern, Zef32s id, ZefRegExpMultiState* pPatternSet);

/* Searches pSrc with every pattern of the set, as zefsRegExpFind_8u does with
 * each pattern's own options. pResults has one record per slot, in slot order:
 * for a filled slot its valid (1), id, numFind (capacity of its pMatches in,
 * records written out) and status are written; a free slot's record is left as
 * it was. One pattern's failure is reported in its record only.
 * zefStatusBadSize: srcLen below 1 (nothing searched). Otherwise zefStatusOk. */
ZEF_API ZefStatus zefsRegExpMultiFind_8u(const Zef8u* pSrc, Zef32s srcLen, ZefRegExpMultiResult* pResults,
                                         const ZefRegExpMultiState* pPatternSet);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEFCH_H */
