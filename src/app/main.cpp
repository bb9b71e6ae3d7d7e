// The installer's program entry: it narrows where system libraries may come
// from before anything else loads, then sets up the application on real
// windows. Started as the product's uninstaller it runs that; else it
// creates the main window (whose creation runs the whole start-up) and then
// the closing-page window, which copies the main window's background, and
// runs the message loop until the application is asked to end.
#include "app/build_settings.h"
#include "app/closing_page.h"
#include "app/main_form.h"
#include "app/uninstaller.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/win32/toolkit_system.h"
#include "platform/toolkit/win32/toolkit_win32.h"
#include "platform/win32/wide_text.h"

namespace {

// What follows the program's name on the command line, in UTF-8 like every
// path of the program: the uninstaller's copy is handed the product's folder
// there, whatever its name. The name ends at its closing quotation mark, or
// at the first blank when it is not quoted.
std::string ArgumentText() {
    const wchar_t* at = GetCommandLineW();
    if (*at == L'"') {
        for (++at; *at && *at != L'"'; ++at) {}
        if (*at) ++at;
    } else {
        for (; *at && *at != L' ' && *at != L'\t'; ++at) {}
    }
    while (*at == L' ' || *at == L'\t') ++at;
    return Utf8FromWide(at, wcslen(at));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();
    TWin32Host host;
    TApplication application(host);
    application.Title = ApplicationTitle();
    // "/uninstall": this program is the product's uninstaller, with no window.
    if (const TUninstallCommand command = ReadUninstallCommand(ArgumentText()); command.Given) {
        RunUninstaller(application, command);
        return 0;
    }
    TForm1& form1 = application.CreateForm<TForm1>();
    form1.Form2 = &application.CreateForm<TForm2>(form1.Image1, form1.WorkFile("qrvi.zip"));
    application.Run();
    return 0;
}
