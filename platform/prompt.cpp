/*
 * Works out the button a message box returns when nobody presses one, and keeps the single prompt
 * pointer, not owned here, that GetPrompt reads and SetPrompt swaps atomically.
 */
#include "prompt.h"

#include <atomic>

namespace plat {

int DefaultAnswer(UINT flags)
{
    static const int buttons[6][3] = {
        {IDOK, IDOK, IDOK},                   // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},           // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},         // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},              // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},                  // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},        // MB_RETRYCANCEL
    };
    UINT type = flags & MB_TYPEMASK;
    // MB_YESNO with MB_DEFBUTTON2 is 0x104: row 4, column 1, so IDNO.
    UINT def = (flags & MB_DEFMASK) >> 8;
    if (type > 5)
        type = 0;
    if (def > 2)
        def = 0;
    return buttons[type][def];
}

namespace {
SilentPrompt g_silentPrompt;
std::atomic<Prompt*> g_prompt{&g_silentPrompt};
}  // namespace

Prompt& GetPrompt()
{
    return *g_prompt.load();
}

Prompt* SetPrompt(Prompt* prompt)
{
    return g_prompt.exchange(prompt ? prompt : &g_silentPrompt);
}

}  // namespace plat
