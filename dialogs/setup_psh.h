// The modal property sheet "Deployment Planning": a tab per planning page over
// a working copy of the plan and the station record. Leaving a page that the
// plan refuses keeps it; OK, Apply and "Update" (110) close or apply after
// the active page agreed. The run ends with IDOK, 110 or IDCANCEL.
#pragma once

#include <QTabBar>

#include <vector>

#include "dialogs/dialog_base.h"
#include "dialogs/plan_page_widget.h"
#include "dialogs/plan_pages.h"

class QPushButton;
class QStackedWidget;

class CSetupPsh : public DialogBase {
    Q_OBJECT
public:
    explicit CSetupPsh(const QString& caption = QStringLiteral("Deployment Planning"), QWidget* parent = nullptr);
    ~CSetupPsh() override;

    // Adds the pages the switches call for and points them at the working copies.
    void AddPages(const PlanSwitches& switches);

    int GetPageCount() const { return static_cast<int>(widgets_.size()); }
    int GetActiveIndex() const { return current_; }
    CPlanPageWidget* GetPage(int index) const { return widgets_.at(static_cast<std::size_t>(index)); }
    // Makes a page active, as a click on its tab does; false when the active page refused.
    bool SetActivePage(int index);
    QTabBar* TabBar() const { return tabs_; }

    // The pages, the working plan and the station record.
    CPlanSheetModel m_model;
    CConfig& m_config;
    CXqCtrl& m_station;

public slots:
    void OnOK() override;
    void OnCancel() override;
    void OnApplyNow();
    void OnUpdate();

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Activate(int index);
    // The active page's closing check, then every page's Apply; false keeps the sheet.
    // closing: the sheet closes (OK, Apply, Update); enterDown: the Enter key asked.
    bool CloseCheck(bool closing, bool enterDown, bool focusOnOkOrCancel);
    void UpdateApplyButton();

    QTabBar* tabs_;
    QStackedWidget* stack_;
    QPushButton* m_btnUpdate;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* apply_;
    std::vector<CPlanPageWidget*> widgets_;
    std::vector<bool> initialised_;
    int current_ = -1;
    bool switching_ = false;
};
