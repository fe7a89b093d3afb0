/*
 * Builds the COM objects that play a sub-frame, a download-starting event and a frame-created
 * event. Each factory fills a function table once, on its first call, and its later objects share
 * it; the lambdas capture nothing, so an object's state is reached through This and self<>. A
 * frame's add_ and remove_ methods only edit its handler lists, which are plain fields that other
 * code can fire. Messages posted to a frame run no script: they are written to the record under
 * the frame's number.
 */
#include "frames.h"

namespace standin {

ICoreWebView2Frame2* make_frame(int number, std::wstring name) {
    // One table of the newest interface serves ICoreWebView2Frame to ICoreWebView2Frame5, because
    // each version extends the one before and so its slots are a prefix of this table.
    static const ICoreWebView2Frame5Vtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2Frame5Vtbl>();
        using F = ICoreWebView2Frame5;
        v.get_Name = [](F* This, LPWSTR* out) { return co_string(self<Frame>(This)->name, out); };
        v.add_Destroyed = [](F* This, ICoreWebView2FrameDestroyedEventHandler* handler,
                             EventRegistrationToken* token) {
            return self<Frame>(This)->destroyed.add(handler, token);
        };
        // The token is the handler's place in the list counted from 1, so token 2 empties index 1
        // and the other tokens stay valid. The name goes into the handler-removed record, which is
        // written even when the token is out of range.
        v.remove_Destroyed = [](F* This, EventRegistrationToken token) {
            return self<Frame>(This)->destroyed.remove(token, "Destroyed");
        };
        // Reads a flag kept apart from the destroyed list: firing that event does not by itself
        // change the answer.
        v.IsDestroyed = [](F* This, BOOL* out) {
            *out = self<Frame>(This)->gone;
            return S_OK;
        };
        v.add_NavigationStarting = [](F* This,
                                      ICoreWebView2FrameNavigationStartingEventHandler* handler,
                                      EventRegistrationToken* token) {
            return self<Frame>(This)->navigation.add(handler, token);
        };
        v.remove_NavigationStarting = [](F* This, EventRegistrationToken token) {
            return self<Frame>(This)->navigation.remove(token, "NavigationStarting");
        };
        v.add_ContentLoading = [](F* This, ICoreWebView2FrameContentLoadingEventHandler* handler,
                                  EventRegistrationToken* token) {
            return self<Frame>(This)->loading.add(handler, token);
        };
        v.remove_ContentLoading = [](F* This, EventRegistrationToken token) {
            return self<Frame>(This)->loading.remove(token, "ContentLoading");
        };
        v.add_WebMessageReceived = [](F* This,
                                      ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                                      EventRegistrationToken* token) {
            return self<Frame>(This)->messages.add(handler, token);
        };
        v.remove_WebMessageReceived = [](F* This, EventRegistrationToken token) {
            return self<Frame>(This)->messages.remove(token, "WebMessageReceived");
        };
        // The message is recorded as an escaped string, not as nested JSON: {"a":1} posted to
        // frame 3 gives "frame":3,"json":"{\"a\":1}".
        v.PostWebMessageAsJson = [](F* This, LPCWSTR json) {
            write(Record("post").number("frame", self<Frame>(This)->number).text("json", json));
            return S_OK;
        };
        v.PostWebMessageAsString = [](F* This, LPCWSTR text) {
            write(Record("post-string")
                      .number("frame", self<Frame>(This)->number)
                      .text("text", text));
            return S_OK;
        };
        // The runtime's id of the frame: its number here.
        v.get_FrameId = [](F* This, UINT32* out) {
            *out = static_cast<UINT32>(self<Frame>(This)->number);
            write(Record("frame-id").number("frame", self<Frame>(This)->number));
            return S_OK;
        };
        return v;
    }();
    auto* frame = new Frame();
    frame->header = {&vtbl,
                     1,
                     {&IID_ICoreWebView2Frame, &IID_ICoreWebView2Frame2, &IID_ICoreWebView2Frame3,
                      &IID_ICoreWebView2Frame4, &IID_ICoreWebView2Frame5}};
    frame->number = number;
    frame->name = std::move(name);
    // The cast relies on Header being the first member and beginning with the table pointer, which
    // is the layout a COM caller expects.
    return reinterpret_cast<ICoreWebView2Frame2*>(frame);
}

ICoreWebView2DownloadStartingEventArgs* make_download_args() {
    static const ICoreWebView2DownloadStartingEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2DownloadStartingEventArgsVtbl>();
        using A = ICoreWebView2DownloadStartingEventArgs;
        // The client's answers stay on the args, so the code that fires the event can read them
        // once the handlers have returned. Both start as FALSE.
        v.put_Cancel = [](A* This, BOOL cancel) {
            self<DownloadArgs>(This)->cancel = cancel;
            return S_OK;
        };
        v.get_Cancel = [](A* This, BOOL* out) {
            *out = self<DownloadArgs>(This)->cancel;
            return S_OK;
        };
        v.put_Handled = [](A* This, BOOL handled) {
            self<DownloadArgs>(This)->handled = handled;
            return S_OK;
        };
        v.get_Handled = [](A* This, BOOL* out) {
            *out = self<DownloadArgs>(This)->handled;
            return S_OK;
        };
        return v;
    }();
    auto* args = new DownloadArgs();
    args->header = {&vtbl, 1, {&IID_ICoreWebView2DownloadStartingEventArgs}};
    return reinterpret_cast<ICoreWebView2DownloadStartingEventArgs*>(args);
}

ICoreWebView2FrameCreatedEventArgs* make_frame_created_args(ICoreWebView2Frame* frame) {
    static const ICoreWebView2FrameCreatedEventArgsVtbl vtbl = [] {
        auto v = blank_vtable<ICoreWebView2FrameCreatedEventArgsVtbl>();
        // The caller receives a reference of its own, as COM requires of an interface returned
        // through an out parameter.
        v.get_Frame = [](ICoreWebView2FrameCreatedEventArgs* This, ICoreWebView2Frame** out) {
            *out = self<FrameCreatedArgs>(This)->frame;
            add_ref(*out);
            return S_OK;
        };
        return v;
    }();
    // The frame pointer is stored without a further reference, so the frame has to outlive the
    // args.
    auto* args = new FrameCreatedArgs{{&vtbl, 1, {&IID_ICoreWebView2FrameCreatedEventArgs}}, frame};
    return reinterpret_cast<ICoreWebView2FrameCreatedEventArgs*>(args);
}

}  // namespace standin
