#include "mondai1.h"

#include "data/loaddata.h"
#include "data/pickrandom.h"
#include "data/studytables.h"

#include "form/form.h"
#include "form/messages.h"
#include "platform/msgbox.h"

#include <QPushButton>

#include <memory>

namespace practice {
namespace {

using namespace form;

constexpr int kWhite = 0xFFFFFF, kMask = 0xE0E0E0, kLightGreen = 0xC0FFC0, kFrameGrey = 0x808080;

// The controls the handlers name more than once.
constexpr char kRandom[] = "Command11";
constexpr char kBack[] = "Command19";

const form::WindowSpec kWindow{.name = "mondai1",
                               .caption = "暗記練習",
                               .width = 11730,
                               .height = 7185,
                               .background = 0xC0C0FF,
                               .border = form::Border::FixedDialog,
                               .icon = false};

constexpr Control caption(const char* name, int y, int h = 255)
{
    return textBox(name, 2280, y, 2295, h).readOnly().right().back(kWhite).font(12).named("項目名");
}
constexpr Control value(const char* name, int y)
{
    return textBox(name, 5520, y, 5895, 255).readOnly().back(kWhite).font(12);
}
constexpr Control mask(const char* name, int y, int h = 255)
{
    return textBox(name, 5520, y, 5895, h).back(kMask);
}
constexpr Control solution(const char* name, int y, const char* text)
{
    return button(name, 360, y, 1335, 375, text);
}
constexpr Control reveal(const char* name, int y, int h = 375) { return button(name, 4680, y, 735, h, "→"); }

// clang-format off
const Control kControls[] = {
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
    solution("Command18", 5040, "石灰水"),
    solution("Command17", 4440, "アンモニア水"),
    solution("Command16", 3840, "塩酸"),
    solution("Command15", 3240, "硫酸銅水溶液"),
    solution("Command14", 2640, "炭酸水"),
    solution("Command13", 2040, "砂糖水"),
    solution("Command12", 1440, "食塩水"),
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
struct Row {
    const char* caption;
    const char* value;
    const char* reveal;
    const char* mask;
};
// clang-format off
const Row kRows[data::kFieldsPerRecord] = {
    {"Textd1",  "Text1",  nullptr,     nullptr},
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
constexpr std::span<const Row> kMaskedRows = std::span(kRows).subspan(1);

// The data file keeps the solutions in this fixed order, records 2 to 8.
struct Solution {
    const char* button;
    qint16 record;
};
// clang-format off
constexpr Solution kSolutions[] = {
    {"Command12", 2}, {"Command13", 3}, {"Command14", 4}, {"Command15", 5},
    {"Command16", 6}, {"Command17", 7}, {"Command18", 8},
};
// clang-format on

} // namespace

Mondai1::Mondai1(QWidget* owner, data::StudyTables& tables)
    : FormWindow(owner, kWindow, kControls), m_tables(tables)
{
    form().setTabOrder({kRandom, "Command12", "Command13", "Command14", "Command15", "Command16", "Command17",
                        "Command18", kBack, "Command2", "Command3", "Command4", "Command5", "Command6",
                        "Command7", "Command8", "Command9", "Command10"});

    for (const Solution& s : kSolutions)
        connect(form().get<QPushButton>(s.button), &QPushButton::clicked, this,
                [this, record = s.record] { chooseSolution(record); });
    connect(form().get<QPushButton>(kRandom), &QPushButton::clicked, this, &Mondai1::chooseAtRandom);
    for (int r = 1; r < int(std::size(kRows)); ++r)
        connect(form().get<QPushButton>(kRows[r].reveal), &QPushButton::clicked, this,
                [this, r] { reveal(r); });
    connect(form().get<QPushButton>(kBack), &QPushButton::clicked, this, &QDialog::reject);

    // A screen reader reads the button column first, then the study area row by row: the
    // caption, the mask or the value, the row's "→".
    std::vector<const char*> reading = {kRandom,     "Command12", "Command13", "Command14",
                                        "Command15", "Command16", "Command17", "Command18",
                                        kBack,       "cover",     "Text25"};
    for (const Row& row : kRows)
        for (const char* n : {row.caption, row.mask, row.value, row.reveal})
            if (n)
                reading.push_back(n);
    form().setReadingOrder(std::move(reading));

    form().widget(kRandom)->setFocus();
}

void Mondai1::load()
{
    if (data::loaddata(m_tables.hdata, m_tables.nrec).stop == data::StopReason::NotOpened)
        platform::fatal(QString::fromUtf8(kDataFileMissing));
    m_tables.recno = 1;
    getdata2();
    nameRows();
    // The guide texts, which a reader meets only by going round the window, are the window's
    // description, heard as it opens.
    setAccessibleDescription(form().text("Text25") + form().text("cover"));
}

// A caption as the start of a name: the data file's "加熱してかわかすと" leads into its
// value on screen, but "加熱してかわかすとを表示" is no name.
static QString stem(QString caption)
{
    if (caption.endsWith(QChar(u'と')))
        caption.chop(1);
    return caption;
}

// The value is heard at once: the focus goes on to the next row still covered, or to the
// random button once every row is open, telling the value just uncovered as it arrives.
void Mondai1::reveal(int index)
{
    const Row& row = kRows[index];
    form().hide(row.mask);
    // The rows below first, then those above that were passed by.
    std::vector<const char*> next;
    for (std::size_t k = 1; k < kMaskedRows.size(); ++k) {
        const Row& r = kMaskedRows[(std::size_t(index) - 1 + k) % kMaskedRows.size()];
        if (form().isShown(r.mask))
            next.push_back(r.reveal);
    }
    next.push_back(kRandom);
    form().focusFirst(next, oneLine(form().text(row.caption)) + QStringLiteral("：") +
                                oneLine(form().text(row.value)));
}

// A screen reader calls each row's boxes and its "→" by the row's caption, as read from the
// data file: "溶質（状態）を表示".
void Mondai1::nameRows()
{
    for (const Row& row : kRows) {
        const QString caption = oneLine(form().text(row.caption));
        form().setAccessibleName(row.value, caption);
        if (!row.reveal)
            continue;
        form().setAccessibleName(row.reveal, stem(caption) + QStringLiteral("を表示"));
        form().setAccessibleName(row.mask, stem(caption) + QStringLiteral("の答えを書く欄"));
    }
}

void Mondai1::chooseSolution(qint16 record)
{
    if (!startQuestion())
        return;
    m_tables.recno = record;
    getdata();
    focusFirstReveal();
}

void Mondai1::chooseAtRandom()
{
    if (!startQuestion())
        return;
    m_tables.recno = static_cast<qint16>(data::pickrandom(1, 7) + 1);
    getdata1();
    focusFirstReveal();
}

// The pupil chose a solution to recall: the work goes on at the first row's "→", which tells
// the solution now studied (the random button's choice is seen only in the first row).
void Mondai1::focusFirstReveal()
{
    form().focusFirst({kMaskedRows.front().reveal}, oneLine(form().text(kRows[0].caption)) +
                                                        QStringLiteral("：") +
                                                        oneLine(form().text(kRows[0].value)));
}

// The question table is read before anything on screen changes: if the data file has gone
// since the window loaded, the pupil is told, the program carries on and the window stays
// exactly as it was (a read that cannot open the file leaves the table untouched).
bool Mondai1::startQuestion()
{
    if (data::loaddata(m_tables.qdata, m_tables.nrec).stop == data::StopReason::NotOpened) {
        platform::messageBox(QString::fromUtf8(kDataFileMissing));
        return false;
    }
    form().hide("cover");
    for (const Row& row : kMaskedRows)
        form().show(row.mask);
    return true;
}

void Mondai1::getdata()
{
    for (int field = 1; field <= data::kFieldsPerRecord; ++field)
        form().setText(kRows[field - 1].value, m_tables.qdata.cell(m_tables.recno, field));
}

void Mondai1::getdata1() { getdata(); }

void Mondai1::getdata2()
{
    for (int field = 1; field <= data::kFieldsPerRecord; ++field)
        form().setText(kRows[field - 1].caption, m_tables.hdata.cell(m_tables.recno, field));
}

void openMondai1(QWidget* owner, data::StudyTables& tables)
{
    Mondai1 window(owner, tables);
    window.load();
    window.exec();
}

void prepareFirstOpening(QWidget* owner)
{
    // The real window over the real owner, so that it takes the owner's screen and fonts, but
    // on tables of its own and without its load: the warm-up reads no file, and the tables the
    // program keeps stay as the last opening left them.
    data::StudyTables scratch;
    form::prepareByDrawing([owner, &scratch] { return std::make_unique<Mondai1>(owner, scratch); });
}

} // namespace practice
