#pragma once

// The chart as a screen reader reads it: one table, the solutions as its rows and the
// properties as its columns. Private to the app library.

#include <span>

class QWidget;

namespace form {
class Form;
}

namespace app {

// Each cell names the controls that make its text (labels stacked one under the other, or one
// text box); a merged cell lists its first and last row and answers for every cell it spans.
// Row 0 holds the column headers, column 0 the solution names that head the rows.
struct ChartCell {
    int column;      // 0: the solutions' names; from 1: the properties
    int first, last; // rows; 0: the header row
    const char* parts[3];
    bool isBox = false; // parts[0] is a text box, which a reader reaches as the cell itself
};

// What the chart's table tells its reading: the cells, and the grid lines in twips (the left
// edge of each column and the right edge; the top edge of each row and the bottom edge).
struct ChartGrid {
    std::span<const ChartCell> cells;
    std::span<const int> columnEdges;
    std::span<const int> rowEdges;
};
[[nodiscard]] const ChartGrid& chartGrid();

// Before the chart's form is built on frame1: the frame is to be read as the table.
void readAsChart(QWidget* frame1);
// After: the frame and its boxes take the table's interfaces, should the toolkit have made its own.
void remakeChartAccess(QWidget* frame1, const form::Form& chart);
// The chart as one Tab stop that the arrow keys walk cell by cell, with a visible mark.
void walkChartByKeys(QWidget* frame1, const form::Form& chart);

} // namespace app
