// A plug-in whose start-up fails, as a plug-in's does when it cannot make
// its window: for the preview's test that such a start is reported and not
// taken for a success. It shows no message of its own, so that the test
// needs no hand to close one.
#include <string.h>

#include "filter_record.h"

static int __cdecl RefuseToStart(HostFilterRecord *)
{
    return 0;
}

// A block of its own, unlike any the user saved, should the host save it.
static int __cdecl SaveBlock(HostFilterRecord *, void *, void *data, int32_t *size)
{
    if (data == NULL)
        *size = 8448;
    else
        memset(data, 0xee, 8448);
    return 1;
}

static HostFilterRecord record;

extern "C" __declspec(dllexport) HostFilterRecord *__cdecl GetFilterTable(void)
{
    record.width = 512;
    record.height = 256;
    record.name = "refusing plug-in";
    record.init = RefuseToStart;
    record.projectSave = SaveBlock;
    return &record;
}
