/*
 * Turns a page's control table into Qt widgets and carries values and events between the two. The
 * constructor builds the widgets once; after that a user action goes through Notify to the page's
 * OnCommand, which may call back into UpdateData to read or show values, and ApplyStates then
 * applies the page's enable, show and read-only rules. Widgets are found again by their id, so the
 * table and the window need no pointers to each other's controls. The loading_ flag spans an
 * exchange and mutes notifications, because filling a control can itself raise signals.
 */
#include "dialogs/plan_page_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/data_exchange.h"
#include "platform/format.h"

namespace {

// Some labels in the tables carry a carriage return as their line break, such as the battery
// utilization one; Qt breaks lines at a newline.
QString Shown(const std::string& text) { return QString::fromStdString(text).replace('\r', '\n'); }

// Characters a text field shows.
constexpr int kFieldChars = 18;

// The line edit of an edit or of an editable combo box.
QLineEdit* EditOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e;
    // lineEdit() is null for a combo box that is not editable, so a plain drop list yields null
    // here and callers have to test for it.
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->lineEdit();
    return nullptr;
}

}  // namespace

// The page is held by reference and has to outlive this widget, whose destructor still calls it.
CPlanPageWidget::CPlanPageWidget(CPlanPage& page, QWidget* parent) : QWidget(parent), page_(page)
{
    setObjectName(QStringLiteral("page%1").arg(page.TemplateId()));
    page_.SetHost(this);
    Build();
}

// Detaches the page so that it does not call back into a destroyed window.
CPlanPageWidget::~CPlanPageWidget() { page_.SetHost(nullptr); }

