-- rivo_grapheditor.jit's getvalue where LuaJIT's FFI is there: the same
-- numbers as the C getvalue, read straight from the value tables so that a
-- loop LuaJIT compiles never leaves compiled code while a graph's table is
-- current. Built into the plug-in; luaopen_rivo_grapheditor_jit runs it with
--   getvalue  the C function, for everything the reads below do not cover
--   tables    the address of the value tables
--   scale     the address of value / 255 for every value 0..255
--   fields    the tables' fields as C declares them
--   current   the state of a graph whose table is current
-- and takes the function it returns. Anywhere else (no LuaJIT, no FFI) it
-- returns the C function itself. Nothing global is written, and every type
-- is anonymous, so it runs again in the same state without a clash.
local getvalue, tables, scale, fields, current = ...

local found, ffi = pcall(require, "ffi")
if not found or type(ffi) ~= "table" or type(jit) ~= "table" then
    return getvalue
end

-- Volatile: each call reads the state and the table anew, so a loop sees an
-- edit made on another thread as the C function does; the compiler would
-- otherwise keep the first read of a graph's state for the whole loop.
local layout = ffi.typeof("const volatile struct { " .. fields .. " } *")
local values = ffi.cast(layout, tables)
local state, columns, beyond = values.state, values.columns, values.beyond
local scaled = ffi.cast("const double *", scale)
local type = type

-- The index is converted as lua_tointeger converts it under LuaJIT: toward
-- zero. An FFI index that is not whole is truncated the same way, in the
-- interpreter and in compiled code, so (-1, 64) reads graphs 0..63. Beyond
-- that, magnitudes below 2^31 are no graph whatever the word size; larger
-- ones, NaN, strings and the rest go to the C function, which converts them
-- with the runtime's own lua_tointeger.
return function(index, t)
    if type(index) == "number" and type(t) == "number" then
        if index > -1 and index < 64 then
            if state[index] == current then
                -- t * 511 truncated toward zero: a column, or a position
                -- beyond an edge; NaN and (-1, 0) are position 0.
                local position = t * 511
                if position >= 0 then
                    if position < 512 then
                        return scaled[columns[index][position]]
                    end
                    return scaled[beyond[index][1]]
                elseif position <= -1 then
                    return scaled[beyond[index][0]]
                end
                return scaled[columns[index][0]]
            end
        elseif (index >= 64 and index < 2147483648) or (index <= -1 and index > -2147483648) then
            return t
        end
    end
    return getvalue(index, t)
end
