-- An example's first loading line, the one that finds the plug-in by its
-- file name alone, where no plug-in runs in the process and none lies where
-- Windows looks for a library: package.loadlib gives nil, the system's
-- message and "open", and the line stops the script with that message.
--
--   bare_name_test.lua EXAMPLE     EXAMPLE: one of the shipped examples
--
-- Returns the number of cases it checked.

local example = assert(..., "usage: bare_name_test.lua EXAMPLE")
local file = assert(io.open(example))
local text = file:read("*a")
file:close()
local line = text:match('\n(local grapheditor = assert%(package%.loadlib%("rivo_grapheditor%.auf", [^\n]*)')
assert(line, example .. " has no line that loads rivo_grapheditor.auf by its name")

local entry = line:match('"(luaopen_[%w_]+)"')
local results = {package.loadlib("rivo_grapheditor.auf", entry)}
assert(results[1] == nil and type(results[2]) == "string" and results[3] == "open",
    "package.loadlib found a rivo_grapheditor.auf where none should be")

-- assert's message: where the line is, then the system's.
local ok, message = pcall(assert(loadstring(line, "=" .. example)))
assert(not ok and message:sub(-#results[2]) == results[2],
    "the line should stop the script with the system's message, not: " .. tostring(message))
print(string.format("%s's loading line with no plug-in in the process stops the script with: %s",
    example:match("[^/\\]+$"), (message:gsub("%s+$", ""))))
return 2