// Makes the widget for one table entry and connects its user signals to Notify. The signals used
// for boxes, lists and edits (clicked, activated, textEdited) are not raised by setting a value
// from code; the slider's valueChanged is, and needs its own guard.
QWidget* CPlanPageWidget::MakeControl(const PlanControl& c, QWidget* parent)
{
    const QString text = Shown(c.label);
    const int id = c.id;
    switch (c.kind) {
    case PlanKind::Check: {
        auto* box = WithId(new QCheckBox(text, parent), id);
        connect(box, &QCheckBox::clicked, this, [this, id] { Notify(id, PlanNotify::Clicked); });
        return box;
    }
    case PlanKind::DropList:
    case PlanKind::ComboEdit: {
        auto* combo = WithId(new QComboBox(parent), id);
        // Must come before the lineEdit() test below, since the inner edit exists only once the
        // combo box is editable.
        combo->setEditable(c.kind == PlanKind::ComboEdit);
        // A typed value stays a value; the entries are the page's.
        combo->setInsertPolicy(QComboBox::NoInsert);
        connect(combo, &QComboBox::activated, this, [this, id] { Notify(id, PlanNotify::SelChange); });
        if (combo->lineEdit()) {
            // The combo box holds the focus for its edit.
            combo->installEventFilter(this);
            // eventFilter reads this property to learn which control lost the focus.
            combo->setProperty("planId", id);
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, id] { Notify(id, PlanNotify::Change); });
        }
        return combo;
    }
    // A radio entry becomes a row of buttons, with an id and a notification per button. The table
    // has to supply a label for each id, as both lists are indexed together.
    case PlanKind::Radio: {
        auto* row = new QWidget(parent);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(row);
        for (std::size_t i = 0; i < c.group.size(); ++i) {
            const int buttonId = c.group[i];
            auto* radio = WithId(new QRadioButton(Shown(c.groupLabels[i]), row), buttonId);
            group->addButton(radio);
            layout->addWidget(radio);
            connect(radio, &QRadioButton::clicked, this, [this, buttonId] { Notify(buttonId, PlanNotify::Clicked); });
        }
        layout->addStretch();
        return row;
    }
    case PlanKind::Slider: {
        auto* slider = WithId(new QSlider(Qt::Horizontal, parent), id);
        slider->setRange(static_cast<int>(c.lo), static_cast<int>(c.hi));
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setMinimumWidth(slider->fontMetrics().horizontalAdvance(QLatin1Char('0')) * kFieldChars);
        slider->setPageStep(1);
        connect(slider, &QSlider::sliderReleased, this, [this, id] { Notify(id, PlanNotify::Released); });
        // Keys, the wheel and clicks on the groove change the value without a sliderReleased. They
        // are reported here as a release, while the steps of a drag are skipped because the slider
        // is down and its end is reported above.
        connect(slider, &QSlider::valueChanged, this, [this, id, slider] {
            if (!loading_ && !slider->isSliderDown())
                Notify(id, PlanNotify::Released);
        });
        return slider;
    }
    case PlanKind::Spin: {
        auto* row = WithId(new QWidget(parent), id);
        auto* layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* up = new QToolButton(row);
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton(row);
        down->setArrowType(Qt::DownArrow);
        for (QToolButton* b : {up, down}) {
            b->setFixedSize(16, 11);
            // Without focus of their own, the arrows do not pull it from the edit, so stepping
            // does not trigger the edit's focus-lost store.
            b->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(b);
        }
        // The lambdas run long after this call, so they keep a copy of the entry instead of a
        // reference into the page's table.
        const PlanControl spin = c;
        connect(up, &QToolButton::clicked, this, [this, spin] { Spin(spin, 1); });
        connect(down, &QToolButton::clicked, this, [this, spin] { Spin(spin, -1); });
        return row;
    }
    case PlanKind::Button: {
        auto* button = WithId(new QPushButton(text, parent), id);
        // In a dialog, an auto-default button could be pressed by the Enter key.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { Notify(id, PlanNotify::Clicked); });
        return button;
    }
    case PlanKind::Label:
        return WithId(new QLabel(text, parent), id);
    // Integer, Short, Number and Text entries share a plain line edit; they differ only in how
    // UpdateData converts the text.
    default: {
        auto* edit = WithId(new QLineEdit(parent), id);
        // The values are numbers and short names: a field as wide as one
        // needs, not as the window.
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * kFieldChars + 12);
        edit->installEventFilter(this);
        edit->setProperty("planId", id);
        connect(edit, &QLineEdit::textEdited, this, [this, id] { Notify(id, PlanNotify::Change); });
        return edit;
    }
    }
}

void CPlanPageWidget::Build()
{
    // The groups as wide as their contents, the results beside them; a
    // sheet made wide by another page leaves its room on the right.
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left);
    auto* right = new QVBoxLayout;
    outer->addLayout(right);
    outer->addStretch(1);

    QGroupBox* box = nullptr;
    QGridLayout* grid = nullptr;
    int row = 0;
    // Remembers the grid row by control id, so that a spin can be put beside its buddy. It is not
    // cleared between groups, so a spin and its buddy belong in the same group.
    std::map<int, int> rowOf;
    for (const PlanControl& c : page_.Controls()) {
        // The first entry opens a group even without a section title; later entries stay in the
        // current group until one names a section.
        if (!box || !c.section.empty()) {
            box = new QGroupBox(QString::fromStdString(c.section), this);
            grid = new QGridLayout(box);
            // Room to spare goes to the right of the fields and notes.
            grid->setColumnStretch(3, 1);
            (c.results ? right : left)->addWidget(box);
            row = 0;
        }
        QWidget* w = MakeControl(c, box);
        // row is already the next free row, so the previous control sits at row - 1. An entry
        // placed beside another therefore can't be the first of its group.
        if (c.beside) {
            grid->addWidget(w, row - 1, 2);
            continue;
        }
        switch (c.kind) {
        case PlanKind::Label:
            // A note beside the control of the row before.
            grid->addWidget(w, row - 1, 2);
            break;
        case PlanKind::Spin:
            grid->addWidget(w, rowOf.count(c.buddy) ? rowOf[c.buddy] : row - 1, 2);
            break;
        case PlanKind::Check:
        case PlanKind::Button:
            grid->addWidget(w, row, 0, 1, 2);
            rowOf[c.id] = row++;
            break;
        default: {
            auto* label = new QLabel(Shown(c.label), box);
            // The label's mnemonic moves the focus to its buddy, which should be the inner edit if
            // the control has one.
            label->setBuddy(EditOf(w) ? static_cast<QWidget*>(EditOf(w)) : w);
            // ApplyStates uses this to hide the row label together with its control. For a radio
            // row the id is that of its first button.
            labels_[c.id] = label;
            grid->addWidget(label, row, 0);
            grid->addWidget(w, row, 1);
            rowOf[c.id] = row++;
            break;
        }
        }
    }
    left->addStretch();
    right->addStretch();
}

