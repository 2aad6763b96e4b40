// The auxiliary-device table and dialogs, and the analog-input scaling with
// its dialog, under the offscreen platform.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "data/records/analog_input.h"
#include "dialogs/analog_scaling_dlg.h"
#include "dialogs/aux_devices_dlg.h"
#include "dialogs/port_page.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

using testsupport::PromptScope;
using testsupport::ScriptedPrompt;

class AuxAnalogTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::GuiApp(); }
    static void Click(QWidget* dlg, int id) { qobject_cast<QAbstractButton*>(FindControl(dlg, id))->click(); }
    static QStringList Children(const CAuxDevicesDlg& dlg)
    {
        QStringList texts;
        for (int i = 0; i < dlg.Root()->childCount(); ++i)
            texts << dlg.Root()->child(i)->text(0);
        return texts;
    }
    static void Select(CAuxDevicesDlg& dlg, const QString& text)
    {
        for (int i = 0; i < dlg.Root()->childCount(); ++i)
            if (dlg.Root()->child(i)->text(0) == text)
                dlg.Tree()->setCurrentItem(dlg.Root()->child(i));
    }
    ScriptedPrompt prompt;
    PromptScope scope{prompt};
};

std::array<AuxDeviceSlot, DeploySettings::kMaxAuxDevices> Slots(std::initializer_list<int> types)
{
    std::array<AuxDeviceSlot, DeploySettings::kMaxAuxDevices> devices{};
    int i = 0;
    for (int t : types) {
        devices[static_cast<std::size_t>(i)].type = t;
        devices[static_cast<std::size_t>(i)].link.baudRate = 1200 * (i + 1);
        ++i;
    }
    return devices;
}

}  // namespace

// 0-5 V onto 0-100 without conversion; dissolved oxygen at 100 % saturation,
// 20 C and no salt is 9.066 mg/l; the offset comes once, after the conversion.
TEST_F(AuxAnalogTest, AnalogScaling)
{
    const CAnalogInput linear{0, 0.0, 5.0, 0.0, 100.0, 0.0};
    struct Case {
        double raw;
        double expected;
    };
    for (const Case& c : {Case{65535, 100.0}, Case{0, 0.0}, Case{32768, 50.0008}})
        EXPECT_NEAR(ScaleAnalogInput(linear, c.raw, 20.0, 0.0), c.expected, 5e-5) << c.raw;
    const CAnalogInput oxygen{1, 0.0, 5.0, 0.0, 100.0, 0.0};
    EXPECT_NEAR(ScaleAnalogInput(oxygen, 65535, 20.0, 0.0), 9.066, 5e-4);
    const CAnalogInput withOffset{1, 0.0, 5.0, 0.0, 100.0, 1.5};
    EXPECT_NEAR(ScaleAnalogInput(withOffset, 65535, 20.0, 0.0), 9.066 + 1.5, 5e-4);
    // No absolute temperature above zero (down to the -327.68 C of a
    // temperature word 0x8000): no oxygen, the offset alone, never the
    // unconverted percentage.
    for (double celsius : {-273.16, -273.2, -300.0, -327.68})
        EXPECT_EQ(ScaleAnalogInput(withOffset, 65535, celsius, 35.0), 1.5) << celsius;
    // Without the conversion such a temperature changes nothing.
    const CAnalogInput linearWithOffset{0, 0.0, 5.0, 0.0, 100.0, 1.5};
    EXPECT_NEAR(ScaleAnalogInput(linearWithOffset, 65535, -327.68, 35.0), 101.5, 1e-9);
}

