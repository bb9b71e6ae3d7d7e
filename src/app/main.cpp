// The installer's program entry: it narrows where system libraries may come
// from before anything else loads, reads the command line, then sets up the
// application on real windows. Started as the product's uninstaller it runs
// that; else it creates the main window (whose creation runs the whole
// start-up) and then the closing-page window, which copies the main window's
// background, and runs the message loop until the application is asked to
// end. With /S the same start-up and the same run go on the unattended host,
// which makes no window and answers for the user, and the run's outcome
// becomes the exit code.
#include "app/build_settings.h"
#include "app/closing_page.h"
#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/main_form.h"
#include "app/run_log.h"
#include "app/uninstaller.h"
#include "platform/toolkit/observed_host.h"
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

// The exit code of each outcome of an installation run.
constexpr struct {
    TRunOutcome Outcome;
    int ExitCode;
    const char* Name;
} kOutcomes[] = {
    {TRunOutcome::NotRun, kExitRefused, "not installed"},
    {TRunOutcome::Refused, kExitRefused, "refused, nothing written"},
    {TRunOutcome::Cancelled, kExitRefused, "cancelled"},
    {TRunOutcome::Failed, kExitFailed, "failed, what was written is taken back"},
    {TRunOutcome::Installed, kExitDone, "installed"},
};

int LogOutcome(TRunLog& log, TRunOutcome outcome) {
    for (const auto& entry : kOutcomes) {
        if (entry.Outcome != outcome) continue;
        log.Line("outcome", std::string(entry.Name) + " (exit code " + std::to_string(entry.ExitCode) + ")");
        return entry.ExitCode;
    }
    return kExitFailed;
}

// The start-up and the run as "Accept" starts them, with nobody in front of
// the window: the licence counts as accepted by whoever gave the command.
int InstallUnattended(TApplication& application, const TCommandLine& command, TRunLog& log) {
    TForm1& form1 = application.CreateForm<TForm1>(true);
    form1.DestinationOverride = command.Destination;
    form1.OnDestination = [&log](const std::string& destination) { log.Line("destination", destination); };
    // A damaged installer, a missing member or no archive at all ends
    // start-up with its message; nothing is written then.
    if (!application.Terminated() && !form1.NoArchive()) application.Guard([&form1] { form1.RunInstallation(); });
    return LogOutcome(log, form1.Outcome());
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictDllSearch();
    TWin32Host windows;
    const std::string arguments = ArgumentText();
    const TCommandLine command = ParseCommandLine(arguments);

    TRunLog log;
    std::string problem = command.Error;
    if (problem.empty() && !command.LogFile.empty() && !log.Open(command.LogFile))
        problem = "The log file can't be written: " + command.LogFile;
    if (!problem.empty() || command.Help) {
        log.Line("failure", problem.empty() ? "usage asked for" : problem);
        if (!command.Silent) {
            TApplication application(windows);
            application.Title = ApplicationTitle();
            const std::string text = problem.empty() ? UsageText() : problem + "\n\n" + UsageText();
            application.MessageBox(nullptr, text, ApplicationTitle(), mbOK | (problem.empty() ? mbIconInformation
                                                                                               : mbIconError));
        }
        return kExitRefused;
    }
    log.Line("start", "\"" + windows.ExeName() + "\" " + arguments);

    // Every dialog of the run goes to the log; unattended, nobody sees it.
    const auto toLog = [&log](const TDialog& dialog, int answer) { log.Dialog(dialog, answer); };
    TObservedHost observed(windows, toLog);
    TUnattendedHost unattended(windows, toLog);
    TToolkitHost& host = command.Silent ? static_cast<TToolkitHost&>(unattended) : observed;
    TApplication application(host);
    application.Title = ApplicationTitle();

    // "/uninstall": this program is the product's uninstaller, with no window.
    if (command.Uninstall.Given) {
        const int code = RunUninstaller(application, command.Uninstall, command.Silent);
        log.Line("outcome", "exit code " + std::to_string(code));
        return command.Silent ? code : kExitDone;
    }
    if (command.Silent) return InstallUnattended(application, command, log);

    TForm1& form1 = application.CreateForm<TForm1>();
    form1.OnDestination = [&log](const std::string& destination) { log.Line("destination", destination); };
    form1.Form2 = &application.CreateForm<TForm2>(form1.Image1, form1.WorkFile("qrvi.zip"));
    application.Run();
    LogOutcome(log, form1.Outcome());
    return kExitDone;
}
