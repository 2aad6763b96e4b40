/*
 * Edits the list of auxiliary devices through a tree with one root and one item per device. The
 * main dialog loads its count and slots into a table when it opens, and adding, removing and
 * editing work on that table. OnOK writes the table back to the public members. Two helper dialogs
 * serve it: one picks a device type, the other edits the link settings of one device. Tree items
 * carry device ids, and a slot is looked up from the id when it is needed.
 */
#include "dialogs/aux_devices_dlg.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogs/port_page.h"
#include "platform/serial_ports.h"

namespace {

// Item data under this role holds the device id. The root stores 0, but the handlers recognise it
// by its pointer and not by that number.
constexpr int kIdRole = Qt::UserRole;

// The tree's two pictures: a folder for the root, a plug for a device.
QIcon TreeIcon(bool root)
{
    QPixmap pm(16, 15);
    // A new pixmap has undefined contents, so it is cleared before the shapes are drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (root) {
        p.setBrush(QColor(230, 190, 80));
        p.setPen(QColor(120, 90, 20));
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
    } else {
        p.setBrush(QColor(90, 110, 160));
        p.setPen(QColor(40, 50, 80));
        p.drawRect(3, 3, 9, 8);
        p.drawLine(5, 11, 5, 14);
        p.drawLine(10, 11, 10, 14);
    }
    return QIcon(pm);
}

}  // namespace

// ---------------------------------------------------------------------------

CAddDeviceDlg::CAddDeviceDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Add Device"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select the type of device you want to add:"), this));
    auto* list = WithId(new QListWidget(this), kList);
    list->setMinimumHeight(list->fontMetrics().lineSpacing() * 6 + 8);
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* add = WithId(new QPushButton(QStringLiteral("Add"), this), IDOK);
    add->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    row->addWidget(add);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(add, &QPushButton::clicked, this, &CAddDeviceDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &DialogBase::OnCancel);
    // A double click acts like the Add button; the clicked item is ignored because OnOK asks the
    // list itself.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

bool CAddDeviceDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    auto* list = qobject_cast<QListWidget*>(FindControl(this, kList));
    // In type order, so a row's index is its type; no row chosen.
    for (int type = 0; type < AuxDeviceTable::kTypeCount; ++type)
        list->insertItem(type, QString::fromStdString(AuxDeviceTable::TypeText(type)));
    // Without a chosen row OnOK reports -1, so type 0 is not taken by default.
    list->setCurrentRow(-1);
    return true;
}

void CAddDeviceDlg::OnOK()
{
    auto* list = qobject_cast<QListWidget*>(FindControl(this, kList));
    // An item can be current without being selected, so both are tested. Otherwise a row that
    // merely has the focus would count as chosen.
    m_nType = list->currentItem() != nullptr && list->currentItem()->isSelected() ? list->currentRow() : -1;
    DialogBase::OnOK();
}

// ---------------------------------------------------------------------------

CAuxDevicePropertiesDlg::CAuxDevicePropertiesDlg(const std::string& title, const LinkSettings& link, QWidget* parent)
    : QDialog(parent), link_(link)
{
    setWindowTitle(QString::fromStdString(title));
    auto* v = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    page_ = new CPortSettingsPpg(tabs);
    // Plain widget flags let the page sit inside the tab instead of being a window of its own.
    page_->setWindowFlags(Qt::Widget);
    // Ports and values are set before InitDialog, which takes no arguments and so has to find them
    // in the page.
    page_->m_ports = plat::ListSerialPorts();
    page_->m_values = PortPageFromLink(link);
    page_->InitDialog();
    tabs->addTab(page_, QStringLiteral("Port"));
    v->addWidget(tabs);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(box);
    // The title bar adds its icon and buttons to the (often bold) title.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 160;
    setMinimumWidth(std::max(sizeHint().width(), titleWidth));
}

LinkSettings CAuxDevicePropertiesDlg::Edited() const
{
    // The page's OnOK comes first, so that m_values is read after the page has handled its
    // controls. The result starts as a copy of the original link, so whatever PortPageToLink does
    // not write keeps its old value.
    page_->OnOK();
    LinkSettings edited = link_;
    PortPageToLink(page_->m_values, edited);
    return edited;
}

// ---------------------------------------------------------------------------

