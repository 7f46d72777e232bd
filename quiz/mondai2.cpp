#include "mondai2.h"

#include "popup.h"

#include "data/loaddata.h"
#include "data/pickrandom.h"
#include "data/study.h"
#include "data/studytables.h"
#include "form/messages.h"
#include "layouts/mondai2.h"
#include "platform/msgbox.h"
#include "platform/sound/mmcontrol.h"

#include <QAbstractButton>
#include <QTimer>

#include <iterator>
#include <memory>

namespace quiz {
namespace {

using namespace form;
using namespace layouts::mondai2;

// Where the pupil goes on after a hint or a wrong answer: the next hint button if one can be
// reached, otherwise the first answer button left.
// Every control the handlers name is looked up in the table when the program is built.
using Checked = form::Controls<kControls>;

constexpr Name kNextSteps[] = {kFirstHint, "Command12", "Command13", "Command14", "Command1", "Command2",
                               "Command3", "Command4",  "Command5",  "Command6",  "Command7"};

// The hint buttons in order: the range each one picks its cell from (hard cells first), its
// banner, and the button that comes after it.
struct HintRow {
    Name button;
    int lo, hi;
    Name banner;
    Name next = Name::none();
};
// clang-format off
constexpr HintRow kHints[] = {
    {kFirstHint,  7, 8, "Text24", "Command12"},
    {"Command12", 2, 3, "Text23", "Command13"},
    {"Command13", 4, 6, "Text22", "Command14"},
    {"Command14", 1, 1, kLastBanner},
};
// clang-format on

} // namespace

Mondai2::Mondai2(QWidget* owner, data::StudyTables& tables)
    : FormWindow(owner, kWindowSpec, kControls), m_form(form()), m_tables(tables)
{
    const Checked c(m_form);
    connect(c.get<QAbstractButton>(kStart), &QAbstractButton::clicked, this, &Mondai2::start);
    for (int n = 1; n <= int(std::size(kHints)); ++n)
        connect(c.get<QAbstractButton>(kHints[n - 1].button), &QAbstractButton::clicked, this,
                [this, n] { openHint(n); });
    for (int i = 0; i < int(std::size(kAnswerButtons)); ++i)
        connect(c.get<QAbstractButton>(kAnswerButtons[i]), &QAbstractButton::clicked, this,
                [this, i] { answer(i); });
    connect(c.get<QAbstractButton>(kBack), &QAbstractButton::clicked, this, &Mondai2::back);

    c.setTabOrder({kStart, kBack, kFirstHint, "Command12", "Command13", "Command14", "Command1", "Command2",
                   "Command3", "Command4", "Command5", "Command6", "Command7"},
                  {kSound});
    // A screen reader reads the cards one by one (mask, or caption and value), then the hint
    // button and the banner, the answer row, and the back button and the sound switch.
    std::vector<Name> reading = {"Text19", "Text25", kCover, kStart};
    for (std::size_t k = 0; k < std::size(kMasks); ++k)
        for (const Name& n : {kMasks[k], kCaptions[k + 1], kValues[k + 1]})
            reading.push_back(n);
    for (const HintRow& h : kHints)
        reading.push_back(h.button);
    reading.insert(reading.end(), std::begin(kBanners), std::end(kBanners));
    reading.push_back(kBlockedRow);
    reading.push_back(kWaitingRow);
    reading.insert(reading.end(), std::begin(kAnswerButtons), std::end(kAnswerButtons));
    reading.push_back(kBack);
    reading.push_back(kSound);
    c.setReadingOrder(reading);
    c.widget(kStart)->setFocus();
}

Mondai2::~Mondai2() = default;

Popup* Mondai2::atari() const { return m_atari; }
Popup* Mondai2::hazure() const { return m_hazure; }

void Mondai2::load()
{
    const Checked c(m_form);
    for (const Name& b : kAnswerButtons)
        c.hide(b);
    c.show(kFirstHint);
    for (const Name& b : std::initializer_list<Name>{"Command12", "Command13", "Command14", kBlockedRow,
                                                     "Text24", "Text23", "Text22", kLastBanner})
        c.hide(b);
    data::StudyTables& t = m_tables;
    if (data::loaddata(t.hdata, t.nrec).stop == data::StopReason::NotOpened)
        platform::fatal(QString::fromUtf8(kDataFileMissing));
    t.recno = data::kHeadingRecord;
    getdata2();
    tellGuide(true);
    // A screen reader calls each card's value by the card's heading, as read from the file.
    for (std::size_t f = 0; f < std::size(kValues); ++f)
        c.setAccessibleName(kValues[f], oneLine(c.text(kCaptions[f])));
}

void Mondai2::start()
{
    const Checked c(m_form);
    data::StudyTables& t = m_tables;
    // The question is read first, so that a data file gone since the window opened leaves the
    // window as it was. Nothing shows what is read until getdata1, so the pupil still sees the
    // steps below in their order.
    if (data::loaddata(t.qdata, t.nrec).stop == data::StopReason::NotOpened) {
        platform::messageBox(QString::fromUtf8(kDataFileMissing));
        return;
    }
    c.hide(kCover);
    for (const Name& m : kMasks)
        c.show(m);
    for (const Name& b : kAnswerButtons)
        c.show(b);
    c.show(kWaitingRow);
    for (const Name& b : kBanners)
        c.hide(b);
    t.recno = static_cast<qint16>(data::solutionRecord(data::pickrandom(1, data::kSolutionCount)));
    getdata1();
    c.hide(kStart);
    c.show(kFirstHint);
    tellGuide(false);
    c.focusFirst({kFirstHint});
}

// Hint n: one cell from the hint's own group, its banner, and the next hint button. The rows
// differ only where the first hint uncovers the answer row and where the last, having no
// button after it, clears the blocked row before hiding its own button.
void Mondai2::openHint(int n)
{
    const Checked c(m_form);
    const HintRow& h = kHints[n - 1];
    const int k = data::pickrandom(h.lo, h.hi);
    c.hide(kCover);
    c.hide(kMasks[k - 1]);
    if (n == 1)
        c.hide(kWaitingRow);
    if (!h.next)
        c.hide(kBlockedRow);
    c.hide(h.button);
    if (h.next) {
        c.show(h.next);
        c.hide(kBlockedRow);
    }
    for (const Name& b : kBanners)
        c.setShown(b, b.index() == h.banner.index());
    // The card just opened is told where the focus goes on, since nothing else moves there.
    c.focusFirst(kNextSteps, QStringLiteral("開いたヒント　%1：%2")
                                 .arg(oneLine(c.text(kCaptions[k])), oneLine(c.text(kValues[k]))));
}

void Mondai2::answer(int index)
{
    const Checked c(m_form);
    const Name& button = kAnswerButtons[index];
    // The caption as the program gives it, not as a widget style may have decorated it.
    if (c.text(kAnswer) != c.caption(button)) {
        showPopup(kHazure, m_hazure);
        // Before the fourth hint a wrong answer blocks the row until the next hint.
        c.setShown(kBlockedRow, !c.isShown(kLastBanner));
        c.hide(button);
        c.focusFirst(kNextSteps, QString::fromUtf8(kHazure.word));
    } else {
        showPopup(kAtari, m_atari); // it gives back the start button as it closes
        c.show(kWaitingRow);
        c.show(kCover);
        tellGuide(true);
        c.focusFirst({kStart}, QString::fromUtf8(kAtari.word));
    }
}

void Mondai2::showPopup(const PopupKind& kind, QPointer<Popup>& slot)
{
    Popup popup(kind, m_form, this);
    slot = &popup;
    popup.load();
    popup.exec();
}

// The guide texts, which a reader meets only by going round the window, are the window's
// description while the cover shows them, heard as the window opens or comes back after the
// popup; during a question they would be said again after every wrong answer.
void Mondai2::tellGuide(bool waiting)
{
    const Checked c(m_form);
    setAccessibleDescription(waiting ? c.text("Text25") + c.text(kCover) : QString());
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
    const Checked c(m_form);
    const data::StudyTables& t = m_tables;
    for (int f = 1; f <= int(std::size(kValues)); ++f)
        c.setText(kValues[f - 1], t.qdata.cell(t.recno, f));
}

void Mondai2::getdata2()
{
    const Checked c(m_form);
    const data::StudyTables& t = m_tables;
    for (int f = 1; f <= int(std::size(kCaptions)); ++f)
        c.setText(kCaptions[f - 1], t.hdata.cell(t.recno, f));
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
