#pragma once
// Whether the system has a network, as the network list manager reports it: a small owner of the
// manager and of our sink in its connection point, for the window session's NetworkChanged.

#include <functional>
#include <memory>

#include "com.h"
// After <windows.h> (com.h).
#include <netlistmgr.h>
#include <ocidl.h>

namespace shell::win {

// The manager's connectivity as the session's fact: some network beyond this computer, local or
// wider, on either protocol ("no traffic" is none).
bool network_available(NLM_CONNECTIVITY connectivity);

class NetworkWatch {
  public:
    using Changed = std::function<void(bool available)>;

    // Watches on the calling thread's apartment; none where the system has no network list
    // manager or it takes no sink (then the session is never told, as without a network monitor).
    static std::unique_ptr<NetworkWatch> start(Changed changed);
    ~NetworkWatch();
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

    bool available() const;

  private:
    class Sink;
    NetworkWatch() = default;

    ComPtr<INetworkListManager> manager_;
    ComPtr<IConnectionPoint> point_;
    ComPtr<Sink> sink_;
    DWORD cookie_ = 0;
};

}  // namespace shell::win
