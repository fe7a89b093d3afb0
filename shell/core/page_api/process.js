// The process member of the page API: added only where the global object exists.
(function () {
  'use strict';
  var api = window.__OSTRELIA__;
  if (!api || typeof api.invoke !== 'function' || api.process) return;

  Object.defineProperty(api, 'process', {
    enumerable: true,
    value: Object.freeze({
      // Ends the client with `code` as its exit status.
      exit: function (code) {
        return api.invoke('plugin:process|exit', { code: code === undefined ? 0 : code });
      },
      // Starts a new instance of the client and ends this one.
      relaunch: function () {
        return api.invoke('plugin:process|restart', {});
      },
    }),
  });
})();
