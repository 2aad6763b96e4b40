/*
 * Runs the terminal window between a text pane and a CTermSession on the instrument's port. The
 * session signals received data with a message; OnReceived then takes the bytes and hands them to
 * the pane, whose screen model tells Render where the document has to be rewritten. Keys, the
 * command line and command files send through the same session, which OnInitDialog creates because
 * the opener sets the port only after construction. The pane borrows that session by plain
 * pointer. Done, Cancel and the window's close button go through StopReader first, and the window
 * stays open when the reader does not stop.
 */
#include "dialogs/term_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

#include "dialogs/qt_text.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

namespace {

// COLORREF keeps red in the lowest byte and blue in the third, so kEcho, 0xFF0000, becomes
// QColor(0, 0, 255), blue, and not red.
QColor ColourOf(COLORREF c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Text typed into a Qt widget as the port's 8-bit bytes.
std::string Latin1(const QString& text)
{
    // Characters outside Latin-1 have no byte here; Qt replaces or drops them.
    const QByteArray bytes = text.toLatin1();
    // The size is passed along so that a zero byte in the text does not cut the string short.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

// ---- The pane -----------------------------------------------------------------

CTermREdit::CTermREdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Render rewrites the document from the screen model, so an undo would bring back text the
    // model no longer holds.
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
}

// The pane's mode flag is copied to the screen model before each append, so a change of
// m_bBinaryMode takes effect with the next bytes. Empty input returns early and leaves caret and
// selection alone.
void CTermREdit::AppendText(const std::string& bytes, COLORREF colour)
{
    if (bytes.empty())
        return;
    m_screen.m_bBinaryMode = m_bBinaryMode;
    Render(m_screen.Append(bytes, colour));
}

void CTermREdit::ClearAll()
{
    m_screen.Clear();
    clear();
}

// Model positions serve directly as document positions: the characters the model holds each take
// one UTF-16 unit, and a "\n" becomes one block separator. When backspaces only shortened the
// text, `from` equals the text's size, so the old tail is removed and nothing is inserted. Moving
// the caret at the end also drops a selection made in the pane.
void CTermREdit::Render(std::size_t from)
{
    const std::u32string& text = m_screen.Text();
    const std::vector<COLORREF>& colours = m_screen.Colours();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // characterCount() includes the separator that ends the last block, so the last valid position
    // is one less; an empty document counts 1 and gives position 0.
    cursor.setPosition(static_cast<int>(std::min<std::size_t>(from, document()->characterCount() - 1)));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The tail again, in runs of one colour.
    std::size_t i = from;
    while (i < text.size()) {
        std::size_t j = i;
        // Colours run parallel to the text, one for each character, so a run ends where the colour
        // changes. Three green characters followed by two blue ones take two insertions.
        while (j < text.size() && colours[j] == colours[i])
            ++j;
        QTextCharFormat format;
        format.setForeground(ColourOf(colours[i]));
        const std::u32string run = text.substr(i, j - i);
        cursor.insertText(QString::fromUcs4(run.data(), static_cast<qsizetype>(run.size())), format);
        i = j;
    }
    cursor.endEditBlock();
    // The caret at the end, so the newest text is in view.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    ensureCursorVisible();
}

// With the port closed, typed text is shown even when echo is off, since nothing can come back
// from the instrument. The echo passes through AppendText like received data, so in binary mode it
// appears as a dump.
void CTermREdit::TypeBytes(const std::string& bytes)
{
    const bool open = m_pSession != nullptr && m_pSession->PortOpen();
    if (open)
        m_pSession->Send(bytes.data(), bytes.size());
    if (m_bEchoOn || !open)
        AppendText(bytes, CTermScreen::kEcho);
}

void CTermREdit::keyPressEvent(QKeyEvent* event)
{
    // The pane is no editor: deleting keys do nothing. Escape and Tab stay
    // the dialog's keys.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return;
    // This test has to come before the text test: Escape and Tab carry a control character as
    // their text and would otherwise be sent to the port.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Modifier keys alone have no text and go to the base class. Return carries "\r" and so is
    // sent as byte 0x0D.
    const QString text = event->text();
    const bool navigation = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                            event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                            event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown ||
                            event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    // Copy and Select All are picked out because Ctrl+C and Ctrl+A can carry the control
    // characters 0x03 and 0x01 as text, which would be sent. They and the navigation keys leave
    // the document's text unchanged.
    if (text.isEmpty() || navigation || event->matches(QKeySequence::Copy) ||
        event->matches(QKeySequence::SelectAll)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Every typed character goes to the port as one byte; nothing is inserted.
    TypeBytes(Latin1(text));
    event->accept();
}

// Only finished input is sent; text still being composed is not shown. The base class is not
// called, because it would insert the text into the document behind the screen model's back.
void CTermREdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        TypeBytes(Latin1(event->commitString()));
    event->accept();
}

// Unlike TypeBytes, this does nothing at all when the port is closed. The echo shows the converted
// bytes and not the entered text: "abc" appears as "ABC", and in hex mode "41 42" appears as "AB".
void CTermREdit::SendCommand(const std::string& text)
{
    if (m_pSession == nullptr || !m_pSession->PortOpen())
        return;
    const std::vector<BYTE> bytes = TermCommandBytes(text, m_bHexCommands);
    if (bytes.empty())
        return;
    m_pSession->Send(bytes.data(), bytes.size());
    if (m_bEchoOn)
        AppendText(std::string(bytes.begin(), bytes.end()), CTermScreen::kEcho);
}

// ---- The dialog ------------------------------------------------------------------

CTermDlg::CTermDlg(QWidget* parent)
    : CResizeDialog(parent),
      m_target(this,
               [this](UINT msg, WPARAM, LPARAM) -> LRESULT {
                   // The message only announces data. The bytes wait in the session, so OnReceived
                   // needs none of the message's parameters.
                   if (msg == CTermSession::kDataMessage)
                       OnReceived();
                   return 0;
               }),
      m_stepTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("dlg142"));
    setWindowTitle(QString::fromStdString(plat::LoadString(IDS_TERM_CAPTION)));
    m_pane = WithId(new CTermREdit(this), kPane);
    auto button = [this](const char* text, int id) {
        auto* b = WithId(new QPushButton(QString::fromUtf8(text), this), id);
        // Buttons in a QDialog are auto-default, so Return in the command line could also press
        // one of them. Switching that off leaves Return to returnPressed alone.
        b->setAutoDefault(false);
        return b;
    };
    auto* clearAll = button("&Clear All", kClearAll);
    auto* commandFile = button("Command &file...", kCommandFile);
    auto* sendBreak = button("Send &Break", kSendBreak);
    auto* logFile = button("&Log file...", kLogFile);
    auto* label = WithId(new QLabel(QStringLiteral("C&ommand:"), this), kCommandLabel);
    auto* command = WithId(new QLineEdit(this), kCommand);
    // The buddy makes the label's mnemonic, Alt+O, move the focus to the command line.
    label->setBuddy(command);
    auto* echo = WithId(new QCheckBox(QStringLiteral("&Echo on"), this), kEchoOn);
    auto* binary = WithId(new QCheckBox(QStringLiteral("B&inary mode"), this), kBinaryMode);
    auto* hex = WithId(new QCheckBox(QStringLiteral("&Hex commands"), this), kHexCommands);
    auto* send = button("&Send", kSend);
    auto* done = button("&Done", IDOK);

