// The tests' own reading of the graph rules: a curve is a row of 512 columns,
// some holding a point; a value is found by walking the columns to the points
// either side, and an edit takes or frees a column. Written from the rules the
// plug-in must follow, not from its code, so that the two can disagree: every
// C++ test that needs a graph's values or the result of an edit asks this.
//
// A curve is one record of the project block, stale slots and all, so that
// an edit here leaves the slots beyond the count as the plug-in must.
// Nothing here includes the plug-in's headers: the storm, which drives the
// plug-in file from outside, uses it as the graph model's tests do.
#ifndef RIVO_GRAPH_REFERENCE_H
#define RIVO_GRAPH_REFERENCE_H

#include <stdint.h>
#include <string.h>

namespace reference {

// y in screen sense, 0 at the top: a point's value is 255 - y.
struct Point {
    int16_t x, y;
};

// Slots 0..count-1 hold the points; the rest keep what they last held.
struct Curve {
    Point points[32];
    int32_t count;
};
static_assert(sizeof(Curve) == 132, "one record of the project block");

// Any record of the block's layout, such as the plug-in's Graph, as a curve
// and back.
template <typename Record>
Curve AsCurve(const Record &record)
{
    static_assert(sizeof(Record) == sizeof(Curve), "a record of the block's layout");
    Curve curve;
    memcpy(&curve, &record, sizeof curve);
    return curve;
}

template <typename Record>
void StoreCurve(const Curve &curve, Record *record)
{
    static_assert(sizeof(Record) == sizeof(Curve), "a record of the block's layout");
    memcpy(record, &curve, sizeof curve);
}

// 2..32 points, the first at x 0 and the last at x 511, x strictly
// increasing, every y within 0..255.
bool IsCurve(const Curve &curve);

// The rising diagonal (0, 255)-(511, 0) in slots 0 and 1, count 2.
void Reset(Curve *curve);

// A curve's value at every column, below column 0 (the first point's) and
// from column 512 on (the last point's). What is no curve has no value here:
// every entry is -1, which no read gives.
struct Values {
    int32_t column[512];
    int32_t below;
    int32_t beyond;
};
void Evaluate(const Curve &curve, Values *values);
int32_t ValueAt(const Values &values, int32_t position);

// The editing a mouse does, on a curve; what is no curve is left alone.
// The point whose 9 x 9 square holds (x, y), the higher index first; -1.
int32_t HitTest(const Curve &curve, int32_t x, int32_t y);
// A point in the nearest free column at or left of x; true when added.
bool Insert(Curve *curve, int32_t x, int32_t y);
// An interior point removed; true when removed.
bool Delete(Curve *curve, int32_t index);
// A dragged point moved, kept on its edge or between its neighbours.
void Move(Curve *curve, int32_t index, int32_t x, int32_t y);

}  // namespace reference

#endif
