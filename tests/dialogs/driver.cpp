// Drives ConnTest.exe from outside, as a user would, and checks what it
// shows. One scenario per run:
//
//   driver <scenario> <program dir> [key=value ...]
//
// The program is started from <program dir> (a copy of ConnTest.exe, with or
// without a Config.ini beside it); buttons are pressed with posted BM_CLICK,
// texts read with cross-process WM_GETTEXT, dialogs found by their titles.
// Prints one line per failed check and "driver: <scenario> passed" or
// "... failed"; the exit code is 0 only when every check held.

#include <windows.h>

#include <commctrl.h>

#include "ReportUrl.h"
#include "ResultDlg.h"
#include "resource.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kMainTitle = "Talvora Connectivity Test";
constexpr const char* kResultTitle = "Test Result";
constexpr const char* kAdvanceTitle = "Advance Dialog";
constexpr const char* kAboutTitle = "About Quenlix";
constexpr const char* kRequestLine = ">>> Sending test data to Talvora server, waiting for server reply ...";
constexpr const char* kWaitingLine = "<<< Talvora server replied OK, waiting for Peer-to-Peer test ...";
constexpr const char* kGoLine = "<<< Receive Peer-to-Peer test data OK !";
constexpr const char* kAbortLine =
    "<<< Talvora server replied OK, but test server is not available, the test procedure is aborted.";

// Scenario codes beyond the verdict codes: the two ways to NO GO.
constexpr int kNoGoServerSilent = 103;
constexpr int kNoGoPeerSilent = 104;

int g_failures = 0;

void Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("FAIL: ", stdout);
    std::vprintf(format, args);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    va_end(args);
    ++g_failures;
}

void Note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("driver: ", stdout);
    std::vprintf(format, args);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    va_end(args);
}

#define CHECK(cond, ...)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            Fail(__VA_ARGS__);                                                                                         \
        }                                                                                                              \
    } while (0)

// A check whose failure makes the rest of the scenario meaningless.
struct Abort {};
#define REQUIRE(cond, ...)                                                                                             \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            Fail(__VA_ARGS__);                                                                                         \
            throw Abort{};                                                                                             \
        }                                                                                                              \
    } while (0)

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// --- Windows of the program ---------------------------------------------------

template <typename Pred> bool WaitFor(Pred pred, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

// The process under test. Other tests may run their own copy of the program
// on the same display at the same time, so windows are looked up by title
// and owner process, never by title alone.
DWORD g_programId = 0;

// A visible top-level window of the program with this class (or any, when
// null) and title (or any, when null), or null.
HWND FindProgramWindow(const char* className, const char* title)
{
    struct Search {
        const char* className;
        const char* title;
        HWND found;
    } search{className, title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process != g_programId || !IsWindowVisible(window)) {
                return TRUE;
            }
            char text[256] = {};
            if (s->title && (GetWindowTextA(window, text, sizeof text), std::string(text) != s->title)) {
                return TRUE;
            }
            if (s->className && (GetClassNameA(window, text, sizeof text), std::string(text) != s->className)) {
                return TRUE;
            }
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindTitled(const char* title)
{
    return FindProgramWindow(nullptr, title);
}

HWND WaitWindow(const char* title, DWORD timeoutMs)
{
    HWND found = nullptr;
    WaitFor([&] { return (found = FindTitled(title)) != nullptr; }, timeoutMs);
    return found;
}

bool WaitGone(HWND window, DWORD timeoutMs)
{
    return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

std::string Text(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
        return "<no answer>";
    }
    std::vector<char> buffer(length + 2);
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                        5000, &copied);
    return std::string(buffer.data(), copied);
}

std::string ItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? Text(item) : "<no control " + std::to_string(id) + ">";
}

void Click(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    REQUIRE(item != nullptr, "no control %d to click", id);
    PostMessageA(item, BM_CLICK, 0, 0);
}

bool Enabled(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item && IsWindowEnabled(item);
}

// Lets the program handle what was posted so far: a message sent to it
// returns only after the ones posted before it were dispatched.
void Settle(HWND window)
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    int n = 0;
    for (const auto& l : lines) {
        n += l == line ? 1 : 0;
    }
    return n;
}

// --- Files ------------------------------------------------------------------------

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

std::string DefaultConfig(const std::string& ip)
{
    return "[IP Setting]\r\nUserDefinedIP=" + ip + "\r\nDefaultIP=" + ip + "\r\n";
}

