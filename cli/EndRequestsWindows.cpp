#include "EndRequests.h"

#include <atomic>

#include <QMetaObject>
#include <QThread>

#include <windows.h>

namespace brisvale::cli {

namespace {

// The one object that holds the requests, and its hidden top-level window: the system sends the
// end of the session to every top-level window of the process, shown or not, whatever window
// system Qt draws on.
std::atomic<EndRequests*> holder{nullptr};
HWND sessionWindow = nullptr;
constexpr const wchar_t* WindowClass = L"BrisvaleEndRequests";

// The slots run on the holder's thread, and the caller waits for them: the system may end the
// process as soon as the handler returns.
void requestEnd()
{
    EndRequests* object = holder.load();
    if (object == nullptr)
        return;
    const auto connection = QThread::currentThread() == object->thread()
                                ? Qt::DirectConnection
                                : Qt::BlockingQueuedConnection;
    QMetaObject::invokeMethod(object, &EndRequests::requested, connection);
}

LRESULT CALLBACK sessionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // FALSE: another program refused, the session goes on.
        if (wParam != FALSE)
            requestEnd();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI consoleHandler(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        requestEnd();
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent)
{
    EndRequests* none = nullptr;
    if (!holder.compare_exchange_strong(none, this))
        return;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = sessionProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = WindowClass;
    RegisterClassW(&windowClass);  // fails harmlessly when an earlier object registered it
    // A top-level window that is never shown (not a message-only one: those are not told).
    sessionWindow = CreateWindowExW(WS_EX_TOOLWINDOW, WindowClass, nullptr, WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, instance, nullptr);
    if (sessionWindow == nullptr) {
        holder.store(nullptr);
        return;
    }
    SetConsoleCtrlHandler(consoleHandler, TRUE);
    watcher_ = new QObject(this);
}

EndRequests::~EndRequests()
{
    if (watcher_ == nullptr)
        return;
    SetConsoleCtrlHandler(consoleHandler, FALSE);
    holder.store(nullptr);
    DestroyWindow(sessionWindow);
    sessionWindow = nullptr;
    delete watcher_;
}

}  // namespace brisvale::cli
