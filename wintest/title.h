// The title the plug-in gives its window while a graph is shown: its name,
// then the graph's number of 64, "グラフエディタ [5/64]". The tests' one
// statement of it: the suite and the storm compare the window's text with
// it, and read the shown graph's number back through it.
#ifndef RIVO_WINTEST_TITLE_H
#define RIVO_WINTEST_TITLE_H

#include <string>

#include "cp932_texts.h"

// The title with the name in any encoding: the plug-in's CP932 bytes, or
// UTF-8 for a comparison with what the wide window functions read.
inline std::string TitleWithName(const std::string &name, int number)
{
    return name + " [" + std::to_string(number) + "/64]";
}

// As the plug-in writes it, in CP932 bytes.
inline std::string TitleOfGraph(int number)
{
    return TitleWithName(std::string(kCp932_NAME, sizeof kCp932_NAME), number);
}

// The number, 1..64, of the graph a title shows; 0 for any other text.
inline int GraphNumberInTitle(const std::string &title)
{
    for (int number = 1; number <= 64; number++)
        if (title == TitleOfGraph(number))
            return number;
    return 0;
}

#endif
