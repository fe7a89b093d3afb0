/*
 * Subscribes to Windows' network list manager and turns its connectivity flags into a single yes
 * or no for the caller. start() creates the manager, finds its events connection point and advises
 * a sink there, giving up with null at the first step that fails. Each event then reaches the
 * caller's function through the sink, while available() asks the manager directly. COM must
 * already be initialised on the calling thread.
 */
#include "network_watch.h"

#include <utility>

namespace shell::win {

// mingw declares these interfaces with __uuidof: no GUID library is needed.
template <>
struct InterfaceId<INetworkListManager> {
    static const IID& get() { return __uuidof(INetworkListManager); }
};
template <>
struct InterfaceId<IConnectionPointContainer> {
    static const IID& get() { return __uuidof(IConnectionPointContainer); }
};
template <>
struct InterfaceId<INetworkListManagerEvents> {
    static const IID& get() { return __uuidof(INetworkListManagerEvents); }
};

bool network_available(NLM_CONNECTIVITY connectivity) {
    constexpr int REACHES_A_NETWORK =
        NLM_CONNECTIVITY_IPV4_SUBNET | NLM_CONNECTIVITY_IPV4_LOCALNETWORK |
        NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_SUBNET |
        NLM_CONNECTIVITY_IPV6_LOCALNETWORK | NLM_CONNECTIVITY_IPV6_INTERNET;
    // One matching bit is enough: IPv4 internet access with IPv6 disconnected counts as available.
    return (static_cast<int>(connectivity) & REACHES_A_NETWORK) != 0;
}

// The manager calls it on the apartment's thread; it forgets its function once the watch ends,
// in case the manager still holds it.
class NetworkWatch::Sink final : public ComObject<INetworkListManagerEvents> {
  public:
    explicit Sink(Changed changed) : changed_(std::move(changed)) {}
    HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY connectivity) override {
        if (changed_) changed_(network_available(connectivity));
        return S_OK;
    }
    void forget() { changed_ = nullptr; }

  private:
    Changed changed_;
};

std::unique_ptr<NetworkWatch> NetworkWatch::start(Changed changed) {
    std::unique_ptr<NetworkWatch> watch(new NetworkWatch());
    if (FAILED(CoCreateInstance(__uuidof(NetworkListManager), nullptr, CLSCTX_ALL,
                                __uuidof(INetworkListManager),
                                reinterpret_cast<void**>(watch->manager_.put())))) {
        return nullptr;
    }
    auto container = watch->manager_.as<IConnectionPointContainer>();
    if (!container || FAILED(container->FindConnectionPoint(__uuidof(INetworkListManagerEvents),
                                                            watch->point_.put()))) {
        return nullptr;
    }
    watch->sink_ = ComPtr<Sink>::adopt(new Sink(std::move(changed)));
    if (FAILED(watch->point_->Advise(watch->sink_.get(), &watch->cookie_))) {
        // Returning null destroys the half-built watch; the zero cookie keeps its destructor from
        // calling Unadvise for a subscription that was never made.
        watch->sink_->forget();
        watch->cookie_ = 0;
        return nullptr;
    }
    return watch;
}

NetworkWatch::~NetworkWatch() {
    // The function is dropped before Unadvise, so an event delivered during or after that call
    // does nothing.
    if (sink_) sink_->forget();
    if (point_ && cookie_) point_->Unadvise(cookie_);
}

bool NetworkWatch::available() const {
    NLM_CONNECTIVITY connectivity = NLM_CONNECTIVITY_DISCONNECTED;
    // A failed query counts as available, so an error in asking is not taken for being offline.
    if (FAILED(manager_->GetConnectivity(&connectivity))) return true;
    return network_available(connectivity);
}

}  // namespace shell::win
