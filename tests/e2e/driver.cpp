// Drives a packed installer through its windows the way a user would, for
// the end-to-end tests. It starts the installer, then runs the steps given
// on its command line in order, each "verb" or "verb=argument":
//
//   start=PATH[|ARGS]     start the installer (its folder is the one checked)
//   dialog=TEXT           wait for a message box of the installer showing TEXT
//   dialog-has=TEXT       wait for a message box whose text holds TEXT
//   ok                    press OK in that message box
//   yes, no, retry, cancel  press that button in that message box
//   handover              wait for the program to end and follow the program
//                         that shows a message box next (the uninstaller's
//                         copy of itself)
//   window                wait for the installer's main window; prints the
//                         time from the start to its showing (start-up's
//                         benchmark reads it)
//   enabled=CAPTION       the control with that caption is enabled
//   disabled=CAPTION      ... is disabled
//   text-at=X,Y=TEXT      the control at client position X,Y shows TEXT
//   memo-starts=TEXT      the agreement view's text begins with TEXT
//   scroll-steps=N        N line-down requests to the agreement's scroll bar
//   scroll-to-max-less=N  line-down requests until N short of the scroll bar's end
//   thumb-to-end          drag the scroll bar's thumb to its end
//   click=CAPTION         a mouse click on the control with that caption
//   click-at=X,Y          a mouse click on the control at client position X,Y
//   hover=X,Y             the mouse pointer rests on client position X,Y
//   hint=TEXT             a hint showing TEXT is on screen
//   shot=FILE             save the main window (before it shows: the message
//                         box; with a message box over it: both) as a BMP picture
//   progress-shot=FILE    wait until the progress bar stands part-way (a quarter
//                         to three quarters), then shot
//   link=PLACE\NAME=TARGET|FOLDER|DESCRIPTION|ICON|INDEX
//                         the shortcut NAME in the user's special folder PLACE
//                         (startmenu, startup, programs, desktop) holds these
//   no-link=PLACE\NAME    there is no such shortcut
//   exists=NAME           NAME exists next to the installer
//   absent=NAME           NAME does not exist next to the installer
//   folder=NAME=A,B       the folder NAME next to the installer holds A, B only
//   work=A,B | work=none   the installer's working folder in the temporary folder holds
//                        qrvi.zip and tmp, and tmp holds A, B only; none: there is none
//   page                  wait for the closing page; the steps that follow
//                         (click, shot, text checks) work on it
//   close-box             close the closing page with its close box
//   page-closed           wait until the closing page is gone; the steps
//                         work on the main window again
//   exit                  wait for the installer to end
//   kill                  end the installer at once, as the task manager does
//
// Real input, from the keyboard and the mouse wheel, to the window in front:
//   keys=KEY,KEY*N,...    press keys one after another (tab, shift+tab, up,
//                         down, pageup, pagedown, home, end, enter, space),
//                         *N for N presses
//   keys-to-end=KEY       press KEY until the agreement's scroll bar stands at
//                         its end (at most 1000 presses)
//   wheel-to-end          turn the wheel over the agreement, a notch at a time,
//                         until the scroll bar stands at its end
//   focus=NAME            the control with the keyboard focus shows NAME or
//                         is of the class NAME
//   scroll-at=N           the scroll bar stands at N and the view's first line is N
// What the window shows and tells:
//   client-size=WxH       the main window's client area is W by H pixels
//   memo-is=FILE          the agreement view holds the UTF-8 text of FILE
//   progress-text         the progress line reads "Installing N %: NAME", N
//                         where the progress bar stands
//   announces=TEXT        a control of the window is announced by the system's
//                         accessibility layer as TEXT: "name, role[, state...]"
//                         ("Accept, push button, unavailable")
//
// It prints one line per step and stops at the first failure, which it
// reports with the windows the installer shows; a still running installer
// is ended then.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How long a step waits; DRIVER_TIMEOUT_S sets another number of seconds
// for runs that take longer (the benchmark of 200,000 files).
const DWORD kTimeoutMs = [] {
    const char* seconds = std::getenv("DRIVER_TIMEOUT_S");
    return seconds && std::atoi(seconds) > 0 ? static_cast<DWORD>(std::atoi(seconds)) * 1000 : 90000;
}();
// Short enough for start-up's benchmark to read the time to the main window.
constexpr DWORD kPollMs = 20;

