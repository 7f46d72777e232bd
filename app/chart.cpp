#include "chart.h"

#include "chartaccess.h"

#include "data/study.h"
#include "form/form.h"
#include "form/names.h"

#include <array>
#include <iterator>

namespace app {
namespace {

using namespace form;

constexpr int kWhite = 0xFFFFFF, kGrey = 0xE0E0E0;
constexpr int kHeaderText = 0x00C000, kNameText = 0x0000C0;
constexpr int kCyan = 0xC0FFFF, kPink = 0xFFC0C0, kGreen = 0xC0FFC0, kYellow = 0xFFFFC0, kOrange = 0xFFC080;

constexpr Control header(const char* n, int x, int y, const char* t)
{
    return label(n, x, y, t).fore(kHeaderText);
}
constexpr Control solution(const char* n, int x, int y, const char* t)
{
    return label(n, x, y, t).fore(kNameText);
}

// Grid lines in twips: the left edge of each column (the solutions' names, then the
// properties) and the right edge; the top edge of each row (the headers, then the solutions)
// and the bottom edge. The lines, the fills and the boxes are placed from these.
constexpr int kColumnEdges[] = {240, 1560, 2880, 3480, 4200, 4800, 5760, 6720, 7920, 8880, 11160};
constexpr int kRowEdges[] = {360, 960, 1560, 2160, 2760, 3360, 3960, 4560, 5160};
constexpr int kLastColumn = static_cast<int>(std::size(kColumnEdges)) - 2;
constexpr int kLastRow = static_cast<int>(std::size(kRowEdges)) - 2;
// A row for each solution, in the order of their records (the names Label11 to Label17 spell
// them for the chart, 塩酸 spread over two characters' width).
static_assert(kLastRow == data::kSolutionCount);

// Columns c0 to c1 and rows r0 to r1 of the grid. Each fill and box is one pixel (15 twips)
// wider and taller than its cells so its edge lands on the grid line.
constexpr Control placed(Control c, int c0, int c1, int r0, int r1)
{
    c.x = kColumnEdges[c0], c.y = kRowEdges[r0];
    c.w = kColumnEdges[c1 + 1] - c.x + 15, c.h = kRowEdges[r1 + 1] - c.y + 15;
    return c;
}

// A text box filling a cell of one column, rows first to last.
struct ChartBox {
    const char* name;
    int column, first, last;
    const char* text;
    int back = kWhite;
};
// clang-format off
constexpr ChartBox kBoxes[] = {
    {"Text1", 3, 5, 6, "鼻をさす\r\nようなに\r\nおい（刺激臭）\r\n", kYellow},
    {"Text2", 7, 1, 1, "白い固体（食塩）が残る。\r\n"},
    {"Text3", 7, 2, 2, "ねばりけのある\r\n物質が残る。\r\n"},
    {"Text4", 7, 3, 3, "何も残らない。\r\n"},
    {"Text5", 7, 4, 4, "青い固体（硫酸銅）が残る。\r\n", kCyan},
    {"Text6", 7, 5, 6, "何も残らない。\r\n"},
    {"Text7", 7, 7, 7, "白い固体（水酸化カルシウム）が残る。\r\n"},
    {"Text8", 9, 1, 1, "硝酸銀水溶液を加えると、白くにごる。\r\n"},
    {"Text9", 9, 5, 5, "マグネシウム等、金属を入れると、水素が発生して金属が溶ける。\r\n"},
    {"Text10", 9, 7, 7, "二酸化炭素を通すと、白くにごる。硝酸銀水溶液を加えると褐色。\r\n"},
    {"Text11", 9, 2, 2, ""},
    {"Text12", 9, 3, 3, "硝酸銀水溶液を加えると淡黄色。加熱すると二酸化炭素が発生。\r\n"},
    {"Text13", 9, 4, 4, ""},
    {"Text14", 9, 6, 6, "加熱すると、アンモニアが発\r\n生する。\r\n"},
};

constexpr Control kLabels[] = {
    header("Label1", 1800, 600, "溶質（状態）"),
    header("Label2", 3120, 600, "色"),
    header("Label3", 3600, 600, "におい"),
    header("Label4", 4320, 600, "性質"),
    header("Label5", 4920, 600, "リトマス紙"),
    header("Label6", 5880, 600, "BTB溶液"),
    header("Label7", 6960, 480, "加熱して"),
    header("Label8", 6960, 720, "かわかす"),
    header("Label9", 8040, 600, "炎色反応"),
    label("Label10", 9120, 600, 1785, 0, "その他の性質").centre().fore(kHeaderText),

    solution("Label11", 600, 1200, "食塩水"),
    solution("Label12", 600, 1800, "砂糖水"),
    solution("Label13", 600, 2400, "炭酸水"),
    solution("Label14", 360, 3000, "硫酸銅水溶液"),
    solution("Label15", 600, 3600, "塩　酸"),
    solution("Label16", 480, 4200, "アンモニア水"),
    solution("Label17", 600, 4800, "石灰水"),

    label("Label18", 1680, 1080, "塩化ナトリウム"),
    label("Label19", 1920, 1320, "（固体）"),
    label("Label20", 1680, 1800, "砂糖（固体）"),
    label("Label21", 1680, 2280, "二酸化炭素"),
    label("Label22", 1800, 2520, "（気体）"),
    label("Label23", 1680, 3000, "硫酸銅（固体）"),
    label("Label24", 1680, 3480, "塩化水素"),
    label("Label25", 1800, 3720, "（気体）"),
    label("Label26", 1680, 4080, "アンモニア"),
    label("Label27", 1800, 4320, "（気体）"),
    label("Label28", 1680, 4680, "水酸化カル"),
    label("Label29", 1680, 4920, "シウム（固体）"),

    label("Label30", 3000, 1680, "無色"),
    label("Label31", 3000, 2040, "透明"),
    label("Label32", 3000, 2880, "青色"),
    label("Label33", 3000, 3120, "透明"),
    label("Label34", 3000, 3960, "無色"),
    label("Label35", 3000, 4320, "透明"),

    label("Label36", 3720, 2040, "なし"),
    label("Label37", 3720, 4800, "なし"),

    label("Label38", 4320, 1560, "中性"),
    label("Label39", 4320, 2880, "酸性"),
    label("Label40", 4320, 4200, "アル"),
    label("Label41", 4320, 4440, "カリ"),
    label("Label42", 4320, 4680, "性"),

    label("Label43", 4920, 1440, "変化なし"),
    label("Label44", 4920, 3000, "青→赤色"),
    label("Label45", 4920, 4440, "赤→青色"),

    label("Label46", 6000, 1440, "緑　色"),
    label("Label47", 6000, 3000, "黄　色"),
    label("Label48", 6000, 4440, "青　色"),

    label("Label49", 8160, 1200, "黄　色"),
    label("Label50", 8040, 2040, "変化なし"),
    label("Label51", 8160, 3000, "緑　色"),
    label("Label52", 8040, 3840, "変化なし"),
    label("Label53", 8040, 4800, "オレンジ色"),
};

// A cell's fill. The fills lie above the grid lines, so a fill that spans several rows hides
// the lines inside it: that is what makes a cell look merged.
struct Fill {
    const char* name;
    int c0, c1, r0, r1;
    int rgb;
};
constexpr Fill kFills[] = {
    {"Shape1", 2, 2, 1, 3, kWhite},   // colour, rows 1-3
    {"Shape2", 2, 2, 4, 4, kCyan},    // colour, row 4
    {"Shape3", 2, 2, 5, 7, kWhite},   // colour, rows 5-7
    {"Shape4", 3, 3, 1, 4, kWhite},   // smell, rows 1-4
    {"Shape5", 3, 3, 7, 7, kWhite},   // smell, row 7
    {"Shape6", 4, 4, 1, 2, kWhite},   // nature, rows 1-2
    {"Shape7", 4, 4, 3, 5, kWhite},   // nature, rows 3-5
    {"Shape8", 4, 4, 6, 7, kWhite},   // nature, rows 6-7
    {"Shape9", 5, 5, 1, 2, kWhite},   // litmus, rows 1-2
    {"Shape10", 5, 5, 3, 5, kPink},   // litmus, rows 3-5
    {"Shape11", 5, 5, 6, 7, kCyan},   // litmus, rows 6-7
    {"Shape12", 6, 6, 1, 2, kGreen},  // BTB, rows 1-2
    {"Shape13", 6, 6, 3, 5, kYellow}, // BTB, rows 3-5
    {"Shape14", 6, 6, 6, 7, kCyan},   // BTB, rows 6-7
    {"Shape15", 8, 8, 1, 1, kYellow}, // flame, row 1
    {"Shape16", 8, 8, 2, 3, kWhite},  // flame, rows 2-3
    {"Shape17", 8, 8, 4, 4, kGreen},  // flame, row 4
    {"Shape18", 8, 8, 5, 6, kWhite},  // flame, rows 5-6
    {"Shape19", 8, 8, 7, 7, kOrange}, // flame, row 7
};
// Below the grid lines: the header row, the name column, and the table's background and edge.
constexpr Fill kGround[] = {
    {"Shape20", 0, kLastColumn, 0, 0, kGrey},
    {"Shape21", 0, 0, 1, kLastRow, kGrey},
    {"Shape22", 0, kLastColumn, 0, kLastRow, kWhite},
};
// clang-format on

// The grid lines: the corner cell's diagonal, a line under each row but the last, and one
// right of each column but the last, named Line1 onwards in that order.
constexpr int kLineCount = 1 + kLastRow + kLastColumn;
struct LineNames {
    char text[kLineCount][8];
};
constexpr LineNames kLineNames = [] {
    LineNames n{};
    for (int i = 0; i < kLineCount; ++i) {
        char* p = n.text[i];
        for (const char* l = "Line"; *l; ++l)
            *p++ = *l;
        if (i + 1 >= 10)
            *p++ = static_cast<char>('0' + (i + 1) / 10);
        *p = static_cast<char>('0' + (i + 1) % 10);
    }
    return n;
}();

// Top of the stack first: the boxes and labels, the fills, the grid lines, the ground.
constexpr auto kChart = [] {
    std::array<Control,
               std::size(kBoxes) + std::size(kLabels) + std::size(kFills) + kLineCount + std::size(kGround)>
        t{};
    std::size_t n = 0;
    for (const ChartBox& b : kBoxes)
        t[n++] = placed(textBox(b.name, 0, 0, 0, 0, b.text).multiLine().light().border().back(b.back),
                        b.column, b.column, b.first, b.last);
    // Below the boxes, the labels, fills, lines and ground are drawn as one; the screen reader
    // reads the labels as the table's cells.
    for (Control l : kLabels)
        t[n++] = l.painted();
    for (const Fill& f : kFills)
        t[n++] = placed(rect(f.name, 0, 0, 0, 0).fill(f.rgb).painted(), f.c0, f.c1, f.r0, f.r1);
    const int left = kColumnEdges[0], right = kColumnEdges[kLastColumn + 1];
    const int top = kRowEdges[0], bottom = kRowEdges[kLastRow + 1];
    int k = 0;
    t[n++] = line(kLineNames.text[k++], left, top, kColumnEdges[1], kRowEdges[1]).painted();
    for (int r = 1; r <= kLastRow; ++r)
        t[n++] = line(kLineNames.text[k++], left, kRowEdges[r], right, kRowEdges[r]).painted();
    for (int c = 1; c <= kLastColumn; ++c)
        t[n++] = line(kLineNames.text[k++], kColumnEdges[c], top, kColumnEdges[c], bottom).painted();
    for (const Fill& f : kGround)
        t[n++] = placed(rect(f.name, 0, 0, 0, 0).fill(f.rgb).painted(), f.c0, f.c1, f.r0, f.r1);
    return t;
}();

// The cells a reader finds: those of the labels as listed, then one for each box.
// clang-format off
constexpr ChartCell kLabelCells[] = {
    {1, 0, 0, {"Label1"}}, {2, 0, 0, {"Label2"}}, {3, 0, 0, {"Label3"}},
    {4, 0, 0, {"Label4"}}, {5, 0, 0, {"Label5"}}, {6, 0, 0, {"Label6"}},
    {7, 0, 0, {"Label7", "Label8"}}, {8, 0, 0, {"Label9"}}, {9, 0, 0, {"Label10"}},

    {0, 1, 1, {"Label11"}}, {1, 1, 1, {"Label18", "Label19"}}, {2, 1, 3, {"Label30", "Label31"}},
    {3, 1, 4, {"Label36"}}, {4, 1, 2, {"Label38"}}, {5, 1, 2, {"Label43"}}, {6, 1, 2, {"Label46"}},
    {8, 1, 1, {"Label49"}},

    {0, 2, 2, {"Label12"}}, {1, 2, 2, {"Label20"}},
    {8, 2, 3, {"Label50"}},

    {0, 3, 3, {"Label13"}}, {1, 3, 3, {"Label21", "Label22"}}, {4, 3, 5, {"Label39"}},
    {5, 3, 5, {"Label44"}}, {6, 3, 5, {"Label47"}},

    {0, 4, 4, {"Label14"}}, {1, 4, 4, {"Label23"}}, {2, 4, 4, {"Label32", "Label33"}},
    {8, 4, 4, {"Label51"}},

    {0, 5, 5, {"Label15"}}, {1, 5, 5, {"Label24", "Label25"}}, {2, 5, 7, {"Label34", "Label35"}},
    {8, 5, 6, {"Label52"}},

    {0, 6, 6, {"Label16"}}, {1, 6, 6, {"Label26", "Label27"}}, {4, 6, 7, {"Label40", "Label41", "Label42"}},
    {5, 6, 7, {"Label45"}}, {6, 6, 7, {"Label48"}},

    {0, 7, 7, {"Label17"}}, {1, 7, 7, {"Label28", "Label29"}}, {3, 7, 7, {"Label37"}},
    {8, 7, 7, {"Label53"}},
};
// clang-format on
constexpr auto kCells = [] {
    std::array<ChartCell, std::size(kLabelCells) + std::size(kBoxes)> c{};
    std::size_t n = 0;
    for (const ChartCell& l : kLabelCells)
        c[n++] = l;
    for (const ChartBox& b : kBoxes)
        c[n++] = ChartCell{b.column, b.first, b.last, {b.name, nullptr, nullptr}, true};
    return c;
}();
// Every control a cell names is one of the chart's.
constexpr bool cellsNameChartControls()
{
    for (const ChartCell& c : kCells)
        for (const char* part : c.parts)
            if (part && !form::hasControl(kChart, part))
                return false;
    return true;
}
static_assert(cellsNameChartControls());

} // namespace

const ChartGrid& chartGrid()
{
    static const ChartGrid grid{kCells, kColumnEdges, kRowEdges};
    return grid;
}

form::Form* buildChart(QWidget* frame1)
{
    readAsChart(frame1);
    auto* chart = new Form(frame1, kChart);
    chart->setAnswersForHost(false); // the frame is the table below
    remakeChartAccess(frame1, *chart);
    walkChartByKeys(frame1, *chart);
    // The boxes follow the frame in the window's tab order, in their own numbering.
    chart->setTabOrder({});
    return chart;
}

} // namespace app