    resize(DialogUnits(0, 0, 500, 246).size() + QSize(10, 10));
    // Positions are in dialog units. The pane ends at 7 + 486 = 493 and Done at 441 + 52 = 493, so
    // their right edges line up.
    m_pane->setGeometry(DialogUnits(7, 7, 486, 199));
    clearAll->setGeometry(DialogUnits(7, 211, 62, 14));
    commandFile->setGeometry(DialogUnits(73, 211, 62, 14));
    sendBreak->setGeometry(DialogUnits(139, 211, 62, 14));
    logFile->setGeometry(DialogUnits(205, 211, 62, 14));
    echo->setGeometry(DialogUnits(280, 213, 60, 10));
    binary->setGeometry(DialogUnits(345, 213, 66, 10));
    hex->setGeometry(DialogUnits(416, 213, 77, 10));
    label->setGeometry(DialogUnits(7, 231, 38, 10));
    command->setGeometry(DialogUnits(47, 229, 330, 13));
    send->setGeometry(DialogUnits(383, 228, 52, 14));
    done->setGeometry(DialogUnits(441, 228, 52, 14));

    connect(clearAll, &QPushButton::clicked, this, &CTermDlg::OnClearAll);
    connect(commandFile, &QPushButton::clicked, this, &CTermDlg::OnCommandFile);
    connect(sendBreak, &QPushButton::clicked, this, &CTermDlg::OnSendBreak);
    connect(logFile, &QPushButton::clicked, this, &CTermDlg::OnLogFile);
    // The boxes use clicked, which Qt emits for the user's action but not when code sets the
    // state. Filling the controls from the members therefore does not run OnBinaryMode, which
    // would clear the pane.
    connect(echo, &QCheckBox::clicked, this, &CTermDlg::OnEchoOn);
    connect(binary, &QCheckBox::clicked, this, &CTermDlg::OnBinaryMode);
    connect(hex, &QCheckBox::clicked, this, &CTermDlg::OnHexCommands);
    connect(send, &QPushButton::clicked, this, &CTermDlg::OnSend);
    connect(done, &QPushButton::clicked, this, &CTermDlg::OnOK);
    // Return in the command line sends it; the dialog stays open.
    connect(command, &QLineEdit::returnPressed, this, &CTermDlg::OnSend);
    // Single shot, because PlayNextStep starts the timer again with the pause of the step it has
    // just sent.
    m_stepTimer->setSingleShot(true);
    connect(m_stepTimer, &QTimer::timeout, this, &CTermDlg::PlayNextStep);
}