struct TFailure {
    std::string Reason;
};

PROCESS_INFORMATION installer{};
ULONGLONG startedAt = 0;  // when the installer was started, in ms
std::string installerFolder;
HWND dialog = nullptr;
HWND mainWindow = nullptr;
// The main window while the closing page stands in for it.
HWND formerMain = nullptr;

std::string WindowText(HWND window) {
    char text[4096] = {};
    // WM_GETTEXT is carried across processes, unlike reading the text directly.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return text;
}

std::string ClassOf(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool Ours(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == installer.dwProcessId;
}

BOOL CALLBACK CollectOurs(HWND window, LPARAM list) {
    if (Ours(window) && IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectAll(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> TopWindows() {
    std::vector<HWND> found;
    EnumWindows(&CollectOurs, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(parent, &CollectAll, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Polls until found returns a window or the installer ends or time runs out.
HWND WaitFor(const std::function<HWND()>& found, const std::string& what) {
    const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
    while (GetTickCount64() < deadline) {
        if (HWND window = found()) return window;
        if (WaitForSingleObject(installer.hProcess, kPollMs) == WAIT_OBJECT_0)
            throw TFailure{"the installer ended while waiting for " + what};
    }
    throw TFailure{"timed out waiting for " + what};
}

// The text a message box shows: its static controls, the icon's excepted.
std::string DialogText(HWND box) {
    std::string text;
    for (HWND child : Children(box))
        if (ClassOf(child) == "Static" && !WindowText(child).empty()) text += WindowText(child);
    return text;
}

HWND Dialog() {
    for (HWND window : TopWindows())
        if (ClassOf(window) == "#32770") return window;
    return nullptr;
}

HWND Main() {
    if (!mainWindow) throw TFailure{"no main window yet (use the step window first)"};
    return mainWindow;
}

HWND ChildWithText(const std::string& caption) {
    for (HWND child : Children(Main()))
        if (WindowText(child) == caption) return child;
    throw TFailure{"no control shows \"" + caption + "\""};
}

HWND ChildOfClass(const char* className) {
    for (HWND child : Children(Main()))
        if (ClassOf(child) == className) return child;
    throw TFailure{std::string("no control of class ") + className};
}

HWND ChildAt(int x, int y) {
    for (HWND child : Children(Main())) {
        RECT bounds;
        GetWindowRect(child, &bounds);
        POINT corner{bounds.left, bounds.top};
        ScreenToClient(Main(), &corner);
        if (corner.x == x && corner.y == y) return child;
    }
    throw TFailure{"no control at " + std::to_string(x) + "," + std::to_string(y)};
}

SCROLLINFO ScrollState(HWND scrollBar) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(scrollBar, SB_CTL, &info)) throw TFailure{"the scroll bar's state can't be read"};
    return info;
}

void ScrollRequest(WORD code, WORD position = 0) {
    HWND scrollBar = ChildOfClass("ScrollBar");
    // The request as the scroll bar itself sends it to its parent.
    SendMessageA(Main(), WM_VSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(scrollBar));
}

void Click(HWND control) {
    RECT client;
    GetClientRect(control, &client);
    const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(control, WM_LBUTTONUP, 0, at);
}

// The window as it shows on screen, as a 24-bit BMP file.
void SaveShot(const std::string& file) {
    HWND shown = mainWindow ? mainWindow : dialog;
    if (!shown) throw TFailure{"no window to take a picture of"};
    RECT bounds;
    GetWindowRect(shown, &bounds);
    if (mainWindow && dialog) {
        RECT box;
        GetWindowRect(dialog, &box);
        UnionRect(&bounds, &bounds, &box);
    }
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, bounds.left, bounds.top, SRCCOPY);
    GdiFlush();
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    header.bfSize = header.bfOffBits + imageBytes;
    bool written = false;
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        written = std::fwrite(&header, sizeof header, 1, out) == 1 &&
                  std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                  std::fwrite(bits, 1, imageBytes, out) == imageBytes;
        written = std::fclose(out) == 0 && written;
    }
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!written) throw TFailure{"can't write " + file};
}

std::set<std::string> FolderContent(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) throw TFailure{"no folder " + folder};
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.insert(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The user's special folders by the names the steps use.
struct TPlace {
    const char* Name;
    int Folder;
};
constexpr TPlace kPlaces[] = {
    {"startmenu", CSIDL_STARTMENU},
    {"startup", CSIDL_STARTUP},
    {"programs", CSIDL_PROGRAMS},
    {"desktop", CSIDL_DESKTOPDIRECTORY},
};

// "place\name" as a full path.
std::string ShortcutPath(const std::string& placed) {
    const size_t cut = placed.find('\\');
    const std::string place = placed.substr(0, cut);
    for (const TPlace& known : kPlaces) {
        if (place != known.Name) continue;
        char folder[MAX_PATH] = {};
        if (!SHGetSpecialFolderPathA(nullptr, folder, known.Folder, FALSE)) throw TFailure{"no folder " + place};
        return std::string(folder) + placed.substr(cut);
    }
    throw TFailure{"unknown place " + place};
}

// A shortcut file's fields as the shell's link object reads them back:
// target, working folder, description, icon file and icon index.
std::string ReadShortcut(const std::string& file) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        throw TFailure{"no shell link object"};
    IPersistFile* persist = nullptr;
    std::string fields;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        const std::wstring wide(file.begin(), file.end());
        if (SUCCEEDED(persist->Load(wide.c_str(), STGM_READ))) {
            char text[MAX_PATH * 2] = {};
            int index = -1;
            link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
            fields = text;
            link->GetWorkingDirectory(text, sizeof text);
            fields += std::string("|") + text;
            link->GetDescription(text, sizeof text);
            fields += std::string("|") + text;
            link->GetIconLocation(text, sizeof text, &index);
            fields += std::string("|") + text + "|" + std::to_string(index);
        }
        persist->Release();
    }
    link->Release();
    if (fields.empty()) throw TFailure{"can't read " + file};
    return fields;
}

bool Exists(const std::string& name) {
    return GetFileAttributesA((installerFolder + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Start(const std::string& pathAndArguments) {
    const std::string path = pathAndArguments.substr(0, pathAndArguments.find('|'));
    installerFolder = path.substr(0, path.find_last_of('\\'));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string command = "\"" + path + "\"";
    if (path.size() < pathAndArguments.size()) command += " " + pathAndArguments.substr(path.size() + 1);
    startedAt = GetTickCount64();
    if (!CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, installerFolder.c_str(),
                        &startup, &installer))
        throw TFailure{"can't start " + path + " (error " + std::to_string(GetLastError()) + ")"};
    WaitForInputIdle(installer.hProcess, kTimeoutMs);
}

// Waits for the watched program to end, then watches the program that shows
// a message box first.
void HandOver() {
    if (WaitForSingleObject(installer.hProcess, kTimeoutMs) != WAIT_OBJECT_0)
        throw TFailure{"the program did not end to hand over"};
    CloseHandle(installer.hProcess);
    CloseHandle(installer.hThread);
    installer = {};
    const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
    while (GetTickCount64() < deadline) {
        std::vector<HWND> windows;
        EnumWindows(&CollectAll, reinterpret_cast<LPARAM>(&windows));
        for (HWND window : windows) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() || !IsWindowVisible(window) || ClassOf(window) != "#32770") continue;
            installer.dwProcessId = process;
            installer.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                                             FALSE, process);
            if (installer.hProcess) return;
        }
        Sleep(kPollMs);
    }
    throw TFailure{"timed out waiting for the next program's message box"};
}

