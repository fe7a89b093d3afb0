#pragma once
// The page-call layer: reads a page's message, asks the access tables, and runs the command on
// the service it names. Every message gets exactly one reply; nothing a page sends can crash it.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/access.h"
#include "shell/page_call.h"
#include "shell/page_message_limits.h"
#include "shell/service.h"

namespace shell {

struct PageCallLimits {
    std::size_t max_message_bytes = MAX_PAGE_MESSAGE_BYTES;
    int max_nesting = MAX_PAGE_MESSAGE_NESTING;
};

class PageCallRouter final : public PageCallSink {
  public:
    explicit PageCallRouter(const AccessTables& tables, PageCallLimits limits = {});

    // The router does not own the services; they must outlive it. A second service with the same
    // key replaces the first.
    void add_service(Service& service);

    void handle_page_call(PageCallRequest request, PageCallReply reply) override;

  private:
    PageCallDecision authorize(std::string_view command, const PageCallRequest& request);

    const AccessTables& tables_;
    std::mutex tables_lock_;  // held only for the look-up of one call
    PageCallLimits limits_;
    std::map<std::string, Service*, std::less<>> services_;
};

}  // namespace shell
