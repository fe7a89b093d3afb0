// A stand-in for Microsoft's WebView2 runtime, for tests of the Windows client under wine: the
// library that Microsoft's WebView2Loader.dll loads from an installed runtime's folder. It records
// every call the client makes (record.h) and fires the events that a test queues in a command file
// (commands.cpp). OSTRELIA_STANDIN_ENVIRONMENT_FAILS=0x... makes the environment's creation fail
// with that result; OSTRELIA_STANDIN_CONTROLLER_REFUSED=0x... makes the call that asks for a
// controller answer that result, OSTRELIA_STANDIN_CONTROLLER_FAILS=0x... its completion;
// OSTRELIA_STANDIN_BROWSER_HANGS=1 keeps the browser process from ending after the views close.
#include "runtime.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "event_args.h"
#include "resources.h"

namespace standin {

namespace {

// The longest that a completion or a queued command normally waits, since both are handled on the
// timer's tick.
constexpr UINT POLL_MILLISECONDS = 40;

Runtime* the_runtime = nullptr;  // the one environment of the process, reached from timers

std::string hex(unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

// The result an environment variable names (0x...), S_OK when unset.
HRESULT result_named(const wchar_t* variable) {
    const std::string text = env_text(variable);
    // Base 0 lets the text's prefix choose the base, so "0x80004005" is read as hexadecimal and
    // becomes E_FAIL. The text has to be a number.
    return text.empty() ? S_OK : static_cast<HRESULT>(std::stoul(text, nullptr, 0));
}

}  // namespace

ICoreWebView2Environment* as_environment(Runtime* runtime) {
    return reinterpret_cast<ICoreWebView2Environment*>(runtime);
}

WebView* current_view(Runtime* runtime) {
    // The controller completed last counts as current; whether it has been closed is not looked at
    // here.
    return runtime->controllers.empty() ? nullptr : runtime->controllers.back()->view;
}

void end_browser_process(Runtime* runtime) {
    // Sets the flag before anything is fired, so the event goes out once even if a handler leads
    // back here.
    if (std::exchange(runtime->browser_ended, true)) return;
    long long told = 0;
    // Removed handlers leave null places, so the list's size would count too many: three added and
    // one removed gives 2.
    for (const auto* handler : runtime->browser_exited.list) told += handler != nullptr;
    write(Record("browser-process-exited").number("handlers", told));
    runtime->browser_exited.fire(as_environment(runtime), make_browser_exited_args());
}

namespace {

// Ends the browser process once the last view is closed. With no controllers the loop below finds
// nothing open, so controller_asked is what keeps the browser alive before the first request.
// Because that flag is set even for a refused request, a refusal with no other view ends the
// browser on the next tick.
void end_browser_once_closed(Runtime* runtime) {
    if (runtime->browser_ended || !runtime->controller_asked ||
        !runtime->pending_controllers.empty()) {
        return;
    }
    for (const Controller* controller : runtime->controllers) {
        if (!controller->closed) return;
    }
    if (env_text(L"OSTRELIA_STANDIN_BROWSER_HANGS") == "1") return;
    end_browser_process(runtime);
}

// Does all the deferred work, in a fixed order: the environment's completion, the controllers'
// completions, the test's commands, then the check for closed views. Handlers thus run from the
// client's message loop and not inside the call that registered them.
void CALLBACK on_tick(HWND, UINT, UINT_PTR, DWORD) {
    Runtime* runtime = the_runtime;
    if (!runtime) return;
    // Taken out of the runtime before Invoke, so a tick that runs while the handler pumps messages
    // does not complete it twice.
    if (auto* handler = std::exchange(runtime->pending_environment, nullptr)) {
        const HRESULT result = runtime->environment_result;
        // The cast to ULONG stops sign extension: a failure is written as 0x80004005, not
        // 0xFFFFFFFF80004005.
        write(Record("environment-completed").text("result", hex(static_cast<ULONG>(result))));
        handler->lpVtbl->Invoke(handler, result,
                                SUCCEEDED(result) ? as_environment(runtime) : nullptr);
    }
    // The list is moved out first because a handler may ask for another controller and append to
    // it. A request made by the environment's handler above is completed in this same tick; one
    // made inside the loop below waits for the next.
    auto pending = std::move(runtime->pending_controllers);
    runtime->pending_controllers.clear();
    const HRESULT controller_result = result_named(L"OSTRELIA_STANDIN_CONTROLLER_FAILS");
    for (auto& [handler, controller] : pending) {
        write(Record("controller-completed")
                  .text("result", hex(static_cast<ULONG>(controller_result))));
        if (FAILED(controller_result)) {
            handler->lpVtbl->Invoke(handler, controller_result, nullptr);
            continue;
        }
        // Listed before the handler runs, so current_view already finds the new view during the
        // callback. A failed completion never gets this far.
        runtime->controllers.push_back(controller);
        handler->lpVtbl->Invoke(handler, S_OK,
                                reinterpret_cast<ICoreWebView2Controller*>(controller));
    }
    // Commands follow the completions, so a view completed in this tick is already listed when
    // they run.
    for (auto& line : new_commands(runtime)) run_command(runtime, std::move(line));
    end_browser_once_closed(runtime);
}

Runtime* make_runtime() {
    static const ICoreWebView2Environment5Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2Environment5Vtbl>();
        using E = ICoreWebView2Environment5;
        v.CreateCoreWebView2Controller =
            [](E* This, HWND parent,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
                // Recorded before any check, so refused calls and calls without a handler show up
                // as well.
                write(Record("create-controller")
                          .text("parent", hex(reinterpret_cast<UINT_PTR>(parent)))
                          .flag("parent_is_window", IsWindow(parent)));
                if (!handler) return E_INVALIDARG;
                self<Runtime>(This)->controller_asked = true;
                // A refusal is the call's own result: nothing is queued and the handler is not
                // invoked. OSTRELIA_STANDIN_CONTROLLER_FAILS, by contrast, lets this call succeed
                // and fails the completion.
                if (const HRESULT refused = result_named(L"OSTRELIA_STANDIN_CONTROLLER_REFUSED");
                    FAILED(refused)) {
                    return refused;
                }
                // The handler is invoked on a later tick, after the caller may have released its
                // own reference.
                handler->lpVtbl->AddRef(handler);
                auto* runtime = self<Runtime>(This);
                auto* controller =
                    reinterpret_cast<Controller*>(make_controller(parent, &runtime->outcome));
                runtime->pending_controllers.emplace_back(handler, controller);
                return S_OK;
            };
        v.CreateWebResourceResponse = [](E*, IStream* content, int status, LPCWSTR reason,
                                         LPCWSTR headers, ICoreWebView2WebResourceResponse** out) {
            // No method is filled in: the object only carries the values the client passed, to be
            // read straight from Response.
            static const ICoreWebView2WebResourceResponseVtbl response_vtbl =
                blank_vtable<ICoreWebView2WebResourceResponseVtbl>();
            if (content) content->lpVtbl->AddRef(content);
            auto* response =
                new Response{{&response_vtbl, 1, {&IID_ICoreWebView2WebResourceResponse}},
                             content,
                             status,
                             reason ? reason : L"",
                             headers ? headers : L""};
            *out = reinterpret_cast<ICoreWebView2WebResourceResponse*>(response);
            return S_OK;
        };
        v.get_BrowserVersionString = [](E*, LPWSTR* out) {
            // The empty wide literal joins the macro's literal and makes the whole string wide, so
            // the macro has to expand to a string literal.
            return co_string(L"" OSTRELIA_STANDIN_VERSION, out);
        };
        v.add_BrowserProcessExited = [](E* This,
                                        ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                        EventRegistrationToken* token) {
            return self<Runtime>(This)->browser_exited.add(handler, token);
        };
        v.remove_BrowserProcessExited = [](E* This, EventRegistrationToken token) {
            return self<Runtime>(This)->browser_exited.remove(token, "browser-process-exited");
        };
        return v;
    }();
    auto* runtime = new Runtime();
    runtime->header = {&vtbl, 1, {&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment5}};
    return runtime;
}

// Writes one "options" record whatever it is given. Null options leave only the event and an empty
// "schemes" list; the other fields depend on the interfaces and getters that answer.
void record_options(IUnknown* unknown) {
    Record record("options");
    ICoreWebView2EnvironmentOptions* options = nullptr;
    if (unknown &&
        SUCCEEDED(unknown->lpVtbl->QueryInterface(unknown, IID_ICoreWebView2EnvironmentOptions,
                                                  reinterpret_cast<void**>(&options)))) {
        LPWSTR text = nullptr;
        // The getter allocates the string and the caller frees it, so the text is copied into the
        // record first.
        if (SUCCEEDED(options->lpVtbl->get_AdditionalBrowserArguments(options, &text))) {
            record.text("arguments", text);
            CoTaskMemFree(text);
        }
        // What the runtime itself would add from the environment.
        wchar_t from_environment[1024] = L"";
        GetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", from_environment, 1024);
        record.text("environment_arguments", from_environment);
        if (SUCCEEDED(options->lpVtbl->get_TargetCompatibleBrowserVersion(options, &text))) {
            record.text("target_version", text);
            CoTaskMemFree(text);
        }
    }
    // Custom schemes belong to a later interface, asked for separately: options without it still
    // give their arguments above and an empty list here.
    ICoreWebView2EnvironmentOptions4* options4 = nullptr;
    std::string schemes = "[";
    if (unknown &&
        SUCCEEDED(unknown->lpVtbl->QueryInterface(unknown, IID_ICoreWebView2EnvironmentOptions4,
                                                  reinterpret_cast<void**>(&options4)))) {
        UINT32 count = 0;
        ICoreWebView2CustomSchemeRegistration** list = nullptr;
        // The count starts at 0 and the list at null, so a call that sets neither skips the loop
        // and the final free does nothing.
        options4->lpVtbl->GetCustomSchemeRegistrations(options4, &count, &list);
        for (UINT32 i = 0; i < count; ++i) {
            auto* scheme = list[i];
            LPWSTR name = nullptr;
            BOOL secure = FALSE;
            BOOL authority = FALSE;
            UINT32 origins = 0;
            LPWSTR* origin_list = nullptr;
            scheme->lpVtbl->get_SchemeName(scheme, &name);
            scheme->lpVtbl->get_TreatAsSecure(scheme, &secure);
            scheme->lpVtbl->get_HasAuthorityComponent(scheme, &authority);
            scheme->lpVtbl->GetAllowedOrigins(scheme, &origins, &origin_list);
            std::string allowed = "[";
            for (UINT32 j = 0; j < origins; ++j) {
                allowed += (j ? "," : "") + json_string(utf8(origin_list[j]));
                CoTaskMemFree(origin_list[j]);
            }
            CoTaskMemFree(origin_list);
            // A scheme "app" that is secure, without authority or origins, becomes
            // {"name":"app","secure":true,"authority":false,"allowed_origins":[]}. The std::string
            // around the comma is needed because two character pointers cannot be added.
            schemes += std::string(i ? "," : "") + "{\"name\":" + json_string(utf8(name)) +
                       ",\"secure\":" + (secure ? "true" : "false") +
                       ",\"authority\":" + (authority ? "true" : "false") +
                       ",\"allowed_origins\":" + allowed + "]}";
            CoTaskMemFree(name);
            // Each registration came with a reference and the array with its own allocation, so
            // both are given back, the array last.
            scheme->lpVtbl->Release(scheme);
        }
        CoTaskMemFree(list);
    }
    // Added as a raw field, since text() would quote the finished array as a string.
    record.field("schemes", schemes + "]");
    write(record);
}

}  // namespace
}  // namespace standin