void Expect(bool condition, const std::string& reason) {
    if (!condition) throw TFailure{reason};
}

// Splits "a=b" at the first '='.
std::pair<std::string, std::string> Split(const std::string& text) {
    const size_t at = text.find('=');
    if (at == std::string::npos) return {text, ""};
    return {text.substr(0, at), text.substr(at + 1)};
}

// ---- The verbs ----------------------------------------------------------------

void DialogStep(const std::string& argument) {
    dialog = WaitFor(Dialog, "a message box");
    // Give the box a moment to be filled in.
    Sleep(300);
    const std::string shown = DialogText(dialog);
    Expect(shown == argument, "the message box shows \"" + shown + "\"");
}

void DialogHasStep(const std::string& argument) {
    dialog = WaitFor(Dialog, "a message box");
    Sleep(300);
    const std::string shown = DialogText(dialog);
    Expect(shown.find(argument) != std::string::npos, "the message box shows \"" + shown + "\"");
}

// Presses the button and waits for the box to close, so that the next step
// does not find it again.
void Answer(WPARAM button) {
    Expect(dialog != nullptr, "no message box to answer");
    PostMessageA(dialog, WM_COMMAND, button, 0);
    HWND answered = dialog;
    dialog = nullptr;
    WaitFor([&]() -> HWND { return IsWindow(answered) && IsWindowVisible(answered) ? nullptr : GetDesktopWindow(); },
            "the message box to close");
}

