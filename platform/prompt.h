// User interaction from below the GUI: message boxes and progress. The GUI
// implements these with Qt; tests script the answers; without either, the
// silent prompt answers with the default button.
#pragma once

#include <string>

#include "win_types.h"

// Message-box buttons, icons and default button (the Windows flag values).
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace plat {

class Prompt {
public:
    virtual ~Prompt() = default;
    // Shows text (its "\r" are line breaks) and returns the button chosen.
    virtual int MessageBox(const std::string& text, UINT flags = MB_OK, const std::string& caption = {}) = 0;
};

// The answer a message box gives when nobody presses a button: its default
// button (MB_DEFBUTTONn picks among the buttons of MB_TYPEMASK).
int DefaultAnswer(UINT flags);

// Answers every message box with its default button and shows nothing.
class SilentPrompt final : public Prompt {
public:
    int MessageBox(const std::string&, UINT flags, const std::string&) override { return DefaultAnswer(flags); }
};

// The process's prompt (silent unless the GUI or a test installed one).
Prompt& GetPrompt();
// Installs a prompt; nullptr restores the silent one. Returns the previous one.
Prompt* SetPrompt(Prompt* prompt);

// Progress of a long operation with a Cancel button.
class Progress {
public:
    virtual ~Progress() = default;
    // Shows the progress window for an operation and closes it again; a
    // progress without a window accepts both and shows nothing.
    virtual bool Open() { return true; }
    virtual void Close() {}
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetStep(int step) = 0;
    virtual void StepIt() = 0;
    virtual void SetPos(int pos) = 0;
    virtual int GetPos() const = 0;
    // The message line above the bar.
    virtual void SetMessage(const std::string& text) = 0;
    // The percentage text beside the bar ("45%").
    virtual void SetPercentText(const std::string& text) = 0;
    // Gives the user a chance to press Cancel; true when the operation must stop.
    virtual bool CheckCancel() = 0;
    // The text of the Cancel button (an operation that has finished shows "OK").
    virtual void SetButtonText(const std::string& /*text*/) {}
    // The window's title for the operation now shown (set after Open; the
    // next Open shows the default title again).
    virtual void SetCaption(const std::string& /*text*/) {}
    // Whether Cancel can be pressed. An operation that the instrument carries
    // on to its end once begun (an erase) shows its progress without it; a
    // press made before it was disabled is forgotten.
    virtual void SetCancelEnabled(bool /*enabled*/) {}
    virtual bool CancelEnabled() const { return true; }
};

// Progress that shows nothing and is never cancelled.
class NullProgress final : public Progress {
public:
    void SetRange(int lower, int upper) override { lower_ = lower; upper_ = upper; }
    void SetStep(int step) override { step_ = step; }
    void StepIt() override { pos_ += step_; }
    void SetPos(int pos) override { pos_ = pos; }
    int GetPos() const override { return pos_; }
    void SetMessage(const std::string&) override {}
    void SetPercentText(const std::string&) override {}
    bool CheckCancel() override { return false; }

private:
    int lower_ = 0, upper_ = 100, step_ = 10, pos_ = 0;
};

}  // namespace plat
