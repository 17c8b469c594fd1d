-- グラフエディタのグラフ 1 を、効果の始まり(t = 0)から終わり(t = 1)までの
-- 5 つの時点で読みます。
-- Graph 1 of the editor read at five moments of an effect, from its start
-- (t = 0) to its end (t = 1).

-- ホストが動かしているプラグインを、ファイル名だけで読み込みます。ホストが
-- すでに読み込んだファイルが、どのフォルダにあっても使われます。この行は
-- 書き換える必要はありません。フレームごとに実行しても同じテーブルが
-- 返ります。グローバルのテーブル rivo.grapheditor も設定されます。
-- The plug-in the host runs, found by its file name alone: the file the
-- host has loaded is used, wherever its folder. Nothing to edit, and run
-- again on every frame it gives the same table. It also sets the global
-- table rivo.grapheditor.
local grapheditor = assert(package.loadlib("rivo_grapheditor.auf", "luaopen_rivo_grapheditor"))()
-- この行でスクリプトが止まるとき(スクリプトを実行しているプロセスで
-- プラグインが動いていない、またはスクリプトエンジンに
-- package.loadlib がない)は、この行の代わりに次の 4 行を使い、1 行目に
-- rivo_grapheditor.auf のあるフォルダを書いてください。
-- Where that line stops the script (no plug-in runs in the script's process,
-- or the script engine has no package.loadlib), use these lines in its
-- place, with the folder that holds rivo_grapheditor.auf in the first:
-- local plugin_folder = [=[C:\your\plug-in\folder]=]
-- local plugin_search = plugin_folder .. [[\?.auf]]
-- if not package.cpath:find(plugin_search, 1, true) then package.cpath = plugin_search .. ";" .. package.cpath end
-- local grapheditor = require "rivo_grapheditor"

local values = {}
for i = 0, 4 do
    local t = i / 4
    values[#values + 1] = grapheditor.getvalue(0, t)
end
return values