void OkStep(const std::string&) { Answer(IDOK); }

void WindowStep(const std::string&) {
    mainWindow = WaitFor(
        []() -> HWND {
            for (HWND window : TopWindows())
                if (ClassOf(window) == "TForm1" && !Dialog()) return window;
            return nullptr;
        },
        "the main window");
    std::printf("time to the main window: %.2f s\n", static_cast<double>(GetTickCount64() - startedAt) / 1000);
    Sleep(500);
}

void EnabledStep(const std::string& argument, bool wanted) {
    const bool enabled = IsWindowEnabled(ChildWithText(argument)) != FALSE;
    Expect(enabled == wanted, "\"" + argument + "\" is " + (enabled ? "enabled" : "disabled"));
}

void TextAtStep(const std::string& argument) {
    auto [place, text] = Split(argument);
    int x = 0, y = 0;
    Expect(std::sscanf(place.c_str(), "%d,%d", &x, &y) == 2, "bad place " + place);
    const std::string shown = WindowText(ChildAt(x, y));
    Expect(shown == text, "the control at " + place + " shows \"" + shown + "\"");
}

void ClickAtStep(const std::string& argument) {
    int x = 0, y = 0;
    Expect(std::sscanf(argument.c_str(), "%d,%d", &x, &y) == 2, "bad place " + argument);
    Click(ChildAt(x, y));
}

void MemoStartsStep(const std::string& argument) {
    const std::string shown = WindowText(ChildOfClass("Edit"));
    Expect(shown.rfind(argument, 0) == 0, "the agreement view begins \"" + shown.substr(0, 60) + "\"");
}

void ScrollToMaxLessStep(const std::string& argument) {
    const int shortBy = std::atoi(argument.c_str());
    SCROLLINFO state = ScrollState(ChildOfClass("ScrollBar"));
    Expect(state.nMax > shortBy, "the scroll range ends at " + std::to_string(state.nMax));
    for (int i = state.nPos; i < state.nMax - shortBy; ++i) ScrollRequest(SB_LINEDOWN);
    state = ScrollState(ChildOfClass("ScrollBar"));
    Expect(state.nPos == state.nMax - shortBy,
           "the scroll bar stands at " + std::to_string(state.nPos) + " of " + std::to_string(state.nMax));
}

void ThumbToEndStep(const std::string&) {
    const SCROLLINFO state = ScrollState(ChildOfClass("ScrollBar"));
    ScrollRequest(SB_THUMBTRACK, static_cast<WORD>(state.nMax));
    ScrollRequest(SB_THUMBPOSITION, static_cast<WORD>(state.nMax));
    ScrollRequest(SB_ENDSCROLL);
}

void HoverStep(const std::string& argument) {
    POINT at{};
    Expect(std::sscanf(argument.c_str(), "%ld,%ld", &at.x, &at.y) == 2, "bad place " + argument);
    ClientToScreen(Main(), &at);
    SetCursorPos(at.x, at.y);
    // Long enough for a hint to show.
    Sleep(1500);
}

