// The page channel: the scripts every document gets, and the messages of the main frame's and
// the sub-frames' documents, each answered in the document that sent it.
#include <nlohmann/json.hpp>

#include "shell/page_api.h"
#include "shell/page_message_limits.h"
#include "web_window.h"
#include "wide.h"

namespace shell::win {

namespace {

// The main-frame-only scripts: WebView2 runs document-created scripts in every frame, and a
// frame's top is never itself (the property cannot be redefined by the page before this runs).
std::string main_frame_only(const std::string& source) {
    return "if (window.top === window) {\n" + source + "\n}\n";
}

// The start of a message too large to convert: the ASCII the bookkeeping script puts first.
std::string ascii_start(std::wstring_view wire) {
    std::string start;
    for (wchar_t unit : wire.substr(0, OVERSIZED_MESSAGE_START)) {
        if (unit > 0x7F) break;
        start += static_cast<char>(unit);
    }
    return start;
}

}  // namespace

void WebWindow::install_scripts(ICoreWebView2* view) {
    // The transport first: the page-API scripts capture it as they start.
    std::vector<std::string> scripts{page_call_bookkeeping_script(channel_key_)};
    scripts.insert(scripts.end(), all_frame_scripts_.begin(), all_frame_scripts_.end());
    for (const auto& source : spec_.main_frame_scripts) scripts.push_back(main_frame_only(source));
    for (const auto& source : scripts) {
        const std::wstring wide = to_wide(source);
        view->AddScriptToExecuteOnDocumentCreated(wide.c_str(), nullptr);
    }
}

void WebWindow::watch_messages(ICoreWebView2* view) {
    keep(subscribe<ICoreWebView2WebMessageReceivedEventHandler>(
        view, &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
        while_alive(
            [](WebWindow& window, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                window.page_message(0, args);
            })));
}

void WebWindow::watch_frames(ICoreWebView2* view) {
    auto view4 = ComPtr<ICoreWebView2>::share(view).as<ICoreWebView2_4>();
    if (!view4) return;  // an older runtime: sub-frames get no channel
    keep(subscribe<ICoreWebView2FrameCreatedEventHandler>(
        view4.get(), &ICoreWebView2_4::add_FrameCreated, &ICoreWebView2_4::remove_FrameCreated,
        while_alive([](WebWindow& window, ICoreWebView2*,
                       ICoreWebView2FrameCreatedEventArgs* args) { window.frame_created(args); })));
}

void WebWindow::frame_created(ICoreWebView2FrameCreatedEventArgs* args) {
    ComPtr<ICoreWebView2Frame> created;
    if (FAILED(args->get_Frame(created.put())) || !created) return;
    auto frame2 = created.as<ICoreWebView2Frame2>();
    if (!frame2) return;
    const std::uint64_t id = next_frame_++;
    auto entry = std::make_unique<Frame>();
    entry->frame = frame2;
    UINT32 runtime_id = 0;
    auto frame5 = created.as<ICoreWebView2Frame5>();
    if (frame5 && SUCCEEDED(frame5->get_FrameId(&runtime_id))) entry->runtime_id = runtime_id;
    entry->subscriptions.push_back(subscribe<ICoreWebView2FrameWebMessageReceivedEventHandler>(
        frame2.get(), &ICoreWebView2Frame2::add_WebMessageReceived,
        &ICoreWebView2Frame2::remove_WebMessageReceived,
        while_alive([id](WebWindow& window, ICoreWebView2Frame*,
                         ICoreWebView2WebMessageReceivedEventArgs* message) {
            window.page_message(id, message);
        })));
    // A new document has yet to say whether it is of an origin.
    entry->subscriptions.push_back(subscribe<ICoreWebView2FrameContentLoadingEventHandler>(
        frame2.get(), &ICoreWebView2Frame2::add_ContentLoading,
        &ICoreWebView2Frame2::remove_ContentLoading,
        while_alive(
            [id](WebWindow& window, ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*) {
                auto found = window.frames_.find(id);
                if (found != window.frames_.end()) found->second->keyed_document = false;
            })));
    entry->subscriptions.push_back(subscribe<ICoreWebView2FrameDestroyedEventHandler>(
        created.get(), &ICoreWebView2Frame::add_Destroyed, &ICoreWebView2Frame::remove_Destroyed,
        while_alive([id](WebWindow& window, ICoreWebView2Frame*, IUnknown*) {
            window.frames_.erase(id);
        })));
    frames_[id] = std::move(entry);
}

std::string* WebWindow::current_document(std::uint64_t frame) {
    if (frame == 0) return &main_document_key_;
    auto found = frames_.find(frame);
    return found == frames_.end() ? nullptr : &found->second->document;
}

// Each message names the document that sent it: the one its reply may go to. A document says so
// before its first call, on the same channel; the first one a frame hears from is its current one.
void WebWindow::page_message(std::uint64_t frame, ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoString source;
    args->get_Source(source.put());
    CoString json;
    args->get_WebMessageAsJson(json.put());
    std::string* current = current_document(frame);
    if (!json || !current) return;
    const std::wstring_view wire = json.view(MAX_PAGE_MESSAGE_WIRE_UNITS + 1);
    const BookkeptMessage message = wire.size() > MAX_PAGE_MESSAGE_WIRE_UNITS
                                        ? oversized_bookkept_message(ascii_start(wire))
                                        : read_bookkept_message(to_utf8(wire), channel_key_);
    if (message.hello) {
        *current = message.document;
        if (frame != 0) frames_.at(frame)->keyed_document = message.keyed;
        return;
    }
    // A frame's own document tells of the player's act in it; the main document needs not.
    if (message.acted) {
        if (frame != 0) tell(ForeignFrameActed{});
        return;
    }
    if (current->empty()) *current = message.document;
    const std::string document = message.document.empty() ? *current : message.document;
    if (message.refusal) {
        reply(frame, document, message.id, *message.refusal);
        return;
    }
    if (!message.text) return;
    const nlohmann::json id = message.id;
    const std::string address = source.utf8();
    // Without the window's key the document is of no origin (sandboxed), whatever its address.
    PageMessageArrived arrived{{address, !message.keyed}, *message.text, message.text->size()};
    for (Command& command : session_.handle(arrived)) {
        if (command.what == Do::Reply) reply(frame, document, id, command.text);
        if (command.what != Do::CallPage || !command.call) continue;
        std::weak_ptr<WebWindow*> alive = self_;
        services_.page_calls.handle_page_call(
            std::move(*command.call), [alive, frame, document, id](std::string reply_text) {
                auto self = alive.lock();
                if (self && *self) (*self)->reply(frame, document, id, reply_text);
            });
    }
}

// The reply goes to the calling document only: not when another has spoken in its frame since.
void WebWindow::reply(std::uint64_t frame, const std::string& document, const nlohmann::json& id,
                      const std::string& text) {
    const std::string* current = current_document(frame);
    if (!current || *current != document) return;
    const std::wstring wide = to_wide(bookkept_reply(id, document, text));
    if (frame == 0) {
        if (view_) view_->PostWebMessageAsJson(wide.c_str());
        return;
    }
    frames_.at(frame)->frame->PostWebMessageAsJson(wide.c_str());
}

}  // namespace shell::win
