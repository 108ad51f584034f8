// The shell on Windows: %COMSPEC% (cmd.exe) in a job object that ends every
// process of the session with it, on a pseudo console where Windows has one
// (Windows 10 1809 and later), over plain pipes where it has not.
//
// A pseudo console is a terminal: it takes the keys' bytes and gives the
// screen's escape sequences, in UTF-8, as a POSIX pseudo-terminal does. Over
// pipes the shell sees no terminal at all: it reads whole lines and writes
// plain text in the console's code page. The line the player types is then
// kept and shown here (with Backspace) and sent on Enter, and the text is
// turned into UTF-8 for the terminal.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/windows_text.h"
#include "platform/error.h"
#include "platform/shell_process.h"

namespace pc {

namespace {

// What consoleapi.h of older MinGW headers lacks.
using PseudoConsole = void*;
using CreatePseudoConsoleFunction = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, PseudoConsole*);
using ClosePseudoConsoleFunction = void(WINAPI*)(PseudoConsole);
constexpr DWORD_PTR kPseudoConsoleAttribute = 0x00020016;  // PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE
constexpr DWORD kInheritCursor = 1;                        // PSEUDOCONSOLE_INHERIT_CURSOR

// Wine's pseudo console starts the shell but hands its output to the
// parent's console, not to the pipe: under Wine the shell runs over pipes.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

template <class Function>
Function kernelFunction(const char* name) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

[[noreturn]] void fail(DWORD e, const std::string& reason) {
    std::fprintf(stderr, "marlovex: cannot start the command shell: %s\n", reason.c_str());
    raiseError(
        e == ERROR_NOT_ENOUGH_MEMORY || e == ERROR_OUTOFMEMORY || e == ERROR_NO_SYSTEM_RESOURCES
            ? 7
            : 5,
        reason);
}

// %COMSPEC% when it names a file by a full path; else the system's own
// cmd.exe. A bare name would be looked up from wherever the game was
// started, where anybody may have left a program of that name.
std::wstring wantedShell() {
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring standard = std::wstring(system, n) + L"\\cmd.exe";
    const std::optional<std::wstring> set = host::environmentText(L"COMSPEC");
    if (!set) return standard;
    const std::wstring& comspec = *set;
    const bool full =
        comspec.size() > 3 && comspec[1] == L':' && (comspec[2] == L'\\' || comspec[2] == L'/');
    const DWORD attributes = full ? GetFileAttributesW(comspec.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return comspec;
    std::fprintf(stderr, "marlovex: COMSPEC=%s is not a full path to a file; starting %s\n",
                 host::utf8Text(comspec).c_str(), host::utf8Text(standard).c_str());
    return standard;
}

bool isLeadByte(unsigned char c) {
    return (c & 0xC0) != 0x80;
}

}  // namespace

struct ShellProcess::System {
    ~System();
    void start(const std::wstring& shell);
    bool startOnPseudoConsole(const std::wstring& shell, CreatePseudoConsoleFunction create,
                              DWORD& error);
    bool startOverPipes(const std::wstring& shell, DWORD& error);
    bool finishStart(PROCESS_INFORMATION& info, DWORD& error);
    // Over pipes: the shell's text in UTF-8, less its echo of the line sent.
    void takeOutput(const char* bytes, std::size_t n, std::string& into);
    // Over pipes: a key's bytes into the line being typed.
    void typed(const std::string& bytes);

    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE input = nullptr;   // our end of the shell's input
    HANDLE output = nullptr;  // our end of the shell's output
    PseudoConsole console = nullptr;
    ClosePseudoConsoleFunction closeConsole = nullptr;
    long pid = -1;
    std::string path;
    std::vector<std::string> files;  // none: cmd.exe needs no start-up file

