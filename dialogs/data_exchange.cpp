/*
 * Moves values between dialog members and Qt widgets, in the direction that m_bSaveAndValidate
 * sets for the whole exchange. Numbers travel as text: a Text overload passes its value and limits
 * to SignedText, UnsignedText or RealText, which use SaveText to write on load, or to read, parse
 * and check on save. Check boxes, radio groups, lists and date pickers work on the widget
 * directly. The calls share failed_, which FailText sets: later exchanges and checks then return
 * at once, so a range check belongs after the Text call for its id.
 */
#include "dialogs/data_exchange.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <cfloat>
#include <limits>

#include "platform/calendar.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

QString ControlName(int id)
{
    return QString::number(id);
}

QWidget* FindControl(const QWidget* parent, int id)
{
    if (!parent)
        return nullptr;
    // The search also covers nested children, so a control inside a group box is found. An id must
    // be unique within the dialog, because only one match is returned.
    return parent->findChild<QWidget*>(ControlName(id));
}

namespace ddx {

// Works in a single pass over the pattern, so a "%1" inside an inserted argument is not replaced
// again. "%1 to %2" with "0" and "255" gives "0 to 255".
std::string FormatMessage(unsigned textId, const std::string& arg1, const std::string& arg2)
{
    const std::string& pattern = plat::LoadString(textId);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A percent sign at the end, or before any character but 1 or 2, is copied as it stands.
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            out += pattern[i + 1] == '1' ? arg1 : arg2;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string IntText(long long value)
{
    return plat::Format("%lld", value);
}

std::string DoubleText(double value)
{
    // DBL_DIG digits hide binary noise: 0.1 shows as 0.1, not as 0.10000000000000001.
    return plat::Format("%.*g", DBL_DIG, value);
}

std::string FloatText(float value)
{
    // A float widened to double carries digits it never had. FLT_DIG cuts them off, so 0.1f shows
    // as 0.1; 1234567.0f is rounded to 1.23457e+06.
    return plat::Format("%.*g", FLT_DIG, static_cast<double>(value));
}

// Returns a view into text, so the caller's string must outlive it. Only spaces and tabs are
// removed; a text of nothing else gives an empty view.
static std::string_view Trimmed(const std::string& text)
{
    std::string_view v(text);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

bool ParseInt(const std::string& text, long long& value)
{
    std::string_view v = Trimmed(text);
    // Only decimal digits with an optional sign: "0x10" or "1e3" are no integers here.
    std::size_t start = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
    // Catches an empty text as well as a lone sign: "-" has size 1 and start 1.
    if (v.size() == start)
        return false;
    for (std::size_t i = start; i < v.size(); ++i)
        if (v[i] < '0' || v[i] > '9')
            return false;
    return plat::ParseInt(v, value);
}

// Builds the number digit by digit and stores it only when the whole text has passed. A minus sign
// is no digit, so "-1" is refused rather than wrapped to a huge value.
bool ParseUnsigned(const std::string& text, unsigned long long& value)
{
    std::string_view v = Trimmed(text);
    if (!v.empty() && v[0] == '+')
        v.remove_prefix(1);
    // The largest 64-bit value has 20 digits. The length is taken after blanks and a plus sign are
    // gone, but leading zeros count.
    if (v.empty() || v.size() > 20)
        return false;
    unsigned long long result = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return false;
        unsigned digit = static_cast<unsigned>(c - '0');
        // Tests for overflow before multiplying, since unsigned arithmetic would wrap silently.
        // With 1844674407370955161 so far, a next digit 5 gives exactly the maximum and passes;
        // for 6 the quotient drops to 1844674407370955160 and the text is refused.
        if (result > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

bool ParseDouble(const std::string& text, double& value)
{
    std::string_view v = Trimmed(text);
    if (v.empty())
        return false;
    return plat::ParseDouble(v, value);
}

}  // namespace ddx

DataExchange::DataExchange(QWidget* dialog, bool saveAndValidate, plat::Prompt* prompt)
    : m_bSaveAndValidate(saveAndValidate), dialog_(dialog), prompt_(prompt ? prompt : &plat::GetPrompt())
{
}

QWidget* DataExchange::Control(int id) const
{
    return FindControl(dialog_, id);
}

void DataExchange::Fail(int id, unsigned textId, const std::string& arg1, const std::string& arg2)
{
    FailText(id, ddx::FormatMessage(textId, arg1, arg2));
}

// Only the first failure of an exchange is shown and recorded. The failure counts even when no
// control has the id; then just the focus step is left out.
void DataExchange::FailText(int id, const std::string& text)
{
    if (failed_)
        return;
    failed_ = true;
    failedId_ = id;
    prompt_->MessageBox(text, MB_ICONEXCLAMATION);
    if (QWidget* w = Control(id)) {
        w->setFocus(Qt::OtherFocusReason);
        // With the bad text selected, the user's next typing replaces it.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->selectAll();
    }
}

// Tries the widget classes one after another. A missing control is null, fails each cast and ends
// in false with text untouched, just like a widget of another class.
bool DataExchange::ReadText(int id, std::string& text) const
{
    QWidget* w = Control(id);
    QString s;
    // The spin box text comes without its prefix and suffix. A double spin box is read by value,
    // so neither its decorations nor its display format reach the parser.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        s = edit->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        s = plain->toPlainText();
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        s = rich->toPlainText();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        s = combo->currentText();
    else if (auto* spin = qobject_cast<QSpinBox*>(w))
        s = spin->cleanText();
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        s = QString::fromStdString(ddx::DoubleText(dspin->value()));
    else if (auto* label = qobject_cast<QLabel*>(w))
        s = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        s = button->text();
    else
        return false;
    text = s.toStdString();
    return true;
}

// The counterpart of ReadText for the same classes; a missing or other widget is passed over
// silently. A combo box that is not editable changes only when one of its items has exactly this
// text.
void DataExchange::WriteText(int id, const std::string& text)
{
    QWidget* w = Control(id);
    QString s = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(s);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(s);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setPlainText(s);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setCurrentText(s);
    else if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->setValue(s.toInt());  // the spin box keeps the value within its range
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w))
        dspin->setValue(s.toDouble());
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(s);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(s);
}

// False tells the caller to stop, for one of three reasons: an earlier check failed, the value was
// just written on load, or there is no text to read. Only true leaves a text to parse.
bool DataExchange::SaveText(int id, std::string& text, const std::string& shown)
{
    if (Skip())
        return false;
    if (!m_bSaveAndValidate) {
        WriteText(id, shown);
        return false;
    }
    return ReadText(id, text);
}

template <class T>
void DataExchange::SignedText(int id, T& value, long long minValue, long long maxValue, unsigned parseTextId)
{
    std::string text;
    if (!SaveText(id, text, ddx::IntText(value)))
        return;
    long long v = 0;
    if (!ddx::ParseInt(text, v)) {
        Fail(id, parseTextId);
        return;
    }
    // The limits are compared in long long, before the cast can cut bits off. For a short, "40000"
    // parses but exceeds 32767, so the message names -32768 and 32767 and the member keeps its old
    // value.
    if (v < minValue || v > maxValue) {
        Fail(id, IDS_DDX_PARSE_INT_RANGE, ddx::IntText(minValue), ddx::IntText(maxValue));
        return;
    }
    value = static_cast<T>(v);
}

template <class T>
void DataExchange::UnsignedText(int id, T& value, unsigned long long maxValue, unsigned parseTextId)
{
    std::string text;
    if (!SaveText(id, text, plat::Format("%llu", static_cast<unsigned long long>(value))))
        return;
    // The limits are prepared before parsing because both failures use them: the parse message for
    // a byte is the range message and needs its two numbers.
    const std::string maxText = plat::Format("%llu", maxValue);
    unsigned long long v = 0;
    if (!ddx::ParseUnsigned(text, v)) {
        Fail(id, parseTextId, "0", maxText);
        return;
    }
    if (v > maxValue) {
        Fail(id, IDS_DDX_PARSE_INT_RANGE, "0", maxText);
        return;
    }
    value = static_cast<T>(v);
}

void DataExchange::Text(int id, int& value)
{
    SignedText(id, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), IDS_DDX_PARSE_INT);
}

void DataExchange::Text(int id, short& value)
{
    SignedText(id, value, std::numeric_limits<short>::min(), std::numeric_limits<short>::max(), IDS_DDX_PARSE_INT);
}

void DataExchange::Text(int id, long long& value)
{
    SignedText(id, value, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(),
               IDS_DDX_PARSE_INT);
}

void DataExchange::Text(int id, unsigned& value)
{
    UnsignedText(id, value, std::numeric_limits<unsigned>::max(), IDS_DDX_PARSE_UINT);
}

void DataExchange::Text(int id, unsigned short& value)
{
    UnsignedText(id, value, std::numeric_limits<unsigned short>::max(), IDS_DDX_PARSE_UINT);
}

void DataExchange::Text(int id, unsigned char& value)
{
    // A byte's text that is no number gets the range message too.
    UnsignedText(id, value, 255, IDS_DDX_PARSE_INT_RANGE);
}

// Shared by float and double: the text is parsed as a double either way, and the size of T picks
// how many digits are shown on load.
template <class T>
void DataExchange::RealText(int id, T& value)
{
    std::string text;
    if (!SaveText(id, text,
                  sizeof(T) == sizeof(float) ? ddx::FloatText(static_cast<float>(value))
                                             : ddx::DoubleText(static_cast<double>(value))))
        return;
    double v = 0;
    // The check comes before the cast because converting a double beyond the float range is
    // undefined: "1e39" is refused for a float. The lower bound is the negated max, as
    // numeric_limits min is the smallest positive normal value.
    if (!ddx::ParseDouble(text, v) || v > std::numeric_limits<T>::max() || v < -std::numeric_limits<T>::max()) {
        Fail(id, IDS_DDX_PARSE_REAL);
        return;
    }
    value = static_cast<T>(v);
}

void DataExchange::Text(int id, double& value)
{
    RealText(id, value);
}

void DataExchange::Text(int id, float& value)
{
    RealText(id, value);
}

void DataExchange::Text(int id, std::string& value)
{
    if (Skip())
        return;
    if (!m_bSaveAndValidate)
        WriteText(id, value);
    else
        ReadText(id, value);
}

// Both bounds are allowed values. The preceding Text call has already stored the value in the
// member, so a failure here stops the exchange without restoring the old one.
void DataExchange::MinMaxInt(int id, long long value, long long minValue, long long maxValue)
{
    if (Skip() || !m_bSaveAndValidate)
        return;
    if (value < minValue || value > maxValue)
        Fail(id, IDS_DDX_PARSE_INT_RANGE, ddx::IntText(minValue), ddx::IntText(maxValue));
}

void DataExchange::MinMaxUInt(int id, unsigned long long value, unsigned long long minValue,
                                  unsigned long long maxValue)
{
    if (Skip() || !m_bSaveAndValidate)
        return;
    if (value < minValue || value > maxValue)
        Fail(id, IDS_DDX_PARSE_INT_RANGE, plat::Format("%llu", minValue), plat::Format("%llu", maxValue));
}

void DataExchange::MinMaxDouble(int id, double value, double minValue, double maxValue)
{
    if (Skip() || !m_bSaveAndValidate)
        return;
    if (value < minValue || value > maxValue)
        Fail(id, IDS_DDX_PARSE_REAL_RANGE, ddx::DoubleText(minValue), ddx::DoubleText(maxValue));
}

void DataExchange::MinMaxFloat(int id, float value, float minValue, float maxValue)
{
    if (Skip() || !m_bSaveAndValidate)
        return;
    if (value < minValue || value > maxValue)
        Fail(id, IDS_DDX_PARSE_REAL_RANGE, ddx::FloatText(minValue), ddx::FloatText(maxValue));
}

void DataExchange::MaxChars(int id, const std::string& value, int maxChars)
{
    if (Skip())
        return;
    if (!m_bSaveAndValidate) {
        // Only a line edit is limited while typing; for other controls the length is checked on
        // save alone.
        if (auto* edit = qobject_cast<QLineEdit*>(Control(id)))
            edit->setMaxLength(maxChars);
        return;
    }
    if (static_cast<long long>(value.size()) > maxChars)
        Fail(id, IDS_DDX_PARSE_STRING_SIZE, ddx::IntText(maxChars));
}

// Accepts any checkable button, but the third state exists only for a QCheckBox. For other buttons
// a value of 2 loads as checked and is saved as 1.
void DataExchange::Check(int id, int& value)
{
    if (Skip())
        return;
    auto* box = qobject_cast<QAbstractButton*>(Control(id));
    if (!box)
        return;
    auto* check = qobject_cast<QCheckBox*>(box);
    if (m_bSaveAndValidate) {
        // The partial state is tested first because isChecked is also true for a partially checked
        // box.
        if (check)
            value = check->checkState() == Qt::PartiallyChecked ? 2 : check->isChecked() ? 1 : 0;
        else
            value = box->isChecked() ? 1 : 0;
    } else if (check && value == 2) {
        // The box must be tristate for the partial state. Loading 0 or 1 leaves this setting as it
        // is.
        check->setTristate(true);
        check->setCheckState(Qt::PartiallyChecked);
    } else {
        box->setChecked(value != 0);
    }
}

// Goes through the int form, so an indeterminate box saves as true. v starts from value, so a
// missing control changes nothing.
void DataExchange::Check(int id, bool& value)
{
    int v = value ? 1 : 0;
    Check(id, v);
    if (m_bSaveAndValidate && !Skip())
        value = v != 0;
}

void DataExchange::Radio(std::initializer_list<int> ids, int& value)
{
    if (Skip())
        return;
    int index = 0;
    if (m_bSaveAndValidate) {
        // Set before the search, so a group with no button checked gives -1 instead of the old
        // index.
        value = -1;
        for (int id : ids) {
            auto* b = qobject_cast<QAbstractButton*>(Control(id));
            if (b && b->isChecked()) {
                value = index;
                break;
            }
            // A missing button still uses up its index, so the numbers keep following the order of
            // ids. Three ids with the last one checked give 2.
            ++index;
        }
        return;
    }
    for (int id : ids) {
        if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) {
            // Exclusive buttons cannot be unchecked one by one.
            bool exclusive = b->autoExclusive();
            // Exclusivity is lifted just for this change and put back afterwards. This lets a
            // value of -1 clear the whole group.
            b->setAutoExclusive(false);
            b->setChecked(index == value);
            b->setAutoExclusive(exclusive);
        }
        ++index;
    }
}