void HintStep(const std::string& argument) {
    std::string shown = "no hint";
    for (HWND window : TopWindows())
        if (ClassOf(window) == TOOLTIPS_CLASSA) shown = "the hint \"" + WindowText(window) + "\"";
    Expect(shown == "the hint \"" + argument + "\"", shown + " is on screen");
}

void ProgressShotStep(const std::string& argument) {
    // Watched closely: a run of tens of megabytes passes the middle fast.
    HWND bar = ChildOfClass(PROGRESS_CLASSA);
    const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
    for (;;) {
        DWORD_PTR position = 0;
        SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &position);
        if (IsWindowVisible(bar) && position >= 25 && position <= 75) break;
        Expect(position <= 75, "the progress bar passed the middle unseen");
        Expect(GetTickCount64() < deadline, "timed out waiting for the progress bar");
        Sleep(5);
    }
    SaveShot(argument);
}

void LinkStep(const std::string& argument) {
    auto [placed, expected] = Split(argument);
    const std::string path = ShortcutPath(placed);
    Expect(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, "no shortcut " + path);
    const std::string read = ReadShortcut(path);
    Expect(lstrcmpiA(read.c_str(), expected.c_str()) == 0, path + " holds " + read);
}

void NoLinkStep(const std::string& argument) {
    const std::string path = ShortcutPath(argument);
    Expect(GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES, path + " exists");
}

void FolderStep(const std::string& argument) {
    auto [folder, list] = Split(argument);
    std::set<std::string> expected;
    std::stringstream names(list);
    for (std::string name; std::getline(names, name, ',');)
        if (!name.empty()) expected.insert(name);
    const std::set<std::string> found = FolderContent(installerFolder + "\\" + folder);
    std::string shown;
    for (const std::string& name : found) shown += (shown.empty() ? "" : ",") + name;
    Expect(found == expected, folder + " holds " + (shown.empty() ? "nothing" : shown));
}

// The installer's own working folder: the one setup-* folder in the
// temporary folder, whose tmp holds the names given ("none": there is no
// such folder).
void WorkStep(const std::string& argument) {
    char temporary[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH + 1, temporary);
    std::vector<std::string> work;
    for (const std::string& name : FolderContent(std::string(temporary) + "."))
        if (name.rfind("setup-", 0) == 0) work.push_back(std::string(temporary) + name);
    if (argument == "none") {
        Expect(work.empty(), "a working folder is left: " + (work.empty() ? "" : work[0]));
        return;
    }
    Expect(work.size() == 1, std::to_string(work.size()) + " working folders in " + temporary);
    std::set<std::string> expected;
    std::stringstream names(argument);
    for (std::string name; std::getline(names, name, ',');)
        if (!name.empty()) expected.insert(name);
    Expect(FolderContent(work[0]) == std::set<std::string>{"qrvi.zip", "tmp"}, work[0] + " holds more than qrvi.zip and tmp");
    Expect(FolderContent(work[0] + "\\tmp") == expected, work[0] + "\\tmp holds other files");
}

void PageStep(const std::string&) {
    HWND page = WaitFor(
        []() -> HWND {
            for (HWND window : TopWindows())
                if (ClassOf(window) == "TForm2") return window;
            return nullptr;
        },
        "the closing page");
    formerMain = Main();
    mainWindow = page;
    // The page lays out and asks for its pictures as it shows.
    Sleep(1000);
}

void PageClosedStep(const std::string&) {
    Expect(formerMain != nullptr, "no closing page (use the step page first)");
    HWND page = Main();
    WaitFor([&]() -> HWND { return IsWindow(page) && IsWindowVisible(page) ? nullptr : GetDesktopWindow(); },
            "the closing page to close");
    mainWindow = formerMain;
    formerMain = nullptr;
}

// ---- Real input -------------------------------------------------------------------

struct TKeyName {
    const char* Name;
    WORD Key;
};
constexpr TKeyName kKeys[] = {
    {"tab", VK_TAB},   {"up", VK_UP},    {"down", VK_DOWN},     {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT},
    {"home", VK_HOME}, {"end", VK_END},  {"enter", VK_RETURN},  {"space", VK_SPACE},
};

