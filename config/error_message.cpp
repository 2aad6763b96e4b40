// The process-wide error and notice text.
#include "config/error_message.h"

#include <mutex>
#include <utility>

namespace {

// Guards g_ErrorMessage; each function that touches the text holds it.
std::mutex g_ErrorMessageLock;
std::string g_ErrorMessage;

}  // namespace

std::string GetErrorMessage()
{
    std::lock_guard<std::mutex> lock(g_ErrorMessageLock);
    return g_ErrorMessage;
}

void SetErrorMessage(std::string text)
{
    std::lock_guard<std::mutex> lock(g_ErrorMessageLock);
    g_ErrorMessage = std::move(text);
}

void AppendErrorMessage(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_ErrorMessageLock);
    g_ErrorMessage += text;
}

void ClearErrorMessage()
{
    std::lock_guard<std::mutex> lock(g_ErrorMessageLock);
    g_ErrorMessage.clear();
}

std::string TakeErrorMessage()
{
    // Reading and emptying share one lock, so text appended by another thread in between cannot be
    // lost.
    std::lock_guard<std::mutex> lock(g_ErrorMessageLock);
    std::string text = std::move(g_ErrorMessage);
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    g_ErrorMessage.clear();
    return text;
}

void ResetErrorMessage()
{
    ClearErrorMessage();
}
