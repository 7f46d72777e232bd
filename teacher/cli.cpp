#include "cli.h"

namespace teacher {

QString findingLine(const QString& file, const Finding& f)
{
    QString message = f.message;
    // One finding, one line: a line break quoted from the file would look like a new finding.
    message.replace(QLatin1String("\r\n"), QLatin1String("↵"))
        .replace(QLatin1Char('\r'), u'↵')
        .replace(QLatin1Char('\n'), u'↵');
    if (f.line <= 0)
        return QStringLiteral("%1: %2: %3").arg(file, severityWord(f.severity), message);
    return QStringLiteral("%1:%2:%3: %4: %5")
        .arg(file)
        .arg(f.line)
        .arg(f.column)
        .arg(severityWord(f.severity), message);
}

int exitStatus(const CheckResult& result)
{
    switch (result.worst()) {
    case Severity::Error:
        return 2;
    case Severity::Warning:
        return 1;
    case Severity::Information:
        break;
    }
    return 0;
}

} // namespace teacher
