-- What a script meets when its loading lines go wrong, as the read-me names
-- it, with the shipped examples' own lines, in whichever interpreter runs
-- this file:
--   - a folder whose Shift_JIS name ends in a character whose second byte
--     is the byte of "]" (転, 評, ゾ), written between [[ and ]]: the
--     string ends one byte early and the chunk does not compile, with
--     "unexpected symbol near ']'"; between [=[ and ]=] the same folder
--     compiles and reaches package.cpath byte for byte;
--   - an entry that gives nothing (where the module finds no Lua runtime to
--     work with): the loading line leaves grapheditor nil and the script
--     stops at its first use with "attempt to index ... (a nil value)"; the
--     folder lines' require gives true instead, "... (a boolean value)".
--
--   lua5.1 loading_mistakes_test.lua EXAMPLES    EXAMPLES: the folder of
--   luajit loading_mistakes_test.lua EXAMPLES    the shipped examples
--
-- No module is loaded: package.loadlib and require's loader are stood in
-- for by entries that give nothing. Fails with every wrong case listed;
-- prints the messages met.

local folder = assert(..., "usage: loading_mistakes_test.lua EXAMPLES")
local RUNTIME = jit and jit.version or _VERSION

local function read(path)
    local file = assert(io.open(path, "rb"))
    local text = file:read("*a")
    file:close()
    return text
end

-- Each example, and how to reach getvalue through the function it returns
-- (getvalue.lua reads at once, while its chunk runs).
local examples = {
    {"getvalue.lua", function(f) return f end},
    {"opacity.lua", function(f) return f(0.5) end},
    {"size.lua", function(f) return f(0.5) end},
    {"pixels.lua", function(f) return f({[0] = 128}, 1) end},
}

-- Folder names in Shift_JIS bytes, each ending in a character whose second
-- byte is 0x5D, the byte of "]".
local folders = {
    {"転", "C:\\plugins\\\147\093"},
    {"評", "C:\\plugins\\\149\093"},
    {"ゾ", "C:\\plugins\\\131\093"},
}

local SHIPPED_FOLDER = "[=[C:\\your\\plug-in\\folder]=]"

local function lines(text)
    local list = {}
    for line in (text:gsub("\r\n", "\n") .. "\n"):gmatch("([^\n]*)\n") do
        list[#list + 1] = line
    end
    return list
end

-- The example with its loading line replaced by its folder lines, taken out
-- of their comments, as the read-me tells an author to do; and the folder
-- lines alone.
local function withFolderLines(text)
    local out, folderLines, inFolder = {}, {}, false
    for _, line in ipairs(lines(text)) do
        if line:find("^%-%- local plugin_folder = ") then
            inFolder = true
        end
        if inFolder then
            folderLines[#folderLines + 1] = line:sub(4)
            out[#out + 1] = line:sub(4)
            if line:find("^%-%- local grapheditor = require ") then
                inFolder = false
            end
        elseif not line:find('^local grapheditor = assert%(package%.loadlib%("rivo_grapheditor%.auf", ') then
            out[#out + 1] = line
        end
    end
    return table.concat(out, "\n"), table.concat(folderLines, "\n")
end

local function replaceOnce(text, old, new)
    local at = text:find(old, 1, true)
    assert(at, "no " .. old)
    return text:sub(1, at - 1) .. new .. text:sub(at + #old)
end

local failures, checked, met = {}, 0, {}

local function case(name, body)
    checked = checked + 1
    local savedLoadlib, savedCpath, savedPreload = package.loadlib, package.cpath, {}
    for k, v in pairs(package.preload) do savedPreload[k] = v end
    local ok, err = pcall(body)
    package.loadlib, package.cpath = savedLoadlib, savedCpath
    for k in pairs(package.preload) do package.preload[k] = nil end
    for k, v in pairs(savedPreload) do package.preload[k] = v end
    package.loaded.rivo_grapheditor, package.loaded["rivo_grapheditor.jit"] = nil, nil
    if not ok then
        failures[#failures + 1] = name .. ": " .. tostring(err)
    end
end

-- Runs the chunk and what reaches getvalue through its result; the error
-- message met, or nil.
local function errorOf(chunk, reach)
    local ok, err = pcall(function() return reach(chunk()) end)
    return not ok and tostring(err) or nil
end

local function nothing() end

for _, example in ipairs(examples) do
    local name, reach = example[1], example[2]
    local text = read(folder .. "/" .. name)
    local folderText, folderLines = withFolderLines(text)
    local module = folderLines:match('require "([%w_.]+)"$')

    for _, f in ipairs(folders) do
        local character, path = f[1], f[2]
        case(name .. ": a folder ending in " .. character .. " between [[ and ]]", function()
            local chunk = replaceOnce(folderLines, SHIPPED_FOLDER, "[[" .. path .. "]]")
            local compiled, message = loadstring(chunk, "=" .. name)
            assert(not compiled, "it compiled")
            local want = name .. ":1: unexpected symbol near ']'"
            assert(message == want, "the message is " .. tostring(message) .. ", not " .. want)
            met["[[ ]]"] = message
        end)

        case(name .. ": a folder ending in " .. character .. " between [=[ and ]=]", function()
            local chunk = replaceOnce(folderLines, SHIPPED_FOLDER, "[=[" .. path .. "]=]")
            local compiled = assert(loadstring(chunk, "=" .. name))
            local marker = {}
            package.preload[module] = function() return marker end
            package.cpath = "stock"
            assert(compiled() == nil)
            assert(package.loaded[module] == marker, "require did not give the module's value")
            local want = path .. "\\?.auf;stock"
            assert(package.cpath == want, "package.cpath is " .. package.cpath .. ", not " .. want)
            compiled()
            assert(package.cpath == want, "run again, the lines changed package.cpath to " .. package.cpath)
        end)
    end

    case(name .. ": the loading line with an entry that gives nothing", function()
        package.loadlib = function(_, entry)
            assert(entry == (module == "rivo_grapheditor" and "luaopen_rivo_grapheditor"
                or "luaopen_rivo_grapheditor_jit"), "the line asks for " .. entry)
            return nothing
        end
        local message = errorOf(assert(loadstring(text, "=" .. name)), reach)
        assert(message and message:find("^" .. name .. ":%d+: attempt to index %a+ 'grapheditor' %(a nil value%)$"),
            "the script stopped with " .. tostring(message))
        met["nil"] = message
    end)

    case(name .. ": the folder lines with an entry that gives nothing", function()
        package.preload[module] = nothing
        local message = errorOf(assert(loadstring(folderText, "=" .. name)), reach)
        assert(message and
            message:find("^" .. name .. ":%d+: attempt to index %a+ 'grapheditor' %(a boolean value%)$"),
            "the script stopped with " .. tostring(message))
        met["boolean"] = message
    end)
end

if checked == 0 then
    error("no case checked", 0)
end
if #failures > 0 then
    error(#failures .. " of " .. checked .. " failing in " .. RUNTIME .. ":\n" .. table.concat(failures, "\n"), 0)
end
for _, kind in ipairs({"[[ ]]", "nil", "boolean"}) do
    print("loading_mistakes_test: met " .. tostring(met[kind]))
end
print("loading_mistakes_test: all " .. checked .. " cases pass in " .. RUNTIME)