// The value of UserDefinedIP in a profile file, through the system's reader.
std::string ProfileUserIP(const std::string& path)
{
    char value[256] = {};
    GetPrivateProfileStringA("IP Setting", "UserDefinedIP", "<missing>", value, sizeof value, path.c_str());
    return value;
}

std::string AnsiToUtf8(const std::string& ansi)
{
    if (ansi.empty()) {
        return {};
    }
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// --- The program under test -----------------------------------------------------

class Program {
public:
    explicit Program(std::string dir) : m_dir(std::move(dir)) {}
    ~Program()
    {
        if (m_process.hProcess) {
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(m_process.hProcess, 1);
                WaitForSingleObject(m_process.hProcess, 5000);
            }
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
    }

    std::string ConfigPath() const { return m_dir + "\\Config.ini"; }

    // Starts the program with the working directory elsewhere (the settings
    // file must follow the executable, not the working directory) and
    // returns its main window.
    HWND Start()
    {
        std::string exe = m_dir + "\\ConnTest.exe";
        std::string commandLine = "\"" + exe + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        char windowsDir[MAX_PATH] = {};
        GetWindowsDirectoryA(windowsDir, MAX_PATH);
        // Wine now and then refuses a start right after another program ended
        // (ERROR_INTERNAL_ERROR); a second attempt succeeds.
        BOOL started = FALSE;
        DWORD error = 0;
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            std::string mutableLine = commandLine;
            started = CreateProcessA(exe.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, windowsDir,
                                     &startup, &m_process);
            if (!started) {
                error = GetLastError();
                Sleep(300);
            }
        }
        REQUIRE(started, "cannot start %s (error %lu)", exe.c_str(), error);
        g_programId = m_process.dwProcessId;
        m_main = WaitWindow(kMainTitle, 15000);
        REQUIRE(m_main != nullptr, "main window \"%s\" did not appear", kMainTitle);
        Settle(m_main);
        return m_main;
    }

    bool Running() const { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT; }
    bool WaitExit(DWORD timeoutMs) const { return WaitForSingleObject(m_process.hProcess, timeoutMs) == WAIT_OBJECT_0; }

    HWND Main() const { return m_main; }
    std::string Log() const { return ItemText(m_main, IDC_LOG); }

private:
    std::string m_dir;
    PROCESS_INFORMATION m_process{};
    HWND m_main = nullptr;
};

struct ButtonState {
    bool test, advanced, report, email;
};

void CheckButtons(HWND main, ButtonState want, const char* when)
{
    const ButtonState got{Enabled(main, IDC_TEST), Enabled(main, IDC_ADVANCED), Enabled(main, IDC_REPORT),
                          Enabled(main, IDC_EMAIL)};
    CHECK(got.test == want.test && got.advanced == want.advanced && got.report == want.report &&
              got.email == want.email,
          "%s: enabled Test/Advanced/Report/e-mail are %d%d%d%d, want %d%d%d%d", when, got.test, got.advanced,
          got.report, got.email, want.test, want.advanced, want.report, want.email);
}

// Waits for the result dialog, checks its texts and closes it with its OK button.
void ExpectVerdict(HWND main, int code, DWORD timeoutMs)
{
    HWND result = WaitWindow(kResultTitle, timeoutMs);
    REQUIRE(result != nullptr, "no \"%s\" dialog within %lu ms (log: %s)", kResultTitle, timeoutMs,
            Quoted(ItemText(main, IDC_LOG)).c_str());
    Settle(result);
    const std::string word = ItemText(result, IDC_RESULT_WORD);
    const std::string comment = ItemText(result, IDC_RESULT_COMMENT);
    CHECK(word == CResultDlg::VerdictWord(code), "verdict %d: word %s, want \"%s\"", code, Quoted(word).c_str(),
          CResultDlg::VerdictWord(code));
    CHECK(comment == CResultDlg::VerdictComment(code), "verdict %d: comment %s", code, Quoted(comment).c_str());
    CHECK(!IsWindowEnabled(main), "the main window is not disabled under the result dialog");
    Click(result, IDC_RESULT_OK);
    CHECK(WaitGone(result, 5000), "the result dialog did not close on OK");
    CHECK(WaitFor([&] { return IsWindowEnabled(main) != FALSE; }, 5000),
          "the main window is not enabled again after the result dialog");
    Settle(main);
}

