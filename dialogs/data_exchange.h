// Data exchange between a dialog's members and its controls, with the
// validation messages every dialog shows for bad input.
//
// A dialog (or property page) writes one DoDataExchange that lists its
// members and controls; the same list runs towards the controls (load) and
// back into the members (save and validate). On save, the first control whose
// text is not a number or whose value is out of range shows its message,
// takes the focus, and stops the exchange: the members after it keep their
// values and the caller keeps the dialog open.
//
// Controls are found by their object name, which is the control id in decimal
// (ControlName); that is also how tests find them.
#pragma once

#include <initializer_list>
#include <string>

#include <QString>

class QWidget;

namespace plat {
class Prompt;
}

// The object name of the control with the given id.
QString ControlName(int id);
// The child of parent with that control id, or nullptr.
QWidget* FindControl(const QWidget* parent, int id);
// Gives a widget the object name of a control id; returns the widget.
template <class W>
W* WithId(W* widget, int id)
{
    widget->setObjectName(ControlName(id));
    return widget;
}

// The texts and number forms of the validation messages, without widgets.
namespace ddx {

// "%1", "%2" in a string-table text replaced by the given pieces.
std::string FormatMessage(unsigned textId, const std::string& arg1, const std::string& arg2 = {});

// Number forms of the range messages and of the values shown in edits:
// whole numbers in decimal, doubles with 15 significant digits, floats with 6.
std::string IntText(long long value);
std::string DoubleText(double value);
std::string FloatText(float value);

// Parsers of edit texts. Blanks around the number are allowed; anything else
// makes the text invalid and leaves value alone.
bool ParseInt(const std::string& text, long long& value);
bool ParseUnsigned(const std::string& text, unsigned long long& value);
bool ParseDouble(const std::string& text, double& value);

}  // namespace ddx

class DataExchange {
public:
    // saveAndValidate: true reads the controls into the members and checks
    // them; false writes the members into the controls. Messages go to
    // prompt (the process's prompt when null).
    DataExchange(QWidget* dialog, bool saveAndValidate, plat::Prompt* prompt = nullptr);

    bool m_bSaveAndValidate;

    // True after a validation message: the rest of the exchange is skipped.
    bool Failed() const { return failed_; }
    // The control id whose check failed (0 when none).
    int FailedControl() const { return failedId_; }

    // Edit texts (QLineEdit, QTextEdit/QPlainTextEdit, editable QComboBox,
    // QSpinBox and QDoubleSpinBox, QLabel).
    void Text(int id, int& value);
    void Text(int id, short& value);
    void Text(int id, long long& value);
    void Text(int id, unsigned& value);
    void Text(int id, unsigned short& value);
    void Text(int id, unsigned char& value);
    void Text(int id, double& value);
    void Text(int id, float& value);
    void Text(int id, std::string& value);

    // Range checks of the value just exchanged with control id; they act on
    // save only and show "Enter an integer between %1 and %2." or
    // "Enter a number between %1 and %2.".
    void MinMaxInt(int id, long long value, long long minValue, long long maxValue);
    void MinMaxUInt(int id, unsigned long long value, unsigned long long minValue, unsigned long long maxValue);
    void MinMaxDouble(int id, double value, double minValue, double maxValue);
    void MinMaxFloat(int id, float value, float minValue, float maxValue);
    // Text length: on load limits the edit, on save shows
    // "Enter no more than %1 characters." for a longer text.
    void MaxChars(int id, const std::string& value, int maxChars);

    // Check box state: 0 off, 1 on, 2 indeterminate.
    void Check(int id, int& value);
    void Check(int id, bool& value);
    // Radio group given by its buttons' ids in order: the index of the
    // checked one, -1 when none.
    void Radio(std::initializer_list<int> ids, int& value);
    // Combo and list boxes: the selected index (-1 none) or its text.
    void CBIndex(int id, int& value);
    void CBString(int id, std::string& value);
    void LBIndex(int id, int& value);
    // Date and time pickers (QDateTimeEdit family): an OLE date value.
    void DateTime(int id, double& oleDate);

    // Shows textId (with %1, %2 filled in) for control id and stops the
    // exchange; for checks of a dialog's own.
    void Fail(int id, unsigned textId, const std::string& arg1 = {}, const std::string& arg2 = {});
    // The same with a message made by the caller.
    void FailText(int id, const std::string& text);

private:
    QWidget* Control(int id) const;
    bool Skip() const { return failed_; }
    bool ReadText(int id, std::string& text) const;
    void WriteText(int id, const std::string& text);
    // On load writes shown into the control and gives false; on save reads
    // the control's text and gives true when there is one.
    bool SaveText(int id, std::string& text, const std::string& shown);
    template <class T>
    void SignedText(int id, T& value, long long minValue, long long maxValue, unsigned parseTextId);
    template <class T>
    void RealText(int id, T& value);
    template <class T>
    void UnsignedText(int id, T& value, unsigned long long maxValue, unsigned parseTextId);

    QWidget* dialog_;
    plat::Prompt* prompt_;
    bool failed_ = false;
    int failedId_ = 0;
};
