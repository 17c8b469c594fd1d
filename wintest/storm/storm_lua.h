// Lua in the storm's process, through the fixture lua51.dll: a script that
// loads the plug-in file as a module and reads a graph through getvalue at
// every column and at the t values below.
#ifndef RIVO_STORM_LUA_H
#define RIVO_STORM_LUA_H

#include <math.h>
#include <stdint.h>

#include <string>

namespace storm {

// The t the reader tries after every column, with the position getvalue must
// read each at: t * 511 truncated toward zero, saturating beyond 32 bits,
// NaN at 0.
struct ExtraT {
    double t;
    int32_t position;
};
inline constexpr ExtraT kExtras[] = {
    {-0.5, -255},       {-1e-9, 0},          {1.0, 511},      {1.5, 766},     {1e300, INT32_MAX},
    {-1e300, INT32_MIN}, {HUGE_VAL, INT32_MAX}, {-HUGE_VAL, INT32_MIN}, {NAN, 0},
};
inline constexpr int kExtraCount = (int)(sizeof kExtras / sizeof kExtras[0]);

// Loads the runtime and the reader; false with the reason.
bool StartLua(std::string *error);

// The values Lua reads of graph g, one byte 0..255 for each column and then
// for each of kExtras, and how many results were no exact value / 255 (or a
// wrong t back for an index outside the set); false with the error if the
// call failed.
bool ReadThroughLua(int32_t g, std::string *values, int *bad);

}  // namespace storm

#endif
