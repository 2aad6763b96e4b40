/*
 * Times how long the window takes to appear: an event filter on the window waits for its first
 * paint event, then prints the time since start and ends the event loop with code 0.
 */
#include "app/first_paint_probe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class FirstPaintWatch : public QObject {
public:
    // The window becomes the parent and so deletes the watch.
    FirstPaintWatch(QWidget* window, const QElapsedTimer& sinceStart) : QObject(window), sinceStart_(sinceStart) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            // Set at once, since further paint events can arrive before the timer fires, and each
            // would print a line.
            seen_ = true;
            // The window's children paint and the picture reaches the screen
            // before the event loop turns again.
            QTimer::singleShot(0, this, [this] {
                std::printf("first paint %lld\n", static_cast<long long>(sinceStart_.elapsed()));
                std::fflush(stdout);
                QApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer sinceStart_;
    bool seen_ = false;
};

}  // namespace

bool FirstPaintProbeWanted()
{
    // Any non-empty value counts, even "0".
    return !qEnvironmentVariableIsEmpty("QUMO_FIRST_PAINT_PROBE");
}

void ArmFirstPaintProbe(QWidget* window, const QElapsedTimer& sinceStart)
{
    if (window != nullptr)
        window->installEventFilter(new FirstPaintWatch(window, sinceStart));
}