void CheckHeader(const std::vector<std::string>& lines, const std::string& serverIp)
{
    REQUIRE(lines.size() >= 4, "log has only %zu lines", lines.size());
    CHECK(lines[0] == "Local Network Information:", "log line 1: %s", Quoted(lines[0]).c_str());
    CHECK(lines[1].rfind("Local IP: ", 0) == 0 && lines[1].size() > 16 &&
              lines[1].compare(lines[1].size() - 12, 12, ", Port: 2350") == 0,
          "log line 2: %s", Quoted(lines[1]).c_str());
    CHECK(lines[2] == "Server IP: " + serverIp + ", Port: 80", "log line 3: %s", Quoted(lines[2]).c_str());
    CHECK(lines[3].empty(), "log line 4 is not empty: %s", Quoted(lines[3]).c_str());
}

// The client rectangle of a dialog unit rectangle of template 102, measured
// on a copy of the template made here (same font, same base units).
RECT TemplateRect(int x, int y, int cx, int cy)
{
    static HWND probe = CreateDialogParamA(
        GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CONNTEST_DIALOG), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    RECT rect{x, y, x + cx, y + cy};
    if (probe) {
        ShowWindow(probe, SW_HIDE);
        MapDialogRect(probe, &rect);
    }
    return rect;
}

RECT ClientRectOf(HWND dialog, int id)
{
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// --- Scenarios ----------------------------------------------------------------------

using Options = std::map<std::string, std::string>;

std::string Option(const Options& options, const char* key, const char* fallback = "")
{
    const auto it = options.find(key);
    return it == options.end() ? fallback : it->second;
}

// The rows of an open popup menu painted in the selection colour, read from
// the screen along the popup's middle column; 0, 0 when there are none.
struct Band {
    LONG top = 0, bottom = 0;
};

Band HighlightBand(HWND main, HWND popup)
{
    Settle(main); // the menu loop has handled the keys posted so far
    Sleep(150);
    RECT rect{};
    GetWindowRect(popup, &rect);
    const COLORREF selection[] = {GetSysColor(COLOR_MENUHILIGHT), GetSysColor(COLOR_HIGHLIGHT)};
    HDC screen = GetDC(nullptr);
    Band band;
    const int x = rect.left + (rect.right - rect.left) / 2;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const COLORREF pixel = GetPixel(screen, x, y);
        if (pixel == selection[0] || pixel == selection[1]) {
            if (band.top == 0) {
                band.top = y;
            }
            band.bottom = y;
        }
    }
    ReleaseDC(nullptr, screen);
    return band;
}

