// The installer's program entry: it narrows where system libraries may come
// from before anything else loads, then sets up the application on real
// windows, creates the main window (whose creation runs the whole start-up)
// and runs the message loop until the application is asked to end.
#include "app/build_settings.h"
#include "app/main_form.h"
#include "platform/toolkit.h"
#include "platform/win32/toolkit_system.h"
#include "platform/win32/toolkit_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();
    TWin32Host host;
    TApplication application(host);
    application.Title = ApplicationTitle();
    application.CreateForm<TForm1>();
    application.Run();
    return 0;
}
