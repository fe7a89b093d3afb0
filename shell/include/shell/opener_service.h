#pragma once
// The external-opener service: hands URLs and paths to the system's default handlers.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/service.h"

namespace shell {

// Installed in every page when link interception is on. At a click that the page has not
// cancelled, with the main button and neither Meta nor Alt, on a link (found on the composed
// path, through shadow roots) whose target is "_blank" or that is clicked with Ctrl or Shift, to
// an http, https, mailto or tel address: cancels the click and asks for plugin:opener|open_url
// with the link's full address, without waiting for the answer.
extern const std::string_view LINK_INTERCEPT_SCRIPT;

struct OpenerOptions {
    bool intercept_link_clicks = false;
};

// Whether the scopes let `value` through under `field` ("url" or "path"): some allow entry
// {field: form} matches and no deny entry does. In a form, "*" stands for any text (also empty)
// and every other character for itself; entries of another shape match nothing.
bool opener_scope_allows(const std::vector<const ServiceScope*>& scopes, std::string_view field,
                         std::string_view value);
// The wildcard match used by the scope entries.
bool wildcard_matches(std::string_view form, std::string_view text);

// Key "opener": page commands "open_url" (`url`, optional `with`), "open_path" (`path`,
// optional `with`) and "reveal_item_in_dir" (`paths`: a list of paths, or a single path). Each
// is checked against the scopes handed with the call before anything opens.
class OpenerService final : public Service {
  public:
    explicit OpenerService(OpenerOptions options = {}) : options_(options) {}

    std::string_view key() const override { return "opener"; }
    Result<> initialize(ServiceHost& host) override;
    std::vector<std::string> page_scripts() const override;
    CommandResult invoke(const CommandCall& call) override;

    // The native operation for the client's own code (the navigation policy): no scope applies.
    Result<> open_url(std::string_view url, std::optional<std::string_view> with = std::nullopt);

    const OpenerOptions& options() const { return options_; }

  private:
    CommandResult open_command(const CommandCall& call, std::string_view field);
    CommandResult reveal_command(const CommandCall& call);

    OpenerOptions options_;
    ServiceHost* host_ = nullptr;
};

}  // namespace shell