// The selected index of a combo or list box; -1 (or an index past the
// items) selects nothing.
template <class Box>
static void ExchangeIndex(Box* box, bool save, int& value, int (Box::*get)() const, void (Box::*set)(int),
                          int count)
{
    if (!box)
        return;
    // An index is judged by the items present now, so the box must be filled before the load: 5
    // with three items selects nothing.
    if (save)
        value = (box->*get)();
    else
        (box->*set)(value >= 0 && value < count ? value : -1);
}

void DataExchange::CBIndex(int id, int& value)
{
    if (Skip())
        return;
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    // The count is worked out before ExchangeIndex can test for null, so it needs its own guard
    // here.
    ExchangeIndex(combo, m_bSaveAndValidate, value, &QComboBox::currentIndex, &QComboBox::setCurrentIndex,
                  combo ? combo->count() : 0);
}

void DataExchange::CBString(int id, std::string& value)
{
    if (Skip())
        return;
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (!combo)
        return;
    if (m_bSaveAndValidate) {
        value = combo->currentText().toStdString();
        return;
    }
    // Selects the first item that starts with the text; an editable box
    // shows the text itself when no item matches.
    QString s = QString::fromStdString(value);
    int found = -1;
    // The order of the items matters: "10" selects "100" when that stands before "10". If nothing
    // matches, a box that is not editable keeps its selection.
    for (int i = 0; i < combo->count() && found < 0; ++i)
        if (combo->itemText(i).startsWith(s, Qt::CaseInsensitive))
            found = i;
    if (found >= 0)
        combo->setCurrentIndex(found);
    else if (combo->isEditable())
        combo->setEditText(s);
}

