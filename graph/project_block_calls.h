// The project block's two callbacks as a test program reaches them: the graph
// model's tests call ProjectSave and ProjectLoad linked into them, the
// Windows tests the plug-in file's, through its descriptor, as the host does.
// Each program that compiles project_block_size_test.cpp defines both.
#ifndef RIVO_GRAPH_PROJECT_BLOCK_CALLS_H
#define RIVO_GRAPH_PROJECT_BLOCK_CALLS_H

#include <stdint.h>

int SaveProjectBlock(void *data, int32_t *sizeOut);
int LoadProjectBlock(void *data, int32_t size);

#endif
