// The page API: one global object, window.__OSTRELIA__, through which page code invokes native
// commands. Every call is decided natively by the access-control list; this script only shapes
// the messages. It runs before the page's own scripts, once per document.
(function () {
  'use strict';
  if (window.__OSTRELIA__) return;

  // Captured now, before any page script could replace it; looked up again if the back end
  // installs it later.
  var transport = window.__OSTRELIA_IPC__;

  function sendText(text) {
    var send = typeof transport === 'function' ? transport : window.__OSTRELIA_IPC__;
    if (typeof send !== 'function') {
      return Promise.reject(new Error('the native side is not reachable from this page'));
    }
    return Promise.resolve(send(text));
  }

  // invoke(command, args) → Promise: resolves with the command's value, rejects with its error
  // text (a refusal: "command plugin:x|y not allowed by the access-control list ...").
  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      if (typeof command !== 'string') {
        throw new TypeError('invoke: the command must be a string');
      }
      if (args !== undefined && (args === null || typeof args !== 'object' || Array.isArray(args))) {
        throw new TypeError('invoke: the arguments must be an object');
      }
      var text = JSON.stringify({ cmd: command, args: args === undefined ? {} : args });
      sendText(text).then(function (replyText) {
        var reply;
        try {
          reply = JSON.parse(replyText);
        } catch (e) {
          reject(new Error('invoke: unreadable reply from the native side'));
          return;
        }
        if (reply && reply.ok === true) resolve(reply.value === undefined ? null : reply.value);
        else reject(reply && reply.error !== undefined ? reply.error : 'unknown error');
      }, reject);
    });
  }

  function command(service, name) {
    return 'plugin:' + service + '|' + name;
  }

  // --- geometry -------------------------------------------------------------------------------

  function LogicalSize(width, height) {
    this.type = 'Logical';
    this.width = width;
    this.height = height;
  }
  LogicalSize.prototype.toPhysical = function (scaleFactor) {
    return new PhysicalSize(Math.round(this.width * scaleFactor),
                            Math.round(this.height * scaleFactor));
  };
  function PhysicalSize(width, height) {
    this.type = 'Physical';
    this.width = width;
    this.height = height;
  }
  PhysicalSize.prototype.toLogical = function (scaleFactor) {
    return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
  };
  function LogicalPosition(x, y) {
    this.type = 'Logical';
    this.x = x;
    this.y = y;
  }
  LogicalPosition.prototype.toPhysical = function (scaleFactor) {
    return new PhysicalPosition(Math.round(this.x * scaleFactor), Math.round(this.y * scaleFactor));
  };
  function PhysicalPosition(x, y) {
    this.type = 'Physical';
    this.x = x;
    this.y = y;
  }
  PhysicalPosition.prototype.toLogical = function (scaleFactor) {
    return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
  };

  function sizeFrom(value) {
    if (!value || typeof value !== 'object') return value;
    return value.type === 'Logical' ? new LogicalSize(value.width, value.height)
                                    : new PhysicalSize(value.width, value.height);
  }
  function positionFrom(value) {
    if (!value || typeof value !== 'object') return value;
    return value.type === 'Logical' ? new LogicalPosition(value.x, value.y)
                                    : new PhysicalPosition(value.x, value.y);
  }

  // --- app --------------------------------------------------------------------------------------

  function appCommand(name, args) {
    return invoke(command('app', name), args);
  }
  var app = {
    getName: function () { return appCommand('name'); },
    getVersion: function () { return appCommand('version'); },
    getIdentifier: function () { return appCommand('identifier'); },
    getLocale: function () { return appCommand('locale'); },
    getBundleType: function () { return appCommand('bundle_type'); },
    show: function () { return appCommand('show'); },
    hide: function () { return appCommand('hide'); },
    setTheme: function (theme) { return appCommand('set_theme', { theme: theme }); },
    defaultWindowIcon: function () { return appCommand('default_window_icon'); },
    fetchDataStoreIdentifiers: function () { return appCommand('data_store_ids'); },
    removeDataStore: function (id) { return appCommand('remove_data_store', { uuid: id }); },
    setDockVisibility: function (visible) {
      return appCommand('set_dock_visible', { visible: visible });
    },
    exit: function (code) { return appCommand('request_exit', { code: code === undefined ? 0 : code }); },
  };

  // --- events -----------------------------------------------------------------------------------

  // Handlers stay in this closure; the native side names them by number.
  var handlers = new Map();
  var nextHandler = 1;

  function listen(event, handler, options) {
    if (typeof handler !== 'function') {
      return Promise.reject(new TypeError('listen: the handler must be a function'));
    }
    var id = nextHandler++;
    handlers.set(id, handler);
    var target = options && options.target !== undefined ? options.target : { kind: 'Any' };
    return invoke(command('event', 'listen'), { event: event, target: target, handler: id })
      .then(function (eventId) {
        return function unlisten() {
          handlers.delete(id);
          return invoke(command('event', 'unlisten'), { event: event, eventId: eventId });
        };
      }, function (error) {
        handlers.delete(id);
        throw error;
      });
  }

  var event = {
    listen: listen,
    once: function (name, handler, options) {
      var unlisten = null;
      return listen(name, function (payload) {
        if (unlisten) unlisten();
        return handler(payload);
      }, options).then(function (stop) {
        unlisten = stop;
        return stop;
      });
    },
    emit: function (name, payload) {
      return invoke(command('event', 'emit'), { event: name, payload: payload });
    },
    emitTo: function (target, name, payload) {
      if (typeof target === 'string') target = { kind: 'AnyLabel', label: target };
      return invoke(command('event', 'emit_to'), { target: target, event: name, payload: payload });
    },
  };

  // --- windows ------------------------------------------------------------------------------------

  function Window(label) {
    this.label = label === undefined ? null : label;
  }
  // A window of label null is the calling frame's own window, as the native side knows it.
  function windowCommand(win, name, extra) {
    var args = win.label === null ? {} : { label: win.label };
    if (extra) for (var key in extra) args[key] = extra[key];
    return invoke(command('window', name), args);
  }
  // Commands that take no argument beyond the window's label.
  var plainWindowCommands = {
    scaleFactor: 'scale_factor', title: 'title', theme: 'theme',
    isFullscreen: 'is_fullscreen', isMinimized: 'is_minimized', isMaximized: 'is_maximized',
    isFocused: 'is_focused', isDecorated: 'is_decorated', isResizable: 'is_resizable',
    isMaximizable: 'is_maximizable', isMinimizable: 'is_minimizable', isClosable: 'is_closable',
    isVisible: 'is_visible', isEnabled: 'is_enabled', isAlwaysOnTop: 'is_always_on_top',
    center: 'center', show: 'show', hide: 'hide', close: 'close', destroy: 'destroy',
    maximize: 'maximize', unmaximize: 'unmaximize', toggleMaximize: 'toggle_maximize',
    minimize: 'minimize', unminimize: 'unminimize', setFocus: 'set_focus',
    startDragging: 'start_dragging', currentMonitor: 'current_monitor',
    primaryMonitor: 'primary_monitor', availableMonitors: 'available_monitors',
    cursorPosition: 'cursor_position', isOnAllWorkspaces: 'is_on_all_workspaces',
    isShadowed: 'is_shadowed', sizeConstraints: 'size_constraints',
  };
  Object.keys(plainWindowCommands).forEach(function (method) {
    Window.prototype[method] = function () { return windowCommand(this, plainWindowCommands[method]); };
  });
  // Commands that take one value.
  var valueWindowCommands = {
    setTitle: 'set_title', setResizable: 'set_resizable', setEnabled: 'set_enabled',
    setMaximizable: 'set_maximizable', setMinimizable: 'set_minimizable',
    setClosable: 'set_closable', setDecorations: 'set_decorations', setShadow: 'set_shadow',
    setAlwaysOnTop: 'set_always_on_top', setAlwaysOnBottom: 'set_always_on_bottom',
    setContentProtected: 'set_content_protected', setFullscreen: 'set_fullscreen',
    setSkipTaskbar: 'set_skip_taskbar', setCursorGrab: 'set_cursor_grab',
    setCursorVisible: 'set_cursor_visible', setCursorIcon: 'set_cursor_icon',
    setIgnoreCursorEvents: 'set_ignore_cursor_events', setIcon: 'set_icon',
    setTheme: 'set_theme', setProgressBar: 'set_progress_bar',
    setBackgroundColor: 'set_background_color', setBadgeCount: 'set_badge_count',
    setTitleBarStyle: 'set_title_bar_style', setVisibleOnAllWorkspaces:
      'set_visible_on_all_workspaces', requestUserAttention: 'request_user_attention',
    setEffects: 'set_effects', startResizeDragging: 'start_resize_dragging',
    setSizeConstraints: 'set_size_constraints', setSimpleFullscreen: 'set_simple_fullscreen',
    setFocusable: 'set_focusable', setBadgeLabel: 'set_badge_label',
    setOverlayIcon: 'set_overlay_icon',
  };
  Object.keys(valueWindowCommands).forEach(function (method) {
    Window.prototype[method] = function (value) {
      return windowCommand(this, valueWindowCommands[method], { value: value });
    };
  });
  var sizeWindowCommands = { setSize: 'set_size', setMinSize: 'set_min_size', setMaxSize: 'set_max_size' };
  Object.keys(sizeWindowCommands).forEach(function (method) {
    Window.prototype[method] = function (size) {
      return windowCommand(this, sizeWindowCommands[method], { value: size === undefined ? null : size });
    };
  });
  Window.prototype.setPosition = function (position) {
    return windowCommand(this, 'set_position', { value: position });
  };
  Window.prototype.setCursorPosition = function (position) {
    return windowCommand(this, 'set_cursor_position', { value: position });
  };
  Window.prototype.innerSize = function () { return windowCommand(this, 'inner_size').then(sizeFrom); };
  Window.prototype.outerSize = function () { return windowCommand(this, 'outer_size').then(sizeFrom); };
  Window.prototype.innerPosition = function () {
    return windowCommand(this, 'inner_position').then(positionFrom);
  };
  Window.prototype.outerPosition = function () {
    return windowCommand(this, 'outer_position').then(positionFrom);
  };
  Window.prototype.listen = function (name, handler) {
    return listen(name, handler, { target: { kind: 'Window', label: this.label } });
  };
  Window.prototype.emit = function (name, payload) { return event.emit(name, payload); };

  var windowApi = {
    Window: Window,
    getCurrentWindow: function () { return new Window(null); },
    createWindow: function (label, options) {
      return invoke(command('window', 'create'), { options: Object.assign({ label: label }, options || {}) })
        .then(function () { return new Window(label); });
    },
    monitorFromPoint: function (x, y) {
      return invoke(command('window', 'monitor_from_point'), { x: x, y: y });
    },
    getAllWindows: function () {
      return invoke(command('window', 'get_all_windows')).then(function (list) {
        return (list || []).map(function (label) { return new Window(label); });
      });
    },
  };

  // --- web views ------------------------------------------------------------------------------

  function Webview(label) {
    this.label = label === undefined ? null : label;
  }
  function webviewCommand(view, name, extra) {
    var args = view.label === null ? {} : { label: view.label };
    if (extra) for (var key in extra) args[key] = extra[key];
    return invoke(command('webview', name), args);
  }
  var webviewCommands = {
    position: 'webview_position', size: 'webview_size', close: 'webview_close',
    show: 'webview_show', hide: 'webview_hide', setFocus: 'set_webview_focus',
    print: 'print', clearAllBrowsingData: 'clear_browsing_data', isVisible: 'webview_is_visible',
  };
  Object.keys(webviewCommands).forEach(function (method) {
    Webview.prototype[method] = function () { return webviewCommand(this, webviewCommands[method]); };
  });
  var valueWebviewCommands = {
    setSize: 'set_webview_size', setPosition: 'set_webview_position',
    setZoom: 'set_webview_zoom', setBackgroundColor: 'set_webview_background_color',
    setAutoResize: 'set_webview_auto_resize', reparent: 'reparent',
  };
  Object.keys(valueWebviewCommands).forEach(function (method) {
    Webview.prototype[method] = function (value) {
      return webviewCommand(this, valueWebviewCommands[method], { value: value });
    };
  });

  var webview = {
    Webview: Webview,
    getCurrentWebview: function () { return new Webview(null); },
    getAllWebviews: function () {
      return invoke(command('webview', 'webviews')).then(function (list) {
        return (list || []).map(function (label) { return new Webview(label); });
      });
    },
    createWebview: function (label, options) {
      return invoke(command('webview', 'create_webview'), { label: label, options: options || {} });
    },
    createWebviewWindow: function (label, options) {
      return invoke(command('webview', 'create_webview_window'),
                    { label: label, options: options || {} });
    },
  };

  // --- paths --------------------------------------------------------------------------------------

  var BaseDirectory = Object.freeze({
    Audio: 1, Cache: 2, Config: 3, Data: 4, LocalData: 5, Document: 6, Download: 7, Picture: 8,
    Public: 9, Video: 10, Resource: 11, Temp: 12, AppConfig: 13, AppData: 14, AppLocalData: 15,
    AppCache: 16, AppLog: 17, Desktop: 18, Executable: 19, Font: 20, Home: 21, Runtime: 22,
    Template: 23,
  });
  function directory(base) {
    return function () {
      return invoke(command('path', 'resolve_directory'), { directory: base });
    };
  }
  var path = {
    BaseDirectory: BaseDirectory,
    resolve: function () {
      return invoke(command('path', 'resolve'), { paths: Array.prototype.slice.call(arguments) });
    },
    normalize: function (p) { return invoke(command('path', 'normalize'), { path: p }); },
    join: function () {
      return invoke(command('path', 'join'), { paths: Array.prototype.slice.call(arguments) });
    },
    dirname: function (p) { return invoke(command('path', 'dirname'), { path: p }); },
    extname: function (p) { return invoke(command('path', 'extname'), { path: p }); },
    basename: function (p, ext) {
      return invoke(command('path', 'basename'), { path: p, ext: ext });
    },
    isAbsolute: function (p) { return invoke(command('path', 'is_absolute'), { path: p }); },
    resolveResource: function (p) {
      return invoke(command('path', 'resolve_directory'),
                    { directory: BaseDirectory.Resource, path: p });
    },
  };
  Object.keys(BaseDirectory).forEach(function (name) {
    path[name.charAt(0).toLowerCase() + name.slice(1) + 'Dir'] = directory(BaseDirectory[name]);
  });

  // --- resources, images ----------------------------------------------------------------------

  function Resource(rid) {
    this.rid = rid;
  }
  Resource.prototype.close = function () {
    return invoke(command('resources', 'close'), { rid: this.rid });
  };
  var resources = { Resource: Resource, close: function (rid) { return new Resource(rid).close(); } };

  function Image(rid) {
    Resource.call(this, rid);
  }
  Image.prototype = Object.create(Resource.prototype);
  Image.prototype.constructor = Image;
  Image.prototype.rgba = function () { return invoke(command('image', 'rgba'), { rid: this.rid }); };
  Image.prototype.size = function () { return invoke(command('image', 'size'), { rid: this.rid }); };
  function toImage(rid) { return new Image(rid); }
  var image = {
    Image: Image,
    new: function (rgba, width, height) {
      return invoke(command('image', 'new'), { rgba: Array.from(rgba || []), width: width, height: height })
        .then(toImage);
    },
    fromBytes: function (bytes) {
      return invoke(command('image', 'from_bytes'), { bytes: Array.from(bytes || []) }).then(toImage);
    },
    fromPath: function (p) { return invoke(command('image', 'from_path'), { path: p }).then(toImage); },
  };

  // --- menus ------------------------------------------------------------------------------------

  function menuCommand(name, args) {
    return invoke(command('menu', name), args || {});
  }
  function MenuItemBase(rid, id, kind) {
    Resource.call(this, rid);
    this.id = id;
    this.kind = kind;
  }
  MenuItemBase.prototype = Object.create(Resource.prototype);
  MenuItemBase.prototype.constructor = MenuItemBase;
  var itemCommands = {
    text: 'text', isEnabled: 'is_enabled', isChecked: 'is_checked', items: 'items',
  };
  Object.keys(itemCommands).forEach(function (method) {
    MenuItemBase.prototype[method] = function () {
      return menuCommand(itemCommands[method], { rid: this.rid, kind: this.kind });
    };
  });
  var itemValueCommands = {
    setText: 'set_text', setEnabled: 'set_enabled', setAccelerator: 'set_accelerator',
    setChecked: 'set_checked', setIcon: 'set_icon', append: 'append', prepend: 'prepend',
    remove: 'remove', removeAt: 'remove_at', get: 'get',
  };
  Object.keys(itemValueCommands).forEach(function (method) {
    MenuItemBase.prototype[method] = function (value) {
      return menuCommand(itemValueCommands[method], { rid: this.rid, kind: this.kind, value: value });
    };
  });
  MenuItemBase.prototype.insert = function (items, position) {
    return menuCommand('insert', { rid: this.rid, kind: this.kind, items: items, position: position });
  };
  MenuItemBase.prototype.popup = function (at, win) {
    return menuCommand('popup', { rid: this.rid, kind: this.kind, at: at, window: win && win.label });
  };
  MenuItemBase.prototype.setAsAppMenu = function () {
    return menuCommand('set_as_app_menu', { rid: this.rid });
  };
  MenuItemBase.prototype.setAsWindowMenu = function (win) {
    return menuCommand('set_as_window_menu', { rid: this.rid, window: win && win.label });
  };
  MenuItemBase.prototype.setAsWindowsMenuForNSApp = function () {
    return menuCommand('set_as_windows_menu', { rid: this.rid });
  };
  MenuItemBase.prototype.setAsHelpMenuForNSApp = function () {
    return menuCommand('set_as_help_menu', { rid: this.rid });
  };
  function creator(kind) {
    return {
      new: function (options) {
        return menuCommand('new', { kind: kind, options: options || {} }).then(function (made) {
          var rid = Array.isArray(made) ? made[0] : made;
          var id = Array.isArray(made) ? made[1] : undefined;
          return new MenuItemBase(rid, id, kind);
        });
      },
    };
  }
  var menu = {
    Menu: Object.assign(creator('Menu'), {
      default: function () {
        return menuCommand('create_default').then(function (made) {
          return new MenuItemBase(Array.isArray(made) ? made[0] : made, undefined, 'Menu');
        });
      },
    }),
    Submenu: creator('Submenu'),
    MenuItem: creator('MenuItem'),
    CheckMenuItem: creator('Check'),
    IconMenuItem: creator('Icon'),
    PredefinedMenuItem: creator('Predefined'),
  };

  // --- tray icons -------------------------------------------------------------------------------

  function TrayIcon(rid, id) {
    Resource.call(this, rid);
    this.id = id;
  }
  TrayIcon.prototype = Object.create(Resource.prototype);
  TrayIcon.prototype.constructor = TrayIcon;
  var trayCommands = {
    setIcon: 'set_icon', setMenu: 'set_menu', setTooltip: 'set_tooltip', setTitle: 'set_title',
    setVisible: 'set_visible', setTempDirPath: 'set_temp_dir',
    setIconAsTemplate: 'set_icon_as_template', setShowMenuOnLeftClick: 'set_menu_on_left_click',
  };
  TrayIcon.prototype.rect = function () {
    return invoke(command('tray', 'rect'), { rid: this.rid });
  };
  Object.keys(trayCommands).forEach(function (method) {
    TrayIcon.prototype[method] = function (value) {
      return invoke(command('tray', trayCommands[method]), { rid: this.rid, value: value });
    };
  });
  var tray = {
    TrayIcon: {
      new: function (options) {
        return invoke(command('tray', 'new'), { options: options || {} }).then(function (made) {
          return new TrayIcon(Array.isArray(made) ? made[0] : made, Array.isArray(made) ? made[1] : undefined);
        });
      },
      getById: function (id) {
        return invoke(command('tray', 'get_by_id'), { id: id }).then(function (rid) {
          return rid === null ? null : new TrayIcon(rid, id);
        });
      },
      removeById: function (id) { return invoke(command('tray', 'remove_by_id'), { id: id }); },
    },
  };

  // --- the global object ------------------------------------------------------------------------

  var api = {
    invoke: invoke,
    app: Object.freeze(app),
    event: Object.freeze(event),
    window: Object.freeze(windowApi),
    webview: Object.freeze(webview),
    path: Object.freeze(path),
    image: Object.freeze(image),
    menu: Object.freeze(menu),
    tray: Object.freeze(tray),
    resources: Object.freeze(resources),
    dpi: Object.freeze({
      LogicalSize: LogicalSize, PhysicalSize: PhysicalSize,
      LogicalPosition: LogicalPosition, PhysicalPosition: PhysicalPosition,
    }),
  };
  // Kept here, for the native side to reach the page's event handlers.
  Object.defineProperty(api, '__dispatchEvent', {
    value: function (handlerId, payload) {
      var handler = handlers.get(handlerId);
      if (handler) handler(payload);
    },
  });
  Object.defineProperty(window, '__OSTRELIA__', {
    value: api, writable: false, enumerable: false, configurable: false,
  });
})();