INPUT KeyInput(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// The installer's window that takes input: a message box of it, else its main window.
void BringToFront() {
    HWND front = Dialog();
    if (!front) front = Main();
    if (GetForegroundWindow() != front) SetForegroundWindow(front);
}

// One press of a key by name ("shift+tab" holds Shift), as the keyboard sends it.
void Press(const std::string& name) {
    const bool shift = name.rfind("shift+", 0) == 0;
    const std::string bare = shift ? name.substr(6) : name;
    const TKeyName* key = nullptr;
    for (const TKeyName& known : kKeys)
        if (bare == known.Name) key = &known;
    Expect(key != nullptr, "unknown key " + name);
    BringToFront();
    std::vector<INPUT> inputs;
    if (shift) inputs.push_back(KeyInput(VK_SHIFT, false));
    inputs.push_back(KeyInput(key->Key, false));
    inputs.push_back(KeyInput(key->Key, true));
    if (shift) inputs.push_back(KeyInput(VK_SHIFT, true));
    Expect(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size(),
           "the keys were not sent");
    // The installer takes each key before the next comes.
    Sleep(40);
}

void KeysStep(const std::string& argument) {
    std::stringstream keys(argument);
    for (std::string key; std::getline(keys, key, ',');) {
        int times = 1;
        if (const size_t star = key.find('*'); star != std::string::npos) {
            times = std::atoi(key.c_str() + star + 1);
            key.resize(star);
        }
        while (times-- > 0) Press(key);
    }
    Sleep(300);
}

bool ScrollBarAtEnd() {
    const SCROLLINFO state = ScrollState(ChildOfClass("ScrollBar"));
    return state.nPos >= state.nMax;
}

// Repeats one input until the scroll bar stands at its end, then checks
// that the view stands where the bar does.
void UntilEnd(const std::function<void()>& input, const std::string& what) {
    for (int i = 0; i < 1000 && !ScrollBarAtEnd(); ++i) input();
    Sleep(300);
    Expect(ScrollBarAtEnd(), what + " did not take the scroll bar to its end");
    const SCROLLINFO state = ScrollState(ChildOfClass("ScrollBar"));
    const auto top = static_cast<int>(SendMessageA(ChildOfClass("Edit"), EM_GETFIRSTVISIBLELINE, 0, 0));
    Expect(top == state.nPos, "the view's first line is " + std::to_string(top) + ", the scroll bar stands at " +
                                  std::to_string(state.nPos));
}

void WheelNotch() {
    // Over the middle of the agreement, as a user turns it.
    RECT text;
    GetWindowRect(ChildOfClass("Edit"), &text);
    SetCursorPos((text.left + text.right) / 2, (text.top + text.bottom) / 2);
    BringToFront();
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    input.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    Expect(SendInput(1, &input, sizeof input) == 1, "the wheel's turn was not sent");
    Sleep(40);
}

// Checks again until the check passes or a few seconds have gone, as a
// busy installer takes the keys a little later.
void Eventually(const std::function<void()>& check) {
    const ULONGLONG deadline = GetTickCount64() + 3000;
    for (;;) {
        try {
            return check();
        } catch (const TFailure&) {
            if (GetTickCount64() > deadline) throw;
        }
        Sleep(kPollMs);
    }
}

void FocusStep(const std::string& argument) {
    Eventually([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        Expect(GetGUIThreadInfo(GetWindowThreadProcessId(Main(), nullptr), &info) != FALSE,
               "the installer's focus can't be read");
        Expect(info.hwndFocus != nullptr, "no control has the focus");
        Expect(WindowText(info.hwndFocus) == argument || ClassOf(info.hwndFocus) == argument,
               "the focus is on a " + ClassOf(info.hwndFocus) + " showing \"" +
                   WindowText(info.hwndFocus).substr(0, 40) + "\"");
    });
}

void ScrollAtStep(const std::string& argument) {
    const int wanted = std::atoi(argument.c_str());
    Eventually([&] {
        const SCROLLINFO state = ScrollState(ChildOfClass("ScrollBar"));
        const auto top = static_cast<int>(SendMessageA(ChildOfClass("Edit"), EM_GETFIRSTVISIBLELINE, 0, 0));
        Expect(state.nPos == wanted && top == wanted, "the scroll bar stands at " + std::to_string(state.nPos) +
                                                          ", the view's first line is " + std::to_string(top));
    });
}

// ---- What the window shows and tells ------------------------------------------------

std::string Utf8(const std::wstring& wide) {
    std::string text(wide.size() * 3, '\0');
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                                         static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(static_cast<size_t>(std::max(size, 0)));
    return text;
}

std::string WideWindowText(HWND window) {
    std::wstring text(1 << 20, L'\0');
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                        5000, &length);
    text.resize(length);
    return Utf8(text);
}

