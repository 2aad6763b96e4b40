// "Terminal": talking to the instrument by hand over the document's link.
// Everything that arrives is shown in green; what is typed into the pane goes
// out at once, a byte a key; the command line sends whole commands as text
// or hexadecimal; command files are played; a log file records what arrives;
// a break can be sent. The pane's text and the sending rules are CTermScreen
// and TermCommandBytes, the reader and the log CTermSession.
#pragma once

#include <QPlainTextEdit>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/queued_target.h"
#include "dialogs/resize_dialog.h"
#include "dialogs/term_screen.h"
#include "dialogs/term_session.h"
#include "document/doc_seams.h"

class QTimer;

// The text pane: shows the screen model and sends what is typed.
class CTermREdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CTermREdit(QWidget* parent = nullptr);

    // Appends bytes in a colour (received green, echoed blue).
    void AppendText(const std::string& bytes, COLORREF colour);
    // Sends a command line to the port and echoes it when echo is on.
    void SendCommand(const std::string& text);
    void ClearAll();

    bool m_bEchoOn = false;
    bool m_bBinaryMode = false;
    bool m_bHexCommands = false;
    CTermSession* m_pSession = nullptr;

    const CTermScreen& Screen() const { return m_screen; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Shows the screen again from a position to its end.
    void Render(std::size_t from);
    void TypeBytes(const std::string& bytes);

    CTermScreen m_screen;
};

class CTermDlg : public CResizeDialog {
    Q_OBJECT
public:
    enum : int {
        kPane = 1002,
        kClearAll = 1048,
        kCommandFile = 1042,
        kSendBreak = 1001,
        kLogFile = 1021,
        kCommandLabel = 1623,
        kCommand = 1052,
        kEchoOn = 1045,
        kBinaryMode = 1039,
        kHexCommands = 1075,
        kSend = 1055,
    };
    explicit CTermDlg(QWidget* parent = nullptr);
    ~CTermDlg() override;

    // Set by the opener before the dialog runs: the link (open), the main
    // window's status panes and the file dialogs.
    CXqComm* m_pPort = nullptr;
    DocFrame* m_pFrame = nullptr;
    FileDialogs* m_pFiles = nullptr;

    int m_bBinaryMode = 0;
    int m_bEchoOn = 0;
    int m_bHexCommands = 0;
    std::string m_strCommand;
    std::string m_strLogPath;

    CTermREdit* Pane() const { return m_pane; }
    CTermSession* Session() const { return m_session.get(); }

    // Stops the reader; true when it has stopped (or never ran).
    bool StopReader();

public slots:
    void OnOK() override;
    void OnCancel() override;
    void OnSendBreak();
    void OnLogFile();
    void OnCommandFile();
    void OnBinaryMode();
    void OnEchoOn();
    void OnHexCommands();
    void OnClearAll();
    void OnSend();

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnReceived();
    void PlayNextStep();
    void StatusPane(const std::string& text);

    CTermREdit* m_pane;
    std::unique_ptr<CTermSession> m_session;
    QueuedMessageTarget m_target;
    // The lines of a command file still to send, one each time the timer runs out.
    std::vector<TermSendStep> m_pending;
    QTimer* m_stepTimer;
};
