#include "mondai1.h"

#include "data/loaddata.h"
#include "data/pickrandom.h"
#include "data/study.h"
#include "data/studytables.h"

#include "form/form.h"
#include "form/messages.h"
#include "layouts/mondai1.h"
#include "platform/msgbox.h"

#include <QPushButton>

#include <iterator>
#include <memory>

namespace practice {
namespace {

using namespace form;
using namespace layouts::mondai1;

// Every control the handlers name is looked up in the table when the program is built.
using Checked = form::Controls<kControls>;

// The solutions' buttons, in the order of their records.
constexpr Name kSolutionButtons[] = {"Command12", "Command13", "Command14", "Command15",
                                     "Command16", "Command17", "Command18"};
static_assert(std::size(kSolutionButtons) == data::kSolutionCount);

} // namespace

Mondai1::Mondai1(QWidget* owner, data::StudyTables& tables)
    : FormWindow(owner, kWindow, kControls), m_tables(tables)
{
    const Checked c(form());
    c.setTabOrder({kRandom, "Command12", "Command13", "Command14", "Command15", "Command16", "Command17",
                   "Command18", kBack, "Command2", "Command3", "Command4", "Command5", "Command6", "Command7",
                   "Command8", "Command9", "Command10"});

    for (int n = 1; n <= data::kSolutionCount; ++n)
        connect(c.get<QPushButton>(kSolutionButtons[n - 1]), &QPushButton::clicked, this,
                [this, record = static_cast<qint16>(data::solutionRecord(n))] { chooseSolution(record); });
    connect(c.get<QPushButton>(kRandom), &QPushButton::clicked, this, &Mondai1::chooseAtRandom);
    for (int r = 1; r < int(std::size(kRows)); ++r)
        connect(c.get<QPushButton>(kRows[r].reveal), &QPushButton::clicked, this, [this, r] { reveal(r); });
    connect(c.get<QPushButton>(kBack), &QPushButton::clicked, this, &QDialog::reject);

    // A screen reader reads the button column first, then the study area row by row: the
    // caption, the mask or the value, the row's "→".
    std::vector<Name> reading = {kRandom,     "Command12", "Command13", "Command14", "Command15", "Command16",
                                 "Command17", "Command18", kBack,       "cover",     "Text25"};
    for (const Row& row : kRows)
        for (const Name& n : {row.caption, row.mask, row.value, row.reveal})
            if (n)
                reading.push_back(n);
    c.setReadingOrder(reading);

    c.widget(kRandom)->setFocus();
}

void Mondai1::load()
{
    if (data::loaddata(m_tables.hdata, m_tables.nrec).stop == data::StopReason::NotOpened)
        platform::fatal(QString::fromUtf8(kDataFileMissing));
    m_tables.recno = data::kHeadingRecord;
    getdata2();
    nameRows();
    // The guide texts, which a reader meets only by going round the window, are the window's
    // description, heard as it opens.
    const Checked c(form());
    setAccessibleDescription(c.text("Text25") + c.text("cover"));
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
    const Checked c(form());
    const Row& row = kRows[index];
    c.hide(row.mask);
    // The rows below first, then those above that were passed by.
    std::vector<Name> next;
    for (std::size_t k = 1; k < kMaskedRows.size(); ++k) {
        const Row& r = kMaskedRows[(std::size_t(index) - 1 + k) % kMaskedRows.size()];
        if (c.isShown(r.mask))
            next.push_back(r.reveal);
    }
    next.push_back(kRandom);
    c.focusFirst(next, oneLine(c.text(row.caption)) + QStringLiteral("：") + oneLine(c.text(row.value)));
}

// A screen reader calls each row's boxes and its "→" by the row's caption, as read from the
// data file: "溶質（状態）を表示".
void Mondai1::nameRows()
{
    const Checked c(form());
    for (const Row& row : kRows) {
        const QString caption = oneLine(c.text(row.caption));
        c.setAccessibleName(row.value, caption);
        if (!row.reveal)
            continue;
        c.setAccessibleName(row.reveal, stem(caption) + QStringLiteral("を表示"));
        c.setAccessibleName(row.mask, stem(caption) + QStringLiteral("の答えを書く欄"));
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
    m_tables.recno = static_cast<qint16>(data::solutionRecord(data::pickrandom(1, data::kSolutionCount)));
    getdata1();
    focusFirstReveal();
}

// The pupil chose a solution to recall: the work goes on at the first row's "→", which tells
// the solution now studied (the random button's choice is seen only in the first row).
void Mondai1::focusFirstReveal()
{
    const Checked c(form());
    c.focusFirst({kMaskedRows.front().reveal},
                 oneLine(c.text(kRows[0].caption)) + QStringLiteral("：") + oneLine(c.text(kRows[0].value)));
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
    const Checked c(form());
    c.hide("cover");
    for (const Row& row : kMaskedRows)
        c.show(row.mask);
    return true;
}

void Mondai1::getdata()
{
    const Checked c(form());
    for (int field = 1; field <= data::kPracticeFields; ++field)
        c.setText(kRows[field - 1].value, m_tables.qdata.cell(m_tables.recno, field));
}

void Mondai1::getdata1() { getdata(); }

void Mondai1::getdata2()
{
    const Checked c(form());
    for (int field = 1; field <= data::kPracticeFields; ++field)
        c.setText(kRows[field - 1].caption, m_tables.hdata.cell(m_tables.recno, field));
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
