/* The smallest program a user would write against an installed zefCH. */
#include <stdio.h>
#include <string.h>

#include <zefch.h>

int main(void) {
    const ZefLibraryVersion* v = zefchGetLibVersion();
    if (v == NULL || v->major != 8 || strcmp(v->versionText, "8.2.1 (r44077)") != 0) {
        fprintf(stderr, "unexpected version record\n");
        return 1;
    }
    printf("%s\n", v->name);
    return 0;
}