CTermDlg::~CTermDlg()
{
    m_stepTimer->stop();
    // The reader is joined before the pane and the dialog go away.
    if (m_session) {
        StopReader();
        // Members are destroyed in reverse order, m_target before m_session. Ending the session
        // here keeps its message target alive for as long as the session exists.
        m_session.reset();
    }
}

// The handlers call UpdateData(true) to bring these members up to date before they use them. The
// pane has its own copies of the three flags, which the click handlers set.
void CTermDlg::DoDataExchange(DataExchange& dx)
{
    dx.Check(kBinaryMode, m_bBinaryMode);
    dx.Check(kEchoOn, m_bEchoOn);
    dx.Check(kHexCommands, m_bHexCommands);
    dx.Text(kCommand, m_strCommand);
}

bool CTermDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    for (int id : {kClearAll, kSendBreak, kCommandFile, kLogFile, kCommandLabel, kEchoOn, kBinaryMode, kHexCommands})
        AddControl(id, 0, 1, 0, 1);
    AddControl(kCommand, 0, 1, 1, 1);
    AddControl(kSend, 1, 1, 1, 1);
    AddControl(IDOK, 1, 1, 1, 1);
    AddControl(kPane, 0, 0, 1, 1);

    QFont font(QStringLiteral("Consolas"), 10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    m_pane->setFont(font);

    m_session = std::make_unique<CTermSession>(m_pPort);
    // The session pointer is in place before Start, so the pane can send and show data from the
    // first message on.
    m_pane->m_pSession = m_session.get();
    StatusPane(plat::LoadString(IDS_PLAN_CONNECTED));
    m_session->Start(&m_target);
    return true;
}

// Focus goes to the pane, so that what is typed right after opening goes straight to the port.
void CTermDlg::showEvent(QShowEvent* event)
{
    CResizeDialog::showEvent(event);
    m_pane->setFocus();
    QTextCursor end = m_pane->textCursor();
    end.movePosition(QTextCursor::End);
    m_pane->setTextCursor(end);
}

void CTermDlg::StatusPane(const std::string& text)
{
    if (m_pFrame != nullptr)
        m_pFrame->SetStatusPaneText(2, text);
}

void CTermDlg::OnReceived()
{
    if (!m_session)
        return;
    // The bytes are taken even when the reader no longer runs and are then discarded, so a message
    // still queued at the stop adds nothing to the pane.
    const std::string bytes = m_session->TakeReceived();
    if (m_session->Running())
        m_pane->AppendText(bytes, CTermScreen::kReceived);
}

// The result decides whether the dialog may close. After a false, a later call can succeed through
// the second branch, once the reader has ended by itself and only has to be joined.
bool CTermDlg::StopReader()
{
    if (!m_session)
        return true;
    if (!m_session->Running())
        // A reader that ended late is joined now.
        return m_session->StopReader(2000);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatusPane(plat::LoadString(IDS_STATE_DISCONNECTED));
    const bool stopped = m_session->StopReader(2000);
    QApplication::restoreOverrideCursor();
    // Stopping the timer also ends a command file that is playing: its remaining steps stay in
    // m_pending but nothing sends them. If the reader did not stop, playing goes on, as the dialog
    // does.
    if (stopped)
        m_stepTimer->stop();
    return stopped;
}

void CTermDlg::OnOK()
{
    if (StopReader())
        EndDialog(IDOK);
}

void CTermDlg::OnCancel()
{
    if (StopReader())
        EndDialog(IDCANCEL);
}

// The close button follows the same rule as Done and Cancel: ignoring the event keeps the window
// open while the reader still runs.
void CTermDlg::closeEvent(QCloseEvent* event)
{
    if (StopReader())
        event->accept();
    else
        event->ignore();
}

void CTermDlg::OnSendBreak()
{
    if (!m_session || !m_session->SendBreak())
        plat::GetPrompt().MessageBox(plat::LoadString(IDS_TERM_PORT_ERROR), MB_OK);
    m_pane->setFocus();
}

