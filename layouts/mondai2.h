#pragma once

// The quiz window's layout: its window and its control table, and the names of its cards'
// boxes. The window builds itself from it; the data tool measures texts in its boxes.

#include "data/study.h"
#include "form/form.h"
#include "form/formwindow.h"
#include "form/names.h"

#include <iterator>

namespace layouts::mondai2 {

using namespace form;
using data::kSolutionNames;

// The controls the popups reach too: the sound switch, read as a popup loads, and the start
// button, which atari gives back as it closes.
inline constexpr char kSound[] = "Check1";
inline constexpr char kStart[] = "Command10";

inline constexpr int kWindow = 0xC0C0FF, kGrey = 0x808080, kWhite = 0xFFFFFF, kBanner = 0x8080FF;

// The controls the handlers name more than once.
inline constexpr char kBack[] = "Command19";
inline constexpr char kCover[] = "cover";       // over the hint area between questions
inline constexpr char kWaitingRow[] = "Text10"; // over the answer row until the first hint
inline constexpr char kBlockedRow[] = "Text20"; // over the answer row after a wrong answer
inline constexpr char kLastBanner[] = "Text21"; // the fourth hint's: wrong answers no longer block
inline constexpr char kFirstHint[] = "Command11";
inline constexpr char kAnswer[] = "Text1";

// Top of the stacking order first. The stacking makes the rules of answering: Text10 and
// Text20 lie over the whole answer row; the start button over cover over the hint buttons,
// and hint 1 over 2 over 3 over 4, so the pupil reaches the start button if it is shown, else
// the lowest-numbered hint button shown.
// Tab goes to what can be pressed or read: not to the cover, the masks, the blank boxes or the
// captions (noTabStop), which a reader would meet as silent stops, nor to the guide text, which
// is heard with the window.
// clang-format off
inline constexpr Control kControls[] = {
    checkBox(kSound, 2160, 6480, 1575, 375, "サウンドあり").back(kWindow).ticked(),
    textBox(kWaitingRow, 120, 5400, 11415, 855).readOnly().centre().back(kWindow).fore(kGrey).named("空欄").noTabStop(),
    textBox(kBlockedRow, 240, 5400, 11175, 855, "次のヒントを見てみよう。")
        .named("案内").readOnly().centre().back(kWindow).fore(0x008000).font(11.25).bold().hidden(),
    textBox("Text24", 240, 5400, 11175, 300, "「第１ヒント」　　これでわかれば天才！")
        .named("ヒントの案内").readOnly().centre().border().back(kBanner).fore(kWhite).font(11.25),
    textBox("Text23", 240, 5400, 11175, 300, "「第２ヒント」　　さあ、わかるかな？")
        .named("ヒントの案内").readOnly().centre().border().back(kBanner).fore(kWhite).font(11.25),
    textBox("Text22", 240, 5400, 11175, 300, "「第３ヒント」　　そろそろあてよう！")
        .named("ヒントの案内").readOnly().centre().border().back(kBanner).fore(kWhite).font(11.25),
    textBox(kLastBanner, 240, 5400, 11175, 300, "「第４ヒント」　　これで最後！")
        .named("ヒントの案内").readOnly().centre().border().back(kBanner).fore(kWhite).font(11.25),
    button(kStart, 5040, 2820, 1575, 375, "スタート"),
    textBox("Text19", 2400, 120, 8295, 300).readOnly().centre().back(kWindow).fore(kGrey).named("空欄").noTabStop(),
    textBox(kCover, 120, 480, 11415, 4695, "下のボタンを押して始めましょう。")
        .named("案内").readOnly().centre().back(kWindow).fore(kGrey).noTabStop(),
    button(kFirstHint, 5040, 2820, 1575, 375, "第１ヒント"),
    button("Command12", 5040, 2820, 1575, 375, "第２ヒント"),
    button("Command13", 5040, 2820, 1575, 375, "第３ヒント"),
    button("Command14", 5040, 2820, 1575, 375, "第４ヒント"),
    button("Command1", 360, 5880, 1455, 375, kSolutionNames[0]),
    button("Command7", 9720, 5880, 1455, 375, kSolutionNames[6]),
    button("Command6", 8160, 5880, 1455, 375, kSolutionNames[5]),
    button("Command5", 6600, 5880, 1455, 375, kSolutionNames[4]),
    button("Command4", 5040, 5880, 1455, 375, kSolutionNames[3]),
    button("Command3", 3480, 5880, 1455, 375, kSolutionNames[2]),
    button("Command2", 1920, 5880, 1455, 375, kSolutionNames[1]),
    textBox("Text12", 3120, 960, 2535, 1815).back(kWindow).named("伏せたカード2").noTabStop(),
    textBox("Text13", 6000, 960, 2535, 1815).back(kWindow).named("伏せたカード3").noTabStop(),
    textBox("Text14", 8880, 960, 2535, 1815).back(kWindow).named("伏せたカード4").noTabStop(),
    textBox("Text18", 8880, 3240, 2535, 1815).back(kWindow).named("伏せたカード8").noTabStop(),
    textBox("Text17", 6000, 3240, 2535, 1815).back(kWindow).named("伏せたカード7").noTabStop(),
    textBox("Text16", 3120, 3240, 2535, 1815).back(kWindow).named("伏せたカード6").noTabStop(),
    textBox("Text15", 240, 3240, 2535, 1815).back(kWindow).named("伏せたカード5").noTabStop(),
    textBox("Text11", 240, 960, 2535, 1815).back(kWindow).named("伏せたカード1").noTabStop(),
    textBox(kAnswer, 4800, 120, 5895, 255).readOnly().back(kWhite).fore(0xFF0000).font(12),
    textBox("Textd1", 2400, 120, 2295, 255).readOnly().right().back(kWhite).fore(0xFF0000).font(12).named("項目名").noTabStop(),
    button(kBack, 360, 6480, 1455, 375, "戻る").cancel(),
    textBox("Text2", 360, 1440, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text3", 3240, 1440, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text4", 6120, 1440, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text5", 9000, 1440, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text6", 360, 3720, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text7", 3240, 3720, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text8", 6120, 3720, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text9", 9000, 3720, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Textd2", 360, 1080, 2295, 255).readOnly().back(kWhite).font(12).named("項目名").noTabStop(),
    textBox("Textd3", 3240, 1080, 2295, 255).readOnly().back(kWhite).font(12).named("項目名").noTabStop(),
    textBox("Textd4", 6120, 1080, 2295, 255).readOnly().back(kWhite).font(12).named("項目名").noTabStop(),
    textBox("Textd5", 9000, 1080, 2295, 255).readOnly().back(kWhite).font(12).named("項目名").noTabStop(),
    textBox("Textd6", 360, 3360, 2295, 255).readOnly().back(kWhite).font(12).named("項目名").noTabStop(),
    textBox("Textd7", 3240, 3360, 2295, 255).readOnly().back(kWhite).font(12).named("項目名").noTabStop(),
    textBox("Textd8", 6120, 3360, 2295, 255).readOnly().back(kWhite).font(12).named("項目名").noTabStop(),
    textBox("Textd9", 9000, 3360, 2295, 255).readOnly().back(kWhite).font(12).named("項目名").noTabStop(),
    textBox("Text25", 240, 480, 11175, 330, "４つのヒントから、水溶液の名前を当てよう。")
        .named("説明").centre().border().back(kBanner).fore(kWhite).font(11.25).noTabStop(),
    roundRect("Shape10", 8880, 3240, 2535, 1815).fill(kWindowColour),
    roundRect("Shape9", 6000, 3240, 2535, 1815).fill(kWindowColour),
    roundRect("Shape8", 3120, 3240, 2535, 1815).fill(kWindowColour),
    roundRect("Shape7", 240, 3240, 2535, 1815).fill(kWindowColour),
    roundRect("Shape1", 8880, 960, 2535, 1815).fill(kWindowColour),
    roundRect("Shape6", 6000, 960, 2535, 1815).fill(kWindowColour),
    roundRect("Shape5", 3120, 960, 2535, 1815).fill(kWindowColour),
    roundRect("Shape2", 240, 960, 2535, 1815).fill(kWindowColour),
};
// clang-format on

// Names checked against the table when the program is built.
using Name = form::NameIn<kControls>;

inline constexpr form::WindowSpec kWindowSpec{.name = "mondai2",
                                              .caption = "４ヒントクイズ",
                                              .width = 11730,
                                              .height = 7185,
                                              .background = kWindow,
                                              .border = form::Border::FixedDialog};

// The answer buttons, in the order of the solutions' records.
inline constexpr Name kAnswerButtons[] = {"Command1", "Command2", "Command3", "Command4",
                                          "Command5", "Command6", "Command7"};
static_assert(std::size(kAnswerButtons) == data::kSolutionCount);
// The mask over cell k + 1 is number 10 + k.
inline constexpr Name kMasks[] = {"Text11", "Text12", "Text13", "Text14",
                                  "Text15", "Text16", "Text17", "Text18"};
// Banners of hints 1 to 4.
inline constexpr Name kBanners[] = {"Text24", "Text23", "Text22", kLastBanner};
// Fields 1 to 9: the answer row, then the eight cells.
inline constexpr Name kValues[] = {kAnswer, "Text2", "Text3", "Text4", "Text5",
                                   "Text6", "Text7", "Text8", "Text9"};
inline constexpr Name kCaptions[] = {"Textd1", "Textd2", "Textd3", "Textd4", "Textd5",
                                     "Textd6", "Textd7", "Textd8", "Textd9"};
static_assert(std::size(kValues) == data::kQuizFields && std::size(kCaptions) == data::kQuizFields);
static_assert(std::size(kMasks) == data::kHintCount);

} // namespace layouts::mondai2
