#pragma once
// Who asks the local origin for a file. The engine's own isolation of the origin does not hold
// for every kind of request (a synchronous XMLHttpRequest of another origin gets through), so the
// local asset server answers only requests that come from the origin itself.

#include <optional>
#include <string>
#include <string_view>

#include "weburl/origin.h"

namespace shell {

// What the engine tells of a request's requester; a back end fills what it knows.
struct LocalRequester {
    std::optional<std::string> origin;    // the request's Origin header
    std::optional<std::string> referrer;  // its Referer header
    // The address of the requesting view's main-frame document (the one it is loading, for the
    // view's own navigation); empty when the engine names no view.
    std::string view_document;
};

// Whether `local` answers: every part that the engine tells names the origin itself (an Origin
// header of "null", of another origin, or a document elsewhere do not).
bool is_local_requester(const LocalRequester& requester, const weburl::Origin& local);

}  // namespace shell