// First start without Config.ini: the window, the file, the buttons, the
// key filter, the system menu and the About box; then the close box.
void Startup(Program& program, const Options& options)
{
    const std::string defaultIp = Option(options, "default", "127.0.0.1");
    std::string bytes;
    REQUIRE(!ReadFile(program.ConfigPath(), bytes), "Config.ini exists before the first start");
    HWND main = program.Start();

    CHECK(ReadFile(program.ConfigPath(), bytes) && bytes == DefaultConfig(defaultIp),
          "Config.ini after the first start: %s, want %s", Quoted(bytes).c_str(),
          Quoted(DefaultConfig(defaultIp)).c_str());
    CheckButtons(main, {true, true, false, false}, "right after start");
    CHECK(program.Log().empty(), "the log box is not empty at start: %s", Quoted(program.Log()).c_str());
    CHECK((GetWindowLongPtrA(main, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, "the main window has no task-bar button");

    struct Button {
        int id;
        int x, y;
        const char* name;
    };
    const Button buttons[] = {{IDC_TEST, 14, 49, "Test"},
                              {IDC_ADVANCED, 14, 186, "Advanced"},
                              {IDC_REPORT, 211, 160, "Report"},
                              {IDC_EXIT, 211, 208, "Exit"}};
    for (const auto& b : buttons) {
        const RECT got = ClientRectOf(main, b.id);
        const RECT want = TemplateRect(b.x, b.y, 38, 11);
        CHECK(got.right - got.left == 93 && got.bottom - got.top == 31, "%s button is %ldx%ld, want 93x31", b.name,
              got.right - got.left, got.bottom - got.top);
        CHECK(got.left == want.left && got.top == want.top, "%s button at %ld,%ld, want the template's %ld,%ld", b.name,
              got.left, got.top, want.left, want.top);
        CHECK(ItemText(main, b.id) == b.name, "%s button text %s", b.name, Quoted(ItemText(main, b.id)).c_str());
        CHECK((GetWindowLongPtrA(GetDlgItem(main, b.id), GWL_STYLE) & WS_TABSTOP) == 0, "%s button is still a tab stop",
              b.name);
    }

    // Esc and Enter, to the window and to a control, close nothing.
    for (HWND target : {main, GetDlgItem(main, IDC_TEST), GetDlgItem(main, IDC_LOG)}) {
        for (WPARAM key : {WPARAM{VK_ESCAPE}, WPARAM{VK_RETURN}}) {
            PostMessageA(target, WM_KEYDOWN, key, 1);
            PostMessageA(target, WM_KEYUP, key, 0xC0000001);
        }
    }
    Settle(main);
    Sleep(300);
    CHECK(program.Running() && IsWindowVisible(main), "Esc or Enter closed the main window");
    CHECK(FindTitled(kResultTitle) == nullptr && FindTitled(kAdvanceTitle) == nullptr,
          "Enter pressed a button in the main window");

    // The About entry: opens the About box; other system commands still work.
    PostMessageA(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = WaitWindow(kAboutTitle, 5000);
    CHECK(about != nullptr, "IDM_ABOUTBOX opened no \"%s\" dialog", kAboutTitle);
    if (about) {
        Settle(about);
        CHECK(!IsWindowEnabled(main), "the main window is not disabled under the About box");
        PostMessageA(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
        CHECK(WaitGone(about, 5000), "the About box did not close on OK");
    }
    PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    CHECK(WaitFor([&] { return IsIconic(main) != FALSE; }, 5000), "SC_MINIMIZE did not minimise the window");
    PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    CHECK(WaitFor([&] { return IsIconic(main) == FALSE; }, 5000), "SC_RESTORE did not restore the window");

    // The system menu itself: the About entry last, after a separator.
    HMENU menu = GetSystemMenu(main, FALSE);
    if (menu != nullptr && GetMenuItemCount(menu) > 0) {
        const int count = GetMenuItemCount(menu);
        char text[128] = {};
        GetMenuStringA(menu, count - 1, text, sizeof text, MF_BYPOSITION);
        CHECK(GetMenuItemID(menu, count - 1) == IDM_ABOUTBOX, "last system menu item has id %u",
              GetMenuItemID(menu, count - 1));
        CHECK(std::string(text) == "&About Quenlix...", "last system menu item reads %s", Quoted(text).c_str());
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoA(menu, count - 2, TRUE, &info);
        CHECK((info.fType & MFT_SEPARATOR) != 0, "no separator before the About entry");
    } else {
        // Wine keeps menus inside their process: choose the last item of the
        // opened system menu by keyboard instead and see the About box come.
        PostMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        HWND popup = nullptr;
        WaitFor([&] { return (popup = FindProgramWindow("#32768", nullptr)) != nullptr; }, 5000);
        CHECK(popup != nullptr, "the system menu did not open");
        if (popup) {
            // The highlight of the last item, then of the one before it: a
            // separator between them leaves a gap of its own height.
            PostMessageA(popup, WM_KEYDOWN, VK_END, 1);
            const Band last = HighlightBand(main, popup);
            PostMessageA(popup, WM_KEYDOWN, VK_UP, 1);
            const Band previous = HighlightBand(main, popup);
            CHECK(last.top > 0 && previous.top > 0 && previous.bottom < last.top - 2,
                  "no separator before the last system menu item (highlights %ld-%ld and %ld-%ld)", previous.top,
                  previous.bottom, last.top, last.bottom);
            PostMessageA(popup, WM_KEYDOWN, VK_END, 1);
            PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 1);
            about = WaitWindow(kAboutTitle, 5000);
            CHECK(about != nullptr, "the last system menu item did not open the About box");
            if (about) {
                PostMessageA(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
                CHECK(WaitGone(about, 5000), "the About box did not close on OK");
            }
        }
    }

    // The close box: the program ends.
    PostMessageA(main, WM_CLOSE, 0, 0);
    CHECK(program.WaitExit(10000), "the program did not end after WM_CLOSE");
    CHECK(ReadFile(program.ConfigPath(), bytes) && bytes == DefaultConfig(defaultIp),
          "Config.ini changed during the run: %s", Quoted(bytes).c_str());
}

// Runs one test with the Test button and expects `verdict`.
void RunVerdict(Program& program, const Options& options, int verdict)
{
    const std::string server = Option(options, "server");
    HWND main = program.Start();
    Click(main, IDC_TEST);
    const DWORD timeout = static_cast<DWORD>(std::stoul(Option(options, "timeout", "10000")));

    if (verdict == kNoGoServerSilent) {
        // Nothing answers: the run waits with every button disabled.
        Sleep(1000);
        Settle(main);
        CheckButtons(main, {false, false, false, false}, "while waiting for a silent server");
    }
    if (verdict == kNoGoPeerSilent) {
        // The server replied; while the test server is awaited, Test and
        // Advanced are enabled again, Report and the e-mail box are not.
        REQUIRE(WaitFor([&] { return Lines(program.Log()).size() >= 6; }, 5000), "no reply line: %s",
                Quoted(program.Log()).c_str());
        Settle(main);
        CheckButtons(main, {true, true, false, false}, "while waiting for the test server");
    }
    ExpectVerdict(main, verdict == kNoGoServerSilent || verdict == kNoGoPeerSilent ? 3 : verdict, timeout);
    const std::string log = program.Log();
    const auto lines = Lines(log);
    CheckHeader(lines, server);
    switch (verdict) {
    case 0:
        CHECK(lines.size() == 7 && lines[4] == kRequestLine && lines[5] == kWaitingLine && lines[6] == kGoLine,
              "GO log: %s", Quoted(log).c_str());
        CheckButtons(main, {true, true, false, false}, "after GO");
        break;
    case 2:
        CHECK(lines.size() == 6 && lines[4] == kRequestLine && lines[5] == kAbortLine, "MAYBE log: %s",
              Quoted(log).c_str());
        CheckButtons(main, {true, true, true, true}, "after MAYBE");
        break;
    case kNoGoServerSilent:
        CHECK(Count(lines, kRequestLine) == 3 && lines.back().empty() &&
                  lines[lines.size() - 2] == "[Contact Talvora server failed !]",
              "NO GO (silent server) log: %s", Quoted(log).c_str());
        CheckButtons(main, {true, true, true, true}, "after NO GO");
        break;
    case kNoGoPeerSilent:
        CHECK(lines.size() == 8 && lines[4] == kRequestLine && lines[5] == kWaitingLine && lines[6].empty() &&
                  lines[7] == "[Peer to Peer test failed !]",
              "NO GO (silent test server) log: %s", Quoted(log).c_str());
        CheckButtons(main, {true, true, true, true}, "after NO GO");
        break;
    default:
        break;
    }

    if (verdict != 0 && Enabled(main, IDC_EMAIL)) {
        // The e-mail box is enabled now: Esc and Enter in it close nothing either.
        HWND email = GetDlgItem(main, IDC_EMAIL);
        for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
            PostMessageA(email, WM_KEYDOWN, key, 1);
            PostMessageA(email, WM_KEYUP, key, 0xC0000001);
        }
        Settle(main);
        Sleep(300);
        CHECK(program.Running() && IsWindowVisible(main), "Esc or Enter in the e-mail box closed the main window");
    }

    Click(main, IDC_EXIT);
    CHECK(program.WaitExit(10000), "the program did not end on Exit");
}

// The server selection dialog, from a Config.ini the script wrote.
HWND OpenAdvance(HWND main)
{
    Click(main, IDC_ADVANCED);
    HWND dlg = WaitWindow(kAdvanceTitle, 5000);
    REQUIRE(dlg != nullptr, "Advanced opened no \"%s\" dialog", kAdvanceTitle);
    Settle(dlg);
    return dlg;
}

void CheckAdvance(HWND dlg, bool specify, const std::string& shown, const char* when)
{
    const bool useDefault = SendDlgItemMessageA(dlg, IDC_USE_DEFAULT_IP, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const bool useUser = SendDlgItemMessageA(dlg, IDC_SPECIFY_IP, BM_GETCHECK, 0, 0) == BST_CHECKED;
    CHECK(useDefault == !specify && useUser == specify, "%s: radio buttons default=%d specify=%d", when, useDefault,
          useUser);
    CHECK(Enabled(dlg, IDC_IPADDRESS) == specify, "%s: address control enabled=%d", when, Enabled(dlg, IDC_IPADDRESS));
    const std::string text = ItemText(dlg, IDC_IPADDRESS);
    CHECK(text == shown, "%s: address control shows %s, want %s", when, Quoted(text).c_str(), shown.c_str());
}

void CloseRunning(Program& program)
{
    PostMessageA(program.Main(), WM_CLOSE, 0, 0);
    CHECK(program.WaitExit(10000), "the program did not end after WM_CLOSE during a run");
}

// Config.ini names `user`; the default is `default`. Walks the dialog's
// radio logic, Cancel, OK with the default choice and OK with a blank control.
void Advance(Program& program, const Options& options)
{
    const std::string defaultIp = Option(options, "default", "127.0.0.1");
    const std::string userIp = Option(options, "user");
    std::string before;
    REQUIRE(ReadFile(program.ConfigPath(), before), "the script wrote no Config.ini");
    HWND main = program.Start();
    std::string bytes;
    CHECK(ReadFile(program.ConfigPath(), bytes) && bytes == before, "an existing Config.ini was changed at start: %s",
          Quoted(bytes).c_str());

    // Opens on the user's address; the radio logic; Cancel changes nothing.
    HWND dlg = OpenAdvance(main);
    CheckAdvance(dlg, true, userIp, "opened with another address");
    SendDlgItemMessageA(dlg, IDC_IPADDRESS, IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 9, 8, 7));
    Click(dlg, IDC_USE_DEFAULT_IP);
    Settle(dlg);
    CheckAdvance(dlg, false, defaultIp, "after Use Default");
    Click(dlg, IDC_SPECIFY_IP);
    Settle(dlg);
    CheckAdvance(dlg, true, userIp, "after Specify again (typed text gone)");
    Click(dlg, IDCANCEL);
    CHECK(WaitGone(dlg, 5000), "Cancel did not close the dialog");
    Settle(main);
    CHECK(ReadFile(program.ConfigPath(), bytes) && bytes == before, "Cancel changed Config.ini: %s",
          Quoted(bytes).c_str());
    CHECK(program.Log().empty(), "Cancel started a test: %s", Quoted(program.Log()).c_str());
    CheckButtons(main, {true, true, false, false}, "after Cancel");

    // Esc cancels as well.
    dlg = OpenAdvance(main);
    PostMessageA(GetDlgItem(dlg, IDC_USE_DEFAULT_IP), WM_KEYDOWN, VK_ESCAPE, 1);
    CHECK(WaitGone(dlg, 5000), "Esc did not close the server selection");
    Settle(main);
    CHECK(ProfileUserIP(program.ConfigPath()) == userIp && program.Log().empty(), "Esc changed something");

    // OK with the default choice: saved, and a run starts in state 2.
    dlg = OpenAdvance(main);
    Click(dlg, IDC_USE_DEFAULT_IP);
    Settle(dlg);
    Click(dlg, IDOK);
    CHECK(WaitGone(dlg, 5000), "OK did not close the server selection");
    Settle(main);
    CHECK(ProfileUserIP(program.ConfigPath()) == defaultIp, "OK with the default saved %s",
          ProfileUserIP(program.ConfigPath()).c_str());
    auto lines = Lines(program.Log());
    CHECK(lines.size() >= 3 && lines[2] == "Server IP: " + defaultIp + ", Port: 80",
          "the run after OK does not test the default: %s", Quoted(program.Log()).c_str());
    CheckButtons(main, {false, false, false, false}, "running after the server selection");

    // The next opening shows the default choice.
    dlg = OpenAdvance(main);
    CheckAdvance(dlg, false, defaultIp, "reopened after saving the default");

    // A blank control under Specify gives 0.0.0.0, which is saved; the run
    // refuses it as a server address.
    Click(dlg, IDC_SPECIFY_IP);
    Settle(dlg);
    SendDlgItemMessageA(dlg, IDC_IPADDRESS, IPM_CLEARADDRESS, 0, 0);
    Click(dlg, IDOK);
    CHECK(WaitGone(dlg, 5000), "OK did not close the server selection");
    Settle(main);
    CHECK(ProfileUserIP(program.ConfigPath()) == "0.0.0.0", "a blank control saved %s",
          ProfileUserIP(program.ConfigPath()).c_str());
    lines = Lines(program.Log());
    CHECK(lines.size() >= 3 && lines[2] == "Server IP: 0.0.0.0, Port: 80", "the run after a blank control: %s",
          Quoted(program.Log()).c_str());
    dlg = OpenAdvance(main);
    CheckAdvance(dlg, false, defaultIp, "reopened after saving 0.0.0.0");
    Click(dlg, IDCANCEL);
    CHECK(WaitGone(dlg, 5000), "Cancel did not close the dialog");
    CloseRunning(program);
}

// A failing run enables Report; the URL the mail handler receives decodes to
// the log and the e-mail text exactly.
void Report(Program& program, const Options& options)
{
    const std::string capture = Option(options, "capture");
    HWND main = program.Start();
    Click(main, IDC_TEST);
    // The server address is refused at once (0.0.0.0 in Config.ini): state 3.
    REQUIRE(WaitFor([&] { return Enabled(main, IDC_REPORT); }, 5000), "Report was not enabled after a failed start");
    Settle(main);
    const std::string log = program.Log();
    CHECK(!log.empty(), "the failed start wrote no log");

    // Presses Report with `email` in the e-mail box; the body the mail
    // program gets, decoded, must be the log and that text exactly.
    const auto reportWith = [&](const std::string& email, const char* when) {
        SendMessageA(GetDlgItem(main, IDC_EMAIL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(email.c_str()));
        CHECK(ItemText(main, IDC_EMAIL) == email, "%s: the e-mail box holds %s", when,
              Quoted(ItemText(main, IDC_EMAIL)).c_str());
        DeleteFileA(capture.c_str());
        Click(main, IDC_REPORT);
        std::string url;
        REQUIRE(WaitFor([&] { return ReadFile(capture, url) && !url.empty() && url.back() == '\n'; }, 15000),
                "%s: the mail handler received nothing in %s", when, capture.c_str());
        url.pop_back();
        const std::string prefix = "mailto:support@talvora.example?subject=%20Report&body=";
        REQUIRE(url.rfind(prefix, 0) == 0, "%s: the URL starts wrongly: %s", when, Quoted(url).c_str());
        const auto body = PercentDecode(url.substr(prefix.size()));
        REQUIRE(body.has_value(), "%s: the URL body does not decode: %s", when, Quoted(url).c_str());
        const std::string want = BuildReportBody(AnsiToUtf8(log), AnsiToUtf8(email));
        CHECK(*body == want, "%s: decoded body %s, want %s", when, Quoted(*body).c_str(), Quoted(want).c_str());
        CHECK(program.Log() == log, "%s: Report changed the log box", when);
    };
    // Text that would cut or corrupt an unencoded URL, and non-ASCII letters.
    reportWith("Tom & Jerry <tj@example.org> #1 100% ?x=y \xE9t\xE9", "first report");
    // A second press hands over a second URL, with the text of that moment.
    reportWith("", "second report, empty e-mail box");

    Click(main, IDC_EXIT);
    CHECK(program.WaitExit(10000), "the program did not end on Exit");
}

// Screenshots for the documentation: walks the program through its
// states and, at each, asks scripts/screenshots.sh for a picture of the
// windows shown: it writes "<shots>\<name>.req" with the rectangle
// ("left top width height") and waits for "<name>.png" to appear.
void Shot(const std::string& shots, const char* name, std::initializer_list<HWND> windows)
{
    RECT all{};
    bool first = true;
    for (HWND w : windows) {
        RECT r{};
        GetWindowRect(w, &r);
        if (first) {
            all = r;
            first = false;
        } else {
            UnionRect(&all, &all, &r);
        }
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Settle(w);
    }
    Sleep(400); // let Wine's X11 side catch up with the last paint
    const std::string base = shots + "\\" + name;
    {
        std::ofstream req(base + ".tmp");
        req << all.left << ' ' << all.top << ' ' << all.right - all.left << ' ' << all.bottom - all.top << '\n';
    }
    MoveFileA((base + ".tmp").c_str(), (base + ".req").c_str());
    std::string png;
    CHECK(WaitFor([&] { return ReadFile(base + ".png", png) && !png.empty(); }, 20000), "no screenshot %s taken", name);
    Note("screenshot %s", name);
}

void ChooseServer(HWND main, DWORD address)
{
    HWND dlg = OpenAdvance(main);
    Click(dlg, IDC_SPECIFY_IP);
    Settle(dlg);
    SendDlgItemMessageA(dlg, IDC_IPADDRESS, IPM_SETADDRESS, 0, address);
    Click(dlg, IDOK);
    CHECK(WaitGone(dlg, 5000), "OK did not close the server selection");
}

// Config.ini points at a silent server; go= and maybe= name the servers
// that give those verdicts.
void Screens(Program& program, const Options& options)
{
    const std::string shots = Option(options, "shots");
    HWND main = program.Start();
    Shot(shots, "main-idle", {main});

    Click(main, IDC_TEST);
    REQUIRE(WaitFor([&] { return Count(Lines(program.Log()), kRequestLine) >= 2; }, 12000), "no resend");
    Shot(shots, "main-running", {main});
    HWND result = WaitWindow(kResultTitle, 15000);
    REQUIRE(result != nullptr, "no NO GO verdict; log: %s", Quoted(program.Log()).c_str());
    Shot(shots, "result-nogo", {main, result});
    Click(result, IDC_RESULT_OK);
    WaitGone(result, 5000);
    Settle(main);
    Shot(shots, "main-nogo", {main});

    HWND dlg = OpenAdvance(main);
    Shot(shots, "advance", {main, dlg});
    Click(dlg, IDCANCEL);
    WaitGone(dlg, 5000);

    const auto address = [](const std::string& dotted) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        std::sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
        return static_cast<DWORD>(MAKEIPADDRESS(a, b, c, d));
    };
    ChooseServer(main, address(Option(options, "maybe")));
    result = WaitWindow(kResultTitle, 10000);
    REQUIRE(result != nullptr, "no MAYBE verdict; log: %s", Quoted(program.Log()).c_str());
    Shot(shots, "result-maybe", {main, result});
    Click(result, IDC_RESULT_OK);
    WaitGone(result, 5000);

    ChooseServer(main, address(Option(options, "go")));
    result = WaitWindow(kResultTitle, 10000);
    REQUIRE(result != nullptr, "no GO verdict; log: %s", Quoted(program.Log()).c_str());
    Shot(shots, "result-go", {main, result});
    Click(result, IDC_RESULT_OK);
    WaitGone(result, 5000);
    Settle(main);
    Shot(shots, "main-go", {main});

    PostMessageA(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = WaitWindow(kAboutTitle, 5000);
    REQUIRE(about != nullptr, "no About box");
    Shot(shots, "about", {main, about});
    PostMessageA(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
    WaitGone(about, 5000);

    PostMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    HWND popup = nullptr;
    WaitFor([&] { return (popup = FindProgramWindow("#32768", nullptr)) != nullptr; }, 5000);
    if (popup) {
        PostMessageA(popup, WM_KEYDOWN, VK_END, 1);
        Shot(shots, "system-menu", {main, popup});
        // Esc closes the popup but leaves the caption in menu mode; cancel that too.
        PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 1);
        WaitGone(popup, 5000);
        PostMessageA(main, WM_CANCELMODE, 0, 0);
        Settle(main);
    }
    Click(main, IDC_EXIT);
    CHECK(program.WaitExit(10000), "the program did not end on Exit");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: driver startup|go|maybe|nogo-server|nogo-peer|advance|report|screens <program "
                             "dir> [key=value ...]\n");
        return 2;
    }
    const std::string scenario = argv[1];
    Options options;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq != std::string::npos) {
            options[arg.substr(0, eq)] = arg.substr(eq + 1);
        }
    }
    const std::map<std::string, std::function<void(Program&, const Options&)>> scenarios = {
        {"startup", Startup},
        {"go", [](Program& p, const Options& o) { RunVerdict(p, o, 0); }},
        {"maybe", [](Program& p, const Options& o) { RunVerdict(p, o, 2); }},
        {"nogo-server", [](Program& p, const Options& o) { RunVerdict(p, o, kNoGoServerSilent); }},
        {"nogo-peer", [](Program& p, const Options& o) { RunVerdict(p, o, kNoGoPeerSilent); }},
        {"advance", Advance},
        {"report", Report},
        {"screens", Screens},
    };
    const auto it = scenarios.find(scenario);
    if (it == scenarios.end()) {
        std::fprintf(stderr, "driver: unknown scenario %s\n", scenario.c_str());
        return 2;
    }
    {
        Program program(argv[2]);
        try {
            it->second(program, options);
        } catch (const Abort&) {
            Note("%s stopped early", scenario.c_str());
        }
    }
    Note("%s %s (%d failed checks)", scenario.c_str(), g_failures ? "failed" : "passed", g_failures);
    return g_failures ? 1 : 0;
}
