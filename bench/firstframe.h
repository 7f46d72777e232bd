#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

// Under bench/framewatch, which ends the process itself once it has seen the frame and read the
// process's memory, nothing here ends it.
inline bool watchedFromOutside() { return std::getenv("MIRETONA_FRAMEWATCH") != nullptr; }

// Ends the process right after the watched window has painted for the first time (its frame sent
// to the X server), so that a whole-process count or timing covers start-up up to the first frame
// and nothing after it: no event loop after it, no teardown (Qt's tears down fontconfig, which
// loads fontconfig's configuration when nothing has yet).
class QuitAfterFirstPaint : public QObject {
public:
    explicit QuitAfterFirstPaint(QObject* watched)
    {
        if (!watchedFromOutside())
            watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return false;
    }
};

// The same for the first window other than `opener` to paint: the study window a button of
// the opener opens.
class QuitAfterNextWindowsFirstPaint : public QObject {
public:
    explicit QuitAfterNextWindowsFirstPaint(QWidget* opener) : m_opener(opener)
    {
        if (!watchedFromOutside())
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched != m_opener && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget* m_opener;
};

// Runs `then` `delayMs` (long enough under callgrind too) after the window's first paint (its frame sent),
// once whatever else the window had to draw has been drawn: where a pupil would click.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* watched, std::function<void()> then, int delayMs = 4000)
        : m_then(std::move(then)), m_delayMs(delayMs)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(m_delayMs, this, m_then);
        }
        return false;
    }

private:
    std::function<void()> m_then;
    int m_delayMs;
};
