// Benchmark and tests only, never shipped: more entries linked into a copy
// of the module (rivo_grapheditor_bench.so) so that a stock interpreter can
// give a graph any shape before timing or comparing getvalue on it.
// package.loadlib on the same file gives all entries one graph set.
//   luaopen_bench_shape: bench_shape(index, x0, y0, x1, y1, ...) -> count stored
//   luaopen_bench_shape_later: shape_later(milliseconds, index, y) -> true;
//       another thread then makes graph index the flat line at y, as an
//       editor on the host's thread would while a script's loop runs.
extern "C" {
#include <lua.h>
}

#include <pthread.h>
#include <time.h>

#include "graph.h"

static int bench_shape(lua_State *L)
{
    lua_Integer index = lua_tointeger(L, 1);
    int32_t count = (lua_gettop(L) - 1) / 2;
    if (index < 0 || index >= kGraphCount || count > kMaxPoints)
        return 0;
    Graph graph = graphSet.graphs[index];
    for (int32_t i = 0; i < count; i++) {
        graph.points[i].x = (int16_t)lua_tointeger(L, 2 + 2 * i);
        graph.points[i].y = (int16_t)lua_tointeger(L, 3 + 2 * i);
    }
    graph.count = count;
    StoreGraph((int32_t)index, &graph);
    lua_pushnumber(L, count);
    return 1;
}

extern "C" __attribute__((visibility("default"))) int luaopen_bench_shape(lua_State *L)
{
    lua_pushcclosure(L, bench_shape, 0);
    return 1;
}

struct LaterEdit {
    long milliseconds;
    size_t index;
    int16_t y;
};

static LaterEdit laterEdit;

static void *ShapeLater(void *)
{
    timespec wait = {laterEdit.milliseconds / 1000, laterEdit.milliseconds % 1000 * 1000000};
    nanosleep(&wait, NULL);
    Graph graph = graphSet.graphs[laterEdit.index];
    graph.points[0] = {0, laterEdit.y};
    graph.points[1] = {kMaxX, laterEdit.y};
    graph.count = 2;
    StoreGraph((int32_t)laterEdit.index, &graph);
    return NULL;
}

static int shape_later(lua_State *L)
{
    lua_Integer index = lua_tointeger(L, 2);
    if (index < 0 || index >= kGraphCount)
        return 0;
    laterEdit = {(long)lua_tointeger(L, 1), (size_t)index, (int16_t)lua_tointeger(L, 3)};
    pthread_t thread;
    if (pthread_create(&thread, NULL, ShapeLater, NULL) != 0)
        return 0;
    pthread_detach(thread);
    lua_pushboolean(L, 1);
    return 1;
}

extern "C" __attribute__((visibility("default"))) int luaopen_bench_shape_later(lua_State *L)
{
    lua_pushcclosure(L, shape_later, 0);
    return 1;
}