// The table: one device per type, types that name none and an eleventh slot
// refused; removing moves the slots behind up, and every device keeps its
// identity.
TEST_F(AuxAnalogTest, DeviceTable)
{
    AuxDeviceTable table(2, Slots({1, 2}));
    const int loadCell = table.IdOf(0), nmea = table.IdOf(1);
    EXPECT_EQ(table.Add(1), -1);    // already there
    EXPECT_EQ(table.Add(-1), -1);   // nothing chosen
    EXPECT_EQ(table.Add(5), -1);
    const int corvane = table.Add(0);
    ASSERT_GT(corvane, 0);
    EXPECT_EQ(table.Count(), 3);
    const AuxDeviceSlot& added = table.Slots()[2];
    EXPECT_EQ(added.type, 0);
    EXPECT_EQ(added.link.serialPort, "/dev/ttyS0");
    EXPECT_EQ(added.link.baudRate, 9600);
    EXPECT_EQ(added.link.flowControl, 2);
    EXPECT_EQ(added.link.latencyTimer, 8);

    EXPECT_TRUE(table.Remove(loadCell));
    EXPECT_FALSE(table.Remove(loadCell));
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.SlotOf(nmea), 0);
    EXPECT_EQ(table.Slots()[0].link.baudRate, 2400);
    EXPECT_EQ(table.SlotOf(corvane), 1);

    // Stored settings with all ten slots in use take no further device.
    AuxDeviceTable full(10, Slots({3, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(full.Add(0), -1);
    EXPECT_EQ(AuxDeviceTable(25, Slots({})).Count(), 10);
    EXPECT_EQ(AuxDeviceTable::TypeText(1) + " Properties", "LoadCell Properties");
}

// A device's properties: the "Port" page alone (a device has no other
// settings to show), the whole title in the title bar's width, and the link
// with the page's choice after OK.
TEST_F(AuxAnalogTest, DevicePropertiesShowThePortPage)
{
    LinkSettings link;
    link.baudRate = 9600;
    link.commTimeout = 7;
    CAuxDevicePropertiesDlg sheet("LoadCell Properties", link);
    EXPECT_EQ(sheet.windowTitle(), "LoadCell Properties");
    auto* tabs = sheet.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "Port");
    EXPECT_GT(sheet.minimumWidth(), sheet.fontMetrics().horizontalAdvance(sheet.windowTitle()));

    auto* rate = qobject_cast<QComboBox*>(FindControl(sheet.Page(), CPortSettingsPpg::kBaudRate));
    ASSERT_NE(rate, nullptr);
    rate->setCurrentIndex(rate->findText("19200"));
    const LinkSettings edited = sheet.Edited();
    EXPECT_EQ(edited.baudRate, 19200);
    EXPECT_EQ(edited.commTimeout, 7);
}

// The dialog's tree under "Devices": add, remove one, properties of the
// right device after a removal, remove all from the root; Cancel keeps the
// members as they were.
TEST_F(AuxAnalogTest, AuxDevicesDialog)
{
    CAuxDevicesDlg dlg;
    dlg.m_nCount = 2;
    dlg.m_slots = Slots({2, 1});
    int nextType = 0;
    dlg.chooseType = [&]() -> std::optional<int> { return nextType; };
    std::string title;
    dlg.editLink = [&](const std::string& t, const LinkSettings& link) -> std::optional<LinkSettings> {
        title = t;
        LinkSettings edited = link;
        edited.baudRate = 57600;
        return edited;
    };
    dlg.InitDialog();
    EXPECT_EQ(dlg.Root()->text(0), "Devices");
    EXPECT_EQ(Children(dlg), (QStringList{"LoadCell", "NMEA out"}));

    Click(&dlg, CAuxDevicesDlg::kAdd);
    EXPECT_EQ(Children(dlg), (QStringList{"Corvane", "LoadCell", "NMEA out"}));
    EXPECT_EQ(dlg.Tree()->currentItem()->text(0), "Corvane");
    Click(&dlg, CAuxDevicesDlg::kAdd);   // a second Corvane is ignored
    EXPECT_EQ(dlg.Root()->childCount(), 3);

    Select(dlg, "NMEA out");   // slot 0
    Click(&dlg, CAuxDevicesDlg::kRemove);
    EXPECT_EQ(Children(dlg), (QStringList{"Corvane", "LoadCell"}));
    Select(dlg, "LoadCell");   // now slot 0
    Click(&dlg, CAuxDevicesDlg::kProperties);
    EXPECT_EQ(title, "LoadCell Properties");
    dlg.Tree()->setCurrentItem(dlg.Root());
    title.clear();
    Click(&dlg, CAuxDevicesDlg::kProperties);
    EXPECT_TRUE(title.empty());

    Click(&dlg, IDOK);
    ASSERT_EQ(dlg.result(), IDOK);
    ASSERT_EQ(dlg.m_nCount, 2);
    EXPECT_EQ(dlg.m_slots[0].type, 1);
    EXPECT_EQ(dlg.m_slots[0].link.baudRate, 57600);
    EXPECT_EQ(dlg.m_slots[1].type, 0);

    CAuxDevicesDlg all;
    all.m_nCount = 2;
    all.m_slots = Slots({0, 1});
    all.InitDialog();
    all.Tree()->setCurrentItem(all.Root());
    Click(&all, CAuxDevicesDlg::kRemove);
    EXPECT_EQ(all.Root()->childCount(), 0);
    Click(&all, IDCANCEL);
    EXPECT_EQ(all.m_nCount, 2);
    Click(&all, IDOK);
    EXPECT_EQ(all.m_nCount, 0);
}

// "Add Device" lists the five types by index, blank ones included; no row
// chosen is type -1.
TEST_F(AuxAnalogTest, AddDeviceDialog)
{
    CAddDeviceDlg dlg;
    dlg.InitDialog();
    auto* list = qobject_cast<QListWidget*>(FindControl(&dlg, CAddDeviceDlg::kList));
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(2)->text(), "NMEA out");
    EXPECT_EQ(list->item(4)->text(), "");
    dlg.OnOK();
    EXPECT_EQ(dlg.m_nType, -1);
    list->setCurrentRow(3);
    dlg.OnOK();
    EXPECT_EQ(dlg.m_nType, 3);
}