void ClientSizeStep(const std::string& argument) {
    RECT client;
    GetClientRect(Main(), &client);
    const std::string shown = std::to_string(client.right) + "x" + std::to_string(client.bottom);
    Expect(shown == argument, "the client area is " + shown);
}

void MemoIsStep(const std::string& argument) {
    std::string expected;
    FILE* in = std::fopen(argument.c_str(), "rb");
    Expect(in != nullptr, "can't read " + argument);
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) expected.append(buffer, got);
    std::fclose(in);
    const std::string shown = WideWindowText(ChildOfClass("Edit"));
    size_t same = 0;
    while (same < shown.size() && same < expected.size() && shown[same] == expected[same]) ++same;
    Expect(shown == expected, "the agreement view differs from byte " + std::to_string(same) + ": \"" +
                                  shown.substr(same > 20 ? same - 20 : 0, 60) + "\"");
}

void ProgressTextStep(const std::string&) {
    auto barPosition = [] {
        DWORD_PTR position = 0;
        SendMessageTimeoutA(ChildOfClass(PROGRESS_CLASSA), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 1000, &position);
        return static_cast<int>(position);
    };
    for (HWND child : Children(Main())) {
        // The run goes on while the window answers: the bar is read just
        // before and just after the text, which stands between the two.
        const int before = barPosition();
        const std::string text = WindowText(child);
        const int after = barPosition();
        int percent = -1, consumed = 0;
        if (std::sscanf(text.c_str(), "Installing %d %%: %n", &percent, &consumed) != 1 || consumed == 0) continue;
        Expect(percent >= before - 1 && percent <= after + 1,
               "\"" + text + "\" while the bar stood at " + std::to_string(before) + " to " + std::to_string(after));
        Expect(text.size() > static_cast<size_t>(consumed), "\"" + text + "\" names no file");
        std::printf("     %s (the bar at %d to %d %%)\n", text.c_str(), before, after);
        return;
    }
    throw TFailure{"no control reads \"Installing N %: file\""};
}

// How the accessibility layer announces a window: its name, its role and
// the states a user is told of.
std::string Announcement(HWND window) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))))
        return "(no accessible object)";
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    std::string told;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) == S_OK && name) told = Utf8(name);
    SysFreeString(name);
    wchar_t text[128] = {};
    VARIANT role{};
    if (SUCCEEDED(accessible->get_accRole(self, &role)) && role.vt == VT_I4) {
        GetRoleTextW(static_cast<DWORD>(role.lVal), text, 128);
        told += ", " + Utf8(text);
    }
    VARIANT state{};
    if (SUCCEEDED(accessible->get_accState(self, &state)) && state.vt == VT_I4)
        for (DWORD bit : {STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_FOCUSED, STATE_SYSTEM_INVISIBLE})
            if (state.lVal & bit) {
                GetStateTextW(bit, text, 128);
                told += ", " + Utf8(text);
            }
    accessible->Release();
    return told;
}

void AnnouncesStep(const std::string& argument) {
    std::string heard;
    for (HWND child : Children(Main())) {
        const std::string told = Announcement(child);
        if (told == argument) return;
        heard += "\n  " + told;
    }
    throw TFailure{"no control is announced so; heard:" + heard};
}

struct TVerb {
    const char* Name;
    std::function<void(const std::string& argument)> Run;
};

