// Each graph of the set evaluated once at every position, for getvalue, which
// scripts call per pixel or per particle: per graph a byte for each of the
// 512 columns, one for every position below 0 and one for every position past
// 511 (the evaluation is constant beyond both edges, so the table is exact
// everywhere). A graph's table keeps the graph's change count it was built
// from (graph.h) and is rebuilt by the first read that finds the count moved
// on.
//
// The tables are read by C++ here and, under LuaJIT, by the FFI code of the
// second Lua module (lua/rivo_grapheditor_jit.lua), which receives the
// layout below and the change counts' as text: each is written once, as the
// fields' declaration.
#ifndef RIVO_GRAPH_VALUE_TABLES_H
#define RIVO_GRAPH_VALUE_TABLES_H

#include <stddef.h>
#include <stdint.h>

#include "graph.h"

// builtFrom and building are read and written atomically only; builtFrom
// holds the change count each table was built from (0, which no count is
// before 2^32 writes, in a process that built none); building is held by
// the one thread that builds; columns holds 512 per graph (one shift to a
// graph's row); beyond holds the value below 0, then past 511. Plain C types
// and literal sizes, since the FFI parses this same text.
#define GRAPH_VALUE_TABLES_FIELDS \
    uint32_t builtFrom[64];       \
    uint32_t building[64];        \
    uint8_t columns[64][512];     \
    uint8_t beyond[64][2];

struct GraphValueTables {
    GRAPH_VALUE_TABLES_FIELDS
};

#define GRAPH_FIELDS_TEXT_OF(fields) #fields
#define GRAPH_FIELDS_TEXT(fields) GRAPH_FIELDS_TEXT_OF(fields)
// "uint32_t builtFrom[64]; ...": the fields as the FFI declares them.
#define GRAPH_VALUE_TABLES_FIELDS_TEXT GRAPH_FIELDS_TEXT(GRAPH_VALUE_TABLES_FIELDS)
#define GRAPH_CHANGES_FIELDS_TEXT GRAPH_FIELDS_TEXT(GRAPH_CHANGES_FIELDS)

// The sizes above are the graph set's, and the layout has no padding: the
// FFI computes the same offsets on either word size.
static_assert(sizeof(((GraphValueTables *)0)->builtFrom) / sizeof(uint32_t) == kGraphCount, "a count per graph");
static_assert(sizeof(((GraphValueTables *)0)->columns) == kGraphCount * kGraphWidth, "512 columns per graph");
static_assert(sizeof(((GraphValueTables *)0)->beyond) == kGraphCount * 2, "two edges per graph");
static_assert(offsetof(GraphValueTables, builtFrom) == 0, "built-from counts first");
static_assert(offsetof(GraphValueTables, building) == 256, "building after 64 counts");
static_assert(offsetof(GraphValueTables, columns) == 512, "columns after 64 build flags");
static_assert(offsetof(GraphValueTables, beyond) == 512 + 32768, "edges after the columns");
static_assert(sizeof(GraphValueTables) == 512 + 32768 + 128, "no padding at the end");

extern GraphValueTables graphValueTables;

// The slow path of the reads below: brings the graph's table up to date,
// then reads it.
int32_t BuildAndReadGraphValue(size_t index, int32_t position);

static inline bool GraphValuesAreCurrent(size_t index)
{
    return __atomic_load_n(&graphValueTables.builtFrom[index], __ATOMIC_ACQUIRE) == GraphChangeCount(index);
}

// EvaluateGraph(column, &graphSet.graphs[index]) for index 0..63 and column
// 0..511, as the graph is at the time of the call.
static inline uint32_t ReadGraphColumn(size_t index, size_t column)
{
    if (__builtin_expect(!GraphValuesAreCurrent(index), 0))
        return (uint32_t)BuildAndReadGraphValue(index, (int32_t)column);
    return graphValueTables.columns[index][column];
}

// EvaluateGraph(position, &graphSet.graphs[index]) for index 0..63 and any
// position.
uint32_t ReadGraphValue(size_t index, int32_t position);

#endif