// One button starts and stops the log, and the session's Logging() decides which. The title and
// the button's text change only after the log has really started or stopped.
void CTermDlg::OnLogFile()
{
    if (m_session && m_session->Logging()) {
        m_session->StopLog();
        setWindowTitle(QString::fromStdString(plat::LoadString(IDS_TERM_CAPTION)));
        FindControl(this, kLogFile)->setProperty("text", QString::fromStdString(plat::LoadString(IDS_TERM_LOG_FILE)));
        m_pane->setFocus();
        return;
    }
    UpdateData(true);
    std::string path;
    if (m_session && m_pFiles != nullptr &&
        m_pFiles->SaveFile({}, plat::LoadString(IDS_TERM_LOG_FILTER), ".log", m_strLogPath, path)) {
        if (!m_session->StartLog(path)) {
            plat::GetPrompt().MessageBox(plat::LoadString(IDS_ONLINE_OPEN_FAILED), MB_OK);
            // A path that could not be opened is forgotten, so the next SaveFile call does not
            // receive it. A good path is kept even after logging stops.
            m_strLogPath.clear();
        } else {
            m_strLogPath = path;
            setWindowTitle(QString::fromStdString(
                plat::Format(plat::LoadString(IDS_TERM_CAPTION_LOG).c_str(), path.c_str())));
            FindControl(this, kLogFile)->setProperty("text",
                                                     QString::fromStdString(plat::LoadString(IDS_TERM_STOP_LOGGING)));
        }
    }
    m_pane->setFocus();
}

// The steps are read into a local list, so a file that cannot be opened leaves one already playing
// undisturbed. A readable file without lines still replaces it, and nothing more is sent.
void CTermDlg::OnCommandFile()
{
    UpdateData(true);
    std::string path;
    if (m_pFiles != nullptr && m_pFiles->OpenFile(plat::LoadString(IDS_TERM_COMMAND_FILE_TITLE),
                                                  plat::LoadString(IDS_TERM_COMMAND_FILTER), {}, path)) {
        std::vector<TermSendStep> steps;
        if (!ReadCommandFile(path, m_bBinaryMode != 0, steps)) {
            plat::GetPrompt().MessageBox(path + plat::LoadString(IDS_FILE_NOT_FOUND), MB_OK);
        } else {
            // A file still playing gives way to the new one.
            m_pending = std::move(steps);
            // The old file's pause is cut off; the first step of the new file goes out at once.
            m_stepTimer->stop();
            PlayNextStep();
        }
    }
    m_pane->setFocus();
}

// Sends one step and arms the timer for the next. Three lines with a pause of 250 go out at about
// 0, 250 and 500 ms, and no timer runs after the third. Command lines are converted when their
// turn comes, so switching hex commands during play affects the lines still to go.
void CTermDlg::PlayNextStep()
{
    if (m_pending.empty() || !m_session)
        return;
    // A copy, because the erase below destroys the element, while its pause is still needed at the
    // end.
    const TermSendStep step = m_pending.front();
    m_pending.erase(m_pending.begin());
    if (!step.rawFile.empty())
        m_session->SendFile(step.rawFile);
    else if (step.commandLine)
        m_pane->SendCommand(step.text);
    else
        m_session->Send(step.text.data(), step.text.size());
    // The pause runs on the timer, so what arrives meanwhile is shown.
    if (!m_pending.empty())
        m_stepTimer->start(static_cast<int>(step.pauseMs));
}

// The pane is emptied on a switch, so that plain text and dump lines do not stand together.
void CTermDlg::OnBinaryMode()
{
    UpdateData(true);
    m_pane->m_bBinaryMode = m_bBinaryMode != 0;
    m_pane->ClearAll();
    m_pane->setFocus();
}

void CTermDlg::OnEchoOn()
{
    UpdateData(true);
    m_pane->m_bEchoOn = m_bEchoOn != 0;
    m_pane->setFocus();
}

// The focus goes to the command line and not to the pane, because typed keys are not affected by
// this setting.
void CTermDlg::OnHexCommands()
{
    UpdateData(true);
    m_pane->m_bHexCommands = m_bHexCommands != 0;
    FindControl(this, kCommand)->setFocus();
}

void CTermDlg::OnClearAll()
{
    m_pane->ClearAll();
    m_pane->setFocus();
}

// The text stays in the command line, so pressing Return again repeats the command.
void CTermDlg::OnSend()
{
    UpdateData(true);
    m_pane->SendCommand(m_strCommand);
    FindControl(this, kCommand)->setFocus();
}
