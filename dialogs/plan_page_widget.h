// The window of one planning page: built from the page logic's control table
// (plan_pages.h), its controls named by their ids. It exchanges the logic's
// members with the controls, applies the logic's enable, show and read-only
// rules after every change, and hands each control notification to the logic.
#pragma once

#include <QWidget>

#include <map>
#include <vector>

#include "dialogs/plan_pages.h"

class QLabel;

namespace plat {
class Prompt;
}

class CPlanPageWidget : public QWidget, public PlanPageHost {
    Q_OBJECT
public:
    explicit CPlanPageWidget(CPlanPage& page, QWidget* parent = nullptr);
    ~CPlanPageWidget() override;

    CPlanPage& Page() { return page_; }

    // PlanPageHost
    bool UpdateData(bool save) override;
    void SetModified(bool modified) override;
    void FocusPage() override;

    bool IsModified() const { return modified_; }
    // Makes the controls follow the page's rules (enabled, shown, read-only, list entries).
    void ApplyStates();
    // Where validation messages go (the process's prompt by default).
    void SetPrompt(plat::Prompt* prompt) { prompt_ = prompt; }

signals:
    void modifiedChanged(bool modified);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    QWidget* MakeControl(const PlanControl& c, QWidget* parent);
    void Notify(int id, PlanNotify what, int delta = 0);
    void Spin(const PlanControl& spin, int delta);
    void RefreshItems();

    CPlanPage& page_;
    plat::Prompt* prompt_ = nullptr;
    bool modified_ = false;
    bool loading_ = false;
    std::map<int, QLabel*> labels_;  // the row label of a control
};
