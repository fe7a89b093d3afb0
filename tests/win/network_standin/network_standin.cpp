// A stand-in for the system's network list manager, for the client's end-to-end tests under
// wine, whose own never reports a change: registered in the test prefix in place of wine's, it
// tells every sink advised the connectivity the test asks for with a line "connectivity N" (N as
// NLM_CONNECTIVITY) in the stand-in runtime's command file (OSTRELIA_STANDIN_COMMANDS), which
// it reads on its own.
#include <windows.h>
// After <windows.h>.
#include <netlistmgr.h>
#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <map>
#include <string>

namespace {

constexpr UINT POLL_MILLISECONDS = 100;
constexpr wchar_t WINDOW_CLASS[] = L"OstreliaNetworkStandin";

std::wstring commands_path() {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD n = GetEnvironmentVariableW(L"OSTRELIA_STANDIN_COMMANDS", path, MAX_PATH * 2);
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(path, n) : std::wstring();
}

// One manager per CoCreateInstance, with its connection point for INetworkListManagerEvents and
// a message-only window whose timer reads the command file on the caller's thread.
class Manager final : public INetworkListManager,
                      public IConnectionPointContainer,
                      public IConnectionPoint {
  public:
    Manager() : path_(commands_path()) {
        window_ = CreateWindowExW(0, WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (!window_) return;
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetTimer(window_, 1, POLL_MILLISECONDS, nullptr);
    }
    ~Manager() {
        if (window_) DestroyWindow(window_);
        for (auto& [cookie, sink] : sinks_) sink->Release();
    }

    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<Manager*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_TIMER && self) {
            self->read_commands();
            return 0;
        }
        return DefWindowProcW(window, message, w, l);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) ||
            iid == __uuidof(INetworkListManager)) {
            *out = static_cast<INetworkListManager*>(this);
        } else if (iid == __uuidof(IConnectionPointContainer)) {
            *out = static_cast<IConnectionPointContainer*>(this);
        } else if (iid == __uuidof(IConnectionPoint)) {
            *out = static_cast<IConnectionPoint*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: not for scripts.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // INetworkListManager: the connectivity only.
    HRESULT STDMETHODCALLTYPE GetNetworks(NLM_ENUM_NETWORK, IEnumNetworks**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetNetwork(GUID, INetwork**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNetworkConnections(IEnumNetworkConnections**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetNetworkConnection(GUID, INetworkConnection**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE IsConnectedToInternet(VARIANT_BOOL* connected) override {
        if (!connected) return E_POINTER;
        *connected =
            (connectivity_ & (NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET)) != 0
                ? VARIANT_TRUE
                : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsConnected(VARIANT_BOOL* connected) override {
        if (!connected) return E_POINTER;
        *connected = connectivity_ != NLM_CONNECTIVITY_DISCONNECTED ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectivity(NLM_CONNECTIVITY* connectivity) override {
        if (!connectivity) return E_POINTER;
        *connectivity = connectivity_;
        return S_OK;
    }

    // IConnectionPointContainer: the one point, for INetworkListManagerEvents.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (iid != __uuidof(INetworkListManagerEvents)) return CONNECT_E_NOCONNECTION;
        *point = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }

    // IConnectionPoint
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        if (!iid) return E_POINTER;
        *iid = __uuidof(INetworkListManagerEvents);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** container) override {
        if (!container) return E_POINTER;
        *container = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie) return E_POINTER;
        INetworkListManagerEvents* events = nullptr;
        if (FAILED(sink->QueryInterface(__uuidof(INetworkListManagerEvents),
                                        reinterpret_cast<void**>(&events)))) {
            return CONNECT_E_CANNOTCONNECT;
        }
        *cookie = ++last_cookie_;
        sinks_[*cookie] = events;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        auto found = sinks_.find(cookie);
        if (found == sinks_.end()) return CONNECT_E_NOCONNECTION;
        found->second->Release();
        sinks_.erase(found);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  private:
    void read_commands() {
        if (path_.empty()) return;
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        LARGE_INTEGER offset{};
        offset.QuadPart = read_;
        SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            partial_.append(buffer, got);
            read_ += got;
        }
        CloseHandle(file);
        for (auto end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
            const std::string line = partial_.substr(0, end);
            partial_.erase(0, end + 1);
            constexpr char VERB[] = "connectivity ";
            if (line.rfind(VERB, 0) == 0) {
                report(static_cast<NLM_CONNECTIVITY>(std::stoi(line.substr(sizeof VERB - 1))));
            }
        }
    }

    void report(NLM_CONNECTIVITY connectivity) {
        connectivity_ = connectivity;
        const auto sinks = sinks_;  // a sink may unadvise while told
        for (auto& [cookie, sink] : sinks) sink->ConnectivityChanged(connectivity);
    }

    std::atomic<ULONG> references_{1};
    std::wstring path_;
    long long read_ = 0;
    std::string partial_;
    HWND window_ = nullptr;
    NLM_CONNECTIVITY connectivity_ = NLM_CONNECTIVITY_DISCONNECTED;
    DWORD last_cookie_ = 0;
    std::map<DWORD, INetworkListManagerEvents*> sinks_;
};

class Factory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = &Manager::window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = WINDOW_CLASS;
        RegisterClassW(&window_class);  // already registered for a second manager
        auto* manager = new Manager();
        const HRESULT result = manager->QueryInterface(iid, out);
        manager->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  private:
    std::atomic<ULONG> references_{1};
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != __uuidof(NetworkListManager)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new Factory();
    const HRESULT result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
}

// The client keeps its manager for the whole run.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return S_FALSE;
}
