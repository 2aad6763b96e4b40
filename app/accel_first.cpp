/*
 * Watches the application's key events and, for an Alt+letter that both opens a menu and is an
 * action's shortcut, triggers the action itself. Such a key passes eventFilter twice: the
 * ShortcutOverride is accepted, so Qt's shortcut handling leaves it alone, and the KeyPress that
 * follows runs the action. Contested makes the decision for both events.
 */
#include "app/accel_first.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

AccelFirst::AccelFirst(QWidget* window) : QObject(window), window_(window)
{
    qApp->installEventFilter(this);
}

namespace {

// The mnemonic letter of a menu title ("&Communication" -> 'C'), 0 without one.
QChar Mnemonic(const QString& title)
{
    // A doubled ampersand is a literal one and is skipped as a pair: "R&&D &Tools" gives 'T'.
    for (int i = 0; i + 1 < title.size(); ++i) {
        if (title[i] != QLatin1Char('&'))
            continue;
        if (title[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return title[i + 1].toUpper();
    }
    return QChar();
}

}  // namespace

QAction* AccelFirst::Contested(const QKeyEvent& key) const
{
    auto* frame = qobject_cast<QMainWindow*>(window_.data());
    if (frame == nullptr || frame->menuBar() == nullptr)
        return nullptr;
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::AltModifier || key.key() < Qt::Key_A || key.key() > Qt::Key_Z)
        return nullptr;
    // Key_C lies 2 above Key_A, so it gives 'C', in the upper case that Mnemonic returns.
    const QChar letter = QChar(u'A' + (key.key() - Qt::Key_A));
    bool opensMenu = false;
    for (QAction* top : frame->menuBar()->actions())
        if (top->isVisible() && Mnemonic(top->text()) == letter)
            opensMenu = true;
    if (!opensMenu)
        return nullptr;
    // The action found may be disabled; eventFilter tests that before triggering.
    const QKeySequence pressed(key.keyCombination());
    for (QAction* a : frame->actions())
        if (a->shortcut() == pressed)
            return a;
    return nullptr;
}

bool AccelFirst::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || window_.isNull())
        return QObject::eventFilter(watched, event);
    // Only while the main window itself is active: a dialog keeps its keys.
    if (QApplication::activeWindow() != window_.data())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QAction* action = Contested(*key);
    if (action == nullptr)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so that it arrives as a key press instead of an
        // ambiguous shortcut.
        event->accept();
        return true;
    }
    // Auto-repeat and a disabled action trigger nothing, yet the key is still consumed, so the
    // menu does not open instead.
    if (!key->isAutoRepeat() && action->isEnabled())
        action->trigger();
    return true;
}
