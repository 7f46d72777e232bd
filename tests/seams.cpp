/*
 * Puts recording handlers in place of the program's message boxes and its ending while a
 * RecordedSeams lives, and takes them out when it goes. It also supplies an expected box and a
 * printer for comparisons.
 */
#include "seams.h"

#include "platform/endprogram.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace testsupport {

RecordedSeams::RecordedSeams()
{
    // Both handlers capture this, which is why the destructor must clear them.
    platform::setMessageBoxHandler([this](const platform::MessageBoxCall& call) {
        boxes << call;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                visibleWhenAsked << w->objectName();
        return answer;
    });
    platform::setEndHandler([this] { ++ends; });
}

RecordedSeams::~RecordedSeams()
{
    platform::setMessageBoxHandler({});
    platform::setEndHandler({});
}

void RecordedSeams::clear()
{
    answer = platform::Answer::Ok;
    boxes.clear();
    visibleWhenAsked.clear();
    ends = 0;
}

platform::MessageBoxCall dataFileMissingBox()
{
    return {QStringLiteral("読み込みに必要なCSVファイルが見つかりません。"), platform::Buttons::OkOnly,
            platform::Icon::None, QStringLiteral("miretona")};
}

} // namespace testsupport

namespace platform {
// Placed in the namespace of MessageBoxCall so that Qt Test finds it by argument lookup.
char* toString(const MessageBoxCall& call)
{
    return QTest::toString(QStringLiteral("\"%1\" buttons %2 icon %3 title \"%4\"")
                               .arg(call.text)
                               .arg(int(call.buttons))
                               .arg(int(call.icon))
                               .arg(call.title));
}
} // namespace platform
