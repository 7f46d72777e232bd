#include "startup.h"

#include "mainwindow.h"
#include "opening.h"

#include "form/formwindow.h"

namespace app {

Startup::Startup() : m_splash(new Opening)
{
    connect(m_splash, &Opening::handOver, this, &Startup::handOver);
    // The turn after the splash's first paint, its frame has gone to the screen: building the
    // main window then, and drawing its chart once off screen, takes nothing from the splash and
    // leaves the tick only the load and the painting from cached glyphs.
    form::afterFirstPaint(m_splash, [this] {
        if (m_main)
            return; // a slow start: the tick came first and the window is on the screen
        build();
        m_main->prepareFirstPaint();
    });
}

Startup::~Startup() { delete m_splash; }

void Startup::begin() { m_splash->show(); }

void Startup::build()
{
    if (!m_main)
        m_main = std::make_unique<MainWindow>();
}

void Startup::handOver()
{
    // A slow machine may tick before the splash's first frame has gone out.
    build();
    m_main->load(m_splash);
    // The splash's own timer handler is still on the stack.
    m_splash->deleteLater();
    m_splash = nullptr;
    emit mainWindowLoaded(m_main.get());
    m_main->show();
}

} // namespace app