    // Over pipes only.
    bool pipes = false;
    UINT codePage = CP_OEMCP;
    std::string line;    // typed, not yet sent
    std::string shown;   // the terminal's echo of the typing, not yet read
    std::string unsent;  // whole lines for the shell
    // A line went and the shell has not asked for the next yet: its prompt
    // (cmd.exe's ends in '>') has not come, nor a quiet moment after output.
    bool sentLineUnanswered = false;
    bool outputSinceSent = false;
    std::chrono::steady_clock::time_point lastOutput;
    std::string echo;        // a line sent, which a shell echoing its input repeats
    std::size_t echoed = 0;  // how much of `echo` its output has repeated so far
    std::string partial;     // a double-byte character cut in two by a read
    bool escape = false;     // inside an escape sequence of a key, which a line cannot hold
};

ShellProcess::ShellProcess(const std::string& term) : system_(std::make_unique<System>()) {
    (void)term;  // cmd.exe asks for no terminal type
    system_->start(wantedShell());
}

void ShellProcess::System::start(const std::wstring& shell) {
    path = host::utf8Text(shell);
    DWORD error = 0;
    const auto create = kernelFunction<CreatePseudoConsoleFunction>("CreatePseudoConsole");
    closeConsole = kernelFunction<ClosePseudoConsoleFunction>("ClosePseudoConsole");
    if (create != nullptr && closeConsole != nullptr && !underWine()) {
        if (startOnPseudoConsole(shell, create, error)) return;
    }
    if (!startOverPipes(shell, error))
        fail(error, "cannot run " + path + ": " + host::systemMessage(error));
}

bool ShellProcess::System::startOnPseudoConsole(const std::wstring& shell,
                                                CreatePseudoConsoleFunction create, DWORD& error) {
    HANDLE shellInput = nullptr, shellOutput = nullptr;
    if (!CreatePipe(&shellInput, &input, nullptr, 0)) {
        error = GetLastError();
        return false;
    }
    if (!CreatePipe(&output, &shellOutput, nullptr, 0)) {
        error = GetLastError();
        CloseHandle(shellInput);
        CloseHandle(input);
        input = nullptr;
        return false;
    }
    // The session starts where the terminal's cursor stands (it asks, and
    // the terminal answers), below the game's box, instead of painting the
    // screen from its top.
    const HRESULT made = create(COORD{80, 25}, shellInput, shellOutput, kInheritCursor, &console);
    // The pseudo console holds its own copies.
    CloseHandle(shellInput);
    CloseHandle(shellOutput);
    auto undo = [&] {
        if (console != nullptr) closeConsole(console);
        console = nullptr;
        CloseHandle(input);
        CloseHandle(output);
        input = output = nullptr;
    };
    if (FAILED(made)) {
        error = static_cast<DWORD>(made);
        console = nullptr;
        undo();
        return false;
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> list(size);
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    // No handles of ours: left unset, a redirected output of the game's
    // would be the shell's, and the pseudo console would see nothing.
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = INVALID_HANDLE_VALUE;
    start.StartupInfo.hStdOutput = INVALID_HANDLE_VALUE;
    start.StartupInfo.hStdError = INVALID_HANDLE_VALUE;
    start.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    if (!InitializeProcThreadAttributeList(start.lpAttributeList, 1, 0, &size) ||
        !UpdateProcThreadAttribute(start.lpAttributeList, 0, kPseudoConsoleAttribute, console,
                                   sizeof console, nullptr, nullptr)) {
        error = GetLastError();
        undo();
        return false;
    }
    std::wstring commandLine = L"\"" + shell + L"\"";
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(shell.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                       nullptr, nullptr, &start.StartupInfo, &info);
    error = GetLastError();
    DeleteProcThreadAttributeList(start.lpAttributeList);
    if (!started) {
        undo();
        return false;
    }
    if (!finishStart(info, error)) {
        undo();
        return false;
    }
    return true;
}

bool ShellProcess::System::startOverPipes(const std::wstring& shell, DWORD& error) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE shellInput = nullptr, shellOutput = nullptr;
    if (!CreatePipe(&shellInput, &input, &inherited, 0)) {
        error = GetLastError();
        return false;
    }
    if (!CreatePipe(&output, &shellOutput, &inherited, 0)) {
        error = GetLastError();
        CloseHandle(shellInput);
        CloseHandle(input);
        input = nullptr;
        return false;
    }
    // Our own ends stay ours.
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = shellInput;
    start.hStdOutput = shellOutput;
    start.hStdError = shellOutput;
    std::wstring commandLine = L"\"" + shell + L"\"";
    PROCESS_INFORMATION info{};
    // A console of its own that is never shown: the shell's programs that
    // ask for one find it, and the player's keys still come only from us.
    const BOOL started =
        CreateProcessW(shell.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr,
                       nullptr, &start, &info);
    error = GetLastError();
    // Only the shell holds its ends now: when it and its programs are gone,
    // the output pipe breaks.
    CloseHandle(shellInput);
    CloseHandle(shellOutput);
    if (!started || !finishStart(info, error)) {
        CloseHandle(input);
        CloseHandle(output);
        input = output = nullptr;
        return false;
    }
    pipes = true;
    codePage = GetOEMCP();
    return true;
}

// Puts the suspended shell into a job that ends with us, then lets it run.
bool ShellProcess::System::finishStart(PROCESS_INFORMATION& info, DWORD& error) {
    job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job == nullptr ||
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, info.hProcess)) {
        error = GetLastError();
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        if (job != nullptr) CloseHandle(job);
        job = nullptr;
        return false;
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    process = info.hProcess;
    pid = static_cast<long>(info.dwProcessId);
    return true;
}

