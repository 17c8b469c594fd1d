-- グラフエディタのグラフ 1 を、画像の全ピクセルにかけるトーンカーブに
-- 使います。
-- Graph 1 of the editor as a tone curve applied to every pixel of a picture.
--
-- グラフ 1(タイトルの末尾が [1/64])は、元の明るさ(左端が黒、右端が白)を
-- 新しい明るさ(下端が黒、上端が白)に変えます。
-- In the editor, graph 1 (the title ends in [1/64]) takes a pixel's
-- brightness as it comes, black at the left edge to white at the right edge,
-- to its new brightness, black at the bottom edge to white at the top edge.

-- ホストが動かしているプラグインを、ファイル名だけで読み込みます。ホストが
-- すでに読み込んだファイルが、どのフォルダにあっても使われます。この行は
-- 書き換える必要はありません。フレームごとに実行しても同じテーブルが
-- 返ります。
-- The plug-in the host runs, found by its file name alone: the file the
-- host has loaded is used, wherever its folder. Nothing to edit, and run
-- again on every frame it gives the same table.
local grapheditor = assert(package.loadlib("rivo_grapheditor.auf", "luaopen_rivo_grapheditor_jit"))()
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
-- local grapheditor = require "rivo_grapheditor.jit"

-- 使うモジュール: この例は rivo_grapheditor.jit(関数名
-- luaopen_rivo_grapheditor_jit)を読み込みます。その getvalue は
-- rivo_grapheditor の getvalue と同じ値を返します。スクリプトエンジンの
-- lua51.dll が LuaJIT のものなら、下のようなループと一緒にコンパイルされ、
-- 1 回の呼び出しは Lua のテーブルを 1 回読むよりも短い時間で済みます。
-- ただしそれは、ループの中で LuaJIT がコンパイルできないものを呼ばない
-- ときだけです。ループの中でホストの C の関数も呼ぶとき(ピクセルを
-- 読み書きするなど)は、LuaJIT はそのループをインタプリタで動かし、そこでは
-- rivo_grapheditor の getvalue のほうが速く呼べます。そのときは、上の行の
-- 関数名を luaopen_rivo_grapheditor に(フォルダから読み込む 4 行では
-- require "rivo_grapheditor" に)してください。Lua 5.1 では、どちらも同じ
-- C の関数になります。
-- Which module: this one loads rivo_grapheditor.jit, the entry
-- luaopen_rivo_grapheditor_jit. Its getvalue gives the same numbers as
-- rivo_grapheditor's; where the script engine's lua51.dll is LuaJIT's,
-- LuaJIT compiles it together with a loop such as the one below, and a call
-- costs less than reading a Lua table. That holds only while the loop
-- calls nothing LuaJIT cannot compile. If your loop also calls the host's C
-- functions (to read or write each pixel, say), LuaJIT runs it in its
-- interpreter, which calls rivo_grapheditor's getvalue faster: load that
-- module instead, with the entry luaopen_rivo_grapheditor in the line above
-- (require "rivo_grapheditor" in the lines for the folder). Under Lua 5.1
-- both give the same C function.

-- トーンに使うグラフ。タイトルの番号から 1 を引いた数です。
-- The graph that shapes the tones: the number in the editor's title, less 1.
local GRAPH = 0
local floor = math.floor

-- buf[0] から buf[count - 1] までの明るさのバイト(0 が黒、255 が白)を
-- その場で変えます。バイト b は、グラフの b / 255 での値に 255 を掛けて
-- 四捨五入した値になります。buf には、LuaJIT ではバイトの FFI 配列が最適です
-- (スクリプトエンジンが渡すピクセルなら ffi.cast("uint8_t *", pixels) など)。
-- Lua 5.1 では、buf[0] から始まる数値のテーブルを渡します。1 ピクセルが
-- 複数のバイト(青、緑、赤、アルファ)でできているときは、色のバイトだけを
-- 変え、アルファのバイトはそのままにしてください。
-- Tones count bytes of brightness in place, buf[0] to buf[count - 1], each
-- from 0 (black) to 255 (white): a byte b becomes the graph's value at
-- b / 255, times 255, rounded to a whole byte. Under LuaJIT buf is best an
-- FFI array of bytes, such as ffi.cast("uint8_t *", pixels) of the pixels
-- your script engine hands over; under Lua 5.1 a table of numbers from
-- buf[0] on. For pixels of several bytes (blue, green, red, alpha), tone the
-- colour bytes and leave the alpha byte as it is.
local function tone(buf, count)
    local getvalue = grapheditor.getvalue
    for i = 0, count - 1 do
        buf[i] = floor(getvalue(GRAPH, buf[i] / 255) * 255 + 0.5)
    end
end

-- フレームごとに、お使いのスクリプトエンジンの書き方で、画像のバイトと
-- その数を渡して tone を呼んでください。
-- On every frame, call tone with the picture's bytes and their count, in
-- the words of your script engine.
return tone
