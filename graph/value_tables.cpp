// The tables getvalue reads: each graph evaluated once at every position,
// rebuilt by the first read after the graph changed.
#include <string.h>

#include "value_tables.h"

GraphValueTables graphValueTables;  // zero: built from no count the set has

// EvaluateGraph at every column and beyond both edges. A valid graph is
// walked segment by segment with EvaluateGraph's own arithmetic; any other
// is evaluated column by column by EvaluateGraph itself.
static void BuildValueTable(const Graph *graph, uint8_t *columns, uint8_t *beyond)
{
    beyond[0] = (uint8_t)EvaluateGraph(-1, graph);
    beyond[1] = (uint8_t)EvaluateGraph(kGraphWidth, graph);
    if (!IsValidGraph(graph)) {
        for (int32_t x = 0; x < kGraphWidth; x++)
            columns[x] = (uint8_t)EvaluateGraph(x, graph);
        return;
    }
    const GraphPoint *p = graph->points;
    int32_t n = graph->count;
    for (int32_t i = 0; i < n - 1; i++) {
        int32_t x0 = p[i].x, y0 = p[i].y, width = p[i + 1].x - x0, rise = y0 - p[i + 1].y;
        for (int32_t offset = 0; offset < width; offset++)
            columns[x0 + offset] = (uint8_t)(kMaxValue - y0 + rise * offset / width);
    }
    columns[kMaxX] = (uint8_t)(kMaxValue - p[n - 1].y);  // the last point
}

static uint8_t TableValue(size_t index, int32_t position)
{
    if ((uint32_t)position < (uint32_t)kGraphWidth)
        return graphValueTables.columns[index][position];
    return graphValueTables.beyond[index][position >= 0];
}

int32_t BuildAndReadGraphValue(size_t index, int32_t position)
{
    const Graph *graph = &graphSet.graphs[index];
    // Another thread is building this table: read the graph as it is.
    uint32_t *building = &graphValueTables.building[index];
    if (__atomic_exchange_n(building, 1, __ATOMIC_ACQUIRE) != 0)
        return EvaluateGraph(position, graph);

    // The count is read before the graph: an edit that lands during the
    // build counts past it, so the next read builds again. Until the table
    // is published no read takes it for current, since the count it held
    // before is behind. One copy, so that such an edit cannot change the
    // count or the order of the points halfway through the walk.
    uint32_t changes = GraphChangeCount(index);
    uint32_t *builtFrom = &graphValueTables.builtFrom[index];
    if (__atomic_load_n(builtFrom, __ATOMIC_RELAXED) != changes) {
        Graph snapshot;
        memcpy(&snapshot, graph, sizeof snapshot);
        BuildValueTable(&snapshot, graphValueTables.columns[index], graphValueTables.beyond[index]);
        __atomic_store_n(builtFrom, changes, __ATOMIC_RELEASE);
    }
    int32_t value = TableValue(index, position);
    __atomic_store_n(building, 0, __ATOMIC_RELEASE);
    return value;
}

uint32_t ReadGraphValue(size_t index, int32_t position)
{
    if (!GraphValuesAreCurrent(index))
        return (uint32_t)BuildAndReadGraphValue(index, position);
    return TableValue(index, position);
}
