/*
 * Tests for the project block's save and load callbacks, checked byte for byte against the graph
 * set's memory image. SetImage and Save capture the set before and after each callback, and
 * Int16At and Int32At decode the little-endian block independently of the host's byte order. The
 * fixture resets every graph first. ShapeAllGraphs and the reference curve code build valid sets
 * whose slots behind each count hold leftover values. The tests cover round trips, partial and
 * oversized loads, invalid records, and the example block file. The two forwarding functions at
 * the end let the size-query test reach these same callbacks.
 */
#include "graph.h"
#include "graph_reference.h"
#include "project_block_calls.h"

#include <gtest/gtest.h>

#include <random>
#include <stdio.h>
#include <string.h>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

const GraphSet kZeroSet = {};

Bytes SetImage()
{
    Bytes image(sizeof graphSet);
    memcpy(image.data(), &graphSet, image.size());
    return image;
}

Bytes Save()
{
    // The 16 extra bytes of 0xEE are guards that show a save writing past 8448 bytes, and the size
    // of -7 must survive because a save given a buffer does not write the size.
    Bytes block(kProjectBlockSize + 16, 0xEE);
    int32_t size = -7;
    EXPECT_EQ(ProjectSave(NULL, NULL, block.data(), &size), 1);
    EXPECT_EQ(size, -7) << "a save with a buffer leaves the size alone";
    for (size_t i = kProjectBlockSize; i < block.size(); i++)
        EXPECT_EQ(block[i], 0xEE) << "written past the block at " << i;
    block.resize(kProjectBlockSize);
    return block;
}

