// The graph rules as columns: see graph_reference.h.
#include "graph_reference.h"

namespace reference {

namespace {

const int32_t kColumns = 512;
const int32_t kLastColumn = 511;
const int32_t kNone = -1;

// Each column's point's y, or kNone.
struct Columns {
    int32_t y[kColumns];
};

void ToColumns(const Curve &curve, Columns *columns)
{
    for (int32_t &y : columns->y)
        y = kNone;
    for (int32_t i = 0; i < curve.count; i++)
        columns->y[curve.points[i].x] = curve.points[i].y;
}

// The points in column order into slots 0..n-1, n the new count; the slots
// after them keep what they held.
void FromColumns(const Columns &columns, Curve *curve)
{
    int32_t n = 0;
    for (int32_t column = 0; column < kColumns; column++)
        if (columns.y[column] != kNone)
            curve->points[n++] = {(int16_t)column, (int16_t)columns.y[column]};
    curve->count = n;
}

// The column of the point with this index, counted from the left.
int32_t ColumnOf(const Columns &columns, int32_t index)
{
    for (int32_t column = 0; column < kColumns; column++)
        if (columns.y[column] != kNone && index-- == 0)
            return column;
    return kNone;
}

int32_t NextPointRightOf(const Columns &columns, int32_t column)
{
    do
        column++;
    while (column < kLastColumn && columns.y[column] == kNone);
    return column;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

// The value on the line from the point in column left to the one in column
// right, at column x between them: the exact value rounded toward the left
// point's, down where the line rises and up where it falls.
int32_t OnTheLine(const Columns &columns, int32_t left, int32_t right, int32_t x)
{
    int32_t from = 255 - columns.y[left], to = 255 - columns.y[right];
    int32_t rise = to >= from ? to - from : from - to;
    int32_t part = rise * (x - left) / (right - left);  // all non-negative: rounds down
    return to >= from ? from + part : from - part;
}

}  // namespace

// Each point in a column of the editor right of the one before, at a height
// inside it; the first in column 0, the last in column 511.
bool IsCurve(const Curve &curve)
{
    if (curve.count < 2 || curve.count > 32)
        return false;
    int32_t previous = -1;
    for (int32_t i = 0; i < curve.count; i++) {
        const Point &p = curve.points[i];
        if (p.x <= previous || p.x > kLastColumn || p.y < 0 || p.y > 255)
            return false;
        previous = p.x;
    }
    return curve.points[0].x == 0 && previous == kLastColumn;
}

void Reset(Curve *curve)
{
    curve->points[0] = {0, 255};
    curve->points[1] = {kLastColumn, 0};
    curve->count = 2;
}

void Evaluate(const Curve &curve, Values *values)
{
    if (!IsCurve(curve)) {
        for (int32_t &value : values->column)
            value = -1;
        values->below = values->beyond = -1;
        return;
    }
    Columns columns;
    ToColumns(curve, &columns);
    // Walk the columns with the points either side; at the last point, the
    // line that ends there ends at its value.
    int32_t left = 0, right = NextPointRightOf(columns, 0);
    for (int32_t x = 0; x < kLastColumn; x++) {
        if (x == right) {
            left = right;
            right = NextPointRightOf(columns, right);
        }
        values->column[x] = OnTheLine(columns, left, right, x);
    }
    values->column[kLastColumn] = 255 - columns.y[kLastColumn];
    values->below = 255 - columns.y[0];
    values->beyond = 255 - columns.y[kLastColumn];
}

int32_t ValueAt(const Values &values, int32_t position)
{
    if (position < 0)
        return values.below;
    if (position >= kColumns)
        return values.beyond;
    return values.column[position];
}

int32_t HitTest(const Curve &curve, int32_t x, int32_t y)
{
    if (!IsCurve(curve))
        return -1;
    for (int32_t i = curve.count - 1; i >= 0; i--) {
        int64_t dx = (int64_t)x - curve.points[i].x, dy = (int64_t)y - curve.points[i].y;
        if (dx >= -4 && dx <= 4 && dy >= -4 && dy <= 4)
            return i;
    }
    return -1;
}

// A press reaches the editor outside it only while the editor holds the
// mouse: then its y is kept within the value range, and a press right of the
// last column, with no point right of it to go before, adds nothing.
bool Insert(Curve *curve, int32_t x, int32_t y)
{
    if (!IsCurve(*curve) || curve->count == 32 || x > kLastColumn)
        return false;
    Columns columns;
    ToColumns(*curve, &columns);
    int32_t column = x;
    while (column >= 0 && columns.y[column] != kNone)
        column--;
    if (column < 0)
        return false;
    columns.y[column] = Clamp(y, 0, 255);
    FromColumns(columns, curve);
    return true;
}

bool Delete(Curve *curve, int32_t index)
{
    if (!IsCurve(*curve) || index < 1 || index > curve->count - 2)
        return false;
    Columns columns;
    ToColumns(*curve, &columns);
    columns.y[ColumnOf(columns, index)] = kNone;
    FromColumns(columns, curve);
    return true;
}

void Move(Curve *curve, int32_t index, int32_t x, int32_t y)
{
    if (!IsCurve(*curve) || index < 0 || index >= curve->count)
        return;
    Columns columns;
    ToColumns(*curve, &columns);
    int32_t from = ColumnOf(columns, index), to;
    if (index == 0)
        to = 0;
    else if (index == curve->count - 1)
        to = kLastColumn;
    else
        to = Clamp(x, ColumnOf(columns, index - 1) + 1, ColumnOf(columns, index + 1) - 1);
    columns.y[from] = kNone;
    columns.y[to] = Clamp(y, 0, 255);
    FromColumns(columns, curve);
}

}  // namespace reference
