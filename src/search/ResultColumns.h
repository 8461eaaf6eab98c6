#pragma once
#include <array>
#include <string_view>

namespace vorlix {

enum class ColumnAlign { Left, Centre, Right };

// One column of the result list.
struct ResultColumn {
    int number;
    std::string_view title;   // as the list's header shows it
    ColumnAlign alignment;
    std::string_view sortKey; // the console's name for sorting by this column
};

// The columns, by number; the window's list and the console both read them. The
// first five are every hit's; "Fundstelle" is there only when text was searched.
inline constexpr std::array<ResultColumn, 6> kResultColumns{{
    {0, "Datei", ColumnAlign::Left, "name"},
    {1, "Im Ordner", ColumnAlign::Left, "folder"},
    {2, "Datum", ColumnAlign::Centre, "date"},
    {3, "Größe", ColumnAlign::Right, "size"},
    {4, "Attribute", ColumnAlign::Left, "attr"},
    {5, "Fundstelle", ColumnAlign::Left, "place"},
}};
inline constexpr int kFileColumns = 5;
inline constexpr int kPlaceColumn = 5;
// Date, size and attributes: the columns that show a hit's facts.
constexpr bool ShowsFacts(int column) { return column >= 2 && column <= 4; }

// The number of the column a sort key names, or -1.
constexpr int ColumnOfSortKey(std::string_view key)
{
    for (const ResultColumn& c : kResultColumns)
        if (c.sortKey == key)
            return c.number;
    return -1;
}

} // namespace vorlix
