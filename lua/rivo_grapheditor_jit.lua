-- rivo_grapheditor.jit's getvalue where LuaJIT's FFI is there: the same
-- numbers as the C getvalue, read straight from the value tables so that a
-- loop LuaJIT compiles never leaves compiled code while a graph's table is
-- current. Built into the plug-in; luaopen_rivo_grapheditor_jit runs it with
--   getvalue  the C function, for everything the reads below do not cover
--   tables    the address of the value tables, each current while the count
--             it was built from is its graph's change count
--   scale     the address of value / 255 for every value 0..255
--   fields    the tables' fields as C declares them
--   changes   the address of the graphs' change counts
--   changeFields  their fields as C declares them
--   graphs    the number of graphs (64)
--   width     the number of columns (512), at x 0..width - 1
--   ffi       LuaJIT's ffi library, as require "ffi" gives it
--   type      the global type, as the entry read it
-- and takes the function it returns. The entry runs it once per state and
-- only where LuaJIT's FFI is there. It reads no global and writes none, and
-- every type is anonymous.
local getvalue, tables, scale, fields, changes, changeFields, graphs, width, ffi, type = ...
local last = width - 1

local layout = ffi.typeof("const struct { " .. fields .. " } *")
local values = ffi.cast(layout, tables)
local columns, beyond = values.columns, values.beyond
-- Read as int32_t, two counts compare without a conversion to a double.
local builtFrom = ffi.cast("const int32_t *", values.builtFrom)
local changeCount = ffi.cast("const int32_t *",
    ffi.cast(ffi.typeof("const struct { " .. changeFields .. " } *"), changes).count)
local scaled = ffi.cast("const double *", scale)

-- The index is converted as lua_tointeger converts it under LuaJIT: toward
-- zero. An FFI index that is not whole is truncated the same way, in the
-- interpreter and in compiled code, so (-1, graphs) reads every graph. Any
-- other number, NaN and magnitudes of 2^31 or more among them, is no graph.
-- Strings and the rest go to the C function, as does a read of a table
-- that is not current.
return function(index, t)
    if type(index) == "number" and type(t) == "number" then
        if index > -1 and index < graphs then
            -- t * 511 truncated toward zero: a column, or a position
            -- beyond an edge; NaN and (-1, 0) are position 0.
            local position = t * last
            if position >= 0 and position < width then
                -- LuaJIT takes a read of the same address in every pass of
                -- a loop as one read before it, and counts read once would
                -- miss an edit made on another thread while the loop runs.
                -- For a column, position * 0 is 0, but LuaJIT does not fold
                -- it: the addresses depend on this call's t and both counts
                -- are read anew by every call.
                local graph = index + position * 0
                if builtFrom[graph] == changeCount[graph] then
                    return scaled[columns[index][position]]
                end
            elseif builtFrom[index] == changeCount[index] then
                if position >= width then
                    return scaled[beyond[index][1]]
                elseif position <= -1 then
                    return scaled[beyond[index][0]]
                end
                return scaled[columns[index][0]]
            end
        else
            return t
        end
    end
    return getvalue(index, t)
end
