# Writes a Lua source file as a C string for the plug-in to carry:
#   cmake -DSOURCE=in.lua -DOUTPUT=out.h -DNAME=kName -P embed_lua_source.cmake
# Comment lines and indentation are dropped, since every byte ships; the
# source must therefore keep its comments on lines of their own and hold no
# long strings.
file(READ ${SOURCE} text)
string(PREPEND text "\n")
string(REGEX REPLACE "\n[ \t]*--[^\n]*" "" text "${text}")
string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
string(REGEX REPLACE "\n\n+" "\n" text "${text}")
string(REGEX REPLACE "^\n" "" text "${text}")
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
string(REPLACE "\n" "\\n\"\n    \"" text "${text}")
file(WRITE ${OUTPUT} "// Made from ${SOURCE} by lua/embed_lua_source.cmake.\nstatic const char ${NAME}[] =\n    \"${text}\";\n")
