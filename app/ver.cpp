#include "ver.h"

#include "smallwindow.h"
#include "version.h"

#include "form/names.h"

#include <QPushButton>

namespace app {
namespace {

using namespace form;

constexpr form::WindowSpec kWindow =
    smallWindow("ver", "バージョン情報", 2565, form::Border::FixedSingle, true);

// clang-format off
constexpr Control kControls[] = {
    button("Command1", 1320, 2040, 1095, 375, "OK"),
    picture("Image1", 240, 480, 480, 480),
    roundRect("Shape2", 960, 240, 2535, 975).colour(0x000080).width(2),
    line("Line4", 120, 1800, 3600, 1800).colour(0xFFFFFF).width(1),
    line("Line3", 3600, 1800, 120, 1800).colour(0x8080FF).width(2),
    label("Label3", 1080, 840, 2280, 300, kVersionText).centre().fore(0x000080).font(11.25),
    label("Label2", 240, 1440, 3330, 300, "理科の学習ソフト　ミレトナ制作室").centre().fore(0x000080).font(11.25),
    label("Label1", 1080, 480, 2310, 300, "ミレトナ").centre().fore(0x000080).font(12),
};
// clang-format on

} // namespace

Ver::Ver(QWidget* owner) : FormWindow(owner, kWindow, kControls)
{
    auto* ok = form::Controls<kControls>(form()).get<QPushButton>("Command1");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // A screen reader reads the labels of a window like this only when asked: the three texts
    // are the window's description, heard as it opens.
    setAccessibleDescription(form().text("Label1") + QStringLiteral("　") + form().text("Label3") +
                             QStringLiteral("　") + form().text("Label2"));
    ok->setFocus();
}

} // namespace app
