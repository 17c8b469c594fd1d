// The value tables against their definition: every read through
// ReadGraphValue must give the graph's value as it is at that moment
// (expected_values.h), whatever wrote the graph last.
#include "expected_values.h"
#include "graph.h"
#include "value_tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <random>
#include <string.h>
#include <thread>
#include <vector>

namespace {

// The set of a process where the plug-in never started.
const GraphSet kZeroSet = {};

// Far outside, just outside and on the edges, besides every column.
const int32_t kOutside[] = {INT32_MIN, -1000000, -512, -2, -1, 512, 513, 1023, 1000000, INT32_MAX};

// Reads every column and the positions outside; the first mismatch, or "".
std::string CheckGraph(int32_t g)
{
    const ExpectedValues expected = ExpectedValuesOf(&graphSet.graphs[g]);
    for (int32_t x = 0; x < kGraphWidth; x++) {
        int32_t want = ExpectedAt(expected, x);
        int32_t got = (int32_t)ReadGraphValue((size_t)g, x);
        if (got != want)
            return "graph " + std::to_string(g) + " at " + std::to_string(x) + ": read " +
                   std::to_string(got) + ", expected " + std::to_string(want);
        // The column read getvalue takes for positions inside.
        if ((int32_t)ReadGraphColumn((size_t)g, (size_t)x) != want)
            return "graph " + std::to_string(g) + ", column read at " + std::to_string(x);
    }
    for (int32_t position : kOutside) {
        int32_t want = ExpectedAt(expected, position);
        int32_t got = (int32_t)ReadGraphValue((size_t)g, position);
        if (got != want)
            return "graph " + std::to_string(g) + " at " + std::to_string(position) + ": read " +
                   std::to_string(got) + ", expected " + std::to_string(want);
    }
    return "";
}

std::string CheckAllGraphs()
{
    for (int32_t g = 0; g < kGraphCount; g++) {
        std::string fault = CheckGraph(g);
        if (!fault.empty())
            return fault;
    }
    return "";
}

Graph MakeGraph(std::initializer_list<GraphPoint> points, int32_t count = -1)
{
    Graph graph;
    memset(&graph, 0, sizeof graph);
    int32_t n = 0;
    for (const GraphPoint &p : points)
        graph.points[n++] = p;
    graph.count = count == -1 ? n : count;
    return graph;
}

// First, so that it sees the process as loaded even when every case runs in
// one process: no start-up, every count 0, every table never built.
TEST(GraphValueTables, AProcessWhereThePlugInNeverStartedReadsTheDiagonal)
{
    for (int32_t g = 0; g < kGraphCount; g++) {
        ASSERT_EQ(graphSet.graphs[g].count, 0);
        EXPECT_EQ(ReadGraphValue((size_t)g, 255), 127u) << g;
        EXPECT_EQ(ReadGraphColumn((size_t)g, 511), 255u) << g;
    }
    EXPECT_EQ(CheckAllGraphs(), "");
}

TEST(GraphValueTables, EveryShapeReadsAsItsEvaluation)
{
    struct Case {
        const char *what;
        Graph graph;
    } cases[] = {
        {"diagonal", MakeGraph({{0, 255}, {511, 0}})},
        {"falling", MakeGraph({{0, 0}, {511, 255}})},
        {"three points", MakeGraph({{0, 255}, {100, 55}, {511, 0}})},
        {"steps one column wide", MakeGraph({{0, 0}, {1, 255}, {2, 0}, {3, 255}, {511, 0}})},
        {"last segment one column wide", MakeGraph({{0, 10}, {510, 250}, {511, 0}})},
        {"count 0", MakeGraph({{0, 100}, {200, 7}, {511, 100}}, 0)},
        {"count 33", MakeGraph({{0, 100}, {200, 7}, {511, 100}}, 33)},
        {"count -5", MakeGraph({{0, 100}, {200, 7}, {511, 100}}, -5)},
        {"first point inside", MakeGraph({{100, 100}, {400, 200}})},
        {"last point inside", MakeGraph({{0, 100}, {300, 20}})},
        {"equal x", MakeGraph({{0, 0}, {100, 0}, {100, 255}, {511, 0}})},
        {"x going back", MakeGraph({{0, 0}, {300, 50}, {200, 200}, {511, 9}})},
        {"y outside 0..255", MakeGraph({{0, -300}, {250, 600}, {511, -1}})},
        {"extreme coordinates", MakeGraph({{-32768, 32767}, {32767, -32768}})},
    };
    // Another graph's table is built first, so that a write that counts as
    // the wrong graph's shows.
    for (const Case &c : cases) {
        StoreGraph(7, &c.graph);
        EXPECT_EQ(CheckGraph(7), "") << c.what;
        StoreGraph(8, &c.graph);
        EXPECT_EQ(CheckGraph(8), "") << c.what;
        EXPECT_EQ(CheckGraph(7), "") << c.what;
    }

    // Full graphs of noise with every usable count.
    std::mt19937 random(404);
    for (int32_t round = 0; round < 200; round++) {
        Graph graph;
        for (GraphPoint &p : graph.points)
            p = {(int16_t)random(), (int16_t)(random() % 2 ? random() % 256 : random())};
        graph.count = 2 + round % (kMaxPoints - 1);
        StoreGraph(round % kGraphCount, &graph);
        ASSERT_EQ(CheckGraph(round % kGraphCount), "") << "round " << round;
    }
}

// Edits of graphs of the caller's own, in the set's layout and alone, move
// no count of the set: no table is rebuilt for them, and nothing is written
// past the counts.
TEST(GraphValueTables, EditsOfGraphsOutsideTheSetCountNothingAndDisturbNoTable)
{
    ResetAllGraphs();
    const Graph shaped = MakeGraph({{0, 20}, {300, 200}, {511, 90}});
    StoreGraph(0, &shaped);
    ASSERT_EQ(CheckAllGraphs(), "");
    const GraphChanges before = graphChanges;
    static GraphSet elsewhere;  // the same layout, not the set
    Graph local = MakeGraph({{0, 0}, {511, 255}});
    Graph *foreign[kGraphCount + 1];
    for (int32_t g = 0; g < kGraphCount; g++)
        foreign[g] = &elsewhere.graphs[g];
    foreign[kGraphCount] = &local;
    for (Graph *graph : foreign) {
        ResetGraph(graph);
        InsertPoint(graph, 100, 100);
        MovePoint(graph, 1, 50, 0);
        DeletePoint(graph, 1);
    }
    for (int32_t g = 0; g < kGraphCount; g++)
        EXPECT_EQ(graphChanges.count[g], before.count[g]) << "graph " << g;
    EXPECT_EQ(CheckAllGraphs(), "");
}

// One random write of any kind the system or its tests make.
struct Writer {
    std::mt19937 random;
    std::vector<unsigned char> block = std::vector<unsigned char>(kProjectBlockSize);