// The entry Microsoft's loader calls in an installed runtime. The loader frees this library as
// soon as the call returns: the stand-in pins itself first.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using namespace standin;
    HMODULE self_module = nullptr;
    // The module is found by an address inside it, so its file name does not matter, and the pin
    // lasts until the process ends. Without it the timer would call into unloaded code.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal),
                       &self_module);
    write(Record("create-environment")
              .number("process", GetCurrentProcessId())
              .flag("check", check)
              .number("runtime_type", runtime_type)
              .text("user_data_folder", user_data_folder));
    record_options(options);
    if (!handler) return E_INVALIDARG;
    // Later calls reuse the first runtime, so its controllers and handlers carry over.
    if (!the_runtime) the_runtime = make_runtime();
    the_runtime->environment_result = result_named(L"OSTRELIA_STANDIN_ENVIRONMENT_FAILS");
    // Keeps the handler alive until the tick that invokes it; the result read above is delivered
    // then, while this call itself returns S_OK.
    handler->lpVtbl->AddRef(handler);
    the_runtime->pending_environment = handler;
    // A timer without a window posts to the calling thread's queue, so nothing completes unless
    // that thread dispatches messages.
    SetTimer(nullptr, 0, POLL_MILLISECONDS, on_tick);
    return S_OK;
}