// Rebuilds a list only if its entries differ from the page's, because clear() also drops the
// current selection and any typed text.
void CPlanPageWidget::RefreshItems()
{
    for (const PlanControl& c : page_.Controls()) {
        if (!c.items)
            continue;
        auto* combo = qobject_cast<QComboBox*>(FindControl(this, c.id));
        if (!combo)
            continue;
        QStringList wanted;
        for (const std::string& s : *c.items)
            wanted << QString::fromStdString(s);
        QStringList have;
        for (int i = 0; i < combo->count(); ++i)
            have << combo->itemText(i);
        if (have != wanted) {
            const QString text = combo->currentText();
            combo->clear();
            combo->addItems(wanted);
            // Text typed into an editable combo box is put back, since it need not be one of the
            // entries.
            if (combo->isEditable())
                combo->setCurrentText(text);
        }
    }
}

// Copies members to controls, or with save the other way, in table order. A save stops at the
// first refused value: members before it already hold their new values, those after it keep their
// old ones.
bool CPlanPageWidget::UpdateData(bool save)
{
    // Mutes Notify while values are set, and also while a validation message moves the focus.
    // There is no return before the flag is cleared; adding one would leave the page deaf to its
    // controls.
    loading_ = true;
    // Lists have to be filled before an index can be selected in them.
    if (!save)
        RefreshItems();
    DataExchange dx(this, save, prompt_);
    for (const PlanControl& c : page_.Controls()) {
        if (dx.Failed())
            break;
        // Calculated figures are shown but not read back, so their rounded text can't replace the
        // member's value.
        if (save && c.loadOnly)
            continue;
        switch (c.kind) {
        // The value goes through a local copy and reaches the member only after parsing and range
        // check succeed. Short and Number do the same.
        case PlanKind::Integer: {
            int v = *c.intValue;
            dx.Text(c.id, v);
            if (c.hasRange)
                dx.MinMaxInt(c.id, v, static_cast<long long>(c.lo), static_cast<long long>(c.hi));
            if (save && !dx.Failed())
                *c.intValue = v;
            break;
        }
        case PlanKind::Short: {
            short v = static_cast<short>(*c.intValue);
            dx.Text(c.id, v);
            if (c.hasRange)
                dx.MinMaxInt(c.id, v, static_cast<long long>(c.lo), static_cast<long long>(c.hi));
            if (save && !dx.Failed())
                *c.intValue = v;
            break;
        }
        case PlanKind::Number: {
            double v = *c.doubleValue;
            dx.Text(c.id, v);
            if (c.hasRange)
                dx.MinMaxDouble(c.id, v, c.lo, c.hi);
            if (save && !dx.Failed())
                *c.doubleValue = v;
            break;
        }
        case PlanKind::Text:
        case PlanKind::ComboEdit:
            dx.Text(c.id, *c.textValue);
            if (c.maxChars > 0)
                dx.MaxChars(c.id, *c.textValue, c.maxChars);
            break;
        case PlanKind::Check:
            dx.Check(c.id, *c.intValue);
            break;
        case PlanKind::DropList:
            dx.CBIndex(c.id, *c.intValue);
            break;
        case PlanKind::Radio:
            // Groups of two and four buttons are handled; a group of another size would be left
            // out of the exchange.
            if (c.group.size() == 2)
                dx.Radio({c.group[0], c.group[1]}, *c.intValue);
            else if (c.group.size() == 4)
                dx.Radio({c.group[0], c.group[1], c.group[2], c.group[3]}, *c.intValue);
            break;
        case PlanKind::Slider:
            if (auto* slider = qobject_cast<QSlider*>(FindControl(this, c.id))) {
                if (save)
                    *c.intValue = slider->value();
                else
                    slider->setValue(*c.intValue);
            }
            break;
        default:
            break;
        }
    }
    loading_ = false;
    return !dx.Failed();
}

