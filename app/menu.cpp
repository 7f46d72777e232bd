#include "menu.h"

#include "ver.h"

#include "help/htmlhelp.h"
#include "platform/endprogram.h"
#include "platform/msgbox.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace app {

void buildMenu(QMainWindow* main, const QString& helpfile)
{
    QMenuBar* bar = main->menuBar();
    QMenu* faileme = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    faileme->setObjectName(QStringLiteral("faileme"));
    QAction* end = faileme->addAction(QStringLiteral("終了(&X)"));
    end->setObjectName(QStringLiteral("endme"));
    QObject::connect(end, &QAction::triggered, main, [] { endme(); });

    QMenu* help = bar->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    help->setObjectName(QStringLiteral("help"));
    QAction* helpAction = help->addAction(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    helpAction->setObjectName(QStringLiteral("helpme"));
    QObject::connect(helpAction, &QAction::triggered, main, [main, &helpfile] { helpme(main, helpfile); });
    QAction* about = help->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
    about->setObjectName(QStringLiteral("verme"));
    QObject::connect(about, &QAction::triggered, main, [main] { verme(main); });
}

void endme()
{
    // The question ends with one carriage return, as the program has always asked it.
    using platform::Buttons, platform::Icon, platform::Answer;
    if (platform::messageBox(QStringLiteral("終了しますか？\r"), Buttons::YesNo, Icon::Question,
                             QStringLiteral("終了")) == Answer::Yes)
        platform::endProgram();
}

void helpme(QMainWindow* main, const QString& helpfile)
{
    // The viewer reports nothing back worth acting on; it shows its own message on failure.
    HtmlHelpA(main, helpfile, help::kDisplayTopic, 0);
}

void verme(QMainWindow* main)
{
    Ver ver(main);
    ver.exec();
}

} // namespace app
