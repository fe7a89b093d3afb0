#include "shell/opener_service.h"

namespace shell {

// Runs in the page's own world; it reaches the native side only through the page API's invoke,
// looked up at each click, and stays harmless when that object is missing or replaced.
const std::string_view LINK_INTERCEPT_SCRIPT = R"js(
(function () {
  'use strict';
  var PROTOCOLS = ['http:', 'https:', 'mailto:', 'tel:'];

  // An SVG link's href and target are animated strings.
  function text(value) {
    if (typeof value === 'string') return value;
    return value && typeof value.baseVal === 'string' ? value.baseVal : '';
  }

  function linkOf(event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A') {
        return node;
      }
    }
    return null;
  }

  function send(url) {
    var api = window.__OSTRELIA__;
    if (!api || typeof api.invoke !== 'function') return;
    try {
      api.invoke('plugin:opener|open_url', { url: url });
    } catch (e) {
      // A page that broke its own API loses only this request.
    }
  }

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = linkOf(event);
    if (!link) return;
    var href = text(link.href);
    if (!href) return;
    if (text(link.target) !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try {
      url = new URL(href, document.baseURI);
    } catch (e) {
      return;
    }
    if (PROTOCOLS.indexOf(url.protocol) === -1) return;
    event.preventDefault();
    send(url.href);
  });
})();
)js";

}  // namespace shell
