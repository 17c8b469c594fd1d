// The project block is the byte image of the graph set: 64 records of 132
// bytes, little-endian, with nothing before, between or after them.
#include <string.h>

#include "graph.h"

extern "C" int ProjectSave(void *, void *, void *data, int32_t *sizeOut)
{
    if (data == NULL) {  // the host asks how large the block is
        if (sizeOut != NULL)
            *sizeOut = kProjectBlockSize;
        return 1;
    }
    memcpy(data, &graphSet, kProjectBlockSize);
    return 1;
}

extern "C" int ProjectLoad(void *, void *, void *data, int32_t size)
{
    if (data == NULL || size <= 0)
        return 1;
    if (size > kProjectBlockSize)  // never write past the set
        size = kProjectBlockSize;
    StoreGraphSetBytes(0, data, size);

    // Nothing in the block vouches for its contents: a record the copy
    // touched that is no curve of ours becomes the default line, so the
    // editor and scripts only ever see valid graphs. Untouched records keep
    // what they had.
    for (int32_t g = 0; g * (int32_t)sizeof(Graph) < size; g++)
        if (!IsValidGraph(&graphSet.graphs[g]))
            ResetGraph(GraphToEdit(g));
    return 1;
}
