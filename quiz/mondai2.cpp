#include "mondai2.h"

#include "popup.h"

#include "data/loaddata.h"
#include "data/pickrandom.h"
#include "data/studytables.h"
#include "form/messages.h"
#include "platform/msgbox.h"
#include "platform/sound/mmcontrol.h"

#include <QAbstractButton>
#include <QTimer>

#include <cstring>
#include <iterator>
#include <memory>

namespace quiz {
namespace {

using namespace form;

constexpr int kWindow = 0xC0C0FF, kGrey = 0x808080, kWhite = 0xFFFFFF, kBanner = 0x8080FF;

// The controls the handlers name more than once (kStart and kSound are in popup.h: the popups
// reach them too).
constexpr char kBack[] = "Command19";
constexpr char kCover[] = "cover";       // over the hint area between questions
constexpr char kWaitingRow[] = "Text10"; // over the answer row until the first hint
constexpr char kBlockedRow[] = "Text20"; // over the answer row after a wrong answer
constexpr char kLastBanner[] = "Text21"; // the fourth hint's: wrong answers no longer block
constexpr char kFirstHint[] = "Command11";
constexpr char kAnswer[] = "Text1";

// Top of the stacking order first. The stacking makes the rules of answering: Text10 and
// Text20 lie over the whole answer row; the start button over cover over the hint buttons,
// and hint 1 over 2 over 3 over 4, so the pupil reaches the start button if it is shown, else
// the lowest-numbered hint button shown.
// clang-format off
const Control kControls[] = {
    checkBox(kSound, 2160, 6480, 1575, 375, "サウンドあり").back(kWindow).ticked(),
    textBox(kWaitingRow, 120, 5400, 11415, 855).readOnly().centre().back(kWindow).fore(kGrey).named("空欄"),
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
    textBox("Text19", 2400, 120, 8295, 300).readOnly().centre().back(kWindow).fore(kGrey).named("空欄"),
    textBox(kCover, 120, 480, 11415, 4695, "下のボタンを押して始めましょう。")
        .named("案内").readOnly().centre().back(kWindow).fore(kGrey),
    button(kFirstHint, 5040, 2820, 1575, 375, "第１ヒント"),
    button("Command12", 5040, 2820, 1575, 375, "第２ヒント"),
    button("Command13", 5040, 2820, 1575, 375, "第３ヒント"),
    button("Command14", 5040, 2820, 1575, 375, "第４ヒント"),
    button("Command1", 360, 5880, 1455, 375, "食塩水"),
    button("Command7", 9720, 5880, 1455, 375, "石灰水"),
    button("Command6", 8160, 5880, 1455, 375, "アンモニア水"),
    button("Command5", 6600, 5880, 1455, 375, "塩酸"),
    button("Command4", 5040, 5880, 1455, 375, "硫酸銅水溶液"),
    button("Command3", 3480, 5880, 1455, 375, "炭酸水"),
    button("Command2", 1920, 5880, 1455, 375, "砂糖水"),
    textBox("Text12", 3120, 960, 2535, 1815).back(kWindow).named("伏せたカード2"),
    textBox("Text13", 6000, 960, 2535, 1815).back(kWindow).named("伏せたカード3"),
    textBox("Text14", 8880, 960, 2535, 1815).back(kWindow).named("伏せたカード4"),
    textBox("Text18", 8880, 3240, 2535, 1815).back(kWindow).named("伏せたカード8"),
    textBox("Text17", 6000, 3240, 2535, 1815).back(kWindow).named("伏せたカード7"),
    textBox("Text16", 3120, 3240, 2535, 1815).back(kWindow).named("伏せたカード6"),
    textBox("Text15", 240, 3240, 2535, 1815).back(kWindow).named("伏せたカード5"),
    textBox("Text11", 240, 960, 2535, 1815).back(kWindow).named("伏せたカード1"),
    textBox(kAnswer, 4800, 120, 5895, 255).readOnly().back(kWhite).fore(0xFF0000).font(12),
    textBox("Textd1", 2400, 120, 2295, 255).readOnly().right().back(kWhite).fore(0xFF0000).font(12).named("項目名"),
    button(kBack, 360, 6480, 1455, 375, "戻る").cancel(),
    textBox("Text2", 360, 1440, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text3", 3240, 1440, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text4", 6120, 1440, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text5", 9000, 1440, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text6", 360, 3720, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text7", 3240, 3720, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text8", 6120, 3720, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Text9", 9000, 3720, 2295, 855).readOnly().multiLine().back(kWhite).font(12),
    textBox("Textd2", 360, 1080, 2295, 255).readOnly().back(kWhite).font(12).named("項目名"),
    textBox("Textd3", 3240, 1080, 2295, 255).readOnly().back(kWhite).font(12).named("項目名"),
    textBox("Textd4", 6120, 1080, 2295, 255).readOnly().back(kWhite).font(12).named("項目名"),
    textBox("Textd5", 9000, 1080, 2295, 255).readOnly().back(kWhite).font(12).named("項目名"),
    textBox("Textd6", 360, 3360, 2295, 255).readOnly().back(kWhite).font(12).named("項目名"),
    textBox("Textd7", 3240, 3360, 2295, 255).readOnly().back(kWhite).font(12).named("項目名"),
    textBox("Textd8", 6120, 3360, 2295, 255).readOnly().back(kWhite).font(12).named("項目名"),
    textBox("Textd9", 9000, 3360, 2295, 255).readOnly().back(kWhite).font(12).named("項目名"),
    textBox("Text25", 240, 480, 11175, 330, "４つのヒントから、水溶液の名前を当てよう。")
        .named("説明").centre().border().back(kBanner).fore(kWhite).font(11.25),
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

const form::WindowSpec kWindowSpec{.name = "mondai2",
                                   .caption = "４ヒントクイズ",
                                   .width = 11730,
                                   .height = 7185,
                                   .background = kWindow,
                                   .border = form::Border::FixedDialog};

constexpr const char* kAnswerButtons[] = {"Command1", "Command2", "Command3", "Command4",
                                          "Command5", "Command6", "Command7"};
// The mask over cell k + 1 is number 10 + k.
constexpr const char* kMasks[] = {"Text11", "Text12", "Text13", "Text14",
                                  "Text15", "Text16", "Text17", "Text18"};
// Banners of hints 1 to 4.
constexpr const char* kBanners[] = {"Text24", "Text23", "Text22", kLastBanner};
// Fields 1 to 9: the answer row, then the eight cells.
constexpr const char* kValues[] = {kAnswer, "Text2", "Text3", "Text4", "Text5",
                                   "Text6", "Text7", "Text8", "Text9"};
constexpr const char* kCaptions[] = {"Textd1", "Textd2", "Textd3", "Textd4", "Textd5",
                                     "Textd6", "Textd7", "Textd8", "Textd9"};

// Where the pupil goes on after a hint or a wrong answer: the next hint button if one can be
// reached, otherwise the first answer button left.
constexpr const char* kNextSteps[] = {kFirstHint, "Command12", "Command13", "Command14",
                                      "Command1", "Command2",  "Command3",  "Command4",
                                      "Command5", "Command6",  "Command7"};

// The hint buttons in order: the range each one picks its cell from (hard cells first), its
// banner, and the button that comes after it.
struct HintRow {
    const char* button;
    int lo, hi;
    const char* banner;
    const char* next;
};
// clang-format off
constexpr HintRow kHints[] = {
    {kFirstHint,  7, 8, "Text24", "Command12"},
    {"Command12", 2, 3, "Text23", "Command13"},
    {"Command13", 4, 6, "Text22", "Command14"},
    {"Command14", 1, 1, kLastBanner, nullptr},
};
// clang-format on

} // namespace

Mondai2::Mondai2(QWidget* owner, data::StudyTables& tables)
    : FormWindow(owner, kWindowSpec, kControls), m_form(form()), m_tables(tables)
{
    connect(m_form.get<QAbstractButton>(kStart), &QAbstractButton::clicked, this, &Mondai2::start);
    for (int n = 1; n <= int(std::size(kHints)); ++n)
        connect(m_form.get<QAbstractButton>(kHints[n - 1].button), &QAbstractButton::clicked, this,
                [this, n] { openHint(n); });
    for (const char* b : kAnswerButtons)
        connect(m_form.get<QAbstractButton>(b), &QAbstractButton::clicked, this, [this, b] { answer(b); });
    connect(m_form.get<QAbstractButton>(kBack), &QAbstractButton::clicked, this, &Mondai2::back);

    // Tab goes to what can be pressed or read: not to the cover, the masks, the blank boxes or
    // the captions, which a reader would meet as silent stops.
    for (const char* n : {kCover, kWaitingRow, "Text19"})
        m_form.widget(n)->setFocusPolicy(Qt::NoFocus);
    for (const char* n : kMasks)
        m_form.widget(n)->setFocusPolicy(Qt::NoFocus);
    for (const char* n : kCaptions)
        m_form.widget(n)->setFocusPolicy(Qt::NoFocus);
    m_form.setTabOrder({kStart, kBack, kFirstHint, "Command12", "Command13", "Command14", "Command1",
                        "Command2", "Command3", "Command4", "Command5", "Command6", "Command7"},
                       {kSound});
    // A screen reader reads the cards one by one (mask, or caption and value), then the hint
    // button and the banner, the answer row, and the back button and the sound switch.
    std::vector<const char*> reading = {"Text19", "Text25", kCover, kStart};
    for (std::size_t k = 0; k < std::size(kMasks); ++k)
        for (const char* n : {kMasks[k], kCaptions[k + 1], kValues[k + 1]})
            reading.push_back(n);
    for (const HintRow& h : kHints)
        reading.push_back(h.button);
    reading.insert(reading.end(), std::begin(kBanners), std::end(kBanners));
    reading.push_back(kBlockedRow);
    reading.push_back(kWaitingRow);
    reading.insert(reading.end(), std::begin(kAnswerButtons), std::end(kAnswerButtons));
    reading.push_back(kBack);
    reading.push_back(kSound);
    m_form.setReadingOrder(std::move(reading));
    m_form.widget(kStart)->setFocus();
}

Mondai2::~Mondai2() = default;

Popup* Mondai2::atari() const { return m_atari; }
Popup* Mondai2::hazure() const { return m_hazure; }

void Mondai2::load()
{
    for (const char* b : kAnswerButtons)
        m_form.hide(b);
    m_form.show(kFirstHint);
    for (const char* b :
         {"Command12", "Command13", "Command14", kBlockedRow, "Text24", "Text23", "Text22", kLastBanner})
        m_form.hide(b);
    data::StudyTables& t = m_tables;
    if (data::loaddata(t.hdata, t.nrec).stop == data::StopReason::NotOpened)
        platform::fatal(QString::fromUtf8(kDataFileMissing));
    t.recno = 1;
    getdata2();
    // The guide texts, which a reader meets only by going round the window, are the window's
    // description, heard as it opens.
    setAccessibleDescription(m_form.text("Text25") + m_form.text(kCover));
    // A screen reader calls each card's value by the card's heading, as read from the file.
    for (std::size_t f = 0; f < std::size(kValues); ++f)
        m_form.setAccessibleName(kValues[f], oneLine(m_form.text(kCaptions[f])));
}

void Mondai2::start()
{
    data::StudyTables& t = m_tables;
    // The question is read first, so that a data file gone since the window opened leaves the
    // window as it was. Nothing shows what is read until getdata1, so the pupil still sees the
    // steps below in their order.
    if (data::loaddata(t.qdata, t.nrec).stop == data::StopReason::NotOpened) {
        platform::messageBox(QString::fromUtf8(kDataFileMissing));
        return;
    }
    m_form.hide(kCover);
    for (const char* m : kMasks)
        m_form.show(m);
    for (const char* b : kAnswerButtons)
        m_form.show(b);
    m_form.show(kWaitingRow);
    for (const char* b : kBanners)
        m_form.hide(b);
    t.recno = static_cast<qint16>(data::pickrandom(1, 7) + 1);
    getdata1();
    m_form.hide(kStart);
    m_form.show(kFirstHint);
    m_form.focusFirst({kFirstHint});
}

// Hint n: one cell from the hint's own group, its banner, and the next hint button. The rows
// differ only where the first hint uncovers the answer row and where the last, having no
// button after it, clears the blocked row before hiding its own button.
void Mondai2::openHint(int n)
{
    const HintRow& h = kHints[n - 1];
    const int k = data::pickrandom(h.lo, h.hi);
    m_form.hide(kCover);
    m_form.hide(kMasks[k - 1]);
    if (n == 1)
        m_form.hide(kWaitingRow);
    if (!h.next)
        m_form.hide(kBlockedRow);
    m_form.hide(h.button);
    if (h.next) {
        m_form.show(h.next);
        m_form.hide(kBlockedRow);
    }
    for (const char* b : kBanners)
        m_form.setShown(b, std::strcmp(b, h.banner) == 0);
    // The card just opened is told where the focus goes on, since nothing else moves there.
    m_form.focusFirst(kNextSteps,
                      QStringLiteral("開いたヒント　%1：%2")
                          .arg(oneLine(m_form.text(kCaptions[k])), oneLine(m_form.text(kValues[k]))));
}

void Mondai2::answer(const char* button)
{
    // The caption as the program gives it, not as a widget style may have decorated it.
    if (m_form.text(kAnswer) != m_form.caption(button)) {
        showPopup(kHazure, m_hazure);
        // Before the fourth hint a wrong answer blocks the row until the next hint.
        m_form.setShown(kBlockedRow, !m_form.isShown(kLastBanner));
        m_form.hide(button);
        m_form.focusFirst(kNextSteps, QString::fromUtf8(kHazure.word));
    } else {
        showPopup(kAtari, m_atari); // it gives back the start button as it closes
        m_form.show(kWaitingRow);
        m_form.show(kCover);
        m_form.focusFirst({kStart}, QString::fromUtf8(kAtari.word));
    }
}

void Mondai2::showPopup(const PopupKind& kind, QPointer<Popup>& slot)
{
    Popup popup(kind, m_form, this);
    slot = &popup;
    popup.load();
    popup.exec();
}

void Mondai2::back()
{
    for (Popup* p : {m_atari.data(), m_hazure.data()})
        if (p)
            p->player().setCommand(platform::SoundCommand::Close);
    close();
}

void Mondai2::getdata1()
{
    const data::StudyTables& t = m_tables;
    for (int f = 1; f <= int(std::size(kValues)); ++f)
        m_form.setText(kValues[f - 1], t.qdata.cell(t.recno, f));
}

void Mondai2::getdata2()
{
    const data::StudyTables& t = m_tables;
    for (int f = 1; f <= int(std::size(kCaptions)); ++f)
        m_form.setText(kCaptions[f - 1], t.hdata.cell(t.recno, f));
}

void openMondai2(QWidget* owner, data::StudyTables& tables)
{
    Mondai2 window(owner, tables);
    window.load();
    // Loading the sound libraries on their thread competes with building and drawing the
    // window, and on a small machine with the X server drawing its first frame: it starts a
    // moment after the window has painted, still long before a pupil can give a first answer.
    form::afterFirstPaint(&window,
                          [&window] { QTimer::singleShot(250, &window, &platform::preloadWaveModule); });
    window.exec();
}

void prepareFirstOpening(QWidget* owner)
{
    // The real window over the real owner, so that it takes the owner's screen and fonts, but
    // on tables of its own and without its load: the warm-up reads no file, and the tables the
    // program keeps stay as the last opening left them.
    data::StudyTables scratch;
    form::prepareByDrawing([owner, &scratch] { return std::make_unique<Mondai2>(owner, scratch); });
}

} // namespace quiz
