/*
 * Fixes the practice window as compile-time tables. The helpers give each kind of repeated box one
 * column and width, so a row after the first is a caption, an arrow button and a value side by
 * side, with a mask over the value. kControls holds the controls, masks ahead of the values they
 * cover, and kRows ties each row's names together, so a control renamed in one table must be
 * renamed in the other.
 */
#pragma once

// The practice window's layout: its window and its control table, and the rows of its study
// area. The window builds itself from it; the data tool measures texts in its boxes.

#include "data/study.h"
#include "form/form.h"
#include "form/formwindow.h"
#include "form/names.h"

#include <span>

namespace layouts::mondai1 {

using namespace form;
using data::kSolutionNames;

inline constexpr int kWhite = 0xFFFFFF, kMask = 0xE0E0E0, kLightGreen = 0xC0FFC0, kFrameGrey = 0x808080;

// The controls the handlers name more than once.
inline constexpr char kRandom[] = "Command11";
inline constexpr char kBack[] = "Command19";

// The controls have to fit this size: the cover reaches furthest right, to 2160 + 9375 = 11535,
// and Shape1 lowest, to 120 + 6735 = 6855.
inline constexpr form::WindowSpec kWindow{.name = "mondai1",
                                          .caption = "暗記練習",
                                          .width = 11730,
                                          .height = 7185,
                                          .background = 0xC0C0FF,
                                          .border = form::Border::FixedDialog,
                                          .icon = false};

// Ends at 2280 + 2295 = 4575, just short of the arrow button at 4680. Rows 2 to 10 start at 1680
// and step by 480.
constexpr Control caption(const char* name, int y, int h = 255)
{
    return textBox(name, 2280, y, 2295, h).readOnly().right().back(kWhite).font(12).named("項目名");
}
// One line high. The last row's value is taller and scrolls, so Text10 is written out in the table
// and must keep this x and width.
constexpr Control value(const char* name, int y)
{
    return textBox(name, 5520, y, 5895, 255).readOnly().back(kWhite).font(12);
}
// Shares x and width with value and is given the same y and height, as Text11 and Text2 at 1680.
// Moving a value without its mask would leave the answer showing.
constexpr Control mask(const char* name, int y, int h = 255)
{
    return textBox(name, 5520, y, 5895, h).back(kMask);
}
// The seven buttons step by 600, from 1440 for the first solution to 5040 for the last.
constexpr Control solution(const char* name, int y, const char* text)
{
    return button(name, 360, y, 1335, 375, text);
}
// Taller than a one-line value by 120, so its y is 60 less to centre it: 1620 for the row at 1680.
// The last button is as tall as its value and shares its y.
constexpr Control reveal(const char* name, int y, int h = 375) { return button(name, 4680, y, 735, h, "→"); }

// clang-format off
inline constexpr Control kControls[] = {
    textBox("cover", 2160, 480, 9375, 6255, "左のボタンを押して始めましょう。")
        .named("案内")
        .readOnly()
        .back(0xC0C0FF)
        .fore(0x808080)
        .centre(),
    mask("Text19", 5520, 855),
    mask("Text18", 5040),
    mask("Text17", 4560),
    mask("Text16", 4080),
    mask("Text15", 3600),
    mask("Text14", 3120),
    mask("Text13", 2640),
    mask("Text12", 2160),
    mask("Text11", 1680),
    button(kBack, 360, 6120, 1335, 375, "戻る").cancel(),
    solution("Command18", 5040, kSolutionNames[6]),
    solution("Command17", 4440, kSolutionNames[5]),
    solution("Command16", 3840, kSolutionNames[4]),
    solution("Command15", 3240, kSolutionNames[3]),
    solution("Command14", 2640, kSolutionNames[2]),
    solution("Command13", 2040, kSolutionNames[1]),
    solution("Command12", 1440, kSolutionNames[0]),
    button(kRandom, 360, 480, 1335, 375, "ランダム暗記"),
    caption("Textd10", 5520, 855),
    caption("Textd9", 5040),
    caption("Textd8", 4560),
    caption("Textd7", 4080),
    caption("Textd6", 3600),
    caption("Textd5", 3120),
    caption("Textd4", 2640),
    caption("Textd3", 2160),
    caption("Textd2", 1680),
    textBox("Textd1", 2280, 960, 2295, 255).readOnly().right().back(kLightGreen).font(12).named("項目名"),
    reveal("Command2", 1620),
    reveal("Command3", 2100),
    reveal("Command4", 2580),
    reveal("Command5", 3060),
    reveal("Command6", 3540),
    reveal("Command7", 4020),
    reveal("Command8", 4500),
    reveal("Command9", 4980),
    reveal("Command10", 5520, 855),
    value("Text2", 1680),
    value("Text3", 2160),
    value("Text4", 2640),
    value("Text5", 3120),
    textBox("Text10", 5520, 5520, 5895, 855).readOnly().multiLine().vscroll().back(kWhite).font(12),
    value("Text9", 5040),
    value("Text8", 4560),
    value("Text7", 4080),
    value("Text6", 3600).multiLine(),
    textBox("Text1", 4680, 960, 6735, 255).readOnly().back(kLightGreen).font(12),
    textBox("Text25", 2280, 480, 9135, 330, "ミレトナを答え、「→」ボタンを押して確かめよう。")
        .named("説明")
        .border()
        .back(0x8080FF)
        .fore(kWhite)
        .centre()
        .font(11.25),
    line("Line6", 120, 120, 120, 6840).colour(kFrameGrey),
    line("Line5", 120, 120, 1920, 120).colour(kFrameGrey),
    line("Line4", 2160, 1440, 11520, 1440).colour(kFrameGrey),
    line("Line3", 2160, 1440, 2160, 6600).colour(kFrameGrey),
    line("Line2", 360, 5880, 1680, 5880).colour(kFrameGrey),
    line("Line1", 360, 1080, 1680, 1080).colour(kFrameGrey),
    rect("Shape3", 2160, 1440, 9375, 5175).colour(kWhite),
    rect("Shape1", 120, 120, 1815, 6735).colour(kWhite),
};
// clang-format on

// One row of the study area per field. Row 1 names the solution and has neither a reveal
// button nor a mask.
using Name = form::NameIn<kControls>;
// Value and button share a number and the mask's is nine higher: Text2, Command2, Text11.
// kMaskedRows leaves out row 1, so code walking it finds both optional names set.
struct Row {
    Name caption;
    Name value;
    Name reveal = Name::none();
    Name mask = Name::none();
};
// clang-format off
inline constexpr Row kRows[data::kPracticeFields] = {
    {"Textd1",  "Text1"},
    {"Textd2",  "Text2",  "Command2",  "Text11"},
    {"Textd3",  "Text3",  "Command3",  "Text12"},
    {"Textd4",  "Text4",  "Command4",  "Text13"},
    {"Textd5",  "Text5",  "Command5",  "Text14"},
    {"Textd6",  "Text6",  "Command6",  "Text15"},
    {"Textd7",  "Text7",  "Command7",  "Text16"},
    {"Textd8",  "Text8",  "Command8",  "Text17"},
    {"Textd9",  "Text9",  "Command9",  "Text18"},
    {"Textd10", "Text10", "Command10", "Text19"},
};
// clang-format on
inline constexpr std::span<const Row> kMaskedRows = std::span(kRows).subspan(1);

} // namespace layouts::mondai1