// The analog-input dialog shows and reads back its members; a badly formed
// number keeps it open.
TEST_F(AuxAnalogTest, AnalogScalingDialog)
{
    CAnalogScalingDlg dlg;
    dlg.m_nConversion1 = 1;
    dlg.m_strLabel1 = "Oxygen";
    dlg.m_strUnits1 = "mg/l";
    dlg.m_dSensorMax1 = 5.0;
    dlg.m_dSensorMax2 = 5.0;
    dlg.m_dUnitMax1 = 100.0;
    dlg.m_dOffset2 = -0.5;
    dlg.InitDialog();
    auto* conv1 = qobject_cast<QComboBox*>(FindControl(&dlg, CAnalogScalingDlg::kConversion1));
    ASSERT_EQ(conv1->count(), 2);
    EXPECT_EQ(conv1->itemText(1), "DO% sat -> mg/l (ppm)");
    EXPECT_EQ(conv1->currentIndex(), 1);
    EXPECT_EQ(qobject_cast<QLineEdit*>(FindControl(&dlg, CAnalogScalingDlg::kUnitMax1))->text(), "100");
    qobject_cast<QLineEdit*>(FindControl(&dlg, CAnalogScalingDlg::kUnitMin2))->setText("-20");
    qobject_cast<QComboBox*>(FindControl(&dlg, CAnalogScalingDlg::kConversion2))->setCurrentIndex(1);
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_dUnitMin2, -20.0);
    EXPECT_EQ(dlg.m_nConversion2, 1);
    EXPECT_EQ(dlg.m_strLabel1, "Oxygen");
    EXPECT_EQ(dlg.m_dOffset2, -0.5);

    CAnalogScalingDlg bad;
    bad.InitDialog();
    qobject_cast<QLineEdit*>(FindControl(&bad, CAnalogScalingDlg::kOffset1))->setText("1,5x");
    bad.OnOK();
    EXPECT_NE(bad.result(), IDOK);
    EXPECT_EQ(prompt.Count(), 1u);

    // A sensor range of no width (the scaling divides by it) is refused
    // with a message, for either input; the dialog stays open on it.
    for (int id : {CAnalogScalingDlg::kSensorMax1, CAnalogScalingDlg::kSensorMax2}) {
        SCOPED_TRACE(id);
        CAnalogScalingDlg empty;
        empty.m_dSensorMax1 = 5.0;
        empty.m_dSensorMax2 = 5.0;
        empty.InitDialog();
        qobject_cast<QLineEdit*>(FindControl(&empty, id))->setText("0");
        const std::size_t before = prompt.Count();
        empty.OnOK();
        EXPECT_NE(empty.result(), IDOK);
        ASSERT_EQ(prompt.Count(), before + 1);
        EXPECT_EQ(prompt.History().back().text, "The sensor minimum and maximum must differ.");
    }
}
