-- グラフエディタのグラフ 2 を、大きくなり、いったん行き過ぎてから落ち着く
-- オブジェクトの大きさに使います。
-- Graph 2 of the editor as the size of an object that grows, overshoots and
-- settles.
--
-- グラフ 2(タイトルの末尾が [2/64])の左端がオブジェクトの最初のフレーム、
-- 右端が最後のフレーム、下端が最小の大きさ、上端が最大の大きさです
-- (どちらも下の SMALLEST と LARGEST で決めます)。
-- In the editor, graph 2 (the title ends in [2/64]) runs from the object's
-- first frame at the left edge to its last frame at the right edge; the
-- bottom edge is the smallest size below, the top edge the largest.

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

-- 大きさに使うグラフ。タイトルの番号から 1 を引いた数です。
-- The graph that shapes the size: the number in the editor's title, less 1.
local GRAPH = 1
-- 下端と上端にあたる大きさ(オブジェクト本来の大きさに対する百分率)。
-- 使いたい範囲に変えてください。
-- The sizes at the editor's bottom and top edge, in percent of the object's
-- own size: change them to the range you want.
local SMALLEST, LARGEST = 0, 150

-- t での大きさを百分率で返します。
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
-- The size at t, in percent.
--
-- t is the moment of the object's life that a frame shows: the time since
-- the object's start divided by its length, t = time / length in your
-- script engine's words for them. It is 0 on the first frame, but on the
-- last of n frames only (n - 1) / n, not 1: the length runs to the end of
-- the last frame, which starts one frame's duration earlier. To reach 1 on
-- the last frame, count the frames from 0, t = frame / (frames - 1), or
-- take one frame's duration off the length,
-- t = time / (length - frame_duration).
local function size(t)
    return SMALLEST + (LARGEST - SMALLEST) * grapheditor.getvalue(GRAPH, t)
end

-- フレームごとに、お使いのスクリプトエンジンの書き方で、オブジェクトの
-- 大きさ(拡大率)を size(t) % にしてください。
-- On every frame, give the object's size (its zoom or scale) the value
-- size(t) percent, in the words of your script engine.
return size
