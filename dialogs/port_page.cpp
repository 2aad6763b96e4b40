/*
 * Fills the six combo boxes of the serial port page and moves their selections between the
 * controls and m_values. On opening, SelectionOf turns the stored values into list positions; on
 * OK, ValuesOf turns the positions back, with the old values as fallback. The lists come from the
 * constants of the logic header, except the ports, which are taken from m_ports.
 */
#include "dialogs/port_page.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

CPortSettingsPpg::CPortSettingsPpg(QWidget* parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlg224"));
    setWindowTitle(QStringLiteral("Port"));
    auto* form = new QFormLayout(this);
    const struct {
        const char* label;
        int id;
    } rows[] = {{"&COM port:", kPort},   {"&Baud rate:", kBaudRate}, {"&Data bits:", kDataBits},
                {"P&arity:", kParity},  {"&Stop bits:", kStopBits}, {"&Flow control:", kFlowControl}};
    for (const auto& r : rows) {
        auto* combo = WithId(new QComboBox(this), r.id);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        auto* label = new QLabel(QString::fromUtf8(r.label), this);
        // The buddy makes the label's & letter move the focus to its combo box.
        label->setBuddy(combo);
        form->addRow(label, combo);
    }
}

bool CPortSettingsPpg::OnInitDialog()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto fill = [this](int id, const std::vector<QString>& items, int selected) {
        auto* combo = static_cast<QComboBox*>(FindControl(this, id));
        combo->clear();
        for (const QString& item : items)
            combo->addItem(item);
        // Adding to an empty combo box makes Qt select its first item, so the position is set
        // last; -1 then leaves the box blank for a value the list does not hold.
        combo->setCurrentIndex(selected);
    };
    const PortPageSelection s = SelectionOf(m_values, m_ports);
    std::vector<QString> items;
    for (const std::string& port : m_ports)
        items.push_back(QString::fromStdString(port));
    fill(kPort, items, s.port);
    items.clear();
    for (int rate : kPortPageBaudRates)
        items.push_back(QString::number(rate));
    fill(kBaudRate, items, s.baudRate);
    auto texts = [](const auto& list) {
        std::vector<QString> out;
        for (const char* t : list)
            out.push_back(QString::fromUtf8(t));
        return out;
    };
    fill(kParity, texts(kPortPageParities), s.parity);
    fill(kDataBits, texts(kPortPageDataBits), s.dataBits);
    fill(kStopBits, texts(kPortPageStopBits), s.stopBits);
    fill(kFlowControl, texts(kPortPageFlowControls), s.flowControl);
    QApplication::restoreOverrideCursor();
    return true;
}

void CPortSettingsPpg::OnOK()
{
    auto index = [this](int id) { return static_cast<QComboBox*>(FindControl(this, id))->currentIndex(); };
    PortPageSelection s;
    s.port = index(kPort);
    s.baudRate = index(kBaudRate);
    s.dataBits = index(kDataBits);
    s.parity = index(kParity);
    s.stopBits = index(kStopBits);
    s.flowControl = index(kFlowControl);
    // m_ports must still be the list the page was filled from, since the port is looked up by
    // position.
    m_values = ValuesOf(s, m_ports, m_values);
    EndDialog(IDOK);
}
