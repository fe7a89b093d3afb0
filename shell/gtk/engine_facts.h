#pragma once
// What WebKitGTK reports about a page that cannot be shown, in the window session's terms.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>

#include "shell/load_failure.h"
#include "shell/result.h"
#include "shell/window_session.h"

namespace shell::gtk {

// The failure a load reports; none where the client stopped or replaced the load itself (a
// refused navigation or response, a new load, a download).
std::optional<LoadFailureKind> failure_kind(const GError* error);
// What the network library's error says went wrong, where it is one the client words itself.
LoadFailureCause failure_cause(const GError* error);

CertificateProblems certificate_problems(GTlsCertificateFlags flags);

FailureKind termination_kind(WebKitWebProcessTerminationReason reason);

// The body length a response declares, where it declares one.
std::optional<std::uint64_t> declared_length(WebKitURIResponse* response);

DialogKind dialog_kind(WebKitScriptDialogType type);

}  // namespace shell::gtk
