/*
 * Runs a tabbed sheet in which the active page can refuse to be left. The tabs, the stack,
 * widgets_ and initialised_ share one index, and current_ names the active page. A tab click goes
 * through SetActivePage, which asks the old page before Activate shows the new one. OK, Update,
 * Apply and Enter go through CloseCheck, which asks the active page and then applies the pages
 * that have been opened; Cancel asks nothing. AddPages must run before the sheet is initialised,
 * because OnInitDialog picks the first page from those present.
 */
#include "dialogs/setup_psh.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/prompt.h"

// m_config and m_station refer to parts of m_model, so m_model has to stay declared before them.
CSetupPsh::CSetupPsh(const QString& caption, QWidget* parent)
    : DialogBase(parent), m_config(m_model.m_config), m_station(m_model.m_station)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setExpanding(false);
    stack_ = new QStackedWidget(this);
    layout->addWidget(tabs_);
    layout->addWidget(stack_, 1);

    auto* buttons = new QHBoxLayout;
    m_btnUpdate = WithId(new QPushButton(QStringLiteral("Update"), this), planid::kUpdate);
    ok_ = WithId(new QPushButton(QStringLiteral("OK"), this), planid::kOk);
    cancel_ = WithId(new QPushButton(QStringLiteral("Cancel"), this), planid::kCancel);
    apply_ = WithId(new QPushButton(QStringLiteral("&Apply"), this), planid::kApply);
    buttons->addWidget(m_btnUpdate);
    buttons->addStretch();
    for (QPushButton* b : {ok_, cancel_, apply_})
        buttons->addWidget(b);
    for (QPushButton* b : {m_btnUpdate, ok_, cancel_, apply_}) {
        // A focused button without auto default leaves Enter to the sheet, where keyPressEvent
        // chooses the action.
        b->setAutoDefault(false);
        // A click leaves the focus where it is, so an edit is not left before
        // the sheet knows whether it closes or cancels.
        b->setFocusPolicy(Qt::TabFocus);
    }
    apply_->setEnabled(false);
    layout->addLayout(buttons);

    connect(m_btnUpdate, &QPushButton::clicked, this, &CSetupPsh::OnUpdate);
    connect(ok_, &QPushButton::clicked, this, &CSetupPsh::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &CSetupPsh::OnCancel);
    connect(apply_, &QPushButton::clicked, this, &CSetupPsh::OnApplyNow);
    // The tab bar has already moved when this signal arrives, so a refusal must move it back.
    // switching_ keeps that correction from being taken for another click.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (switching_ || index == current_)
            return;
        const int previous = current_;
        if (!SetActivePage(index)) {
            switching_ = true;
            tabs_->setCurrentIndex(previous);
            switching_ = false;
        }
    });
}

// Left to Qt, the widgets would be deleted as children of the stack in the base destructor, after
// m_model is gone. Deleting a widget here also takes it out of its parent, so it is not deleted
// twice.
CSetupPsh::~CSetupPsh()
{
    // The page windows go before the pages they show, which are members.
    for (CPlanPageWidget* w : widgets_)
        delete w;
}

void CSetupPsh::AddPages(const PlanSwitches& switches)
{
    m_model.AddPages(switches);
    // Adding the first tab makes it current and emits currentChanged, which must not activate a
    // page yet.
    switching_ = true;
    for (CPlanPage* page : m_model.Pages()) {
        auto* widget = new CPlanPageWidget(*page, stack_);
        connect(widget, &CPlanPageWidget::modifiedChanged, this, &CSetupPsh::UpdateApplyButton);
        widgets_.push_back(widget);
        initialised_.push_back(false);
        stack_->addWidget(widget);
        tabs_->addTab(QString::fromStdString(page->Title()));
    }
    switching_ = false;
}

bool CSetupPsh::OnInitDialog()
{
    // Without pages current_ stays -1, and CloseCheck then lets the sheet close.
    if (!widgets_.empty())
        Activate(m_model.InitialPage());
    return true;
}

// Expects a valid index and asks no page for consent; SetActivePage does both checks.
void CSetupPsh::Activate(int index)
{
    current_ = index;
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
    stack_->setCurrentIndex(index);
    CPlanPageWidget* widget = widgets_[static_cast<std::size_t>(index)];
    // A page is initialised when it is first shown, not when it is added. The flag also tells
    // CloseCheck and OnCancel which pages to call.
    if (!initialised_[static_cast<std::size_t>(index)]) {
        initialised_[static_cast<std::size_t>(index)] = true;
        widget->Page().OnInitDialog();
    }
    widget->Page().OnSetActive();
    widget->ApplyStates();
}

bool CSetupPsh::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    // Choosing the page that is already active skips the question but still runs Activate, and so
    // OnSetActive, again.
    if (current_ >= 0 && index != current_) {
        CPlanPageWidget* widget = widgets_[static_cast<std::size_t>(current_)];
        const bool left = widget->Page().OnKillActive(false, false, false);
        widget->ApplyStates();
        if (!left)
            return false;
    }
    Activate(index);
    return true;
}

bool CSetupPsh::CloseCheck(bool closing, bool enterDown, bool focusOnOkOrCancel)
{
    if (current_ < 0)
        return true;
    // Only the active page is asked, since the others had to agree when they were left.
    CPlanPageWidget* widget = widgets_[static_cast<std::size_t>(current_)];
    const bool ok = widget->Page().OnKillActive(closing, enterDown, focusOnOkOrCancel);
    widget->ApplyStates();
    if (!ok)
        return false;
    // With three tabs of which the first and third were opened, those two get OnApply and the
    // second is passed over.
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (initialised_[i])
            widgets_[i]->Page().OnApply();
    }
    return true;
}

void CSetupPsh::OnOK()
{
    if (CloseCheck(true, false, false))
        EndDialog(IDOK);
}

void CSetupPsh::OnUpdate()
{
    // The run ends with the button's id once every page took its OK.
    if (CloseCheck(true, false, false))
        EndDialog(planid::kUpdate);
}

void CSetupPsh::OnApplyNow()
{
    // The result is not needed: the sheet stays open whether or not the page agreed.
    CloseCheck(true, false, false);
}

void CSetupPsh::OnCancel()
{
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (initialised_[i])
            widgets_[i]->Page().OnCancel();
    }
    EndDialog(IDCANCEL);
}

void CSetupPsh::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        DialogBase::keyPressEvent(event);
        return;
    }
    // Enter acts on the focused button. Elsewhere the page is told that the sheet is not closing,
    // and it is the page's refusal that keeps the sheet open; if it agreed, the sheet would end
    // with IDOK.
    QWidget* focus = focusWidget();
    if (focus == cancel_) {
        OnCancel();
    } else if (focus == m_btnUpdate) {
        OnUpdate();
    } else if (focus == apply_) {
        OnApplyNow();
    } else if (CloseCheck(focus == ok_, true, focus == ok_)) {
        // Enter inside a page recalculates it and keeps the sheet; on OK it closes.
        EndDialog(IDOK);
    }
    event->accept();
}

void CSetupPsh::UpdateApplyButton()
{
    // Every page is asked again, because one page becoming unmodified says nothing about the
    // others.
    bool any = false;
    for (CPlanPageWidget* w : widgets_)
        any = any || w->IsModified();
    apply_->setEnabled(any);
}