// Every process of the job ends with the session, whatever it was doing.
ShellProcess::System::~System() {
    if (job != nullptr) {
        TerminateJobObject(job, 1);
        CloseHandle(job);
    }
    if (process != nullptr) {
        WaitForSingleObject(process, 2000);
        CloseHandle(process);
    }
    if (input != nullptr) CloseHandle(input);
    // The pseudo console is closed while its output is still open: closing it
    // may write a last frame, which nobody then waits to read.
    if (console != nullptr) closeConsole(console);
    if (output != nullptr) CloseHandle(output);
}

ShellProcess::~ShellProcess() = default;

bool ShellProcess::running() {
    System& s = *system_;
    if (s.process == nullptr) return false;
    if (WaitForSingleObject(s.process, 0) != WAIT_OBJECT_0) return true;
    CloseHandle(s.process);
    s.process = nullptr;
    s.pid = -1;
    return false;
}

void ShellProcess::System::takeOutput(const char* bytes, std::size_t n, std::string& into) {
    std::string text = partial + std::string(bytes, n);
    partial.clear();
    // Its echo of the line we sent (cmd.exe repeats a line it reads from a
    // pipe; Wine's does not): the line is on the screen already.
    std::size_t skip = 0;
    while (echoed < echo.size() && skip < text.size() && text[skip] == echo[echoed]) {
        ++skip;
        ++echoed;
    }
    if (echoed < echo.size() && skip < text.size()) {
        // Not an echo after all: what matched, here and in the reads before,
        // is the shell's own text.
        text = echo.substr(0, echoed) + text.substr(skip);
        skip = 0;
        echo.clear();
        echoed = 0;
    } else if (echoed == echo.size()) {
        echo.clear();
        echoed = 0;
    }
    text.erase(0, skip);
    if (text.empty()) return;
    if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text.back()))) {
        // A lead byte at the end: its second half comes with the next read.
        std::size_t lead = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            lead = i;
            if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i]))) ++i;
        }
        if (lead == text.size() - 1) {
            partial = text.substr(lead);
            text.pop_back();
        }
    }
    into += host::utf8Text(host::wideText(text, codePage));
}

