// The one instance on Windows: a named pipe of our own, its connections awaited through an event
// that the message loop watches (Qt for this build comes without its network module).
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

#include <sddl.h>

#include <QCryptographicHash>
#include <QDir>
#include <QWinEventNotifier>

#include "ErrorReport.h"
#include "SingleInstance.h"

namespace brisvale::window {

namespace {

constexpr DWORD WaitMs = 2000;
const char ShowRequest[] = "show\n";
const char Answer[] = "ok\n";

using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

// The user's security identifier as text ("S-1-5-21-..."), or empty.
QString userSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const Handle held(token, &CloseHandle);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return {};
    const QString sid = QString::fromWCharArray(text);
    LocalFree(text);
    return sid;
}

std::wstring pipePath(const QString& name)
{
    return (QStringLiteral("\\\\.\\pipe\\") + name).toStdWString();
}

}  // namespace

// Pipe names are seen by every session: the name carries the session and the user.
QString instanceServerName(const QString& historyFolder)
{
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    const QString sid = userSid();
    if (sid.isEmpty())
        return {};
    const QByteArray folder =
        QDir::cleanPath(QDir(historyFolder).absolutePath()).toLower().toUtf8();
    const QByteArray hash =
        QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("brisvale-%1-%2-%3")
        .arg(QString::number(session), sid, QString::fromLatin1(hash));
}

// One pipe instance, awaiting a connection with an overlapped ConnectNamedPipe; a request is
// read and answered at once (it is a few bytes), then the pipe waits for the next.
struct SingleInstance::Server {
    Handle pipe{nullptr, &CloseHandle};
    Handle event{nullptr, &CloseHandle};
    OVERLAPPED overlapped{};
    std::unique_ptr<QWinEventNotifier> notifier;
    bool first = true;

    bool create(const std::wstring& path)
    {
        // Only this user (and the system) may connect, and never from another machine.
        SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const std::wstring rights =
            (QStringLiteral("D:P(A;;GA;;;%1)(A;;GA;;;SY)").arg(userSid())).toStdWString();
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(rights.c_str(), SDDL_REVISION_1,
                                                                 &descriptor, nullptr))
            attributes.lpSecurityDescriptor = descriptor;
        DWORD mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
        if (first)
            mode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
        HANDLE handle = CreateNamedPipeW(
            path.c_str(), mode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, 64, 64, 0, &attributes);
        if (descriptor != nullptr)
            LocalFree(descriptor);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        first = false;
        pipe.reset(handle);
        return true;
    }

    // True when a client is connected already.
    bool await()
    {
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event.get();
        ResetEvent(event.get());
        if (ConnectNamedPipe(pipe.get(), &overlapped))
            return true;
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
            SetEvent(event.get());
            return true;
        }
        return false;
    }

    // Reads one request and answers it; true when it was the request to show.
    bool serve()
    {
        char buffer[16] = {};
        DWORD read = 0;
        OVERLAPPED io{};
        Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr), &CloseHandle);
        io.hEvent = done.get();
        bool show = false;
        if (ReadFile(pipe.get(), buffer, sizeof buffer - 1, &read, &io) ||
            (GetLastError() == ERROR_IO_PENDING &&
             WaitForSingleObject(done.get(), WaitMs) == WAIT_OBJECT_0 &&
             GetOverlappedResult(pipe.get(), &io, &read, FALSE)))
            show = read == sizeof ShowRequest - 1 &&
                   std::string_view(buffer, read) == std::string_view(ShowRequest);
        if (!show)
            CancelIo(pipe.get());
        return show;
    }

    void answer()
    {
        DWORD written = 0;
        OVERLAPPED io{};
        Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr), &CloseHandle);
        io.hEvent = done.get();
        if (!WriteFile(pipe.get(), Answer, sizeof Answer - 1, &written, &io) &&
            GetLastError() == ERROR_IO_PENDING)
            WaitForSingleObject(done.get(), WaitMs);
        FlushFileBuffers(pipe.get());
    }
};

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), name_(std::move(serverName)), server_(std::make_unique<Server>())
{
}

SingleInstance::~SingleInstance()
{
    if (server_->pipe && server_->notifier) {
        server_->notifier->setEnabled(false);
        CancelIo(server_->pipe.get());
    }
}

bool SingleInstance::askFirst()
{
    const std::wstring path = pipePath(name_);
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
        WaitNamedPipeW(path.c_str(), WaitMs))
        handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const Handle pipe(handle, &CloseHandle);
    // The first instance's window may take the foreground only when this process lets it.
    ULONG first = 0;
    AllowSetForegroundWindow(GetNamedPipeServerProcessId(pipe.get(), &first) ? first : ASFW_ANY);
    DWORD written = 0;
    if (!WriteFile(pipe.get(), ShowRequest, sizeof ShowRequest - 1, &written, nullptr))
        return false;
    // The first one answers once it has shown its window.
    char answer[8] = {};
    DWORD read = 0;
    ReadFile(pipe.get(), answer, sizeof answer, &read, nullptr);
    return true;
}

bool SingleInstance::listen()
{
    Server& server = *server_;
    server.event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!server.event || !server.create(pipePath(name_)))
        return false;
    server.notifier = std::make_unique<QWinEventNotifier>(server.event.get());
    connect(server.notifier.get(), &QWinEventNotifier::activated, this, Guarded([this] {
                Server& server = *server_;
                DWORD ignored = 0;
                if (!GetOverlappedResult(server.pipe.get(), &server.overlapped, &ignored, FALSE) &&
                    GetLastError() != ERROR_PIPE_CONNECTED) {
                    server.await();
                    return;
                }
                if (server.serve()) {
                    emit showRequested();
                    server.answer();
                }
                DisconnectNamedPipe(server.pipe.get());
                server.await();
            }));
    server.await();
    return true;
}

}  // namespace brisvale::window