int32_t Int32At(const Bytes &b, size_t at)
{
    // Each byte is widened to uint32_t before shifting so that byte 3 moved by 24 cannot overflow
    // a signed int; bytes 02 00 00 00 decode to 2.
    return (int32_t)((uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
                     (uint32_t)b[at + 3] << 24);
}

// Byte 0 is the low byte and byte 1 the high byte, so FF 01 decodes to 511.
int16_t Int16At(const Bytes &b, size_t at) { return (int16_t)(b[at] | b[at + 1] << 8); }

void PutInt16(Bytes *b, size_t at, int32_t v)
{
    (*b)[at] = (unsigned char)v;
    (*b)[at + 1] = (unsigned char)(v >> 8);
}

void PutInt32(Bytes *b, size_t at, int32_t v)
{
    // Shifting the value as unsigned writes negative values in two's complement, so -5 becomes FB
    // FF FF FF.
    for (int k = 0; k < 4; k++)
        (*b)[at + k] = (unsigned char)((uint32_t)v >> (8 * k));
}

// A valid, shaped set with stale slots: graph g gets g % 7 interior points.
void ShapeAllGraphs(uint32_t seed)
{
    std::mt19937 random(seed);
    static GraphSet shaped;
    for (Graph &graph : shaped.graphs) {
        // Every slot gets random values before ResetGraph, so slots past the count hold stale data
        // that byte comparisons must find preserved.
        for (GraphPoint &p : graph.points)
            p = {(int16_t)(random() % 512), (int16_t)(random() % 256)};
        ResetGraph(&graph);
        for (int32_t i = 0; i < (int32_t)(random() % 7); i++)
            InsertPoint(&graph, 1 + (int32_t)(random() % 510), (int32_t)(random() % 256));
    }
    StoreGraphSet(&shaped);
}

bool IsCurve(const Graph &graph)
{
    return reference::IsCurve(reference::AsCurve(graph));
}

class ProjectBlock : public ::testing::Test {
protected:
    // Each test starts from the default set, so one test's graphs cannot leak into the next.
    void SetUp() override { ResetAllGraphs(); }
};

TEST_F(ProjectBlock, ADefaultSetSavesAsSixtyFourLittleEndianDiagonals)
{
    // Zeroing first shows that ResetAllGraphs builds the defaults even from counts of 0.
    StoreGraphSet(&kZeroSet);  // as a fresh process has it
    ResetAllGraphs();
    Bytes block = Save();
    for (size_t g = 0; g < 64; g++) {
        // Each record is 132 bytes: 32 points as int16 x,y pairs in bytes 0 to 127, then the int32
        // count at 128. The default is (0,255), (511,0), zero bytes after them, and a count of 2.
        size_t at = 132 * g;
        EXPECT_EQ(Int16At(block, at + 0), 0);
        EXPECT_EQ(Int16At(block, at + 2), 255);
        EXPECT_EQ(Int16At(block, at + 4), 511);
        EXPECT_EQ(Int16At(block, at + 6), 0);
        for (size_t k = 8; k < 128; k++)
            ASSERT_EQ(block[at + k], 0) << "graph " << g << " byte " << k;
        EXPECT_EQ(Int32At(block, at + 128), 2);
    }
    // y 255 is stored as FF 00 and x 511 as FF 01, low byte first.
    EXPECT_EQ(block[2], 0xFF) << "y is little-endian";
    EXPECT_EQ(block[4], 0xFF);
    EXPECT_EQ(block[5], 0x01);
}

TEST_F(ProjectBlock, SaveThenLoadRestoresEveryByteStaleSlotsIncluded)
{
    ShapeAllGraphs(2);
    Bytes saved = Save();
    ResetAllGraphs();
    // The reset must differ from the saved block, or the round trip would prove nothing.
    ASSERT_NE(SetImage(), saved);
    EXPECT_EQ(ProjectLoad(NULL, NULL, saved.data(), (int32_t)saved.size()), 1);
    EXPECT_EQ(SetImage(), saved);
}

TEST_F(ProjectBlock, APartialLoadReplacesExactlyTheCoveredBytes)
{
    ShapeAllGraphs(3);
    Bytes block = Save();
    for (int32_t size : {0, 1, 4, 100, 131, 132, 133, 4000, 8447}) {
        ShapeAllGraphs(4);
        Bytes expected = SetImage();
        memcpy(expected.data(), block.data(), (size_t)size);
        EXPECT_EQ(ProjectLoad(NULL, NULL, block.data(), size), 1);
        // Both sets are valid curves at every record boundary except a
        // record cut inside its points, where a mix of the two can break
        // the x order and be reset; compare the records wholly kept or
        // wholly replaced, and require the cut one to be valid.
        Bytes actual = SetImage();
        // cut is the record the load ends inside. Size 133 gives cut 1 with one byte of graph 1
        // replaced; size 132 also gives cut 1, but no byte of graph 1 is copied.
        size_t cut = (size_t)size / 132;
        for (size_t g = 0; g < 64; g++) {
            size_t at = 132 * g;
            // A record counts as whole when it lies before or after the cut, or when the size
            // falls exactly on a record boundary.
            bool whole = g < cut || g > cut || size % 132 == 0;
            if (whole)
                EXPECT_TRUE(memcmp(actual.data() + at, expected.data() + at, 132) == 0)
                    << "size " << size << " graph " << g;
            else
                EXPECT_TRUE(IsCurve(graphSet.graphs[g])) << "size " << size;
        }
    }
}

TEST_F(ProjectBlock, ACutRecordThatStaysACurveLoadsByteForByte)
{
    ShapeAllGraphs(5);
    Bytes block = Save();
    ResetAllGraphs();
    Bytes expected = SetImage();
    // 8 bytes: graph 0's first two slots. Graph 0 holds its default count of
    // 2, so the two loaded points must make a curve of their own.
    PutInt16(&block, 0, 0);
    // The two points (0,17) and (511,33) run from x 0 to 511 with y in 0..255, so with count 2
    // they stay valid and are not reset.
    PutInt16(&block, 2, 17);
    PutInt16(&block, 4, 511);
    PutInt16(&block, 6, 33);
    memcpy(expected.data(), block.data(), 8);
    ProjectLoad(NULL, NULL, block.data(), 8);
    EXPECT_EQ(SetImage(), expected);
}

TEST_F(ProjectBlock, NullDataOrNoBytesChangesNothing)
{
    ShapeAllGraphs(6);
    Bytes before = SetImage();
    Bytes block(8448, 0x55);
    // Every size of zero or below returns before copying anything, INT32_MIN included.
    for (int32_t size : {0, -1, -8448, INT32_MIN}) {
        EXPECT_EQ(ProjectLoad(NULL, NULL, block.data(), size), 1);
        EXPECT_EQ(SetImage(), before) << size;
    }
    EXPECT_EQ(ProjectLoad(NULL, NULL, NULL, 8448), 1);
    EXPECT_EQ(SetImage(), before);
}

TEST_F(ProjectBlock, ALongerBlockLoadsItsFirst8448BytesOnly)
{
    ShapeAllGraphs(7);
    Bytes block = Save();
    // The 532 bytes of 0x77 past the block must not reach the set, because ProjectLoad limits the
    // size to kProjectBlockSize.
    block.resize(9000, 0x77);
    ResetAllGraphs();
    // The guard bytes around the set are what a write past it would hit.
    EXPECT_EQ(ProjectLoad(NULL, NULL, block.data(), (int32_t)block.size()), 1);
    block.resize(8448);
    EXPECT_EQ(SetImage(), block);
    // INT32_MAX is limited the same way, and only the return value is checked here.
    EXPECT_EQ(ProjectLoad(NULL, NULL, block.data(), INT32_MAX), 1);
}

TEST_F(ProjectBlock, HostileRecordsBecomeTheDiagonalAndTheirNeighboursStayAsLoaded)
{
    ShapeAllGraphs(8);
    Bytes good = Save();
    struct Case {
        const char *what;
        void (*spoil)(Bytes *record);
    } cases[] = {
        {"count -5", [](Bytes *r) { PutInt32(r, 128, -5); }},
        {"count 0", [](Bytes *r) { PutInt32(r, 128, 0); }},
        {"count 1", [](Bytes *r) { PutInt32(r, 128, 1); }},
        {"count 33", [](Bytes *r) { PutInt32(r, 128, 33); }},
        {"count 1000", [](Bytes *r) { PutInt32(r, 128, 1000); }},
        {"count INT_MIN", [](Bytes *r) { PutInt32(r, 128, INT32_MIN); }},
        {"first x not 0", [](Bytes *r) { PutInt16(r, 0, 3); }},
        {"last x not 511", [](Bytes *r) {
             PutInt32(r, 128, 2);
             PutInt16(r, 4, 510);
         }},
        {"x not increasing", [](Bytes *r) {
             PutInt32(r, 128, 4);
             PutInt16(r, 4, 300);
             PutInt16(r, 8, 200);
             PutInt16(r, 12, 511);
         }},
        {"y below 0", [](Bytes *r) { PutInt16(r, 2, -1); }},
        {"y above 255", [](Bytes *r) { PutInt16(r, 2, 256); }},
    };
    // Graph 9 has neighbours on both sides, so a reset that spilled into graph 8 or 10 would show.
    const size_t victim = 9;
    for (const Case &c : cases) {
        Bytes block = good;
        Bytes record(block.begin() + 132 * victim, block.begin() + 132 * (victim + 1));
        c.spoil(&record);
        std::copy(record.begin(), record.end(), block.begin() + 132 * victim);
        ResetAllGraphs();
        ProjectLoad(NULL, NULL, block.data(), (int32_t)block.size());

        Bytes expected = block;
        reference::Curve fixed;
        // The expected record is the spoiled one after the reference reset, which keeps its loaded
        // stale slots.
        memcpy(&fixed, record.data(), sizeof fixed);
        reference::Reset(&fixed);  // the loaded stale slots stay, as a reset keeps them
        memcpy(expected.data() + 132 * victim, &fixed, sizeof fixed);
        EXPECT_EQ(SetImage(), expected) << c.what;
    }
}

TEST_F(ProjectBlock, RecordsTheCopyDidNotReachKeepEvenAZeroCount)
{
    StoreGraphSet(&kZeroSet);  // never started: every count 0
    Bytes block(8448, 0);
    // 140 bytes cover graph 0 and the first 8 bytes of graph 1. Both touched records have count 0
    // and are reset, while the validity loop never checks graphs 2 and up.
    EXPECT_EQ(ProjectLoad(NULL, NULL, block.data(), 140), 1);  // graphs 0 and 1
    EXPECT_TRUE(IsCurve(graphSet.graphs[0]));
    EXPECT_TRUE(IsCurve(graphSet.graphs[1]));
    for (int32_t g = 2; g < 64; g++)
        EXPECT_EQ(graphSet.graphs[g].count, 0) << g;
}

// The example the README sends users to: a whole block of curves in which
// graphs 1 to 3 are shaped (11, 7 and 4 points) and every other is the
// diagonal with its unused slots zero; it loads without a byte changed.
TEST_F(ProjectBlock, TheExampleBlockHoldsThreeShapedGraphsAndLoadsUnchanged)
{
    FILE *file = fopen(RIVO_EXAMPLE_BLOCK, "rb");
    ASSERT_NE(file, nullptr) << RIVO_EXAMPLE_BLOCK;
    // One byte of extra room lets a file longer than the block read 8449 bytes and fail the size
    // assertion.
    Bytes example(kProjectBlockSize + 1);
    size_t size = fread(example.data(), 1, example.size(), file);
    fclose(file);
    ASSERT_EQ(size, (size_t)kProjectBlockSize) << "the file's size";
    example.resize(size);

    const int32_t shapedCounts[] = {11, 7, 4};
    for (int32_t g = 0; g < kGraphCount; g++) {
        const size_t record = (size_t)g * sizeof(Graph);
        Graph graph;
        for (int32_t k = 0; k < kMaxPoints; k++)
            graph.points[k] = {Int16At(example, record + 4 * k), Int16At(example, record + 4 * k + 2)};
        graph.count = Int32At(example, record + 128);
        EXPECT_TRUE(IsCurve(graph)) << "graph " << g + 1;
        if (g < 3) {
            EXPECT_EQ(graph.count, shapedCounts[g]) << "graph " << g + 1;
            continue;
        }
        reference::Curve diagonal;
        // Zeroing first makes the unused slots zero, as the example's plain diagonals have them.
        memset(&diagonal, 0, sizeof diagonal);
        reference::Reset(&diagonal);
        EXPECT_EQ(memcmp(&graph, &diagonal, sizeof graph), 0) << "graph " << g + 1 << " is not the plain diagonal";
    }
    ASSERT_EQ(ProjectLoad(NULL, NULL, example.data(), (int32_t)size), 1);
    EXPECT_TRUE(Save() == example) << "loading the example changed it";
}

}  // namespace

// The size query's test (project_block_size_test.cpp) calls the callbacks
// linked into this program.
int SaveProjectBlock(void *data, int32_t *sizeOut)
{
    // The host's first two arguments are passed as null, and nothing in these callbacks reads
    // them.
    return ProjectSave(NULL, NULL, data, sizeOut);
}

int LoadProjectBlock(void *data, int32_t size)
{
    return ProjectLoad(NULL, NULL, data, size);
}