    int32_t Any(int32_t span)
    {
        switch (random() % 4) {
        case 0: return (int32_t)(random() % 80000) - 40000;  // far outside
        case 1: return (int32_t)(random() % 20) - 10;        // near the low edge
        case 2: return span - 10 + (int32_t)(random() % 20);  // near the high edge
        default: return (int32_t)(random() % (uint32_t)span);
        }
    }

    // A block of shaped graphs, saved from a set the editor's operations made.
    void ShapedBlock()
    {
        static GraphSet shaped;
        for (Graph &graph : shaped.graphs) {
            ResetGraph(&graph);
            for (uint32_t i = random() % 40; i > 0; i--)
                InsertPoint(&graph, Any(kGraphWidth), Any(kGraphHeight));
        }
        memcpy(block.data(), &shaped, sizeof shaped);
    }

    // What it wrote, and which graphs it may have changed (-1: all).
    const char *Write(int32_t *touched)
    {
        int32_t g = (int32_t)(random() % kGraphCount);
        Graph *graph = GraphToEdit(g);
        *touched = g;
        // Edits most often, as a user makes them; the writes of every graph
        // now and then.
        uint32_t kind = random() % 40;
        if (kind < 10) {  // a click as the editor makes it
            int32_t x = Any(kGraphWidth), y = Any(kGraphHeight);
            int32_t hit = HitTestPoint(graph, x, y);
            return hit == -1 ? (InsertPoint(graph, x, y), "insert") : (DeletePoint(graph, hit), "delete");
        }
        if (kind < 14) {
            DeletePoint(graph, (int32_t)(random() % 36) - 2);
            return "delete by index";
        }
        if (kind < 30) {
            MovePoint(graph, (int32_t)(random() % 36) - 2, Any(kGraphWidth), Any(kGraphHeight));
            return "drag";
        }
        if (kind < 32) {
            ResetGraph(graph);
            return "reset";
        }
        if (kind >= 37) {  // a test storing a foreign graph
            Graph foreign;
            for (GraphPoint &p : foreign.points)
                p = {(int16_t)Any(kGraphWidth), (int16_t)Any(kGraphHeight)};
            int32_t counts[] = {0, 1, 2 + (int32_t)(random() % 31), 33, -1};
            foreign.count = counts[random() % 5];
            StoreGraph(g, &foreign);
            return "stored graph";
        }
        *touched = -1;
        switch (kind) {
        case 32:
            ResetAllGraphs();
            return "start-up";
        case 33:
            ShapedBlock();
            ProjectLoad(NULL, NULL, block.data(), kProjectBlockSize);
            return "whole load";
        case 34: {
            ShapedBlock();
            int32_t size = 1 + (int32_t)(random() % kProjectBlockSize);
            ProjectLoad(NULL, NULL, block.data(), size);
            return "partial load";
        }
        case 35: {
            for (unsigned char &byte : block)
                byte = (unsigned char)random();
            int32_t sizes[] = {kProjectBlockSize, (int32_t)(random() % 20000) - 2000, INT32_MAX};
            ProjectLoad(NULL, NULL, block.data(), sizes[random() % 3]);
            return "hostile load";
        }
        default:
            StoreGraphSet(&kZeroSet);
            return "zero set";
        }
    }
};

// The model is the set as it is: after each write the
// graphs it may have changed are read at every position, and so is another
// graph now and then, so that most tables are current when the next write
// comes and a write that is not counted, or counted as another graph's, is
// read stale.
TEST(GraphValueTables, LongRandomSequencesOfWritesAreSeenByTheNextRead)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        Writer writer{std::mt19937(seed)};
        StoreGraphSet(&kZeroSet);
        ASSERT_EQ(CheckAllGraphs(), "");
        for (int32_t step = 0; step < 3000; step++) {
            int32_t touched = 0;
            const char *what = writer.Write(&touched);
            std::string fault = touched == -1 ? CheckAllGraphs() : CheckGraph(touched);
            ASSERT_EQ(fault, "") << "seed " << seed << " step " << step << " after " << what;
            // A single read somewhere, then a whole graph somewhere.
            int32_t g = (int32_t)(writer.random() % kGraphCount);
            int32_t position = writer.Any(kGraphWidth);
            int32_t want = ExpectedAt(ExpectedValuesOf(&graphSet.graphs[g]), position);
            ASSERT_EQ((int32_t)ReadGraphValue((size_t)g, position), want)
                << "seed " << seed << " step " << step << " graph " << g << " at " << position;
            ASSERT_EQ(CheckGraph((int32_t)(writer.random() % kGraphCount)), "") << "seed " << seed << " step " << step;
        }
    }
}

