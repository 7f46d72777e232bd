#include "chart.h"

#include "chartaccess.h"

#include "form/form.h"

namespace app {
namespace {

using namespace form;

constexpr int kWhite = 0xFFFFFF, kGrey = 0xE0E0E0;
constexpr int kHeaderText = 0x00C000, kNameText = 0x0000C0;
constexpr int kCyan = 0xC0FFFF, kPink = 0xFFC0C0, kGreen = 0xC0FFC0, kYellow = 0xFFFFC0, kOrange = 0xFFC080;

constexpr Control box(const char* n, int x, int y, int w, int h, const char* t, int back = kWhite)
{
    return textBox(n, x, y, w, h, t).multiLine().border().back(back);
}
constexpr Control header(const char* n, int x, int y, const char* t)
{
    return label(n, x, y, t).fore(kHeaderText);
}
constexpr Control solution(const char* n, int x, int y, const char* t)
{
    return label(n, x, y, t).fore(kNameText);
}
constexpr Control cell(const char* n, int x, int y, int w, int h, int rgb)
{
    return rect(n, x, y, w, h).fill(rgb);
}

// Top of the stack first. The cell fills lie above the grid lines, so a fill that spans
// several rows hides the lines inside it: that is what makes a cell look merged. Each fill
// and box is one pixel (15 twips) wider and taller than its cell so its edge lands on the
// grid line.
// clang-format off
const Control kChart[] = {
    box("Text1", 3480, 3360, 735, 1215, "鼻をさす\r\nようなに\r\nおい（刺激臭）\r\n", kYellow),
    box("Text2", 6720, 960, 1215, 615, "白い固体（食塩）が残る。\r\n"),
    box("Text3", 6720, 1560, 1215, 615, "ねばりけのある\r\n物質が残る。\r\n"),
    box("Text4", 6720, 2160, 1215, 615, "何も残らない。\r\n"),
    box("Text5", 6720, 2760, 1215, 615, "青い固体（硫酸銅）が残る。\r\n", kCyan),
    box("Text6", 6720, 3360, 1215, 1215, "何も残らない。\r\n"),
    box("Text7", 6720, 4560, 1215, 615, "白い固体（水酸化カルシウム）が残る。\r\n"),
    box("Text8", 8880, 960, 2295, 615, "硝酸銀水溶液を加えると、白くにごる。\r\n"),
    box("Text9", 8880, 3360, 2295, 615, "マグネシウム等、金属を入れると、水素が発生して金属が溶ける。\r\n"),
    box("Text10", 8880, 4560, 2295, 615, "二酸化炭素を通すと、白くにごる。硝酸銀水溶液を加えると褐色。\r\n"),
    box("Text11", 8880, 1560, 2295, 615, ""),
    box("Text12", 8880, 2160, 2295, 615, "硝酸銀水溶液を加えると淡黄色。加熱すると二酸化炭素が発生。\r\n"),
    box("Text13", 8880, 2760, 2295, 615, ""),
    box("Text14", 8880, 3960, 2295, 615, "加熱すると、アンモニアが発\r\n生する。\r\n"),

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

    cell("Shape1", 2880, 960, 615, 1815, kWhite),   // colour, rows 1-3
    cell("Shape2", 2880, 2760, 615, 615, kCyan),    // colour, row 4
    cell("Shape3", 2880, 3360, 615, 1815, kWhite),  // colour, rows 5-7
    cell("Shape4", 3480, 960, 735, 2415, kWhite),   // smell, rows 1-4
    cell("Shape5", 3480, 4560, 735, 615, kWhite),   // smell, row 7
    cell("Shape6", 4200, 960, 615, 1215, kWhite),   // nature, rows 1-2
    cell("Shape7", 4200, 2160, 615, 1815, kWhite),  // nature, rows 3-5
    cell("Shape8", 4200, 3960, 615, 1215, kWhite),  // nature, rows 6-7
    cell("Shape9", 4800, 960, 975, 1215, kWhite),   // litmus, rows 1-2
    cell("Shape10", 4800, 2160, 975, 1815, kPink),  // litmus, rows 3-5
    cell("Shape11", 4800, 3960, 975, 1215, kCyan),  // litmus, rows 6-7
    cell("Shape12", 5760, 960, 975, 1215, kGreen),  // BTB, rows 1-2
    cell("Shape13", 5760, 2160, 975, 1815, kYellow), // BTB, rows 3-5
    cell("Shape14", 5760, 3960, 975, 1215, kCyan),  // BTB, rows 6-7
    cell("Shape15", 7920, 960, 975, 615, kYellow),  // flame, row 1
    cell("Shape16", 7920, 1560, 975, 1215, kWhite), // flame, rows 2-3
    cell("Shape17", 7920, 2760, 975, 615, kGreen),  // flame, row 4
    cell("Shape18", 7920, 3360, 975, 1215, kWhite), // flame, rows 5-6
    cell("Shape19", 7920, 4560, 975, 615, kOrange), // flame, row 7

    line("Line1", 240, 360, 1560, 960), // the corner cell's diagonal
    line("Line2", 240, 960, 11160, 960),
    line("Line3", 240, 1560, 11160, 1560),
    line("Line4", 240, 2160, 11160, 2160),
    line("Line5", 240, 2760, 11160, 2760),
    line("Line6", 240, 3360, 11160, 3360),
    line("Line7", 240, 3960, 11160, 3960),
    line("Line8", 240, 4560, 11160, 4560),
    line("Line9", 1560, 360, 1560, 5160),
    line("Line10", 2880, 360, 2880, 5160),
    line("Line11", 3480, 360, 3480, 5160),
    line("Line12", 4200, 360, 4200, 5160),
    line("Line13", 4800, 360, 4800, 5160),
    line("Line14", 5760, 360, 5760, 5160),
    line("Line15", 6720, 360, 6720, 5160),
    line("Line16", 7920, 360, 7920, 5160),
    line("Line17", 8880, 360, 8880, 5160),

    cell("Shape20", 240, 360, 10935, 615, kGrey),  // header row
    cell("Shape21", 240, 960, 1335, 4215, kGrey),  // name column
    cell("Shape22", 240, 360, 10935, 4815, kWhite), // the table's background and outer edge
};
// clang-format on

// Each cell of the chart as a screen reader reads it (chartaccess.h).
// clang-format off
constexpr ChartCell kCells[] = {
    {1, 0, 0, {"Label1"}},  {2, 0, 0, {"Label2"}},  {3, 0, 0, {"Label3"}},
    {4, 0, 0, {"Label4"}},  {5, 0, 0, {"Label5"}},  {6, 0, 0, {"Label6"}},
    {7, 0, 0, {"Label7", "Label8"}}, {8, 0, 0, {"Label9"}}, {9, 0, 0, {"Label10"}},

    {0, 1, 1, {"Label11"}}, {1, 1, 1, {"Label18", "Label19"}}, {2, 1, 3, {"Label30", "Label31"}},
    {3, 1, 4, {"Label36"}}, {4, 1, 2, {"Label38"}}, {5, 1, 2, {"Label43"}}, {6, 1, 2, {"Label46"}},
    {7, 1, 1, {"Text2"}},   {8, 1, 1, {"Label49"}}, {9, 1, 1, {"Text8"}},

    {0, 2, 2, {"Label12"}}, {1, 2, 2, {"Label20"}}, {7, 2, 2, {"Text3"}},
    {8, 2, 3, {"Label50"}}, {9, 2, 2, {"Text11"}},

    {0, 3, 3, {"Label13"}}, {1, 3, 3, {"Label21", "Label22"}}, {4, 3, 5, {"Label39"}},
    {5, 3, 5, {"Label44"}}, {6, 3, 5, {"Label47"}}, {7, 3, 3, {"Text4"}}, {9, 3, 3, {"Text12"}},

    {0, 4, 4, {"Label14"}}, {1, 4, 4, {"Label23"}}, {2, 4, 4, {"Label32", "Label33"}},
    {7, 4, 4, {"Text5"}},   {8, 4, 4, {"Label51"}}, {9, 4, 4, {"Text13"}},

    {0, 5, 5, {"Label15"}}, {1, 5, 5, {"Label24", "Label25"}}, {2, 5, 7, {"Label34", "Label35"}},
    {3, 5, 6, {"Text1"}},   {7, 5, 6, {"Text6"}},   {8, 5, 6, {"Label52"}}, {9, 5, 5, {"Text9"}},

    {0, 6, 6, {"Label16"}}, {1, 6, 6, {"Label26", "Label27"}}, {4, 6, 7, {"Label40", "Label41", "Label42"}},
    {5, 6, 7, {"Label45"}}, {6, 6, 7, {"Label48"}}, {9, 6, 6, {"Text14"}},

    {0, 7, 7, {"Label17"}}, {1, 7, 7, {"Label28", "Label29"}}, {3, 7, 7, {"Label37"}},
    {7, 7, 7, {"Text7"}},   {8, 7, 7, {"Label53"}}, {9, 7, 7, {"Text10"}},
};
// clang-format on
// Grid lines in twips: the left edges of columns 0 to 9 and the right edge; the top edges of
// rows 0 to 7 and the bottom edge.
constexpr int kColumnEdges[] = {240, 1560, 2880, 3480, 4200, 4800, 5760, 6720, 7920, 8880, 11160};
constexpr int kRowEdges[] = {360, 960, 1560, 2160, 2760, 3360, 3960, 4560, 5160};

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
    // The boxes follow the frame in the window's tab order, in their own numbering.
    chart->setTabOrder({});
    return chart;
}

} // namespace app