void CPlanPageWidget::ApplyStates()
{
    RefreshItems();
    for (const PlanControl& c : page_.Controls()) {
        // The buttons of a radio row have separate states, so one can be disabled while its
        // neighbour stays usable.
        const std::vector<int> ids = c.kind == PlanKind::Radio ? c.group : std::vector<int>{c.id};
        for (int id : ids) {
            QWidget* w = FindControl(this, id);
            if (!w)
                continue;
            const PlanControlState& s = page_.State(id);
            w->setEnabled(s.enabled);
            w->setVisible(s.visible);
            // Read-only applies to plain edits; a combo box is not a QLineEdit and skips this
            // part.
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                edit->setReadOnly(s.readOnly);
                // A read-only edit shows the window's colour, as a static field does.
                QPalette palette = edit->palette();
                palette.setColor(QPalette::Base, s.readOnly ? this->palette().color(QPalette::Window)
                                                            : this->palette().color(QPalette::Base));
                edit->setPalette(palette);
            }
        }
        auto label = labels_.find(c.id);
        if (label != labels_.end())
            label->second->setVisible(page_.State(c.id).visible);
    }
}

void CPlanPageWidget::SetModified(bool modified)
{
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit modifiedChanged(modified);
}

void CPlanPageWidget::FocusPage() { setFocus(Qt::OtherFocusReason); }

// The page handles the event first and may change its rules while doing so, which is why the
// states are applied afterwards, even when the page stored nothing.
void CPlanPageWidget::Notify(int id, PlanNotify what, int delta)
{
    if (loading_)
        return;
    page_.OnCommand(id, what, delta);
    ApplyStates();
}

void CPlanPageWidget::Spin(const PlanControl& spin, int delta)
{
    // The page hears of the step first. Entries without stepsBuddy leave the whole step to the
    // page's handler.
    Notify(spin.id, PlanNotify::Spin, delta);
    if (!spin.stepsBuddy)
        return;
    // The spin steps its edit's number within the edit's range, then the edit reports its change.
    auto* edit = qobject_cast<QLineEdit*>(FindControl(this, spin.buddy));
    if (!edit)
        return;
    long long value = 0;
    ddx::ParseInt(edit->text().toStdString(), value);
    for (const PlanControl& c : page_.Controls()) {
        // Without a range on the buddy the number stays as it is. With a range of 0 to 65535,
        // stepping up from 65535 gives 65535 again.
        if (c.id == spin.buddy && c.hasRange)
            value = std::clamp<long long>(value + delta, static_cast<long long>(c.lo), static_cast<long long>(c.hi));
    }
    edit->setText(QString::fromStdString(ddx::IntText(value)));
    // setText does not raise textEdited, so the change has to be reported by hand.
    Notify(spin.buddy, PlanNotify::Change);
}

bool CPlanPageWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or another window taking the focus is no edit finished.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            const QVariant id = watched->property("planId");
            if (id.isValid())
                Notify(id.toInt(), PlanNotify::KillFocus);
        }
    }
    // The event is watched, not consumed, so the edit still does its own focus handling.
    return QWidget::eventFilter(watched, event);
}
