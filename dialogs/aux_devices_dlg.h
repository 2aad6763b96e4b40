// "Auxiliary Devices": the devices attached beside the instrument in a tree
// under "Devices", with Add (through "Add Device"), Remove (the root removes
// all) and Properties (the device's serial line in a "Port" page; a device
// has no other settings to show). The tree's items name devices, so removing
// one leaves the others' items right.
#pragma once

#include <functional>
#include <optional>

#include "dialogs/dialog_base.h"
#include "document/aux_devices.h"

class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "Add Device": the type to add is the chosen row (-1 when none).
class CAddDeviceDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kList = 1060 };
    explicit CAddDeviceDlg(QWidget* parent = nullptr);
    int m_nType = -1;

public slots:
    void OnOK() override;

protected:
    bool OnInitDialog() override;
};

class CPortSettingsPpg;

// "<type> Properties": the device's serial line on the "Port" page. The
// sheet is at least as wide as its title, so the title shows whole.
class CAuxDevicePropertiesDlg : public QDialog {
    Q_OBJECT
public:
    CAuxDevicePropertiesDlg(const std::string& title, const LinkSettings& link, QWidget* parent = nullptr);
    // The link with the page's values (after OK).
    LinkSettings Edited() const;
    CPortSettingsPpg* Page() const { return page_; }

private:
    LinkSettings link_;
    CPortSettingsPpg* page_;
};

class CAuxDevicesDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kTree = 1171, kAdd = 1005, kRemove = 1172, kProperties = 1173 };
    explicit CAuxDevicesDlg(QWidget* parent = nullptr);

    int m_nCount = 0;
    std::array<AuxDeviceSlot, DeploySettings::kMaxAuxDevices> m_slots{};

    // How Add asks for a type and Properties edits a link (tests replace
    // them); the defaults run the dialogs.
    std::function<std::optional<int>()> chooseType;
    std::function<std::optional<LinkSettings>(const std::string& title, const LinkSettings&)> editLink;

    void OnAdd();
    void OnRemove();
    void OnProperties();
    QTreeWidget* Tree() const { return tree_; }
    QTreeWidgetItem* Root() const { return root_; }

public slots:
    void OnOK() override;

protected:
    bool OnInitDialog() override;

private:
    QTreeWidgetItem* AddItem(int id);
    std::optional<AuxDeviceTable> table_;
    QTreeWidget* tree_;
    QTreeWidgetItem* root_ = nullptr;
};