CAuxDevicesDlg::CAuxDevicesDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Auxiliary Devices"));
    auto* layout = new QHBoxLayout(this);
    tree_ = WithId(new QTreeWidget(this), kTree);
    tree_->setHeaderHidden(true);
    tree_->setMinimumSize(tree_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 28,
                          tree_->fontMetrics().lineSpacing() * 10);
    layout->addWidget(tree_, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [this, buttons](const char* text, int id) {
        auto* b = WithId(new QPushButton(QString::fromUtf8(text), this), id);
        buttons->addWidget(b);
        return b;
    };
    auto* ok = button("OK", IDOK);
    ok->setDefault(true);
    auto* cancel = button("Cancel", IDCANCEL);
    buttons->addSpacing(12);
    auto* add = button("&Add...", kAdd);
    auto* remove = button("&Remove", kRemove);
    auto* properties = button("&Properties...", kProperties);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CAuxDevicesDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &DialogBase::OnCancel);
    connect(add, &QPushButton::clicked, this, &CAuxDevicesDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CAuxDevicesDlg::OnRemove);
    connect(properties, &QPushButton::clicked, this, &CAuxDevicesDlg::OnProperties);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { OnProperties(); });

    // The dialogs are reached through two replaceable function members, and the handlers do
    // nothing when one is empty. Here nullopt means cancelled, while a confirmed dialog without a
    // selection returns -1 as the type.
    chooseType = [this]() -> std::optional<int> {
        CAddDeviceDlg dlg(this);
        if (dlg.exec() != IDOK)
            return std::nullopt;
        return dlg.m_nType;
    };
    editLink = [this](const std::string& title, const LinkSettings& link) -> std::optional<LinkSettings> {
        CAuxDevicePropertiesDlg sheet(title, link, this);
        if (sheet.exec() != QDialog::Accepted)
            return std::nullopt;
        // Edited() reads the page's controls, so it has to run while the sheet still exists.
        return sheet.Edited();
    };
}

QTreeWidgetItem* CAuxDevicesDlg::AddItem(int id)
{
    // The id must be in the table, as the slot is used as an index without a check. Both callers
    // pass an id that the table has just given them.
    const int slot = table_->SlotOf(id);
    auto* item = new QTreeWidgetItem(root_, {QString::fromStdString(AuxDeviceTable::TypeText(table_->Slots()[
                                                 static_cast<std::size_t>(slot)].type))});
    item->setIcon(0, TreeIcon(false));
    item->setData(0, kIdRole, id);
    // Sorting by text makes the tree order differ from the slot order, which is why items keep an
    // id and not a row number. The returned pointer stays valid because sorting moves items
    // without recreating them.
    root_->sortChildren(0, Qt::AscendingOrder);
    return item;
}

bool CAuxDevicesDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // The table must exist before the loop below, since AddItem looks up types in it. Clearing the
    // tree also deletes a previous root, so root_ is set anew right after.
    table_.emplace(m_nCount, m_slots);
    tree_->clear();
    root_ = new QTreeWidgetItem(tree_, {QStringLiteral("Devices")});
    root_->setIcon(0, TreeIcon(true));
    root_->setData(0, kIdRole, 0);
    for (int slot = 0; slot < table_->Count(); ++slot)
        AddItem(table_->IdOf(slot));
    root_->setExpanded(true);
    return true;
}

void CAuxDevicesDlg::OnAdd()
{
    const std::optional<int> type = chooseType ? chooseType() : std::nullopt;
    if (!type)
        return;
    const int id = table_->Add(*type);
    // A negative id means that the table took no device, so the tree is left as it was.
    if (id < 0)
        return;
    tree_->setCurrentItem(AddItem(id));
}

void CAuxDevicesDlg::OnRemove()
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr)
        return;
    // Removing the root's entry empties the whole list but keeps the root. takeChildren hands over
    // ownership of the items, so they must be deleted here.
    if (item == root_) {
        qDeleteAll(root_->takeChildren());
        table_->RemoveAll();
        return;
    }
    // The item goes just when the table has removed the device, which keeps tree and table in
    // step. Deleting a tree item also detaches it from its parent.
    if (table_->Remove(item->data(0, kIdRole).toInt()))
        delete item;
}

void CAuxDevicesDlg::OnProperties()
{
    QTreeWidgetItem* item = tree_->currentItem();
    // Double clicks end up here too, and on the root they open no properties.
    if (item == nullptr || item == root_ || !editLink)
        return;
    const int slot = table_->SlotOf(item->data(0, kIdRole).toInt());
    if (slot < 0)
        return;
    // A reference, so that the assignment below changes the table's own slot. A cancelled edit
    // returns nothing and leaves the link as it was.
    AuxDeviceSlot& device = table_->Slot(slot);
    if (auto link = editLink(AuxDeviceTable::TypeText(device.type) + " Properties", device.link))
        device.link = *link;
}

void CAuxDevicesDlg::OnOK()
{
    // Up to this point edits are in the table; count and slots are copied out together, before the
    // base handler, so that they match each other.
    m_nCount = table_->Count();
    m_slots = table_->Slots();
    DialogBase::OnOK();
}
