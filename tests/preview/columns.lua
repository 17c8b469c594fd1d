-- Run by the preview's test on both builds with the block that
-- scripts/test-preview.sh makes: graph 1 there is a sawtooth whose value at
-- column k is k mod 256, so every column's value differs from both of its
-- neighbours'. Reads each column in its middle, t = (k + 0.5) / 511, and
-- counts the values that are not exactly (k mod 256) / 255; the answer must
-- be 0.
local g = require "rivo_grapheditor"
local bad = 0
for k = 0, 511 do
    if g.getvalue(0, (k + 0.5) / 511) ~= (k % 256) / 255 then
        bad = bad + 1
    end
end
return "columns read wrong: " .. bad