bool ShellProcess::read(std::string& into, std::size_t limit) {
    System& s = *system_;
    if (!s.shown.empty()) {
        into += s.shown;
        s.shown.clear();
    }
    char buffer[4096];
    std::size_t taken = 0;
    while (taken < limit) {
        DWORD available = 0;
        if (!PeekNamedPipe(s.output, nullptr, 0, nullptr, &available, nullptr))
            return false;  // broken: nobody holds the shell's output any more
        if (available == 0) return true;
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(
            {sizeof buffer, limit - taken, static_cast<std::size_t>(available)}));
        if (!ReadFile(s.output, buffer, want, &n, nullptr) || n == 0) return false;
        taken += n;
        if (s.pipes) {
            s.outputSinceSent = true;
            s.lastOutput = std::chrono::steady_clock::now();
            if (buffer[n - 1] == '>') s.sentLineUnanswered = false;
            s.takeOutput(buffer, n, into);
        } else {
            into.append(buffer, n);
        }
    }
    return true;
}

void ShellProcess::System::typed(const std::string& bytes) {
    for (char c : bytes) {
        if (escape) {
            // The keys' sequences (arrows, function keys) end with a letter
            // or a tilde; a line has no place for them.
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '~') escape = false;
            continue;
        }
        switch (c) {
            case '\x1b':
                escape = true;
                break;
            case '\r':
            case '\n':
                shown += "\r\n";
                unsent += line + "\r\n";
                line.clear();
                break;
            case '\x7f':
            case '\b':
                if (!line.empty()) {
                    // A whole character, however many bytes it has.
                    while (!line.empty() && !isLeadByte(static_cast<unsigned char>(line.back())))
                        line.pop_back();
                    if (!line.empty()) line.pop_back();
                    shown += "\b \b";
                }
                break;
            case '\x03':
                // Ctrl-C: the line is dropped, as a console drops it.
                shown += "^C\r\n";
                line.clear();
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
                    line += c;
                    shown += c;
                }
                break;
        }
    }
}

// Over pipes the lines go one at a time, each once the shell has asked for
// it: Wine's cmd.exe reads a pipe in blocks and keeps only the first line of
// a block, so a second line waiting in the pipe with the first would be lost.
// The shell asks with its prompt; a prompt of another form than cmd.exe's
// shows as output followed by a quiet moment.
constexpr std::chrono::milliseconds kPromptQuiet{250};
void ShellProcess::write(std::string& bytes) {
    System& s = *system_;
    std::string sent;
    if (s.pipes) {
        s.typed(bytes);
        bytes.clear();
        if (s.sentLineUnanswered && s.outputSinceSent &&
            std::chrono::steady_clock::now() - s.lastOutput >= kPromptQuiet)
            s.sentLineUnanswered = false;
        const std::size_t end = s.unsent.find("\r\n");
        if (s.sentLineUnanswered || end == std::string::npos) return;
        const std::string line = s.unsent.substr(0, end + 2);
        s.unsent.erase(0, end + 2);
        s.echo = line;
        s.echoed = 0;
        s.sentLineUnanswered = true;
        s.outputSinceSent = false;
        // The shell reads its input in the console's code page.
        sent = host::utf8Text(host::wideText(line), s.codePage);
    } else {
        sent.swap(bytes);
    }
    if (sent.empty()) return;
    DWORD done = 0;
    // The lines and keys are short and the pipe's buffer takes them whole; a
    // shell that no longer reads its input is gone.
    WriteFile(s.input, sent.data(), static_cast<DWORD>(sent.size()), &done, nullptr);
}

void ShellProcess::waitForOutput(int milliseconds) {
    System& s = *system_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (!s.shown.empty()) return;
        DWORD available = 0;
        if (!PeekNamedPipe(s.output, nullptr, 0, nullptr, &available, nullptr) || available > 0)
            return;
        if (s.process != nullptr && WaitForSingleObject(s.process, 0) == WAIT_OBJECT_0) return;
        if (std::chrono::steady_clock::now() >= until) return;
        Sleep(1);
    }
}

long ShellProcess::pid() const {
    return system_->pid;
}

const std::string& ShellProcess::path() const {
    return system_->path;
}

const std::vector<std::string>& ShellProcess::startupFiles() const {
    return system_->files;
}

}  // namespace pc
