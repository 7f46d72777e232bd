/*
 * Builds help files for tests by laying out a page, its companion files and a project file in a
 * folder, then running two external programs on them: a compiler and a header fixer. Each stage
 * needs the one before it, and a failure at a checked stage ends the work with an empty string.
 * pngOf makes image bytes in memory that can be passed in as a companion file.
 */
#include "helpfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

namespace helpfiles {
namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as a failure, as does a file that will not open.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString compileHelp(const QString& folder, const QByteArray& page, const QMap<QString, QByteArray>& others)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QByteArray project = "[OPTIONS]\nCompiled file=hostile.chm\nDefault topic=index.html\n"
                         "Language=0x411 Japanese\nTitle=Hostile\n\n[FILES]\nindex.html\n";
    bool ok = write(folder + QStringLiteral("/index.html"), page);
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        // Once ok is false the && skips the later writes. A key naming a subfolder fails here,
        // since folder alone was created.
        ok = ok && write(folder + u'/' + it.key(), it.value());
        project += it.key().toUtf8() + '\n';
    }
    ok = ok && write(folder + QStringLiteral("/hostile.hhp"), project);
    if (!ok)
        return {};
    QProcess compiler;
    compiler.setWorkingDirectory(folder);
    compiler.start(QStringLiteral(MIRETONA_CHMCMD),
                   {QStringLiteral("--no-html-scan"), QStringLiteral("--verbosity"), QStringLiteral("0"),
                    QStringLiteral("hostile.hhp")});
    // A 15 MB page takes the compiler well over a minute on a loaded machine.
    if (!compiler.waitForFinished(120000) || compiler.exitCode() != 0)
        return {};
    const QString chm = folder + QStringLiteral("/hostile.chm");
    if (QProcess::execute(QStringLiteral(MIRETONA_FIXCHMHEADER), {chm}) != 0)
        return {};
    return chm;
}

} // namespace helpfiles
