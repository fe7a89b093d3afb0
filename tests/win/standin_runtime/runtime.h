#pragma once
// The runtime's environment: one per process, with the controllers it made and its reading of the
// test's command file.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "com_object.h"
#include "controller.h"
#include "record.h"
#include "web_view.h"

namespace standin {

inline constexpr wchar_t COMMANDS_READ[] = L"OSTRELIA_STANDIN_COMMANDS_READ";

struct Runtime {
    Header header;
    std::vector<Controller*> controllers;
    std::wstring commands_path = wide(env_text(L"OSTRELIA_STANDIN_COMMANDS"));
    // A process the client starts (its relaunch) inherits this: it goes on where this one stopped.
    LONGLONG commands_read = std::atoll(env_text(COMMANDS_READ).c_str());
    std::string partial;
    int frames = 0;
    // Completions the runtime delivers from the message loop, as the real one does.
    std::vector<std::pair<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*, Controller*>>
        pending_controllers;
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* pending_environment = nullptr;
    HRESULT environment_result = S_OK;
    Outcome outcome;
    // The browser process ends once the client has asked for a controller and none is open or
    // on its way, and tells the environment's handlers; OSTRELIA_STANDIN_BROWSER_HANGS=1 keeps it
    // from ever ending.
    Handlers<ICoreWebView2BrowserProcessExitedEventHandler> browser_exited;
    bool controller_asked = false;
    bool browser_ended = false;
};

ICoreWebView2Environment* as_environment(Runtime* runtime);
// The browser process ends (once): the environment's handlers are told.
void end_browser_process(Runtime* runtime);
// The view of the last controller made; none before the first.
WebView* current_view(Runtime* runtime);

}  // namespace standin
