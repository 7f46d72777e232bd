#include "htmlhelp.h"

#include "helpwindow.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>

void* HtmlHelpA(QWidget* owner, const QString& fileName, unsigned command, quintptr data)
{
    using help::HelpWindow;
    if (command != help::kDisplayTopic || data != 0)
        return nullptr;

    const QString path = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
    // One window per file; a window closed by the learner (or gone with its owner) leaves a
    // null pointer behind, and the next call opens a fresh one.
    static QHash<QString, QPointer<HelpWindow>> windows;
    QPointer<HelpWindow>& window = windows[path];
    if (!window)
        window = new HelpWindow(fileName, path, owner);
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return window.data();
}
