// Writes the table of CP932's double-byte characters, decoded with Qt's codec, as the body of a
// char16_t array: the data file reader includes it. Run when the program is built.

#include "cp932pairs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <cstdio>

using namespace data::cp932;

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp932gen OUTPUT\n");
        return 2;
    }
    QStringDecoder decoder("CP932", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        decoder = QStringDecoder("Shift_JIS", QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        // Without it every Shift_JIS data file would read as U+FFFD: no program is better.
        std::fprintf(stderr, "cp932gen: this Qt has no CP932 or Shift_JIS codec (Qt built without ICU?)\n");
        return 1;
    }
    const int count = kLeads * kTrails;
    QByteArray all(2 * count, Qt::Uninitialized);
    char* pair = all.data();
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (isCp932Lead(uchar(lead)) && isCp932Trail(uchar(trail))) {
                *pair++ = char(lead);
                *pair++ = char(trail);
            }
    const QString text = decoder.decode(all);
    QByteArray out;
    for (int k = 0; k < count; ++k) {
        // Every well-formed pair is one character; should the converter ever disagree, ask it
        // pair by pair, so that one odd pair cannot shift the rest.
        QChar c = QChar::ReplacementCharacter;
        if (text.size() == count) {
            c = text.at(k);
        } else {
            const QString one = decoder.decode(QByteArrayView(all).sliced(2 * k, 2));
            if (one.size() == 1)
                c = one.front();
        }
        // ICU marks an illegal sequence with a control character, and no pair stands for one
        // or for half of a surrogate pair.
        if (c.unicode() < 0x20 || c.isSurrogate())
            c = QChar::ReplacementCharacter;
        out += "0x" + QByteArray::number(c.unicode(), 16) + (k % 12 == 11 ? ",\n" : ", ");
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
        std::fprintf(stderr, "cp932gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
