#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QSize>
#include <QString>

namespace helpfiles {

// A solid rectangle of one colour, as PNG bytes.
[[nodiscard]] QByteArray pngOf(QSize size, QColor colour);

// Compiles a help file of one page (index.html) and the given other files (name to bytes) in
// folder, emptied first, the way the build compiles ours; returns its path, or an empty string
// if a file could not be written or the compiler failed. The file is named hostile.chm, the
// name pages made to reach outside it may give for themselves.
[[nodiscard]] QString compileHelp(const QString& folder, const QByteArray& page,
                                  const QMap<QString, QByteArray>& others = {});

} // namespace helpfiles