// A drag on this thread while two others read the same graph, which
// rebuilds its table after every move. In each round a second move follows
// the first after a random pause, so that it often lands while a reader
// builds from the first; then the readers are held and the table must be
// the graph's evaluation.
TEST(GraphValueTables, AnEditDuringARebuildOnAnotherThreadIsNotLost)
{
    ResetAllGraphs();
    Graph *graph = GraphToEdit(5);
    for (int32_t i = 1; i < kMaxPoints - 1; i++)
        InsertPoint(graph, i * 16, (i * 37) % 256);
    std::atomic<bool> done(false), hold(false);
    std::atomic<int32_t> held(0);
    // A read racing a move may see the graph on either side of it, so the
    // readers check only what no move changes: the end points hold columns
    // 0 and 511. The whole graph is checked once they are held.
    const uint32_t atFirst = (uint32_t)ExpectedAt(ExpectedValuesOf(graph), 0),
                   atLast = (uint32_t)ExpectedAt(ExpectedValuesOf(graph), kMaxX);
    auto reader = [&]() {
        for (uint32_t x = 0; !done.load(); x++) {
            if (hold.load()) {
                held++;
                while (hold.load() && !done.load())
                    std::this_thread::yield();
                held--;
            }
            int32_t column = (int32_t)(x % kGraphWidth);
            uint32_t value = ReadGraphValue(5, column);
            if ((column == 0 && value != atFirst) || (column == kMaxX && value != atLast))
                ADD_FAILURE() << "column " << column << " read " << value << " while only inner points moved";
        }
    };
    std::thread first(reader), second(reader);
    std::mt19937 random(77);
    auto move = [&]() {
        MovePoint(graph, 1 + (int32_t)(random() % 30), (int32_t)(random() % 512), (int32_t)(random() % 256));
    };
    // A reader stuck in a read fails the test rather than stopping it.
    auto heldBecomes = [&](bool (*reached)(int32_t held)) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!reached(held.load()))
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            else
                std::this_thread::yield();
        return true;
    };
    for (int32_t round = 0; round < 100; round++) {
        move();
        for (volatile uint32_t spin = random() % 4000; spin > 0; spin--) {
        }
        move();
        hold = true;
        if (!heldBecomes([](int32_t n) { return n == 2; })) {
            ADD_FAILURE() << "round " << round << ": the readers did not stop within 20 s";
            break;
        }
        std::string fault = CheckGraph(5);
        hold = false;
        if (!heldBecomes([](int32_t n) { return n == 0; })) {
            ADD_FAILURE() << "round " << round << ": the readers did not go on within 20 s";
            break;
        }
        if (!fault.empty()) {
            ADD_FAILURE() << "round " << round << ": " << fault;
            break;
        }
    }
    done = true;
    first.join();
    second.join();
}

}  // namespace
