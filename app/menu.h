#pragma once

#include <QString>

class QMainWindow;

namespace app {

// The menu bar: ﾌｧｲﾙ / 終了, ﾍﾙﾌﾟ / ﾍﾙﾌﾟ and ﾊﾞｰｼﾞｮﾝ情報.
void buildMenu(QMainWindow* main, const QString& helpfile);

// 終了: asks first; Yes ends the program at once.
void endme();
// ﾍﾙﾌﾟ: the help file in the help viewer, owned by the main window.
void helpme(QMainWindow* main, const QString& helpfile);
// ﾊﾞｰｼﾞｮﾝ情報: the About window, modal over the main window.
void verme(QMainWindow* main);

} // namespace app
