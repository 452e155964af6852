/* The smallest program a user would write against an installed zefCH, and a
 * few calls that reach every layer (the kernels chosen at load, the
 * copies, the compiler and the search driver), so that linking the static
 * archive pulls in all of it. */
#include <stdio.h>
#include <string.h>

#include <zefch.h>

int main(void) {
    const ZefLibraryVersion* v = zefchGetLibVersion();
    if (v == NULL || v->major != 8 || strcmp(v->versionText, "8.2.1 (r44077)") != 0) {
        fprintf(stderr, "unexpected version record\n");
        return 1;
    }
    const Zef8u text[] = "the quick brown fox jumps over the lazy dog";
    const Zef32s len = (Zef32s)strlen((const char*)text);
    Zef32s at = -1;
    Zef32u hash = 0;
    Zef8u joined[96];
    ZefRegExpState* re = NULL;
    Zef32s offset = 0;
    ZefRegExpMatch m[2];
    Zef32s count = 2;
    if (zefsFind_8u(text, len, (const Zef8u*)"lazy", 4, &at) != zefStatusOk || at != 35 ||
        zefsHashSJ2_8u32u(text, 3, &hash) != zefStatusOk || hash != 114801 ||
        zefsConcat_8u(text, 4, text + 16, 3, joined) != zefStatusOk || memcmp(joined, "the fox", 7) != 0 ||
        zefsRegExpInitAlloc("(\\w+) dog", "", &re, &offset) != zefStatusOk ||
        zefsRegExpFind_8u(text, len, re, m, &count) != zefStatusOk || count != 2 || m[1].length != 4 ||
        m[1].start != text + 35) {
        fprintf(stderr, "a call gave an unexpected result\n");
        return 1;
    }
    zefsRegExpFree(re);
    printf("%s\n", v->name);
    return 0;
}
