-- A copy of the plug-in file loaded as a module where no plug-in runs works
-- on its own; once the plug-in file is loaded in the process, the copy's
-- entries hand over to it, and both modules' loading lines give the
-- plug-in's functions and tables. Run on Windows in each lua51.dll fixture:
--
--   late_plugin_test.lua PLUGIN     PLUGIN: the path of rivo_grapheditor.auf
--
-- The copy is written beside the plug-in file under a name of its own for
-- each runtime. Returns the number of cases it checked.

local plugin = assert(..., "usage: late_plugin_test.lua PLUGIN")
local copy = plugin:gsub("[^\\/]+$", "") .. "rivo_grapheditor_late_copy_" .. (jit and "luajit" or "lua51") .. ".dll"
do
    local input = assert(io.open(plugin, "rb"))
    local bytes = input:read("*a")
    input:close()
    local output = assert(io.open(copy, "wb"))
    output:write(bytes)
    output:close()
end

local function open(file, entry)
    return assert(package.loadlib(file, entry))()
end
local FIRST, JIT = "luaopen_rivo_grapheditor", "luaopen_rivo_grapheditor_jit"

-- No plug-in yet: the copy's own functions and table.
local first = open(copy, FIRST)
local own, ownJit = first.getvalue, open(copy, JIT)
assert(rivo.grapheditor == first and own(64, 0.25) == 0.25)

-- The plug-in file is loaded: its own entries give its functions.
assert(open(plugin, FIRST) == first, "the global table is kept")
local running, runningJit = first.getvalue, open(plugin, JIT)
assert(running ~= own, "the plug-in's getvalue is another function than the copy's")
assert(runningJit ~= ownJit, "the plug-in's rivo_grapheditor.jit table is another than the copy's")

-- The copy's entries, run again, hand over to the plug-in loaded since.
assert(open(copy, FIRST) == first)
assert(first.getvalue == running, "the copy's first entry did not hand over to the plug-in loaded after it")
assert(open(copy, JIT) == runningJit, "the copy's .jit entry did not hand over to the plug-in loaded after it")
print("a copy loaded before the plug-in file hands over to it once it is loaded")
return 5
