// The external-opener member of the page API: added only where the global object exists.
(function () {
  'use strict';
  var api = window.__OSTRELIA__;
  if (!api || typeof api.invoke !== 'function' || api.opener) return;

  function withProgram(args, program) {
    if (program !== undefined && program !== null) args['with'] = program;
    return args;
  }

  Object.defineProperty(api, 'opener', {
    enumerable: true,
    value: Object.freeze({
      // Opens a URL with the system's handler, or with the program `with`.
      openUrl: function (url, program) {
        return api.invoke('plugin:opener|open_url', withProgram({ url: url }, program));
      },
      // Opens a file or folder path with the system's handler, or with the program `with`.
      openPath: function (path, program) {
        return api.invoke('plugin:opener|open_path', withProgram({ path: path }, program));
      },
      // Shows items in the file manager: one path, or a list of paths.
      revealItemInDir: function (paths) {
        return api.invoke('plugin:opener|reveal_item_in_dir',
                          { paths: Array.isArray(paths) ? paths : [paths] });
      },
    }),
  });
})();
