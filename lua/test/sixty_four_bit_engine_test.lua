-- The shipped 32-bit file in a 64-bit script engine, as an author with a
-- 64-bit host meets it: Windows refuses to load it with error 193 (a file
-- of another processor width), and the loading line and the folder lines
-- both stop the script with that error's message. Run by a 64-bit Windows
-- build's rivo_lua_run in each lua51.dll fixture:
--
--   sixty_four_bit_engine_test.lua PLUGIN EXAMPLE
--
-- PLUGIN: the path of the shipped i686 rivo_grapheditor.auf; EXAMPLE: a
-- shipped example, whose folder lines are run with PLUGIN's folder.
-- Returns the number of cases it checked.

local plugin, example = ...
assert(plugin and example, "usage: sixty_four_bit_engine_test.lua PLUGIN EXAMPLE")

-- The system's text for error 193, in the ANSI code page, the insert %1 left
-- as it is: Windows' in English and in Japanese, and Wine's, which words it
-- otherwise. No other error has one of these texts.
local ERROR_193 = {
    "%1 is not a valid Win32 application.",
    "%1 \130\205\151\076\140\248\130\200 Win32 \131\065\131\118\131\138\131\080\129\091\131\086\131\135\131\147"
        .. "\130\197\130\205\130\160\130\232\130\220\130\185\130\241\129\066",
    "Bad EXE format for %1.",
    "%1 \130\204 EXE \131\116\131\072\129\091\131\125\131\098\131\103\130\170\149\115\144\179\130\197\130\183\129\066",
}

local function isError193(text)
    text = tostring(text):gsub("%s+$", "")
    for _, known in ipairs(ERROR_193) do
        if text == known or text:sub(-#known - 1) == "\t" .. known then
            return true
        end
    end
    return false
end

local checked = 0
local function case(what, ok, detail)
    checked = checked + 1
    assert(ok, what .. ": " .. tostring(detail))
end

for _, entry in ipairs({"luaopen_rivo_grapheditor", "luaopen_rivo_grapheditor_jit"}) do
    local open, message, where = package.loadlib(plugin, entry)
    case("package.loadlib(PLUGIN, " .. entry .. ") fails to open the file", open == nil and where == "open",
        tostring(open) .. ", " .. tostring(where))
    case("package.loadlib's message is error 193's", isError193(message), message)
end

-- The example's folder lines, out of their comments, with PLUGIN's folder.
local file = assert(io.open(example, "rb"))
local text = file:read("*a"):gsub("\r\n", "\n")
file:close()
local folderLines = text:match("\n%-%- (local plugin_folder = [^\n]*\n.-)\n%-%- local grapheditor = require ")
assert(folderLines, example .. " has no folder lines")
local require = text:match("\n%-%- (local grapheditor = require [^\n]*)")
local lines = (folderLines .. "\n" .. require):gsub("\n%-%- ", "\n")
local folder = plugin:match("^(.*)[\\/][^\\/]+$")
lines = lines:gsub("%[=%[C:\\your\\plug%-in\\folder%]=%]", function() return "[=[" .. folder .. "]=]" end)
local ok, message = pcall(assert(loadstring(lines, "=folder lines")))
case("the folder lines stop the script", not ok, "they loaded the 32-bit file")
case("require's message names the file and error 193's text",
    tostring(message):find(plugin:match("[^\\/]+$"), 1, true) ~= nil and isError193(message), message)

print("sixty_four_bit_engine_test: a 64-bit " .. (jit and jit.version or _VERSION)
    .. " stops at the shipped file with: " .. tostring(message):gsub("%s+$", ""))
return checked