void DataExchange::LBIndex(int id, int& value)
{
    if (Skip())
        return;
    auto* list = qobject_cast<QListWidget*>(Control(id));
    ExchangeIndex(list, m_bSaveAndValidate, value, &QListWidget::currentRow, &QListWidget::setCurrentRow,
                  list ? list->count() : 0);
}

void DataExchange::DateTime(int id, double& oleDate)
{
    if (Skip())
        return;
    auto* edit = qobject_cast<QDateTimeEdit*>(Control(id));
    if (!edit)
        return;
    if (m_bSaveAndValidate) {
        QDateTime t = edit->dateTime();
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(t.date().year());
        st.wMonth = static_cast<WORD>(t.date().month());
        st.wDay = static_cast<WORD>(t.date().day());
        // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0; the remainder turns
        // 7 into 0 and leaves the other days alone.
        st.wDayOfWeek = static_cast<WORD>(t.date().dayOfWeek() % 7);
        st.wHour = static_cast<WORD>(t.time().hour());
        st.wMinute = static_cast<WORD>(t.time().minute());
        st.wSecond = static_cast<WORD>(t.time().second());
        double v = 0;
        // The member changes only when the conversion succeeds. Milliseconds stay 0, so the stored
        // time is in whole seconds.
        if (plat::SystemTimeToOleDate(st, v))
            oleDate = v;
        return;
    }
    SYSTEMTIME st{};
    // A date that cannot be converted leaves the picker showing what it had.
    if (!plat::OleDateToSystemTimeSeconds(oleDate, st))
        return;
    edit->setDateTime(QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond)));
}
