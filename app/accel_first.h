// Keyboard accelerators of the main window win over the menu bar's mnemonics,
// as users of the program expect: Alt+C connects even though "&Communication"
// also underlines its C. Without this, Qt finds two owners for the key, calls
// it ambiguous and does nothing.
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QWidget;

class AccelFirst : public QObject {
public:
    // Watches the application's key events for `window`'s actions.
    explicit AccelFirst(QWidget* window);

    // The enabled action of `window` whose shortcut is exactly this key, when
    // that key also opens a menu of the window's menu bar; otherwise nullptr.
    QAction* Contested(const QKeyEvent& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};