// Every verb the command line may name, as listed at the top of this file.
const TVerb kVerbs[] = {
    {"start", Start},
    {"dialog", DialogStep},
    {"dialog-has", DialogHasStep},
    {"yes", [](const std::string&) { Answer(IDYES); }},
    {"no", [](const std::string&) { Answer(IDNO); }},
    {"retry", [](const std::string&) { Answer(IDRETRY); }},
    {"cancel", [](const std::string&) { Answer(IDCANCEL); }},
    {"handover", [](const std::string&) { HandOver(); }},
    {"ok", OkStep},
    {"window", WindowStep},
    {"enabled", [](const std::string& argument) { EnabledStep(argument, true); }},
    {"disabled", [](const std::string& argument) { EnabledStep(argument, false); }},
    {"text-at", TextAtStep},
    {"memo-starts", MemoStartsStep},
    {"scroll-steps",
     [](const std::string& argument) {
         for (int i = std::atoi(argument.c_str()); i > 0; --i) ScrollRequest(SB_LINEDOWN);
     }},
    {"scroll-to-max-less", ScrollToMaxLessStep},
    {"thumb-to-end", ThumbToEndStep},
    {"hover", HoverStep},
    {"hint", HintStep},
    {"click", [](const std::string& argument) { Click(ChildWithText(argument)); }},
    {"click-at", ClickAtStep},
    {"shot", SaveShot},
    {"progress-shot", ProgressShotStep},
    {"link", LinkStep},
    {"no-link", NoLinkStep},
    {"exists",
     [](const std::string& argument) { Expect(Exists(argument), argument + " is missing next to the installer"); }},
    {"absent", [](const std::string& argument) { Expect(!Exists(argument), argument + " exists next to the installer"); }},
    {"folder", FolderStep},
    {"work", WorkStep},
    {"page", PageStep},
    {"close-box", [](const std::string&) { PostMessageA(Main(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"page-closed", PageClosedStep},
    {"exit",
     [](const std::string&) {
         Expect(WaitForSingleObject(installer.hProcess, kTimeoutMs) == WAIT_OBJECT_0, "the installer did not end");
     }},
    {"kill",
     [](const std::string&) {
         TerminateProcess(installer.hProcess, 1);
         Expect(WaitForSingleObject(installer.hProcess, kTimeoutMs) == WAIT_OBJECT_0, "the installer did not end");
     }},
    {"keys", KeysStep},
    {"keys-to-end", [](const std::string& argument) { UntilEnd([&] { Press(argument); }, argument); }},
    {"wheel-to-end", [](const std::string&) { UntilEnd(WheelNotch, "the wheel"); }},
    {"focus", FocusStep},
    {"scroll-at", ScrollAtStep},
    {"client-size", ClientSizeStep},
    {"memo-is", MemoIsStep},
    {"progress-text", ProgressTextStep},
    {"announces", AnnouncesStep},
};

void RunStep(const std::string& step) {
    auto [verb, argument] = Split(step);
    for (const TVerb& entry : kVerbs)
        if (verb == entry.Name) return entry.Run(argument);
    throw TFailure{"unknown step"};
}

void ReportWindows() {
    for (HWND window : TopWindows()) {
        std::printf("  window %s \"%s\"", ClassOf(window).c_str(), WindowText(window).c_str());
        if (ClassOf(window) == "#32770") std::printf(" showing \"%s\"", DialogText(window).c_str());
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Places and sizes in the installer's own pixels, whatever the display's resolution.
    SetProcessDPIAware();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            RunStep(argv[i]);
            std::printf("ok   %s\n", argv[i]);
        } catch (const TFailure& failure) {
            std::printf("FAIL %s: %s\n", argv[i], failure.Reason.c_str());
            if (installer.hProcess) ReportWindows();
            status = 1;
            break;
        }
        std::fflush(stdout);
    }
    if (installer.hProcess) {
        // A failed run leaves the installer waiting for a user; end it.
        if (WaitForSingleObject(installer.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(installer.hProcess, 1);
        CloseHandle(installer.hThread);
        CloseHandle(installer.hProcess);
    }
    return status;
}
