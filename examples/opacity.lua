-- グラフエディタのグラフ 1 を、フェードインするオブジェクトの不透明度に
-- 使います。
-- Graph 1 of the editor as the opacity of an object that fades in.
--
-- グラフ 1(タイトルの末尾が [1/64])の左端がオブジェクトの最初のフレーム、
-- 右端が最後のフレーム、下端が透明、上端が不透明です。初めは平らで後半に
-- 上がるグラフを描くと、オブジェクトはその形のとおりにゆっくり現れます。
-- In the editor, graph 1 (the title ends in [1/64]) runs from the object's
-- first frame at the left edge to its last frame at the right edge; the
-- bottom edge is transparent, the top edge opaque. Draw a curve that starts
-- flat and rises late, and the object eases in that way.

-- ホストが動かしているプラグインを、ファイル名だけで読み込みます。ホストが
-- すでに読み込んだファイルが、どのフォルダにあっても使われます。この行は
-- 書き換える必要はありません。フレームごとに実行しても同じテーブルが
-- 返ります。
-- The plug-in the host runs, found by its file name alone: the file the
-- host has loaded is used, wherever its folder. Nothing to edit, and run
-- again on every frame it gives the same table.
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

-- 不透明度に使うグラフ。タイトルの番号から 1 を引いた数です。
-- The graph that shapes the opacity: the number in the editor's title, less 1.
local GRAPH = 0

-- t での不透明度を返します。0 が透明、1 が不透明です。
-- t は、そのフレームがオブジェクトの時間のどこにあたるかを表し、
-- オブジェクトの開始からの経過時間をオブジェクトの長さで割った値
-- (t = time / length)です。time と length は、お使いの
-- スクリプトエンジンでの呼び名に置き換えてください。最初のフレームでは
-- 0 ですが、長さが n フレームなら、最後のフレームでは 1 ではなく
-- (n - 1) / n にしかなりません。長さには最後のフレームの終わりまでが
-- 含まれますが、最後のフレームはそれより 1 フレーム分前に始まるからです。
-- 最後のフレームで 1 にするには、フレームを 0 から数えて
-- t = frame / (frames - 1) とするか、長さから 1 フレーム分の時間を引いて
-- t = time / (length - frame_duration) とします。
-- The opacity at t: from 0, transparent, to 1, opaque.
--
-- t is the moment of the object's life that a frame shows: the time since
-- the object's start divided by its length, t = time / length in your
-- script engine's words for them. It is 0 on the first frame, but on the
-- last of n frames only (n - 1) / n, not 1: the length runs to the end of
-- the last frame, which starts one frame's duration earlier. To reach 1 on
-- the last frame, count the frames from 0, t = frame / (frames - 1), or
-- take one frame's duration off the length,
-- t = time / (length - frame_duration).
local function opacity(t)
    return grapheditor.getvalue(GRAPH, t)
end

-- フレームごとに、お使いのスクリプトエンジンの書き方で、opacity(t) の値を
-- オブジェクトの不透明度に設定してください。不透明度を 0 から 255 の数や
-- 百分率で表すエンジンでは、それぞれ 255 や 100 を掛けてください。
-- On every frame, give the object's opacity the value opacity(t), in the
-- words of your script engine. If it counts opacity from 0 to 255 or in
-- percent, multiply by 255 or by 100.
return opacity
